// What sets drive types apart beyond their parameter table, kept as data in DriverTable so that a new
// drive type needs no code: which registers hold an input's or an output's function, and which runs of
// the text catalogue list the functions an input and an output can take.
#pragma once

#include "CADO.h"
#include "TextIds.h"

#include <cstdint>
#include <optional>

// Registers `firstRegister` to `lastRegister` each hold an IO function word; an input's function is one
// of `inputTexts`, an output's one of `outputTexts`, each entry "code:name".
struct IoFunctionLayout
{
    uint16_t firstRegister = 0;
    uint16_t lastRegister = 0;
    TextIdRange inputTexts{};
    TextIdRange outputTexts{};

    bool Holds(uint16_t address) const { return address >= firstRegister && address <= lastRegister; }
};

struct DriveTraits
{
    std::optional<IoFunctionLayout> io; // none: the drive type has no IO function registers

    bool IsIoFunctionAddress(uint16_t address) const { return io && io->Holds(address); }
};

// The traits of the drive code's first DriverTable row. A drive code without a row, a row whose IO
// columns are empty or incomplete, and a database that cannot be read all give no traits: the IO
// function registers are then edited as plain numbers. Database failures are caught, never thrown.
struct DriveTraitsLookup
{
    DriveTraits traits;
    std::optional<CDbError> error;
};
DriveTraitsLookup LookUpDriveTraits(CADO& ado, int16_t driverCode);
