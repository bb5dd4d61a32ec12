/*
 * Reads and writes the fields of an IO function register value and maps them to the editor's
 * lists. The function list comes from catalogue texts chosen by the parameter's name, and the
 * filter-time list is fixed. In both lists the key before an entry's ":" ties the entry to a field
 * value. FunctionEntryOf and FilterEntryOf find the entry for a value, ChooseIoFunction adds an
 * unknown entry when no function entry matches, and ComposeIoValue writes the selections back
 * while leaving the other bits alone.
 */
#include "IoFunctionValue.h"

#include "CLanguageManager.h"
#include "TextConvert.h"

namespace {

// 0x3F covers bits 0 to 5; bit 6 lies between this and BContactBit, and no mask here touches it.
constexpr uint32_t FunctionMask = 0x3F;
constexpr uint32_t BContactBit = 0x80;
constexpr uint32_t FilterShift = 8;
// 0xF00 covers bits 8 to 11, so filter index 9 is stored as 0x900.
constexpr uint32_t FilterMask = 0xF << FilterShift;

// The text before the first ":", when that ":" has at least one character before it.
std::optional<QStringView> EntryKey(QStringView entry)
{
    const qsizetype colon = entry.indexOf(u':');
    // indexOf gives -1 without a colon and 0 for a leading one; both leave the entry without a
    // key, so neither "x" nor ":x" names anything.
    if (colon < 1)
        return std::nullopt;
    return entry.left(colon);
}

} // namespace

IoKind IoKindOfName(const QString& name)
{
    const QString upper = name.toUpper();
    // Input is tested first, so a name holding both "SI" and "SO" counts as an input.
    if (upper.contains(QLatin1String("SI")))
        return IoKind::Input;
    if (upper.contains(QLatin1String("SO")))
        return IoKind::Output;
    return IoKind::None;
}

std::optional<TextIdRange> IoFunctionTexts(const IoFunctionLayout& layout, IoKind kind)
{
    switch (kind) {
    case IoKind::None:
        return std::nullopt;
    case IoKind::Input:
        return layout.inputTexts;
    case IoKind::Output:
        return layout.outputTexts;
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}

QStringList IoFunctionEntries(const IoFunctionLayout& layout, const QString& name)
{
    QStringList entries;
    if (const std::optional<TextIdRange> texts = IoFunctionTexts(layout, IoKindOfName(name))) {
        for (quint32 i = 0; i < texts->count(); ++i) {
            // Ids without text are skipped, so an entry's position need not match its id's offset
            // in the range; entries are found by the code in their text instead.
            if (const QString text = GetLangText(texts->at(i)); !text.isEmpty())
                entries << text;
        }
    }
    return entries;
}

const QStringList& FilterTimeEntries()
{
    // Each key equals the entry's position, so a filter index of 0 to 15 is also its place in this
    // list.
    static const QStringList entries = {
        QStringLiteral("0:1ms"),    QStringLiteral("1:2ms"),    QStringLiteral("2:3ms"),
        QStringLiteral("3:4ms"),    QStringLiteral("4:5ms"),    QStringLiteral("5:6ms"),
        QStringLiteral("6:8ms"),    QStringLiteral("7:10ms"),   QStringLiteral("8:15ms"),
        QStringLiteral("9:20ms"),   QStringLiteral("10:30ms"),  QStringLiteral("11:40ms"),
        QStringLiteral("12:50ms"),  QStringLiteral("13:100ms"), QStringLiteral("14:200ms"),
        QStringLiteral("15:500ms"),
    };
    return entries;
}

uint32_t FunctionBits(uint32_t value)
{
    return value & FunctionMask;
}

bool IsBContact(uint32_t value)
{
    return (value & BContactBit) != 0;
}

uint32_t FilterIndexBits(uint32_t value)
{
    return (value & FilterMask) >> FilterShift;
}

std::optional<uint32_t> EntryFunctionCode(QStringView entry)
{
    const std::optional<QStringView> key = EntryKey(entry);
    if (!key)
        return std::nullopt;
    return ParseHexText(*key);
}

std::optional<uint32_t> EntryFilterIndex(QStringView entry)
{
    const std::optional<QStringView> key = EntryKey(entry);
    if (!key)
        return std::nullopt;
    return uint32_t(TextToInt(*key));
}

std::optional<int> FunctionEntryOf(const QStringList& entries, uint32_t value)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // An entry without a key gives nothing, which never equals a value, so such an entry is
        // passed over.
        if (EntryFunctionCode(entries[i]) == FunctionBits(value))
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> FilterEntryOf(const QStringList& entries, uint32_t value)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (EntryFilterIndex(entries[i]) == FilterIndexBits(value))
            return int(i);
    }
    return std::nullopt;
}

uint32_t IoFunctionChoice::CodeAt(int index) const
{
    // The appended unknown entry is the last one, and its code comes from unknownCode rather than
    // from its text.
    if (unknownCode && index == entries.size() - 1)
        return *unknownCode;
    return EntryFunctionCode(entries[index]).value_or(0);
}

IoFunctionChoice ChooseIoFunction(const QStringList& entries, uint32_t value)
{
    IoFunctionChoice choice{
        .entries = entries, .selected = FunctionEntryOf(entries, value), .unknownCode = {}};
    // An empty list stays empty and unselected; a matching value keeps the drive type's entries
    // unchanged.
    if (entries.isEmpty() || choice.selected)
        return choice;
    // Example: value 0x93 with no entry keyed 13 gives unknownCode 0x13 and selects the newly
    // added last entry.
    choice.unknownCode = FunctionBits(value);
    choice.entries << FormatLangText(TextId::IoUnknownFunction, HexText(*choice.unknownCode));
    choice.selected = int(choice.entries.size()) - 1;
    return choice;
}

uint32_t ComposeIoValue(uint32_t value, std::optional<uint32_t> functionCode, bool bContact,
                        const QString& filterEntry)
{
    // Example: value 0x0985 with code 0x02 keeps 0x0980 and gives 0x0982.
    if (functionCode)
        value = *functionCode | (value & ~FunctionMask);
    value = bContact ? value | BContactBit : value & ~BContactBit;
    if (const std::optional<uint32_t> index = EntryFilterIndex(filterEntry))
        value = (value & ~FilterMask) | ((*index << FilterShift) & FilterMask);
    return value;
}
