/*
 * Builds one map from the drive type's table, keyed by register address and either a flag number
 * or NoFlag, and answers range lookups from it. The constructor fills it once; Find tries the
 * flag's own key first, then the register's plain key.
 */
#include "ParameterLimits.h"

#include "ParameterValues.h"

ParameterLimits::ParameterLimits(const std::vector<ParameterListRow>& tableRows,
                                 const FlagCatalogueTexts& flagNames)
{
    for (const ParameterListRow& row : tableRows) {
        const std::optional<uint16_t> address = RegisterAddressOf(row.address);
        if (!address)
            continue;
        const TableRange range{ParseRangeLimits(row.range), row.range};
        // emplace leaves an existing key untouched, so the first row of a register keeps its
        // range; a flag row also sets the plain key when it is the register's first row.
        m_byRegister.emplace(std::pair(*address, NoFlag), range);
        if (const std::optional<ParameterFlag> flag = FlagOfRow(*address, row.name, flagNames))
            m_byRegister.emplace(std::pair(*address, int(*flag)), range);
    }
}

const TableRange* ParameterLimits::Find(uint16_t address, std::optional<ParameterFlag> flag) const
{
    if (flag) {
        if (const auto found = m_byRegister.find({address, int(*flag)}); found != m_byRegister.end())
            return &found->second;
    }
    const auto found = m_byRegister.find({address, NoFlag});
    return found == m_byRegister.end() ? nullptr : &found->second;
}
