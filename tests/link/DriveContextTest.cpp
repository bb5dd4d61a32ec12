// Identifying a drive: the rules by which the registers and DriverTable make the drive context, shared by
// the connection page, the reconnection and the command-line tool, against the real DATA.db.
#include "DriveContext.h"
#include "BuiltDatabase.h"
#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "DriverTypes.h"
#include "ScopedEnvironment.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <map>

namespace {

// A drive as a table of replies per register, each read taking the next; an address without replies
// left times out.
class ScriptedReader final : public RegisterReader
{
public:
    // Replies are appended to the address's queue, so repeated calls extend the script. An empty
    // list creates no entry.
    void Answer(uint16_t address, std::initializer_list<RegisterRead> replies)
    {
        for (const RegisterRead& reply : replies)
            m_replies[address].push_back(reply);
    }

    RegisterRead Read(uint16_t address) override
    {
        // Every call is counted, including those past the end of the script, so Reads tells how
        // often the code under test asked.
        ++m_reads[address];
        std::deque<RegisterRead>& replies = m_replies[address];
        // An address that was never scripted, or whose replies are used up, times out like a
        // silent drive.
        if (replies.empty())
            return Timeout();
        RegisterRead reply = replies.front();
        replies.pop_front();
        return reply;
    }

    // count and at keep this const method from inserting an entry.
    int Reads(uint16_t address) const { return m_reads.count(address) ? m_reads.at(address) : 0; }

    // The value is cast to uint16_t, so -1 becomes 0xFFFF, and the empty status means success.
    static RegisterRead Value(int16_t value) { return {uint16_t(value), {}}; }
    static RegisterRead Timeout()
    {
        return {0, LinkStatus::Failure(LinkError::Timeout, QStringLiteral("no reply"))};
    }
    static RegisterRead Refused()
    {
        // Refused carries exception code 2 alongside the Exception error.
        return {0, LinkStatus::Failure(LinkError::Exception, QStringLiteral("refused"), 2)};
    }

private:
    std::map<uint16_t, std::deque<RegisterRead>> m_replies;
    std::map<uint16_t, int> m_reads;
};

class IdentifyDriveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The settings variable points at a file in the temporary directory that this code never
        // creates.
        m_environment.Set("DROVAEXT_ENV_SETTING", QFile::encodeName(m_settings.filePath("none.ini")));
        // The language manager is shared state: it is reset before and after each test so no
        // language carries over.
        CLanguageManager::ResetForTesting();
        ASSERT_TRUE(BuiltDatabase().IsConnectionOpen());
        CLanguageManager::ChooseLangCode(EnglishLangCode);
        CLanguageManager::Load(BuiltDatabase());
        // The tests below compare against this text, so it must exist in the catalogue.
        ASSERT_FALSE(GetLangText(TextId::UnknownDriveType).isEmpty());
    }
    void TearDown() override { CLanguageManager::ResetForTesting(); }

    // DriverTable's row as the database holds it, read independently of the code under test.
    static QString DriverTableColumn(int code, int version, const char* column)
    {
        // The row is keyed by drive code and stored protocol version. An empty result means no row
        // or an empty column.
        BuiltDatabase().OpenRecordset(
            QStringLiteral("SELECT %1 FROM DriverTable WHERE DriverCode = %2 AND ProtocolVerssion = %3")
                .arg(QLatin1String(column))
                .arg(code)
                .arg(version));
        const QString text = BuiltDatabase().IsEOF()
                                 ? QString()
                                 : CADO::VariantToText(BuiltDatabase().GetField(QLatin1String(column)));
        // The recordset is closed so the shared BuiltDatabase is free for the code under test.
        BuiltDatabase().Close();
        return text;
    }

    QTemporaryDir m_settings;
    ScopedEnvironment m_environment;
    ScriptedReader m_drive;
};

using Reply = RegisterRead;

struct IdentityCase
{
    const char* name;
    // Each list is one register's replies in order, consumed one per read.
    std::initializer_list<Reply> driverCode, features, protocol, firmware;
    int16_t expectedCode;
    int32_t expectedFeatures;
    int16_t expectedProtocol;
    // No firmware is expected when the firmware register fails twice or the drive code is not
    // positive.
    std::optional<int16_t> expectedFirmware;
};

