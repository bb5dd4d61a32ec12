// How the identification registers of a drive are turned into what the program stores and shows. The
// connection page, the information page and the command-line tool all apply these same rules.
#pragma once

#include "DriveRegisters.h"

#include <QString>
#include <cstdint>
#include <optional>

class CADO;

// The firmware version of register 74 (hundredths) as shown to the user: 123 gives "Ver 1.23"; values
// below 100, a failed read (-1) among them, give "Ver 1.00".
QString FirmwareVersionText(int16_t raw);

// A row of DriverTable: the drive type's name and the base name of its parameter table (the catalogue's
// table suffix is appended by the caller).
struct DriverTypeRow
{
    QString driverType;
    QString paraTable;
};

// The first DriverTable row for the drive code and the stored protocol version, or none when the table
// has no such row. Throws CDbError when the query or a column read fails.
std::optional<DriverTypeRow> FindDriverType(CADO& ado, int16_t driverCode, int16_t protocolVersion);
