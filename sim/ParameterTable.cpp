/*
 * Builds the parameter tables a simulated drive serves, each entry holding a default, a range and
 * a signedness taken from its register address. The table is either a fixed built-in set or one
 * built from database rows. BuildParameterTable checks each row, packs the flag rows of the flag
 * register into one word, keeps the first row of a repeated address and sorts the result by
 * address. LoadDriveParameters fetches those rows for one drive type and returns nothing, with the
 * reason, when the database or the lookup fails.
 */
#include "ParameterTable.h"

#include "CADO.h"
#include "DriveRegisters.h"
#include "DriverTypes.h"
#include "ParameterRules.h"

#include <algorithm>
#include <set>

using namespace DriveRegister;

bool ParameterDef::Accepts(uint16_t value) const
{
    // Example: 0xFFFF against a range of 0..65535 is read as 65535 and accepted; on a signed
    // register with range -100..100 it reads as -1 and is accepted too.
    const bool asUnsigned = unsignedValue || high > INT16_MAX;
    const int32_t number = asUnsigned ? int32_t{value} : int32_t{static_cast<int16_t>(value)};
    return number >= low && number <= high;
}

const ParameterDef* ParameterTable::Find(uint16_t address) const
{
    // This is a linear search that returns the first match; a table from BuildParameterTable holds
    // one entry per address.
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [address](const ParameterDef& def) { return def.address == address; });
    // The pointer points into parameters and stays valid only until that vector changes.
    return found == parameters.end() ? nullptr : &*found;
}

namespace {

ParameterDef MakeParameter(uint16_t address, int32_t value, RangeLimits limits, const QString& name)
{
    ParameterDef def;
    def.address = address;
    // The default is stored as its low 16 bits, so -10 becomes 65526, and Accepts reads it back as
    // -10 on a signed register.
    def.defaultValue = static_cast<uint16_t>(value);
    def.low = limits.low;
    def.high = limits.high;
    // Signedness comes from the address, not from the row, so built-in and database parameters at
    // the same register are compared alike.
    def.unsignedValue = IsUnsignedAddress(address);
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
        {CurrentLoopKp, 1000, {1, 30000}, "Current loop KP"},
        {CurrentLoopKi, 1000, {1, 30000}, "Current loop KI"},
        {RatedCurrent, 3000, {100, 8000}, "Rated current (mA)"},
        {TestCurrent, 1000, {0, 8000}, "Test current (mA)"},
        {PositionKp, 400, {0, 3000}, "Position loop KP (0.1/s)"},
        {EncoderLines, 1000, {250, 10000}, "Encoder lines"},
        {PulsesPerRevolution, 4000, {0, 65535}, "Pulses per revolution"},
        {GearNumerator, 1, {1, 65535}, "Electronic gear numerator"},
        {SpeedKp, 800, {0, 30000}, "Speed loop KP"},
        {SpeedKi, 100, {0, 30000}, "Speed loop KI"},
        {SpeedFeedForward, 30, {0, 100}, "Speed feed-forward (%)"},
        {TorqueFeedForward, 0, {0, 100}, "Torque feed-forward (%)"},
        {SpeedFeedbackFilter, 5, {0, 100}, "Speed feedback filter (0.1 ms)"},
        {TorqueCommandFilter, 50, {0, 2500}, "Torque command filter (0.01 ms)"},
        {NotchFrequency, 5000, {50, 5000}, "Notch frequency (Hz)"},
        {NotchWidth, 2, {0, 20}, "Notch width"},
        {CurrentLimit, 100, {10, 100}, "Closed-loop current limit (%)"},
        {InertiaRatio, 100, {0, 3000}, "Load inertia ratio (%)"},
        {100, 1, {1, 63}, "Station number"},
        {GearDenominator, 1, {1, 65535}, "Electronic gear denominator"},
        {OverCurrentLimit, 9000, {1000, 14000}, "Over-current limit (mA)"},
        {FollowingErrorLimit, 4000, {0, 30000}, "Position error limit (counts)"},
        {OverSpeedLimit, 3300, {100, 6000}, "Over-speed limit (rpm)"},
        {FlagWord, 0, {0, 7}, "Pulse EDGE, MODE and DIRECTION flags"},
    };
    ParameterTable table;
    table.source = QStringLiteral("built-in generic set");
    // Built-in rows keep the order listed above; unlike BuildParameterTable, this result is not
    // sorted by address.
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
        const int32_t address = TextToInt(row.address);
        const int32_t value = TextToInt(row.parameterValue);
        // Parsed addresses can be negative or above 65535; this check drops both before any cast
        // to 16 bits.
        if (address < 0 || address > 0xFFFF) {
            warnings << QStringLiteral("%1: address %2 of \"%3\" is no register; skipped")
                            .arg(source)
                            .arg(address)
                            .arg(row.parameterName);
            continue;
        }
        // Each flag row holds 0 or 1 for its bit; together they are the register's default.
        if (const std::optional<ParameterFlag> flag =
                FlagOfRow(static_cast<uint16_t>(address), row.parameterName)) {
            hasFlagRow = true;
            // Example: three flag rows valued 1, 0 and 1 set the bits of the first and third flag
            // and leave the second clear.
            if (value != 0)
                flagWord |= FlagBit(*flag);
            continue;
        }
        // insert returns false for an address already seen, so the first row wins and later rows
        // only produce a warning.
        if (!seen.insert(address).second) {
            warnings << QStringLiteral("%1: address %2 appears twice; \"%3\" ignored")
                            .arg(source)
                            .arg(address)
                            .arg(row.parameterName);
            continue;
        }
        const ParameterDef def =
            MakeParameter(static_cast<uint16_t>(address), value, row.Limits(), row.parameterName);
        // A default outside its range only produces a warning; the parameter is still added with
        // that default.
        if (!def.Accepts(def.defaultValue))
            warnings << QStringLiteral("%1: the default %2 of \"%3\" is outside its range %4")
                            .arg(source)
                            .arg(value)
                            .arg(row.parameterName, row.range);
        table.parameters.push_back(def);
    }
    // If an ordinary row already took the flag address, that row stays and the packed flags are
    // dropped.
    if (hasFlagRow && seen.insert(FlagWord).second)
        table.parameters.push_back(MakeParameter(FlagWord, flagWord, {0, 7}, QStringLiteral("Flags")));
    // Sorting after the packed register is appended puts it in its place among the others.
    std::sort(table.parameters.begin(), table.parameters.end(),
              [](const ParameterDef& a, const ParameterDef& b) { return a.address < b.address; });
    return table;
}