TEST_F(IdentifyDriveTest, RegistersBecomeTheContextByTheIdentificationRules)
{
    const auto v = ScriptedReader::Value;
    const Reply lost = ScriptedReader::Timeout();
    const Reply refused = ScriptedReader::Refused();
    // One lost reply followed by a value means the register is asked again and the value used. Two
    // lost replies give the fallback: features 0, protocol 200 and no firmware. With the drive
    // code lost twice, the code is -1, yet features and protocol are still read and time out. A
    // drive code of 0 drops the firmware, even though its register answered 1.
    const IdentityCase cases[] = {
        {"plain drive", {v(257)}, {v(6)}, {v(310)}, {v(123)}, 257, 6, 310, 123},
        {"old protocol is stored as 200", {v(258)}, {v(6)}, {v(150)}, {v(250)}, 258, 6, 200, 250},
        {"protocol 300 is kept", {v(257)}, {v(0)}, {v(300)}, {v(99)}, 257, 0, 300, 99},
        {"failed feature read gives 0", {v(257)}, {refused}, {v(310)}, {v(123)}, 257, 0, 310, 123},
        {"failed protocol read gives 200", {v(257)}, {v(6)}, {refused}, {v(123)}, 257, 6, 200, 123},
        {"a feature register holding 0xFFFF is a value",
         {v(257)},
         {v(-1)},
         {v(310)},
         {v(123)},
         257,
         -1,
         310,
         123},
        {"one lost reply is asked again",
         {lost, v(257)},
         {lost, v(6)},
         {lost, v(310)},
         {lost, v(123)},
         257,
         6,
         310,
         123},
        {"two lost replies apply the fallback",
         {v(257)},
         {lost, lost},
         {lost, lost},
         {lost, lost},
         257,
         0,
         200,
         {}},
        {"no drive answers", {lost, lost}, {}, {}, {}, -1, 0, 200, {}},
        {"drive code 0", {v(0)}, {v(6)}, {v(310)}, {v(1)}, 0, 6, 310, {}},
    };
    for (const IdentityCase& c : cases) {
        ScriptedReader drive;
        drive.Answer(DriveRegister::DriverCode, c.driverCode);
        drive.Answer(DriveRegister::Features, c.features);
        drive.Answer(DriveRegister::ProtocolVersion, c.protocol);
        drive.Answer(DriveRegister::FirmwareVersion, c.firmware);
        // Station 7 is copied into the context unchanged.
        const Identification id = IdentifyDrive(drive, 7, BuiltDatabase(), QStringLiteral("Previous_EN"));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(id.context.station, 7);
        EXPECT_EQ(id.context.driverCode, c.expectedCode);
        EXPECT_EQ(id.context.features, c.expectedFeatures);
        EXPECT_EQ(id.context.protocolVersion, c.expectedProtocol);
        EXPECT_EQ(id.firmware, c.expectedFirmware);
        // Every identification against a drive sets useMode 1; offline identification sets 0.
        EXPECT_EQ(id.context.useMode, 1);
        // Only a positive drive code counts as answered, so 0 and -1 do not.
        EXPECT_EQ(id.DriveAnswered(), c.expectedCode > 0);
        // The three identification registers are read whatever the drive code turns out to be.
        EXPECT_GE(drive.Reads(DriveRegister::Features), 1);
        EXPECT_GE(drive.Reads(DriveRegister::ProtocolVersion), 1);
    }
}

TEST_F(IdentifyDriveTest, AKnownDriveGetsItsTypeNameAndParameterTable)
{
    m_drive.Answer(DriveRegister::DriverCode, {ScriptedReader::Value(258)});
    m_drive.Answer(DriveRegister::Features, {ScriptedReader::Value(6)});
    // Protocol 150 is stored as 200, so the row is looked up with 200.
    m_drive.Answer(DriveRegister::ProtocolVersion, {ScriptedReader::Value(150)});
    m_drive.Answer(DriveRegister::FirmwareVersion, {ScriptedReader::Value(123)});
    const Identification id = IdentifyDrive(m_drive, 1, BuiltDatabase(), DefaultParamTableName);
    ASSERT_TRUE(id.lookup && id.lookup->row);
    EXPECT_FALSE(id.lookup->Failed());
    EXPECT_EQ(id.context.driverTypeName, DriverTableColumn(258, 200, "DriverType"));
    // With the English catalogue, "_EN" is appended to the row's parameter table.
    EXPECT_EQ(id.context.paramTableName, DriverTableColumn(258, 200, "ParaTable") + QStringLiteral("_EN"));
}

TEST_F(IdentifyDriveTest, AnUnknownDriveKeepsThePreviousParameterTable)
{
    m_drive.Answer(DriveRegister::DriverCode, {ScriptedReader::Value(999)});
    m_drive.Answer(DriveRegister::Features, {ScriptedReader::Value(0)});
    m_drive.Answer(DriveRegister::ProtocolVersion, {ScriptedReader::Value(310)});
    m_drive.Answer(DriveRegister::FirmwareVersion, {ScriptedReader::Value(123)});
    // Code 999 has no row. This is not a failure: the type name becomes the unknown-drive text,
    // and the previous table is kept as passed in.
    const Identification id =
        IdentifyDrive(m_drive, 1, BuiltDatabase(), QStringLiteral("ParamTable_DVS257_EN"));
    ASSERT_TRUE(id.lookup);
    EXPECT_FALSE(id.lookup->row);
    EXPECT_FALSE(id.lookup->Failed());
    EXPECT_EQ(id.context.driverTypeName, GetLangText(TextId::UnknownDriveType));
    EXPECT_EQ(id.context.paramTableName, QStringLiteral("ParamTable_DVS257_EN"));
}

