// The object-dictionary page and the register tool against the simulated drive: what each box's text
// sends, in which order and with which pause, what a read shows, failures said in place, input
// refused with the focus on its box, the write area's two value boxes in step, and reading once or
// continuously, stopped by an unchecked box, a hidden page or refused input.
#include "CObjDictionary.h"
#include "CRegisterMonitor.h"

#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "DiagnosticWindows.h"
#include "QStringPrinter.h"
#include "Settings.h"
#include "SimSession.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// Replaces the box's text by typing, one key at a time, as a user would.
void Type(QLineEdit& box, const QString& text)
{
    box.clear();
    QTest::keyClicks(&box, text);
}

// The written values by register, in the order the requests came.
std::vector<std::pair<uint16_t, uint16_t>> Writes(const std::vector<RequestRecord>& requests)
{
    std::vector<std::pair<uint16_t, uint16_t>> writes;
    for (const RequestRecord& request : requests) {
        if (request.IsWrite() && request.address && request.values.size() == 1)
            writes.emplace_back(*request.address, request.values.front());
    }
    return writes;
}

template <typename Page> class DiagnosticPage : public testing::Test
{
protected:
    explicit DiagnosticPage(SimSessionOptions options = {})
        : m_drive(options), m_page(m_drive.session, m_settings)
    {
        m_page.resize(900, 400);
        m_page.show();
    }

    // Runs one tick of the area's timer and waits until its read has been shown.
    void TickAndWait(CDiagnosticArea& area)
    {
        const DriveJob job = area.Tick();
        ASSERT_TRUE(WaitUntil([&] { return !job.IsPending(); }, 10000));
        ProcessEventsFor(20); // the result posted to the page
    }

    // The area's value boxes and status line: "hex|dec|status".
    static QString Shown(CDiagnosticArea& area)
    {
        return area.ValueHexBox().text() + u'|' + area.ValueDecBox().text() + u'|' +
               area.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }

    static QCheckBox& Continuous(CDiagnosticArea& area)
    {
        return *area.findChild<QCheckBox*>(QStringLiteral("continuousBox"));
    }

    MessageRecorder m_messages;
    SimSession m_drive;
    AppSettings m_settings{m_drive.settings.Read()};
    Page m_page;
};

// --- Object dictionary ----------------------------------------------------------------------------

// On the steady clock, so that the request log shows the real pause and the drive has its moment to
// look the entry up.
class ObjectDictionaryPage : public DiagnosticPage<CObjDictionary>
{
protected:
    ObjectDictionaryPage() : DiagnosticPage(SimSessionOptions{.steadyClock = true}) {}

    void EnterWrite(const QString& index, const QString& subindex, const QString& hex)
    {
        CDiagnosticArea& area = m_page.WriteArea();
        Type(area.AddressBox(0), index);
        Type(area.AddressBox(1), subindex);
        Type(area.ValueHexBox(), hex);
    }

    // Presses write and returns the requests it sent.
    std::vector<RequestRecord> Write(const QString& index, const QString& subindex, const QString& hex)
    {
        EnterWrite(index, subindex, hex);
        m_drive.Mark();
        m_page.WriteArea().Button().click();
        WaitUntil([&] { return m_drive.RequestsSinceMark().size() >= 4 || !m_messages.Messages().empty(); },
                  5000);
        ProcessEventsFor(20);
        return m_drive.RequestsSinceMark();
    }

    // Reads the entry once through the area and returns what it shows.
    QString Read(int area, const QString& index, const QString& subindex)
    {
        CDiagnosticArea& reader = m_page.ReadArea(area);
        Type(reader.AddressBox(0), index);
        Type(reader.AddressBox(1), subindex);
        TickAndWait(reader);
        return Shown(reader);
    }
};

