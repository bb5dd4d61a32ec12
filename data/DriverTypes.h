// The drive types of DriverTable: which name a drive code and protocol version stand for, and which
// parameter table lists that drive type's parameters.
#pragma once

#include "CADO.h"

#include <QString>
#include <cstdint>
#include <optional>

// A row of DriverTable: the drive type's name and the base name of its parameter table (without the
// catalogue's language suffix).
struct DriverTypeRow
{
    QString driverType;
    QString paraTable;
};

// The first DriverTable row for the drive code and the stored protocol version (200 for every drive
// reporting less than 300), or what kept it from being read. Both keys are bound parameters; database
// failures are caught and returned, never thrown.
struct DriverTypeLookup
{
    std::optional<DriverTypeRow> row; // none when the table has no row for the keys
    bool recordsetNotOpen = false;
    std::optional<CDbError> error;

    bool Failed() const { return recordsetNotOpen || error.has_value(); }
};
DriverTypeLookup LookUpDriverType(CADO& ado, int16_t driverCode, int16_t protocolVersion);