TEST_F(IdentifyDriveTest, TheChineseCatalogueTakesTheTableWithoutSuffix)
{
    CLanguageManager::ResetForTesting();
    CLanguageManager::ChooseLangCode(ChineseLangCode);
    CLanguageManager::Load(BuiltDatabase());
    // The firmware register is not scripted here and times out; the table name does not depend on
    // it.
    m_drive.Answer(DriveRegister::DriverCode, {ScriptedReader::Value(257)});
    m_drive.Answer(DriveRegister::Features, {ScriptedReader::Value(6)});
    m_drive.Answer(DriveRegister::ProtocolVersion, {ScriptedReader::Value(310)});
    const Identification id = IdentifyDrive(m_drive, 1, BuiltDatabase(), DefaultParamTableName);
    // With the Chinese catalogue the table name carries no suffix.
    EXPECT_EQ(id.context.paramTableName, DriverTableColumn(257, 310, "ParaTable"));
}

TEST_F(IdentifyDriveTest, ADatabaseFailureIsReturnedNotThrown)
{
    // This connection is never opened, so the lookup fails and returns the error instead of
    // throwing.
    CADO closed;
    m_drive.Answer(DriveRegister::DriverCode, {ScriptedReader::Value(257)});
    const Identification id = IdentifyDrive(m_drive, 1, closed, DefaultParamTableName);
    ASSERT_TRUE(id.lookup);
    EXPECT_TRUE(id.lookup->Failed());
    ASSERT_TRUE(id.lookup->error);
    // The formatted error starts with "Connect error:", and the type name falls back to the
    // unknown-drive text.
    EXPECT_TRUE(CADO::FormatDbError(*id.lookup->error).startsWith(QStringLiteral("Connect error:")));
    EXPECT_EQ(id.context.driverTypeName, GetLangText(TextId::UnknownDriveType));
}

TEST_F(IdentifyDriveTest, OfflineModeLooksUpCodeZeroAndKeepsTheRest)
{
    DriveContext previous;
    previous.station = 5;
    previous.driverCode = 257;
    previous.features = 6;
    previous.protocolVersion = 310;
    previous.useMode = 1;
    // Offline identification sets code 0 and useMode 0, and keeps station, features and protocol
    // from the previous context.
    const Identification id = IdentifyOffline(previous, BuiltDatabase());
    EXPECT_EQ(id.context.driverCode, 0);
    EXPECT_EQ(id.context.useMode, 0);
    EXPECT_EQ(id.context.station, 5);
    EXPECT_EQ(id.context.features, 6);
    EXPECT_EQ(id.context.protocolVersion, 310);
    // The expected name comes from the row for code 0 at the stored version 310. An empty column
    // or a missing row means the unknown-drive text.
    const QString expected = DriverTableColumn(0, 310, "DriverType");
    EXPECT_EQ(id.context.driverTypeName,
              expected.isEmpty() ? GetLangText(TextId::UnknownDriveType) : expected);
}

TEST(DriveContextRules, ProtocolVersionsBelow300AreStoredAs200)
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

TEST(DriveContextRules, FirmwareVersionIsShownInHundredthsWithVer100AsTheFloor)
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

TEST(DriverTypeLookup, BoundKeysFindTheRowOrNothing)
{
    CADO ado;
    // This test opens its own connection rather than using BuiltDatabase.
    ASSERT_TRUE(ado.OpenConnection(DatabaseConnectionString()));
    const DriverTypeLookup current = LookUpDriverType(ado, 257, 310);
    ASSERT_TRUE(current.row);
    EXPECT_EQ(current.row->paraTable, QLatin1String("ParamTable_DVS257"));
    // Drive 258 is found only through the stored version: StoredProtocolVersion(150) gives 200.
    EXPECT_TRUE(LookUpDriverType(ado, 258, StoredProtocolVersion(150)).row);
    EXPECT_FALSE(LookUpDriverType(ado, 999, 310).row);
    EXPECT_FALSE(LookUpDriverType(ado, 257, 150).row); // a raw version is never a key: 150 is stored as 200
    EXPECT_FALSE(LookUpDriverType(ado, -1, 310).row);
}

} // namespace
