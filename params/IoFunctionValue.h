// The value of an IO function register (the registers DriverTable's IO columns name): bits 0 to 5
// the function code, bit 7 the contact (0 A, 1 B), bits 8 to 11 the input filter-time index; bit 6
// and bits 12 to 31 are kept as they are. The IO function editor shows the value through a function
// list, a filter-time list and the contact, and these rules keep the four in step.
#pragma once

#include "DriveTraits.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

enum class IoKind
{
    None,   // neither: the function list stays empty
    Input,  // the upper-cased name holds "SI"
    Output, // otherwise, the upper-cased name holds "SO"
};

IoKind IoKindOfName(const QString& name);

// The catalogue texts of the function list ("code:name", the code hexadecimal) of a drive type's
// inputs or outputs; nothing for IoKind::None.
std::optional<TextIdRange> IoFunctionTexts(const IoFunctionLayout& layout, IoKind kind);

// The function list of a parameter on a drive type: the catalogue texts of IoFunctionTexts for the
// kind its name gives, in the order of their ids, leaving out empty texts.
QStringList IoFunctionEntries(const IoFunctionLayout& layout, const QString& name);

// The 16 entries of the filter-time list, "0:1ms" to "15:500ms".
const QStringList& FilterTimeEntries();

uint32_t FunctionBits(uint32_t value);    // bits 0 to 5
bool IsBContact(uint32_t value);          // bit 7
uint32_t FilterIndexBits(uint32_t value); // bits 8 to 11

// The code a function entry names: the hexadecimal text before its first ":", when that ":" has at
// least one character before it ("14:EMG" is 0x14); nothing otherwise.
std::optional<uint32_t> EntryFunctionCode(QStringView entry);
// The index a filter-time entry names: the decimal text before its first ":", when that ":" has at
// least one character before it; nothing otherwise.
std::optional<uint32_t> EntryFilterIndex(QStringView entry);

// The first entry whose code equals bits 0 to 5 of the value; nothing when none does.
std::optional<int> FunctionEntryOf(const QStringList& entries, uint32_t value);

// The function list as the editor shows it for a value: the drive type's entries, and when the value's
// function code matches none of them one entry more, "unknown function (code N)", which stands for that
// code, so that a change of the contact or the filter keeps the function the drive has.
struct IoFunctionChoice
{
    QStringList entries{};
    std::optional<int> selected{};         // none for an empty list
    std::optional<uint32_t> unknownCode{}; // set when the last entry is the unknown function's

    // The code the entry stands for: the unknown function's, or the entry's own (0 without a ":").
    uint32_t CodeAt(int index) const;
};
IoFunctionChoice ChooseIoFunction(const QStringList& entries, uint32_t value);
// The first entry whose index equals bits 8 to 11 of the value; nothing when none does.
std::optional<int> FilterEntryOf(const QStringList& entries, uint32_t value);

// The value after a change of one of the selectors:
// - bits 0 to 5 become the chosen function's code, combined by bitwise or; with no function chosen (an
//   empty function list) they stay as they are;
// - bit 7 becomes 1 for the B contact and 0 for A;
// - bits 8 to 11 become the index of the chosen filter-time entry, when it names one.
uint32_t ComposeIoValue(uint32_t value, std::optional<uint32_t> functionCode, bool bContact,
                        const QString& filterEntry);