TEST_F(ObjectDictionaryPage, WritesIndexSubindexThenAfterThePauseHighAndLowHalves)
{
    struct Case
    {
        const char* index;
        const char* subindex;
        const char* hex;
        uint16_t writtenIndex, writtenSubindex, high, low;
    };
    const Case cases[] = {
        {"607A", "0", "1F", 0x607A, 0, 0, 0x1F},
        {"1607a", "10", "-5", 0x607A, 0x10, 0xFFFF,
         0xFFFF},                                        // five digits: the low 16 bits; a sign: 0xFFFFFFFF
        {"607A", "0", "1.5", 0x607A, 0, 0xFFFF, 0xFFFF}, // one point passes and parses as 0xFFFFFFFF
        {"607A", "0", "123456789", 0x607A, 0, 0x2345, 0x6789}, // nine digits keep the last eight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const std::vector<RequestRecord> requests =
            Write(QLatin1String(c.index), QLatin1String(c.subindex), QLatin1String(c.hex));
        using Pair = std::pair<uint16_t, uint16_t>;
        EXPECT_EQ(Writes(requests),
                  (std::vector<Pair>{
                      {44800, c.writtenIndex}, {44801, c.writtenSubindex}, {44802, c.high}, {44803, c.low}}));
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_GE(requests[2].timeUs - requests[1].timeUs, 20'000);
    }
    EXPECT_TRUE(m_messages.Messages().empty());
    // The drive holds what was written last.
    EXPECT_EQ(Read(1, QStringLiteral("607A"), QStringLiteral("0")), QStringLiteral("23456789|591751049|"));
}

TEST_F(ObjectDictionaryPage, RefusedInputFocusesItsBoxAndSendsNothing)
{
    struct Case
    {
        const char* index;
        const char* subindex;
        const char* hex;
        TextId message;
        int box; // 0 index, 1 subindex, 2 value
    };
    const Case cases[] = {
        {"", "0", "1", TextId::ObjectIndexInvalid, 0},
        {"60G0", "", "1", TextId::ObjectIndexInvalid, 0},
        {"6040", "", "1", TextId::ObjectSubindexInvalid, 1},
        {"6040", "1+", "1", TextId::ObjectSubindexInvalid, 1},
        {"6040", "0", "1..2", TextId::ObjectValueInvalid, 2},
        {"6040", "0", "", TextId::ObjectValueInvalid, 2},
    };
    CDiagnosticArea& area = m_page.WriteArea();
    QLineEdit* boxes[] = {&area.AddressBox(0), &area.AddressBox(1), &area.ValueHexBox()};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + "/" + c.subindex + "/" + c.hex);
        m_messages.Clear();
        const std::vector<RequestRecord> requests =
            Write(QLatin1String(c.index), QLatin1String(c.subindex), QLatin1String(c.hex));
        EXPECT_TRUE(requests.empty());
        ASSERT_EQ(m_messages.Messages().size(), 1u);
        EXPECT_EQ(m_messages.Messages()[0].text, GetLangText(c.message));
        EXPECT_EQ(m_messages.Messages()[0].caption, QString());
        EXPECT_EQ(m_messages.Messages()[0].icon, MessageIcon::Warning);
        EXPECT_EQ(m_page.focusWidget(), boxes[c.box]);
    }
}

TEST_F(ObjectDictionaryPage, TheWriteAreasValueBoxesFollowEachOther)
{
    struct Case
    {
        const char* box; // "hex" or "dec": the box typed into
        const char* typed;
        const char* hex;
        const char* dec;
    };
    const Case cases[] = {
        {"hex", "FFFFFFFF", "FFFFFFFF", "-1"},
        {"dec", "-1", "FFFFFFFF", "-1"},
        {"hex", "", "", "0"},
        {"dec", "2147483648", "7FFFFFFF", "2147483648"},
        {"hex", "123456789", "123456789", "591751049"},
        {"hex", "1.5", "1.5", "-1"},
        {"dec", "  42abc", "2A", "  42abc"},
    };
    CDiagnosticArea& area = m_page.WriteArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        Type(QLatin1String(c.box) == u"hex" ? area.ValueHexBox() : area.ValueDecBox(),
             QLatin1String(c.typed));
        EXPECT_EQ(area.ValueHexBox().text(), QLatin1String(c.hex));
        EXPECT_EQ(area.ValueDecBox().text(), QLatin1String(c.dec));
    }
}

