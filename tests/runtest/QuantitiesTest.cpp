// The drive quantities: their codes, names and lists against the built catalogue in both languages and
// against catalogues made for the test, and the unit groups the oscilloscope ranges by.
#include "Quantities.h"
#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "ScopeTestSupport.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// The database environment serves every test of this program.
const int kRegistered = (RegisterDatabaseEnvironment(), 0);

// Each test of this suite runs once for every language code given in the instantiation, so every
// expectation that goes through GetLangText is checked in each of those languages.
class BuiltCatalogue : public testing::TestWithParam<int>
{
protected:
    // The settings text carries the test parameter as the language code; as a member it is in
    // place before each test body runs.
    TestSettings m_settings{QStringLiteral("[Language]\nLangCode=%1\n").arg(GetParam())};
};

// FillQuantityList appends and keeps what the list held, so the entry placed first stays at index
// 0; 14 is that kept entry, the none entry and the twelve quantity names.
TEST_P(BuiltCatalogue, ListHoldsTheThirteenEntriesInIdOrderNoneFirst)
{
    QStringList list{QStringLiteral("kept")};
    FillQuantityList(list);
    ASSERT_EQ(list.size(), 14);
    EXPECT_EQ(list[0], QStringLiteral("kept"));
    EXPECT_EQ(list[1], GetLangText(TextId::QuantityNone));
    // The offset of 2 skips the kept entry and the none entry, so the list must follow kQuantities
    // order.
    for (size_t position = 0; position < kQuantities.size(); ++position)
        EXPECT_EQ(list[qsizetype(position) + 2], GetLangText(kQuantities[position].name)) << position;
}

TEST_P(BuiltCatalogue, CodeAndNameAreInverseOnTheTwelveCodes)
{
    // Every listed quantity must have a non-empty name that maps back to the same code, which
    // would fail if two quantities shared a text in this language.
    for (const QuantityInfo& quantity : kQuantities) {
        EXPECT_FALSE(QuantityName(quantity.code).isEmpty());
        EXPECT_EQ(QuantityCode(QuantityName(quantity.code)), quantity.code);
    }
    EXPECT_EQ(QuantityCode(GetLangText(TextId::QuantitySpeedCommand)), Quantity::SpeedCommand);
    EXPECT_EQ(QuantityName(Quantity::SpeedCommand), GetLangText(TextId::QuantitySpeedCommand));
}

TEST_P(BuiltCatalogue, NoneEmptyUnknownAndOtherCaseGiveNoQuantity)
{
    // The none entry is in the list yet names no quantity, so selecting it gives code 0 like empty
    // or unknown text; the upper-cased name also gives 0, so matching is exact in case.
    EXPECT_EQ(QuantityCode(GetLangText(TextId::QuantityNone)), 0);
    EXPECT_EQ(QuantityCode(QString()), 0);
    EXPECT_EQ(QuantityCode(QStringLiteral("no such quantity")), 0);
    EXPECT_EQ(QuantityCode(GetLangText(TextId::QuantitySpeedCommand).toUpper()), 0);
    // 0 has no name, 3 holds two bits, 0x1000 is the bit just above the twelve, 0xFFFF holds many
    // bits and 0x10000 lies beyond sixteen bits.
    for (const uint32_t code : {0u, 3u, 0x1000u, 0xFFFFu, 0x10000u})
        EXPECT_TRUE(QuantityName(code).isEmpty()) << code;
}

INSTANTIATE_TEST_SUITE_P(ChineseAndEnglish, BuiltCatalogue, testing::Values(4, 9));

// A catalogue of the test's own: "text <id>" for every quantity id but the unused 40011, with some
// texts replaced.
QuantityTextLookup CatalogueWith(QHash<TextId, QString> replaced)
{
    // QHash::value gives an empty QString for a missing key, so unless the test supplies text the
    // unused id reads empty and adds no entry.
    replaced.insert(TextId::QuantityUnused, replaced.value(TextId::QuantityUnused));
    return [replaced](TextId id) {
        // Every other id reads as "text " followed by its number, so all texts differ and only the
        // replaced ones can collide.
        return replaced.contains(id) ? replaced.value(id) : QStringLiteral("text %1").arg(quint32(id));
    };
}

TEST(QuantityCatalogue, EqualTextsGiveTheCodeOfTheLowerId)
{
    const QuantityTextLookup lookup =
        CatalogueWith({{TextId::QuantitySpeedFeedback, QStringLiteral("Speed")},
                       {TextId::QuantitySpeedCommand, QStringLiteral("Speed")}});
    // Both texts are "Speed", and the lookup settles the tie on SpeedFeedback.
    EXPECT_EQ(QuantityCode(QStringLiteral("Speed"), lookup), Quantity::SpeedFeedback);
}

