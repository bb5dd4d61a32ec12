// The main function of a benchmark program of the desktop: an offscreen application over the built
// DATA.db, then the registered benchmarks.
#pragma once

#include "Database.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int RunDesktopBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    OpenDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
