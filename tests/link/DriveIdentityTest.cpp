// The identification rules shared by the connection page, the information page and the command-line
// tool, and the DriverTable lookup against the real DATA.db.
#include "DriveIdentity.h"
#include "CADO.h"
#include "Database.h"

#include <gtest/gtest.h>

namespace {

// Protocol versions below 300 collapse to 200, including 0, -1 and the int16_t minimum -32768.
// From 300 upward the value is kept as it is, up to the maximum 32767.
TEST(DriveIdentity, ProtocolVersionsBelow300AreStoredAs200)
{
    const struct
    {
        int16_t raw;
        int16_t stored;
    } cases[] = {{150, 200},    {299, 200}, {0, 200},   {-1, 200},
                 {-32768, 200}, {300, 300}, {310, 310}, {32767, 32767}};
    for (const auto& c : cases)
        EXPECT_EQ(StoredProtocolVersion(c.raw), c.stored) << "raw " << c.raw;
}

// The raw firmware value is read as hundredths: 123 shows as "Ver 1.23" and 250 as "Ver 2.50",
// keeping the trailing zero. Every value at or below 100, such as 99, 0 or -1, shows as "Ver
// 1.00".
TEST(DriveIdentity, FirmwareVersionIsShownInHundredthsWithVer100AsTheFloor)
{
    const struct
    {
        int16_t raw;
        const char* text;
    } cases[] = {{123, "Ver 1.23"}, {250, "Ver 2.50"}, {100, "Ver 1.00"}, {99, "Ver 1.00"},
                 {-1, "Ver 1.00"},  {0, "Ver 1.00"},   {101, "Ver 1.01"}, {32767, "Ver 327.67"}};
    for (const auto& c : cases)
        EXPECT_EQ(FirmwareVersionText(c.raw), QLatin1String(c.text)) << "raw " << c.raw;
}

class DriverTypeLookup : public testing::Test
{
protected:
    // Each lookup test needs an open connection to the database that DatabaseConnectionString
    // names. When the connection fails, the ASSERT in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(m_ado.OpenConnection(DatabaseConnectionString())); }
    CADO m_ado;
};

TEST_F(DriverTypeLookup, FindsTheRowOfCodeAndVersion)
{
    // Code 257 at stored version 310 must find a row whose driver type mentions 257 and whose
    // parameter table is ParamTable_DVS257.
    const auto current = FindDriverType(m_ado, 257, 310);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->driverType.contains(QLatin1String("257"))) << current->driverType.toStdString();
    EXPECT_EQ(current->paraTable, QLatin1String("ParamTable_DVS257"));

    // A drive that reports raw version 150 is looked up under StoredProtocolVersion(150), which is
    // 200.
    const auto legacy = FindDriverType(m_ado, 258, StoredProtocolVersion(150));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->paraTable, QLatin1String("ParamTable_DVS258"));
}

TEST_F(DriverTypeLookup, UnknownCodeOrVersionFindsNothing)
{
    EXPECT_FALSE(FindDriverType(m_ado, 999, 310));
    EXPECT_FALSE(FindDriverType(m_ado, 257, 150)); // a raw version is never a key: 150 is stored as 200
    EXPECT_FALSE(FindDriverType(m_ado, -1, 310));
}

} // namespace
