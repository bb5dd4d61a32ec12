// The drive types' traits as DriverTable holds them: the built database's drive types, a new drive type
// that is a row of data only, and tables that cannot say them.
#include "DriveTraits.h"

#include "DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The expected register span and the first and last text ids for inputs and for outputs.
struct ExpectedIo
{
    uint16_t firstRegister;
    uint16_t lastRegister;
    quint32 inputs[2];
    quint32 outputs[2];
};

// Presence must match; a fatal assertion here returns before the fields of an absent layout are
// read.
void ExpectLayout(const std::optional<IoFunctionLayout>& io, const std::optional<ExpectedIo>& expected)
{
    ASSERT_EQ(io.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(io->firstRegister, expected->firstRegister);
    EXPECT_EQ(io->lastRegister, expected->lastRegister);
    EXPECT_EQ(quint32(io->inputTexts.first), expected->inputs[0]);
    EXPECT_EQ(quint32(io->inputTexts.last), expected->inputs[1]);
    EXPECT_EQ(quint32(io->outputTexts.first), expected->outputs[0]);
    EXPECT_EQ(quint32(io->outputTexts.last), expected->outputs[1]);
}

TEST(DriveTraits, TheBuiltDatabaseSaysWhichDriveTypesHaveIoFunctionRegisters)
{
    OpenBuiltDatabase();
    // Codes 256 and 257 share one layout; 258 has the same registers but other text ids.
    const ExpectedIo io256{101, 120, {40020, 40028}, {40030, 40033}};
    const ExpectedIo io258{101, 120, {40040, 40054}, {40060, 40066}};
    // Codes without IO registers, 0 and -1 among them, give no layout and still no error.
    const std::pair<int16_t, std::optional<ExpectedIo>> cases[] = {
        {256, io256},      {257, io256},        {258, io258},       {259, std::nullopt},
        {0, std::nullopt}, {255, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        const DriveTraitsLookup lookup = LookUpDriveTraits(BuiltDatabase(), code);
        EXPECT_FALSE(lookup.error.has_value());
        ExpectLayout(lookup.traits.io, expected);
    }
    const DriveTraits traits = LookUpDriveTraits(BuiltDatabase(), 257).traits;
    // 101 and 120 are the inclusive ends of the span, 100 and 121 just outside it.
    for (const auto& [address, holds] : {std::pair{100, false}, {101, true}, {120, true}, {121, false}})
        EXPECT_EQ(traits.IsIoFunctionAddress(uint16_t(address)), holds) << address;
    EXPECT_FALSE(LookUpDriveTraits(BuiltDatabase(), 259).traits.IsIoFunctionAddress(101));
}

TEST(DriveTraits, ANewDriveTypeIsARowOfDataAndAnIncompleteRowHasNoIoFunctions)
{
    // Code 300 has rows for versions 200 and 310 with different values, and the lookup by code is
    // expected to give the version-200 row; rows 301 to 303 each break the layout: no output
    // texts, registers backwards, input texts backwards.
    const FixtureDatabase database(
        QStringLiteral("traits"),
        QStringLiteral(
            "CREATE TABLE DriverTable (DriverCode SMALLINT, ProtocolVerssion SMALLINT, DriverType TEXT, "
            "ParaTable TEXT, IoFirstRegister INTEGER, IoLastRegister INTEGER, IoInputFirstText INTEGER, "
            "IoInputLastText INTEGER, IoOutputFirstText INTEGER, IoOutputLastText INTEGER);"
            "INSERT INTO DriverTable VALUES (300, 200, 'New', 'ParamTable_New', 201, 204, 40040, 40042, "
            "40060, 40061);"
            "INSERT INTO DriverTable VALUES (300, 310, 'Second row', 'ParamTable_New', 1, 2, 40020, 40020, "
            "40030, 40030);"
            "INSERT INTO DriverTable VALUES (301, 200, 'No outputs', 'T', 101, 120, 40020, 40028, NULL, "
            "NULL);"
            "INSERT INTO DriverTable VALUES (302, 200, 'Backwards', 'T', 120, 101, 40020, 40028, 40030, "
            "40033);"
            "INSERT INTO DriverTable VALUES (303, 200, 'Texts backwards', 'T', 101, 120, 40028, 40020, "
            "40030, "
            "40033);"));
    CADO ado;
    ado.OpenConnection(database.ConnectionString());
    ExpectLayout(LookUpDriveTraits(ado, 300).traits.io, ExpectedIo{201, 204, {40040, 40042}, {40060, 40061}});
    // Each broken row gives no layout, yet the lookup reports no error.
    for (const int16_t code : {301, 302, 303}) {
        const DriveTraitsLookup lookup = LookUpDriveTraits(ado, code);
        EXPECT_FALSE(lookup.error.has_value()) << code;
        EXPECT_FALSE(lookup.traits.io.has_value()) << code;
    }
}

// A DriverTable with only the four plain columns: the lookup reports an error and gives no layout.
TEST(DriveTraits, ADriverTableWithoutTheIoColumnsSaysWhyAndGivesNone)
{
    const FixtureDatabase database(
        QStringLiteral("old"),
        QStringLiteral("CREATE TABLE DriverTable (DriverCode SMALLINT, ProtocolVerssion SMALLINT, DriverType "
                       "TEXT, ParaTable TEXT);"
                       "INSERT INTO DriverTable VALUES (257, 200, 'Old', 'ParamTable_DVS257');"));
    CADO ado;
    ado.OpenConnection(database.ConnectionString());
    const DriveTraitsLookup lookup = LookUpDriveTraits(ado, 257);
    EXPECT_TRUE(lookup.error.has_value());
    EXPECT_FALSE(lookup.traits.io.has_value());
    // The database stays usable afterwards.
    ado.OpenRecordset(QStringLiteral("Select DriverType from DriverTable"));
    ASSERT_FALSE(ado.IsEOF());
    EXPECT_EQ(CADO::VariantToText(ado.GetField(QStringLiteral("DriverType"))), QStringLiteral("Old"));
    ado.Close();
}

} // namespace
