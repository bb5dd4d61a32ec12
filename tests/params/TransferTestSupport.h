// What the tests of the transfers share over a drive under test: the identified drive type's whole
// parameter table as list rows, the transfer rows made of them, and the request to back them up. A
// test program with these opens the built DATA.db before its first test.
#pragma once

#include "ParameterModel.h"
#include "ParameterTransfers.h"
#include "SimSession.h"

#include <QTemporaryDir>

// The identified drive type's table, every class, as the database holds it: no values.
std::vector<ParameterListRow> TableOf(const SimSession& drive);
// That table with the drive's values read into it.
std::vector<ParameterListRow> ReadTableOf(SimSession& drive);
// A backup of that table into the folder, at a fixed time.
BackupRequest BackupOf(const SimSession& drive, const QTemporaryDir& folder);
// Rows and the transfer rows made of them, with the catalogue's flag names and the ranges of the
// DVS-257's English table (the simulated drive's default).
std::vector<TransferRow> TransferRowsFor(const std::vector<ParameterListRow>& rows);
// The index of the first row at that address; fails the test when there is none.
size_t RowAt(const std::vector<ParameterListRow>& rows, uint16_t address);