TEST_F(ObjectDictionaryPage, ReadsSelectTheEntryWaitAndReadHighThenLow)
{
    m_drive.Mark();
    EXPECT_EQ(Read(1, QStringLiteral("1018"), QStringLiteral("2")), QStringLiteral("101|257|"));
    std::vector<RequestRecord> requests = m_drive.RequestsSinceMark();
    ASSERT_EQ(requests.size(), 4u);
    using Pair = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(Writes(requests), (std::vector<Pair>{{44804, 0x1018}, {44805, 2}}));
    EXPECT_EQ(requests[2].address, 44806);
    EXPECT_EQ(requests[3].address, 44807);
    EXPECT_TRUE(requests[2].IsRead() && requests[3].IsRead());
    EXPECT_GE(requests[2].timeUs - requests[1].timeUs, 20'000);

    // The second area has channel registers of its own; the first keeps what it showed.
    m_drive.Mark();
    EXPECT_EQ(Read(2, QStringLiteral("1018"), QStringLiteral("1")), QStringLiteral("D2E|3374|"));
    requests = m_drive.RequestsSinceMark();
    EXPECT_EQ(Writes(requests), (std::vector<Pair>{{44808, 0x1018}, {44809, 1}}));
    EXPECT_EQ(Shown(m_page.ReadArea(1)), QStringLiteral("101|257|"));
}

TEST_F(ObjectDictionaryPage, AFailedReadIsSaidInPlaceNeverShownAsAValue)
{
    EXPECT_EQ(Read(1, QStringLiteral("1018"), QStringLiteral("2")), QStringLiteral("101|257|"));
    EXPECT_EQ(Read(1, QStringLiteral("1234"), QStringLiteral("0")), QStringLiteral("||No such entry"));
    m_drive.Command(QStringLiteral("silent on"));
    EXPECT_EQ(Read(1, QStringLiteral("1018"), QStringLiteral("2")),
              QStringLiteral("||The drive did not answer"));
    m_drive.Command(QStringLiteral("silent off"));
    EXPECT_EQ(Read(1, QStringLiteral("1018"), QStringLiteral("2")), QStringLiteral("101|257|"));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(ObjectDictionaryPage, AWriteTheDriveDoesNotTakeIsSaidOnce)
{
    m_drive.Command(QStringLiteral("fail write 44801 exception 4"));
    const std::vector<RequestRecord> requests =
        Write(QStringLiteral("607A"), QStringLiteral("0"), QStringLiteral("5"));
    ProcessEventsFor(50);
    // Nothing follows the refused subindex: the value never goes to an entry selected before.
    using Pair = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(Writes(requests), (std::vector<Pair>{{44800, 0x607A}, {44801, 0}}));
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text,
              QStringLiteral("Writing to the drive failed: The drive refused the request (exception 4)."));
}

// --- Reading once or continuously ---------------------------------------------------------------

// The drive needs its real moment to look an entry up: the pause runs on the steady clock. The ticks
// are the test's own.
class ContinuousReading : public DiagnosticPage<CObjDictionary>
{
protected:
    ContinuousReading() : DiagnosticPage(SimSessionOptions{.steadyClock = true})
    {
        for (int area : {1, 2}) {
            Type(m_page.ReadArea(area).AddressBox(0), QStringLiteral("1018"));
            Type(m_page.ReadArea(area).AddressBox(1), QStringLiteral("2"));
        }
    }

    // The requests one tick of the area sends.
    size_t TickRequests(CDiagnosticArea& area)
    {
        m_drive.Mark();
        TickAndWait(area);
        return m_drive.RequestsSinceMark().size();
    }
};

TEST_F(ContinuousReading, APressReadsAtTheNextTickOnceWithTheBoxUnchecked)
{
    CDiagnosticArea& area = m_page.ReadArea(1);
    m_drive.Mark();
    area.Button().click();
    EXPECT_TRUE(area.IsReading());
    EXPECT_TRUE(m_drive.RequestsSinceMark().empty()); // the read waits for the tick
    EXPECT_EQ(TickRequests(area), 4u);
    EXPECT_FALSE(area.IsReading());
    EXPECT_EQ(Shown(area), QStringLiteral("101|257|"));
    EXPECT_FALSE(m_page.ReadArea(2).IsReading());
}

// A ticking timer would add its own reads to the test's ticks, so here the area's timer ticks.
TEST_F(ContinuousReading, ACheckedBoxKeepsReadingUntilUnchecked)
{
    CDiagnosticArea& area = m_page.ReadArea(2);
    Continuous(area).setChecked(true);
    area.Button().click();
    // The requests of the timer's next read; the next tick is a whole interval away.
    const auto nextRead = [&] {
        m_drive.Mark();
        EXPECT_TRUE(WaitUntil([&] { return m_drive.RequestsSinceMark().size() >= 4; }, 10000));
        ProcessEventsFor(20);
        return m_drive.RequestsSinceMark().size();
    };
    EXPECT_EQ(nextRead(), 4u);
    EXPECT_EQ(nextRead(), 4u);
    EXPECT_TRUE(area.IsReading());
    Continuous(area).setChecked(false);
    EXPECT_EQ(nextRead(), 4u); // one more read
    EXPECT_FALSE(area.IsReading());
    m_drive.Mark();
    ProcessEventsFor(int(2 * WindowReadInterval.count()));
    EXPECT_TRUE(m_drive.RequestsSinceMark().empty());
}

TEST_F(ContinuousReading, AHiddenPageStopsWithoutReading)
{
    for (int i : {1, 2}) {
        Continuous(m_page.ReadArea(i)).setChecked(true);
        m_page.ReadArea(i).Button().click();
    }
    m_page.hide();
    m_drive.SettleSharedJobs(); // a read the timer started before the hide ends first
    for (int i : {1, 2}) {
        CDiagnosticArea& area = m_page.ReadArea(i);
        m_drive.Mark();
        EXPECT_FALSE(area.Tick().IsPending());
        ProcessEventsFor(20);
        EXPECT_TRUE(m_drive.RequestsSinceMark().empty());
        EXPECT_FALSE(area.IsReading());
    }
}

TEST_F(ContinuousReading, RefusedInputStopsTheReadingAndFocusesTheBox)
{
    CDiagnosticArea& area = m_page.ReadArea(1);
    Continuous(area).setChecked(true);
    area.Button().click();
    Type(area.AddressBox(1), QStringLiteral("2.2.2"));
    EXPECT_EQ(TickRequests(area), 0u);
    EXPECT_FALSE(area.IsReading());
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, GetLangText(TextId::ObjectSubindexInvalid));
    EXPECT_EQ(m_page.focusWidget(), &area.AddressBox(1));
}

