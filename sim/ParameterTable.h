// The parameters a simulated drive holds: one register each, with its factory default and the range
// a master may write. The three flag rows of register 255 make one register whose range is 0 to 7.
#pragma once

#include "TextConvert.h"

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

// The registers whose value is an unsigned word.
bool IsUnsignedParameterAddress(uint16_t address);
inline constexpr uint16_t kFlagRegister = 255;

// The bit of register 255 that a flag row stands for, from its name (EDGE before MODE before
// DIRECTION, matched in upper case); nothing for a name that is no flag's.
std::optional<uint16_t> FlagBitOfName(const QString& name);

// A small generic set, served when the drive type is not in the database.
ParameterTable BuiltInParameters();

// One row of a parameter table as the database holds it.
struct ParameterRow
{
    int32_t address = 0;
    QString name;
    int32_t value = 0;
    QString range;
};

// Builds the table from database rows: register 255's flag rows are packed into one register, a
// repeated address keeps its first row, addresses outside 0..65535 are skipped. Problems are added
// to `warnings`.
ParameterTable BuildParameterTable(const QString& source, const std::vector<ParameterRow>& rows,
                                   QStringList& warnings);
