// The database of a benchmark program, handed to what reads it as the application's start-up hands down
// its own.
#pragma once

#include "CADO.h"

// Opened by the program's main (OpenDatabase) and kept for the program's life.
inline CADO& BenchmarkDatabase()
{
    static CADO database;
    return database;
}