// --- Register tool --------------------------------------------------------------------------------

class RegisterToolPage : public DiagnosticPage<CRegisterMonitor>
{
protected:
    RegisterToolPage() : DiagnosticPage(SimSessionOptions{.steadyClock = true}) {}

    // Reads the address once and returns the requests and what the page shows.
    std::pair<std::vector<RequestRecord>, QString> Read(const QString& address)
    {
        CDiagnosticArea& area = m_page.ReadArea();
        Type(area.AddressBox(0), address);
        m_drive.Mark();
        TickAndWait(area);
        return {m_drive.RequestsSinceMark(), Shown(area)};
    }
};

TEST_F(RegisterToolPage, WritesTheAddressWaitsAndShowsTheValueSignExtended)
{
    struct Case
    {
        uint16_t value;
        const char* shown;
    };
    const Case cases[] = {
        {0xFFFE, "FFFFFFFE|-2|"}, {0x7FFF, "7FFF|32767|"}, {0x8000, "FFFF8000|-32768|"}, {0, "0|0|"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        m_drive.Command(QStringLiteral("set 247 %1").arg(c.value));
        const auto [requests, shown] = Read(QStringLiteral("F7"));
        EXPECT_EQ(shown, QLatin1String(c.shown));
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(Writes(requests), (std::vector<std::pair<uint16_t, uint16_t>>{{45312, 247}}));
        EXPECT_EQ(requests[1].address, 45313);
        EXPECT_TRUE(requests[1].IsRead());
        EXPECT_GE(requests[1].timeUs - requests[0].timeUs, 20'000);
    }
}

TEST_F(RegisterToolPage, TheAddressIsTheLow16BitsOfItsHexText)
{
    struct Case
    {
        const char* address;
        uint16_t written;
        const char* shown;
    };
    const Case cases[] = {
        {"1A0", 0x01A0, "||No such register"},
        {"-1", 0xFFFF, "||No such register"}, // a sign passes and parses as 0xFFFFFFFF
        {"100FD", 0x00FD, "101|257|"},        // five digits: the drive code's register
        {"fd", 0x00FD, "101|257|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto [requests, shown] = Read(QLatin1String(c.address));
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(Writes(requests).front(), (std::pair<uint16_t, uint16_t>{45312, c.written}));
        EXPECT_EQ(shown, QLatin1String(c.shown));
    }
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(RegisterToolPage, ABadAddressIsRefusedWithItsMessage)
{
    for (const char* address : {"", "G1", "1..2", "1-"}) {
        SCOPED_TRACE(address);
        m_messages.Clear();
        CDiagnosticArea& area = m_page.ReadArea();
        Continuous(area).setChecked(true);
        area.Button().click();
        const auto [requests, shown] = Read(QLatin1String(address));
        EXPECT_TRUE(requests.empty());
        EXPECT_FALSE(area.IsReading());
        ASSERT_EQ(m_messages.Messages().size(), 1u);
        EXPECT_EQ(m_messages.Messages()[0].text, GetLangText(TextId::RegisterAddressInvalid));
        EXPECT_EQ(m_page.focusWidget(), &area.AddressBox(0));
    }
}

TEST_F(RegisterToolPage, ASilentDriveIsSaidOnTheStatusLine)
{
    m_drive.Command(QStringLiteral("silent on"));
    EXPECT_EQ(Read(QStringLiteral("FD")).second, QStringLiteral("||The drive did not answer"));
    EXPECT_TRUE(m_messages.Messages().empty());
}

} // namespace