std::optional<ParameterTable> LoadDriveParameters(const QString& connectionString, uint16_t driveCode,
                                                  uint16_t protocol, QString& error, QStringList& warnings)
{
    const auto code = static_cast<int16_t>(driveCode);
    const int16_t version = StoredProtocolVersion(static_cast<int16_t>(protocol));
    try {
        CADO ado;
        ado.OpenConnection(connectionString);
        const DriverTypeLookup lookup = LookUpDriverType(ado, code, version);
        // A failed lookup is reported through error directly, formatted the same way as a thrown
        // database error.
        if (lookup.error) {
            error = CADO::FormatDbError(*lookup.error);
            return std::nullopt;
        }
        const std::optional<DriverTypeRow>& driveType = lookup.row;
        if (!driveType) {
            error = QStringLiteral("drive code %1 with protocol version %2 is not in DriverTable")
                        .arg(code)
                        .arg(version);
            return std::nullopt;
        }
        const QString table = driveType->paraTable + QStringLiteral("_EN");
        std::vector<ParameterRow> rows;
        // Every row passes through the callback into rows, and the whole set is then checked and
        // packed by BuildParameterTable.
        LoadParameterRows(ado, table, std::nullopt,
                          [&rows](const ParameterRow& row) { rows.push_back(row); });
        return BuildParameterTable(QStringLiteral("%1 (%2)").arg(driveType->driverType, table), rows,
                                   warnings);
    } catch (const CDbError& e) {
        error = CADO::FormatDbError(e);
        return std::nullopt;
    }
}
