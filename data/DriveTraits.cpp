/*
 * Reads a drive code's IO function layout from its first DriverTable row, with the code bound as a
 * parameter. NumberField parses each column, and TextRangeOf and IoLayoutOf check the values. Any
 * missing or inconsistent value gives no layout, and database errors are returned in the lookup.
 */
#include "DriveTraits.h"

namespace {

// The column's whole number, or none when it is empty or no number.
std::optional<int> NumberField(const CADO& ado, const char* column)
{
    bool ok = false;
    const int value = CADO::VariantToText(ado.GetField(QLatin1String(column))).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A run of catalogue ids, first to last, or none when either is missing or they run backwards.
std::optional<TextIdRange> TextRangeOf(const CADO& ado, const char* firstColumn, const char* lastColumn)
{
    const std::optional<int> first = NumberField(ado, firstColumn);
    const std::optional<int> last = NumberField(ado, lastColumn);
    // A first id of 0 or below, or a last id below the first, is refused: 40020 and 40028 give a
    // run of nine texts, while 40020 and 40019 give none.
    if (!first || !last || *first <= 0 || *last < *first)
        return std::nullopt;
    return TextIdRange{TextId(quint32(*first)), TextId(quint32(*last))};
}

std::optional<IoFunctionLayout> IoLayoutOf(const CADO& ado)
{
    const std::optional<int> firstRegister = NumberField(ado, "IoFirstRegister");
    const std::optional<int> lastRegister = NumberField(ado, "IoLastRegister");
    const std::optional<TextIdRange> inputs = TextRangeOf(ado, "IoInputFirstText", "IoInputLastText");
    const std::optional<TextIdRange> outputs = TextRangeOf(ado, "IoOutputFirstText", "IoOutputLastText");
    // Registers must run forwards within 0 to 0xFFFF, so the uint16_t casts below keep their
    // values; 300 and 299, for example, give no layout.
    if (!firstRegister || !lastRegister || !inputs || !outputs || *firstRegister < 0 ||
        *lastRegister < *firstRegister || *lastRegister > 0xFFFF)
        return std::nullopt;
    return IoFunctionLayout{uint16_t(*firstRegister), uint16_t(*lastRegister), *inputs, *outputs};
}

} // namespace

DriveTraitsLookup LookUpDriveTraits(CADO& ado, int16_t driverCode)
{
    DriveTraitsLookup lookup;
    try {
        ado.OpenRecordset(QStringLiteral("Select IoFirstRegister, IoLastRegister, IoInputFirstText, "
                                         "IoInputLastText, IoOutputFirstText, IoOutputLastText "
                                         "from DriverTable Where DriverCode = ?"),
                          {int(driverCode)});
        // Later rows for the same code are ignored.
        if (ado.IsOpenSet() && !ado.IsEOF()) // the first row wins
            lookup.traits.io = IoLayoutOf(ado);
        ado.Close();
    } catch (const CDbError& error) {
        lookup.error = error;
    }
    return lookup;
}
