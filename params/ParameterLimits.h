// What the drive type's parameter table allows each register: the Range of its row (a flag row's own),
// which every value written must keep. A parameter file carries a Range column of its own; that is
// information only, the table's range holds.
#pragma once

#include "ParameterModel.h"
#include "TextConvert.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

struct TableRange
{
    RangeLimits limits;
    QString text; // the Range as the table writes it, for messages
};

class ParameterLimits
{
public:
    ParameterLimits() = default;
    // The rows of the drive type's whole table; a register listed twice keeps its first row.
    ParameterLimits(const std::vector<ParameterListRow>& tableRows, const FlagCatalogueTexts& flagNames);

    // The table's range for the register and flag; a flag the table does not list falls back to the
    // register's first row. Nothing when the table holds no row of the register.
    const TableRange* Find(uint16_t address, std::optional<ParameterFlag> flag) const;
    bool Holds(uint16_t address) const { return m_byRegister.contains({address, NoFlag}); }

private:
    static constexpr int NoFlag = -1;
    std::map<std::pair<uint16_t, int>, TableRange> m_byRegister; // (address, flag or NoFlag)
};
