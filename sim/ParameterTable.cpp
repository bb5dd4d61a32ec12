#include "ParameterTable.h"

#include "TextConvert.h"

#include <QStringList>
#include <algorithm>
#include <set>

bool ParameterDef::Accepts(uint16_t value) const
{
    const bool asUnsigned = unsignedValue || high > INT16_MAX;
    const int32_t number = asUnsigned ? int32_t{value} : int32_t{static_cast<int16_t>(value)};
    return number >= low && number <= high;
}

const ParameterDef* ParameterTable::Find(uint16_t address) const
{
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [address](const ParameterDef& def) { return def.address == address; });
    return found == parameters.end() ? nullptr : &*found;
}

bool IsUnsignedParameterAddress(uint16_t address)
{
    return address == 14 || address == 18 || address == 165;
}

std::optional<uint16_t> FlagBitOfName(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper.contains(QLatin1String("EDGE")))
        return 2;
    if (upper.contains(QLatin1String("MODE")))
        return 1;
    if (upper.contains(QLatin1String("DIRECTION")))
        return 4;
    return std::nullopt;
}

namespace {

ParameterDef MakeParameter(uint16_t address, int32_t value, RangeLimits limits, const QString& name)
{
    ParameterDef def;
    def.address = address;
    def.defaultValue = static_cast<uint16_t>(value);
    def.low = limits.low;
    def.high = limits.high;
    def.unsignedValue = IsUnsignedParameterAddress(address);
    def.name = name;
    return def;
}

} // namespace

ParameterTable BuiltInParameters()
{
    struct Row
    {
        uint16_t address;
        int32_t value;
        RangeLimits limits;
        const char* name;
    };
    static const Row rows[] = {
        {0, 1000, {1, 30000}, "Current loop KP"},
        {1, 1000, {1, 30000}, "Current loop KI"},
        {4, 1000, {0, 8000}, "Test current (mA)"},
        {6, 2000, {0, 8000}, "Rated current (mA)"},
        {14, 10000, {200, 65535}, "Pulses per revolution"},
        {18, 1, {1, 65535}, "Electronic gear numerator"},
        {30, 500, {1, 30000}, "Speed loop KP"},
        {31, 100, {1, 30000}, "Speed loop KI"},
        {40, 300, {1, 30000}, "Position loop KP"},
        {50, 4000, {100, 32767}, "Position error limit (P)"},
        {100, 1, {1, 63}, "Station number"},
        {165, 50000, {0, 65535}, "Encoder lines"},
        {kFlagRegister, 0, {0, 7}, "Pulse EDGE, MODE and DIRECTION flags"},
    };
    ParameterTable table;
    table.source = QStringLiteral("built-in generic set");
    for (const Row& row : rows)
        table.parameters.push_back(
            MakeParameter(row.address, row.value, row.limits, QString::fromLatin1(row.name)));
    return table;
}

ParameterTable BuildParameterTable(const QString& source, const std::vector<ParameterRow>& rows,
                                   QStringList& warnings)
{
    ParameterTable table;
    table.source = source;
    std::set<int32_t> seen;
    uint16_t flagWord = 0;
    bool hasFlagRow = false;
    for (const ParameterRow& row : rows) {
        if (row.address < 0 || row.address > 0xFFFF) {
            warnings << QStringLiteral("%1: address %2 of \"%3\" is no register; skipped")
                            .arg(source)
                            .arg(row.address)
                            .arg(row.name);
            continue;
        }
        if (row.address == kFlagRegister) {
            // Each flag row holds 0 or 1 for its bit; together they are the register's default.
            if (const std::optional<uint16_t> bit = FlagBitOfName(row.name)) {
                hasFlagRow = true;
                if (row.value != 0)
                    flagWord |= *bit;
                continue;
            }
        }
        if (!seen.insert(row.address).second) {
            warnings << QStringLiteral("%1: address %2 appears twice; \"%3\" ignored")
                            .arg(source)
                            .arg(row.address)
                            .arg(row.name);
            continue;
        }
        const ParameterDef def = MakeParameter(static_cast<uint16_t>(row.address), row.value,
                                               ParseRangeLimits(row.range), row.name);
        if (!def.Accepts(def.defaultValue))
            warnings << QStringLiteral("%1: the default %2 of \"%3\" is outside its range %4")
                            .arg(source)
                            .arg(row.value)
                            .arg(row.name, row.range);
        table.parameters.push_back(def);
    }
    if (hasFlagRow && seen.insert(kFlagRegister).second)
        table.parameters.push_back(MakeParameter(kFlagRegister, flagWord, {0, 7}, QStringLiteral("Flags")));
    std::sort(table.parameters.begin(), table.parameters.end(),
              [](const ParameterDef& a, const ParameterDef& b) { return a.address < b.address; });
    return table;
}
