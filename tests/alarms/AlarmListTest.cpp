// Alarm decoding without a drive: the history codes of a reply frame, never a byte beyond it, and the
// rows of both lists in both languages from the built database: a code with two causes, codes the
// table does not hold, 0xFFFF, failed reads, and a database that fails, said once.
#include "AlarmList.h"
#include "BuiltDatabase.h"

#include "CLanguageManager.h"
#include "DataTestSupport.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// A history reply: header, the data words high byte first, two CRC bytes (their value is not checked
// by the decoder).
std::vector<uint8_t> HistoryFrame(const std::vector<uint16_t>& words)
{
    // The third byte is the data byte count, twice the number of words: two words give 4, so a
    // two-word frame is 3 + 4 + 2 = 9 bytes.
    std::vector<uint8_t> frame{0x01, 0x03, uint8_t(2 * words.size())};
    for (uint16_t word : words) {
        // High byte first: the word 0x0102 becomes the bytes 0x01, 0x02.
        frame.push_back(uint8_t(word >> 8));
        frame.push_back(uint8_t(word & 0xFF));
    }
    // Two fixed trailing bytes; the "two codes, then the CRC" case expects them never to be read
    // as a third code.
    frame.push_back(0xC5);
    frame.push_back(0x3A);
    return frame;
}

