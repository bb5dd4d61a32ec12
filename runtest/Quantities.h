// The quantities a drive can sample into its capture memory. Towards the drive each is a quantity code,
// one bit of a 16-bit word (capture channel registers 65 to 68 and the trigger source, register 245);
// towards the user it is a catalogue text that carries its unit, "Speed Command(rpm)". The run-test page,
// the oscilloscope and the simulated drive all take the codes from here.
#pragma once

#include "TextIds.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

namespace Quantity {
inline constexpr uint16_t None = 0x0000;
inline constexpr uint16_t PositionError = 0x0001;
inline constexpr uint16_t SpeedFeedback = 0x0002;
inline constexpr uint16_t PositionFeedback = 0x0004;
inline constexpr uint16_t SpeedCommand = 0x0008;
inline constexpr uint16_t PositionCommand = 0x0010;
inline constexpr uint16_t QCurrent = 0x0020;
inline constexpr uint16_t TotalCurrent = 0x0040;
inline constexpr uint16_t BusVoltage = 0x0080;
inline constexpr uint16_t AccelCommand = 0x0100;
inline constexpr uint16_t AccelFeedback = 0x0200;
inline constexpr uint16_t PhaseACurrent = 0x0400;
inline constexpr uint16_t PhaseBCurrent = 0x0800;
} // namespace Quantity

// Quantities measured in the same raw unit share one symmetric range on the oscilloscope. Each group is
// named by that unit: pulses, rpm, mA, 0.1 V and r/s².
enum class UnitGroup
{
    Position,
    Speed,
    Current,
    BusVoltage,
    Acceleration
};

struct QuantityInfo
{
    uint16_t code;
    TextId name;
    UnitGroup group;
};

// The twelve quantities in the order of the channel lists (list position 1 to 12; position 0 is
// "none", text 40000).
inline constexpr std::array<QuantityInfo, 12> kQuantities{{
    {Quantity::PositionError, TextId::QuantityPositionError, UnitGroup::Position},
    {Quantity::SpeedFeedback, TextId::QuantitySpeedFeedback, UnitGroup::Speed},
    {Quantity::PositionFeedback, TextId::QuantityPositionFeedback, UnitGroup::Position},
    {Quantity::SpeedCommand, TextId::QuantitySpeedCommand, UnitGroup::Speed},
    {Quantity::PositionCommand, TextId::QuantityPositionCommand, UnitGroup::Position},
    {Quantity::QCurrent, TextId::QuantityQAxisCurrent, UnitGroup::Current},
    {Quantity::TotalCurrent, TextId::QuantityTotalCurrent, UnitGroup::Current},
    {Quantity::BusVoltage, TextId::QuantityBusVoltage, UnitGroup::BusVoltage},
    {Quantity::AccelCommand, TextId::QuantityAccelerationCommand, UnitGroup::Acceleration},
    {Quantity::AccelFeedback, TextId::QuantityAccelerationFeedback, UnitGroup::Acceleration},
    {Quantity::PhaseACurrent, TextId::QuantityPhaseACurrent, UnitGroup::Current},
    {Quantity::PhaseBCurrent, TextId::QuantityPhaseBCurrent, UnitGroup::Current},
}};

// The unit groups in the order the oscilloscope unifies their ranges.
inline constexpr std::array<UnitGroup, 5> kUnitGroups{UnitGroup::Position, UnitGroup::Speed,
                                                      UnitGroup::Current, UnitGroup::BusVoltage,
                                                      UnitGroup::Acceleration};

// The codes of a group's quantities, ORed.
constexpr uint16_t UnitGroupMask(UnitGroup group)
{
    uint16_t mask = 0;
    for (const QuantityInfo& quantity : kQuantities) {
        if (quantity.group == group)
            mask |= quantity.code;
    }
    return mask;
}

// A channel belongs to a group when its code has no bit outside the group's mask; a channel without a
// quantity (code 0) therefore belongs to every group.
constexpr bool InUnitGroup(uint32_t code, UnitGroup group)
{
    return (code & ~uint32_t(UnitGroupMask(group))) == 0;
}

// True for 0 (no quantity) and the twelve codes above.
constexpr bool IsQuantityCode(uint32_t code)
{
    if (code == Quantity::None)
        return true;
    for (const QuantityInfo& quantity : kQuantities) {
        if (quantity.code == code)
            return true;
    }
    return false;
}

// Where the quantity functions read their texts; the catalogue (GetLangText) unless a caller gives
// another.
using QuantityTextLookup = std::function<QString(TextId)>;

// Appends the texts 40000 to 40013 in ascending order, each when it is not empty: the entries of a
// channel or trigger-source list, "none" first.
void FillQuantityList(QStringList& list);
void FillQuantityList(QStringList& list, const QuantityTextLookup& text);

// The code of the quantity whose text equals the given one exactly (letter case counts); the texts are
// tried in list order and the first equal one wins. Any other text, "none" among them, gives 0.
uint16_t QuantityCode(const QString& text);
uint16_t QuantityCode(const QString& text, const QuantityTextLookup& lookup);

// The text of the quantity with that code; empty for 0 and for codes that name no quantity.
QString QuantityName(uint32_t code);
QString QuantityName(uint32_t code, const QuantityTextLookup& lookup);