TEST(QuantityCatalogue, AFilledUnusedIdAddsAnEntryThatNamesNoQuantity)
{
    const QuantityTextLookup lookup = CatalogueWith({{TextId::QuantityUnused, QStringLiteral("Spare")}});
    QStringList list;
    // With no kept entry, 14 is the none entry, the twelve names and "Spare"; index 11 is where
    // the unused id's text falls among them.
    FillQuantityList(list, lookup);
    ASSERT_EQ(list.size(), 14);
    EXPECT_EQ(list[11], QStringLiteral("Spare"));
    EXPECT_EQ(QuantityCode(QStringLiteral("Spare"), lookup), 0);
}

TEST(QuantityCatalogue, AMissingTextLeavesItsEntryOutAndAnEmptySelectionStillNamesNothing)
{
    const QuantityTextLookup lookup = CatalogueWith({{TextId::QuantityBusVoltage, QString()}});
    QStringList list;
    FillQuantityList(list, lookup);
    // 12 is the none entry and eleven names: bus voltage's empty text is left out rather than
    // added as an empty entry.
    EXPECT_EQ(list.size(), 12);
    EXPECT_FALSE(list.contains(QString()));
    EXPECT_EQ(QuantityCode(QString(), lookup), 0);
}

TEST(UnitGroups, MasksCollectTheCodesOfEachUnit)
{
    // In bits: position 0, 2, 4; speed 1, 3; current 5, 6, 10, 11; bus voltage 7; acceleration 8,
    // 9. OR-ed in order they give 0x001F, 0x0C7F, 0x0CFF, then 0x0FFF.
    const std::pair<UnitGroup, uint16_t> masks[] = {{UnitGroup::Position, 0x0015},
                                                    {UnitGroup::Speed, 0x000A},
                                                    {UnitGroup::Current, 0x0C60},
                                                    {UnitGroup::BusVoltage, 0x0080},
                                                    {UnitGroup::Acceleration, 0x0300}};
    uint16_t all = 0;
    for (const auto& [group, mask] : masks) {
        EXPECT_EQ(UnitGroupMask(group), mask) << int(group);
        // The overlap check runs before the mask is added to all, so each group is tested against
        // every earlier one.
        EXPECT_EQ(all & mask, 0) << "groups overlap";
        all |= mask;
    }
    EXPECT_EQ(all, 0x0FFF);
}

TEST(UnitGroups, MembershipByCode)
{
    struct Case
    {
        uint32_t code;
        UnitGroup group;
        bool member;
    };
    // 0x0005 sets bits 0 and 2, both in the position mask 0x0015, so it counts as inside; 0x0009
    // adds bit 3, a speed bit, so it does not; 0x10000 lies outside every mask.
    const Case cases[] = {
        {Quantity::PositionError, UnitGroup::Position, true},
        {Quantity::PositionCommand, UnitGroup::Position, true},
        {Quantity::SpeedCommand, UnitGroup::Position, false},
        {Quantity::SpeedFeedback, UnitGroup::Speed, true},
        {Quantity::PhaseBCurrent, UnitGroup::Current, true},
        {Quantity::BusVoltage, UnitGroup::Current, false},
        {Quantity::AccelFeedback, UnitGroup::Acceleration, true},
        {0, UnitGroup::Position, true}, // no quantity: a member of every group
        {0, UnitGroup::Acceleration, true},
        {0x0005, UnitGroup::Position, true}, // two position bits still stay inside the group
        {0x0009, UnitGroup::Position, false},
        {0x10000, UnitGroup::Speed, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InUnitGroup(c.code, c.group), c.member) << c.code << " in " << int(c.group);
}

TEST(QuantityCodes, OnlyNoneAndTheTwelveBitsAreCodes)
{
    int codes = 0;
    // The scan over 0 to 0x1FFFF covers every sixteen-bit value and the next bit, so a count of 13
    // means 0 plus one value per quantity bit and nothing else.
    for (uint32_t value = 0; value <= 0x1FFFF; ++value)
        codes += IsQuantityCode(value);
    EXPECT_EQ(codes, 13);
    EXPECT_TRUE(IsQuantityCode(0));
    EXPECT_TRUE(IsQuantityCode(0x0800));
    EXPECT_FALSE(IsQuantityCode(0x1000));
    EXPECT_FALSE(IsQuantityCode(3));
}

} // namespace
