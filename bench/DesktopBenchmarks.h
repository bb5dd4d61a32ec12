// The main function of the desktop's benchmark programs: the registered benchmarks run inside an
// offscreen QApplication, with DATA.db open as the application opens it.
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
