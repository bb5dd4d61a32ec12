// The main function of the desktop's benchmark programs: the registered benchmarks run inside a
// QApplication, offscreen unless QT_QPA_PLATFORM names another platform, with DATA.db open as the
// application opens it.
#pragma once

#include "BenchmarkDatabase.h"
#include "Database.h"

#include <QApplication>
#include <benchmark/benchmark.h>

inline int RunDesktopBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    OpenDatabase(BenchmarkDatabase());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
