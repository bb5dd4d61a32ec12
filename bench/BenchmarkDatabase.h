// The database of a benchmark program, handed to what reads it as the application's start-up hands down
// its own.
#pragma once

#include "CADO.h"

// Opened by the program's main (OpenDatabase). It is the shared instance while the parameter page
// still reads that by name.
inline CADO& BenchmarkDatabase()
{
    return g_Ado;
}
