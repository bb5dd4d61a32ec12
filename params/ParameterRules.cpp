/*
 * Implements the register rules as lookups: address membership by a linear search of the constant
 * arrays, a fixed bit for each flag, and a name match for flag rows. FlagOfRow first rejects any
 * address outside the flag registers, then tries the flags in a fixed order.
 */
#include "ParameterRules.h"

#include <algorithm>

bool IsUnsignedAddress(uint16_t address)
{
    return std::ranges::find(UnsignedAddresses, address) != UnsignedAddresses.end();
}

bool IsFlagAddress(uint16_t address)
{
    return std::ranges::find(FlagAddresses, address) != FlagAddresses.end();
}

uint16_t FlagBit(ParameterFlag flag)
{
    switch (flag) {
    case ParameterFlag::Edge:
        return 2;
    case ParameterFlag::Mode:
        return 1;
    case ParameterFlag::Direction:
        return 4;
    }
    // Reached only for a value outside the three enumerators; 0 sets no bit.
    return 0;
}

std::optional<ParameterFlag> FlagOfRow(uint16_t address, const QString& name,
                                       const std::optional<FlagCatalogueTexts>& catalogue)
{
    struct FlagName
    {
        ParameterFlag flag;
        QLatin1String word;
        QString FlagCatalogueTexts::*catalogueText;
    };
    // The order of this static table is the order of the tests, which decides which flag a name
    // holding several words gets.
    static const FlagName flagNames[] = {
        {ParameterFlag::Edge, QLatin1String("EDGE"), &FlagCatalogueTexts::edge},
        {ParameterFlag::Mode, QLatin1String("MODE"), &FlagCatalogueTexts::mode},
        {ParameterFlag::Direction, QLatin1String("DIRECTION"), &FlagCatalogueTexts::direction},
    };
    if (!IsFlagAddress(address))
        return std::nullopt;
    // Only the name is upper-cased; the catalogue text is compared as it stands.
    const QString upper = name.toUpper();
    for (const FlagName& flagName : flagNames) {
        if (upper.contains(flagName.word) ||
            (catalogue && upper.contains((*catalogue).*flagName.catalogueText)))
            return flagName.flag;
    }
    return std::nullopt;
}