TEST(DecodeAlarmHistory, TakesTheWholeCodesTheReplyHoldsAndNothingBeyond)
{
    // Extreme and repeated values (0, 0xFFFF, 0x8000, 0x7FFF, 9 twice) are expected back
    // unchanged, in order.
    const std::vector<uint16_t> ten{4, 0x0102, 0xFFFF, 0, 9, 9, 0x8000, 7, 8, 0x7FFF};
    // The count byte stays 4, while five bytes now lie between header and CRC.
    std::vector<uint8_t> oddData = HistoryFrame({0x1234, 0x5678});
    oddData.insert(oddData.end() - 2, 0xAB); // a byte that completes no code
    struct Case
    {
        const char* name;
        std::vector<uint8_t> frame;
        std::vector<uint16_t> codes;
    };
    // In "four bytes" the count byte 0x14 claims twenty data bytes, but only one follows, so no
    // code results. In "127 bytes" every byte is 0x01, so each code is 0x0101 and the count byte
    // (1) does not limit the result; one byte more gives nothing at all.
    const Case cases[] = {
        {"ten codes", HistoryFrame(ten), ten},
        {"two codes, then the CRC", HistoryFrame({0x0304, 0x0506}), {0x0304, 0x0506}},
        {"half a code", oddData, {0x1234, 0x5678}},
        {"twelve words: the first ten",
         HistoryFrame({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"header and CRC only", HistoryFrame({}), {}},
        {"four bytes", {0x01, 0x03, 0x14, 0x00}, {}},
        {"one byte", {0x01}, {}},
        {"empty", {}, {}},
        {"127 bytes", std::vector<uint8_t>(127, 0x01), std::vector<uint16_t>(10, 0x0101)},
        {"128 bytes: no answer to ten registers", std::vector<uint8_t>(128, 0x01), {}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output, since all cases share one loop.
        SCOPED_TRACE(c.name);
        // A copy of exactly its size, so that the sanitizer sees any read past the reply.
        const std::vector<uint8_t> exact(c.frame.begin(), c.frame.end());
        EXPECT_EQ(DecodeAlarmHistory(exact), c.codes);
    }
}

// A successful read carrying exactly the given codes.
AlarmCodes Codes(std::vector<uint16_t> codes)
{
    return {std::move(codes), LinkStatus::Success()};
}

// A failed read with no codes. The expected rows never show the detail text "failed"; they depend
// only on the error kind and, for LinkError::Exception, on the exception code.
AlarmCodes Failed(LinkError error, int exceptionCode = 0)
{
    return {{}, LinkStatus::Failure(error, QStringLiteral("failed"), exceptionCode)};
}

// Each row as "code|name|grade|start of the advice".
std::vector<QString> Rows(const AlarmListing& listing, int adviceLength = 12)
{
    // Empty fields still join, so a row holding only a text reads "No alarm|||". The advice is cut
    // to its first 12 characters.
    std::vector<QString> rows;
    for (const AlarmRow& row : listing.rows)
        rows.push_back(QStringList{row.code, row.name, row.grade, row.dispose.left(adviceLength)}.join(u'|'));
    return rows;
}

// Each case is checked once per language; the ordered row lists must match exactly.
struct ListCase
{
    const char* name;
    AlarmList list;
    AlarmCodes codes;
    std::vector<QString> english;
    std::vector<QString> chinese; // UTF-8 as written
};

class AlarmRows : public testing::Test
{
protected:
    // Every test here needs the built database; if it is not open, the test stops before its body.
    void SetUp() override { ASSERT_TRUE(BuiltDatabase().IsConnectionOpen()); }
};

TEST_F(AlarmRows, EachCodeGivesItsTableRowsInTheOrderOfItsList)
{
    // Expected rows with their advice cut to 12 characters, matching the default length of Rows.
    const QString overload = QStringLiteral("9|Overload|Moderate|The load exc");
    const QString tooHeavy = QStringLiteral("4|Position error too large|Moderate|Load too hea");
    const QString encoder = QStringLiteral("4|Position error too large|Moderate|Encoder reso");
    const QString overloadZh = QStringLiteral("9|过载|一般|负载超过电机能力: 减小");
    const QString tooHeavyZh = QStringLiteral("4|位置超差|一般|负载过重或加速过快: 减");
    const QString encoderZh = QStringLiteral("4|位置超差|一般|编码器线数或电机方向与电");
    // The cases pin down these rules. Current lists a code's causes in table order, while history
    // lists them the other way round. Zeros in a history are dropped, and a list of only zeros
    // gives one "No alarm" row. Codes absent from the table keep their place and are shown signed:
    // 0xFFFF as -1, 0x8000 as -32768. A failed read gives one row saying why.
    const ListCase cases[] = {
        {"current: the causes in table order",
         AlarmList::Current,
         Codes({4}),
         {tooHeavy, encoder},
         {tooHeavyZh, encoderZh}},
        {"history: a second cause above the first",
         AlarmList::History,
         Codes({4}),
         {encoder, tooHeavy},
         {encoderZh, tooHeavyZh}},
        {"history: a code twice, codes in order",
         AlarmList::History,
         Codes({9, 0, 4, 9, 0, 0, 0, 0, 0, 0}),
         {overload, encoder, tooHeavy, overload},
         {overloadZh, encoderZh, tooHeavyZh, overloadZh}},
        {"current: code 0",
         AlarmList::Current,
         Codes({0}),
         {QStringLiteral("No alarm|||")},
         {QStringLiteral("无报警|||")}},
        {"history: ten zeros",
         AlarmList::History,
         Codes(std::vector<uint16_t>(10, 0)),
         {QStringLiteral("No alarm|||")},
         {QStringLiteral("无报警|||")}},
        {"current: 0xFFFF is -1, which the table does not hold",
         AlarmList::Current,
         Codes({0xFFFF}),
         {QStringLiteral("-1|Unknown alarm||")},
         {QStringLiteral("-1|未知报警||")}},
        {"history: codes absent from the table keep their place",
         AlarmList::History,
         Codes({77, 0, 9, 0x8000}),
         {QStringLiteral("77|Unknown alarm||"), overload, QStringLiteral("-32768|Unknown alarm||")},
         {QStringLiteral("77|未知报警||"), overloadZh, QStringLiteral("-32768|未知报警||")}},
        {"current: no answer",
         AlarmList::Current,
         Failed(LinkError::Timeout),
         {QStringLiteral("The drive did not answer|||")},
         {QStringLiteral("驱动器无应答|||")}},
        {"history: no answer after the timeout limit",
         AlarmList::History,
         Failed(LinkError::NoAnswer),
         {QStringLiteral("The drive did not answer|||")},
         {QStringLiteral("驱动器无应答|||")}},
        {"current: refused",
         AlarmList::Current,
         Failed(LinkError::Exception, 4),
         {QStringLiteral("The drive refused the request (exception 4)|||")},
         {QStringLiteral("驱动器拒绝了该请求（异常码 4）|||")}},
        {"history: no port open",
         AlarmList::History,
         Failed(LinkError::NotOpen),
         {QStringLiteral("No drive is connected|||")},
         {QStringLiteral("未连接驱动器|||")}},
        {"current: a damaged reply",
         AlarmList::Current,
         Failed(LinkError::BadCrc),
         {QStringLiteral("The drive's reply was damaged|||")},
         {QStringLiteral("驱动器的应答已损坏|||")}},
    };
    // 9 selects English and 4 Chinese, as the trace label shows. The settings object lives for one
    // pass of this loop.
    for (int langCode : {9, 4}) {
        CatalogueSettings language(LangCodeSetting(langCode));
        for (const ListCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (langCode == 4 ? " (Chinese)" : " (English)"));
            const AlarmListing listing = ListAlarms(BuiltDatabase(), c.list, c.codes);
            EXPECT_EQ(Rows(listing), langCode == 4 ? c.chinese : c.english);
            // A code the table does not hold is not a database failure.
            EXPECT_FALSE(listing.databaseFailure);
        }
    }
}

TEST_F(AlarmRows, TheCodeIsBoundAsASigned16BitNumber)
{
    CatalogueSettings english(LangCodeSetting(9));
    // 65536 + 9 would be another number; the drive's 16 bits are the code.
    const AlarmLookup lookup = LookUpAlarm(BuiltDatabase(), 9);
    // Exactly one row for code 9: it has one cause.
    ASSERT_EQ(lookup.rows.size(), 1u);
    EXPECT_EQ(lookup.rows[0].code, QStringLiteral("9"));
    // 0xFFFF binds as -1, finds no row, and that empty result is not reported as a failure.
    EXPECT_TRUE(LookUpAlarm(BuiltDatabase(), 0xFFFF).rows.empty());
    EXPECT_FALSE(LookUpAlarm(BuiltDatabase(), 0xFFFF).Failed());
}

TEST_F(AlarmRows, ADatabaseFailureIsSaidOnceForTheWholeListAndTheCodesStillShow)
{
    CatalogueSettings english(LangCodeSetting(9));
    // A database without the English alarm table: every lookup fails.
    FixtureDatabase broken(QStringLiteral("pw"),
                           QStringLiteral("CREATE TABLE AlarmTable (AlarmCode SMALLINT, "
                                          "AlarmName TEXT, Grade TEXT, Dispose TEXT);"));
    // Opened on the fixture, not the built database, so only this lookup meets the missing table.
    CADO ado;
    ado.OpenConnection(broken.ConnectionString());
    // Nine zeros between the codes 9, 4 and 3.
    const AlarmListing listing = ListAlarms(ado, AlarmList::History, Codes({9, 4, 0, 0, 0, 0, 0, 0, 0, 3}));
    ASSERT_TRUE(listing.databaseFailure);
    // The failure text names the error, the table that was asked for, and how many rows were read
    // before the error.
    EXPECT_TRUE(listing.databaseFailure->text.startsWith(QLatin1String("Connect error:")))
        << listing.databaseFailure->text.toStdString();
    EXPECT_TRUE(listing.databaseFailure->text.contains(QLatin1String("AlarmTable_EN")));
    EXPECT_TRUE(listing.databaseFailure->text.endsWith(QLatin1String("(rows read before the error: 0)")))
        << listing.databaseFailure->text.toStdString();
    // The caption comes from the catalogue, so it follows the language in force.
    EXPECT_EQ(listing.databaseFailure->caption, GetLangText(TextId::DbAccessFailed));
    // Each nonzero code is still listed, in order and as unknown, while the zeros are dropped.
    EXPECT_EQ(Rows(listing),
              (std::vector<QString>{QStringLiteral("9|Unknown alarm||"), QStringLiteral("4|Unknown alarm||"),
                                    QStringLiteral("3|Unknown alarm||")}));
}

} // namespace
