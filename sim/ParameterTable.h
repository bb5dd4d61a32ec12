// The parameters a simulated drive holds: one register each, with its factory default and the range
// a master may write. The three flag rows of register 255 make one register whose range is 0 to 7.
#pragma once

#include "ParameterRows.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct ParameterDef
{
    uint16_t address = 0;
    uint16_t defaultValue = 0;
    int32_t low = 0;
    int32_t high = 0;
    // The register holds an unsigned word: the range is compared with the value taken as 0..65535.
    // Otherwise the value is taken as signed, unless the range reaches above 32767 and so can only
    // describe unsigned words (packed function registers, for example).
    bool unsignedValue = false;
    QString name;

    bool Accepts(uint16_t value) const;
};

struct ParameterTable
{
    QString source; // where the rows came from, for messages
    std::vector<ParameterDef> parameters;

    const ParameterDef* Find(uint16_t address) const;
};

// A small generic set, served when the drive type is not in the database.
ParameterTable BuiltInParameters();

// Builds the table from the rows of a parameter table: register 255's flag rows (recognised by their
// English names) are packed into one register, a repeated address keeps its first row, addresses
// outside 0..65535 are skipped. Problems are added to `warnings`.
ParameterTable BuildParameterTable(const QString& source, const std::vector<ParameterRow>& rows,
                                   QStringList& warnings);

// The table of a drive type, read from the program's database: the drive code and protocol version
// are looked up in DriverTable (every version below 300 as 200) and the English table of the drive
// type's ParaTable is read. Nothing, with the reason in `error`, when the database cannot be read or
// holds no such drive type.
std::optional<ParameterTable> LoadDriveParameters(const QString& connectionString, uint16_t driveCode,
                                                  uint16_t protocol, QString& error, QStringList& warnings);
