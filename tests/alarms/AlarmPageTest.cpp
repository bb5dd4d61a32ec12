// The alarm page against the simulated drive: alarms raised in the drive named in both languages, a
// drive that does not answer never shown as one without alarm, clearing with its write and re-read,
// nothing read unasked, and the layout.
#include "CAlarm.h"

#include "BuiltDatabase.h"
#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "Settings.h"
#include "SimSession.h"

#include "QStringPrinter.h"
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The comma expression registers the desktop environment during static initialisation, before any
// test runs; the 0 only gives the constant a value.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

class AlarmPage : public testing::Test
{
protected:
    // Members are built in declaration order. The settings are read from the simulated drive's
    // file, and the page needs both the session and those settings, so m_drive must come before
    // m_settings, and both before m_page.
    explicit AlarmPage(const QString& ini = QStringLiteral("[Language]\nLangCode=9\n"))
        : m_drive({.settings = ini}), m_settings(m_drive.settings.Read()),
          m_page(m_drive.session, BuiltDatabase(), m_settings)
    {
        // 700×400 is also the first size the layout test checks. The page is shown so that its
        // widgets are visible and laid out.
        m_page.resize(700, 400);
        m_page.show();
    }

    void SelectTab(CAlarm::Tab tab)
    {
        // Uses the Tab value directly as the tab index.
        m_page.findChild<QTabWidget*>(QStringLiteral("alarmTabs"))->setCurrentIndex(tab);
    }

    CAlarmListPage& List(CAlarm::Tab tab)
    {
        // Any tab other than the history tab maps to the current-alarm list.
        if (tab == CAlarm::AlarmHistoryTab)
            return m_page.AlarmHistory();
        return m_page.CurrentAlarm();
    }

    // Presses the button on the tab and waits for its list to be shown: a list shown is never empty.
    std::vector<QString> Press(const char* button, CAlarm::Tab tab)
    {
        SelectTab(tab);
        m_page.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        // The wait ends only once the list is idle and holds a row. A shown list always has at
        // least one row (an alarm, "No alarm" or a failure), so an empty list means nothing has
        // been shown yet.
        EXPECT_TRUE(
            WaitUntil([&] { return !List(tab).IsWorking() && List(tab).List().rowCount() > 0; }, 10000));
        // Returns the rows even if the wait timed out, so the comparison that follows reports what
        // was actually there.
        return Rows(tab);
    }
    std::vector<QString> Read(CAlarm::Tab tab) { return Press("readButton", tab); }
    std::vector<QString> Clear(CAlarm::Tab tab) { return Press("clearButton", tab); }

    // Each row as "code|name|grade", the advice left out.
    std::vector<QString> Rows(CAlarm::Tab tab)
    {
        std::vector<QString> rows;
        const QTableWidget& list = List(tab).List();
        // A single-text row reads as "text||", since its second and third cells are empty.
        for (int i = 0; i < list.rowCount(); ++i)
            rows.push_back(list.item(i, 0)->text() + u'|' + list.item(i, 1)->text() + u'|' +
                           list.item(i, 2)->text());
        return rows;
    }

    // Declared first, so messages are recorded while the drive and page are built, and the
    // previous handler is restored only after both are gone.
    MessageRecorder m_messages;
    SimSession m_drive;
    AppSettings m_settings;
    CAlarm m_page;
};

TEST_F(AlarmPage, ShowsTheRaisedAlarmWithNameGradeAndAdvice)
{
    // The simulated drive raises alarm 9 before anything is read.
    m_drive.Command(QStringLiteral("alarm 9"));
    EXPECT_EQ(Read(CAlarm::CurrentAlarmTab), std::vector<QString>{QStringLiteral("9|Overload|Moderate")});
    EXPECT_TRUE(
        m_page.CurrentAlarm().List().item(0, 3)->text().startsWith(QLatin1String("The load exceeds")));
    // A successful read shows no message box.
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(AlarmPage, AnAlarmTheDriveRaisesDuringATestMoveIsShown)
{
    // An over-speed limit of 300 rpm under a move at 600 rpm.
    for (const char* command : {"set 207 300", "set 22 600", "set 25 5", "set 9 1"})
        m_drive.Command(QLatin1String(command));
    // The drive trips once the motor runs faster than the limit.
    ASSERT_TRUE(WaitUntil([&] { return m_drive.Get(16) == 10; }, 10000));
    // Register 16 is the address that alarm reads use, so waiting until it holds 10 ensures the
    // trip happened before the page reads.
    EXPECT_EQ(Read(CAlarm::CurrentAlarmTab), std::vector<QString>{QStringLiteral("10|Over-speed|Severe")});
}

TEST_F(AlarmPage, TheHistoryListsEveryCodeInOrderWithEachCauseOfACode)
{
    // Raised in the order 4, 77, 9. The history shows the newest first, and code 4 appears once
    // for each of its two causes.
    for (const char* code : {"4", "77", "9"})
        m_drive.Command(QStringLiteral("alarm %1").arg(QLatin1String(code)));
    EXPECT_EQ(
        Read(CAlarm::AlarmHistoryTab),
        (std::vector<QString>{QStringLiteral("9|Overload|Moderate"), QStringLiteral("77|Unknown alarm|"),
                              QStringLiteral("4|Position error too large|Moderate"),
                              QStringLiteral("4|Position error too large|Moderate")}));
    // The other list was not read.
    EXPECT_TRUE(Rows(CAlarm::CurrentAlarmTab).empty());
}

TEST_F(AlarmPage, ACodeOf0xFFFFIsAnUnknownAlarmMinus1)
{
    // 65535 is the 16-bit pattern of -1.
    m_drive.Command(QStringLiteral("alarm 65535"));
    EXPECT_EQ(Read(CAlarm::CurrentAlarmTab), std::vector<QString>{QStringLiteral("-1|Unknown alarm|")});
}

TEST_F(AlarmPage, NothingIsReadUntilAButtonIsPressed)
{
    // Only requests made after this mark are counted.
    m_drive.Mark();
    SelectTab(CAlarm::AlarmHistoryTab);
    SelectTab(CAlarm::CurrentAlarmTab);
    // Gives any read that a tab switch might start time to reach the drive.
    ProcessEventsFor(50);
    EXPECT_TRUE(m_drive.RequestsSinceMark().empty());
    // A read on request still works after the tab switches.
    EXPECT_EQ(Read(CAlarm::CurrentAlarmTab), std::vector<QString>{QStringLiteral("No alarm||")});
}

TEST_F(AlarmPage, AFailedReadSaysSoAndNeverNoAlarm)
{
    struct Case
    {
        const char* fault;
        CAlarm::Tab tab;
        const char* row;
    };
    // The same faults are applied to both lists. "silent on" lets the drive answer nothing at all.
    const Case cases[] = {
        {"fail read 16 noreply", CAlarm::CurrentAlarmTab, "The drive did not answer||"},
        {"fail read 16 noreply", CAlarm::AlarmHistoryTab, "The drive did not answer||"},
        {"fail read 16 exception 4", CAlarm::CurrentAlarmTab,
         "The drive refused the request (exception 4)||"},
        {"fail read 16 exception 4", CAlarm::AlarmHistoryTab,
         "The drive refused the request (exception 4)||"},
        {"silent on", CAlarm::CurrentAlarmTab, "The drive did not answer||"},
        {"silent on", CAlarm::AlarmHistoryTab, "The drive did not answer||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        m_drive.Command(QString::fromLatin1(c.fault));
        EXPECT_EQ(Read(c.tab), std::vector<QString>{QString::fromLatin1(c.row)});
        EXPECT_EQ(List(c.tab).List().columnSpan(0, 0), 4); // the whole text shows across the list
        // Both faults are lifted so that the next case starts against a healthy drive.
        m_drive.Command(QStringLiteral("fail clear"));
        m_drive.Command(QStringLiteral("silent off"));
    }
    // Read failures appear only in the list, never as a box.
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(AlarmPage, ClearWritesTheTabsCommandWaitsAndReadsThatListAgain)
{
    struct Case
    {
        CAlarm::Tab tab;
        uint16_t command;
        uint16_t readCount;
        std::vector<QString> after; // the drive keeps the current alarm when its history is cleared
    };
    // Clearing writes 0 for the current list and 1 for the history, then reads that list again: 1
    // register for the current alarm, 10 for the history.
    const Case cases[] = {{CAlarm::CurrentAlarmTab, 0, 1, {QStringLiteral("No alarm||")}},
                          {CAlarm::AlarmHistoryTab, 1, 10, {QStringLiteral("9|Overload|Moderate")}}};
    for (const Case& c : cases) {
        // Alarm 9 is raised last, so it is the current alarm; after a history clear it is still
        // there.
        m_drive.Command(QStringLiteral("alarm 4"));
        m_drive.Command(QStringLiteral("alarm 9"));
        m_drive.Mark();
        const auto before = m_drive.clock->Now();
        EXPECT_EQ(Clear(c.tab), c.after);
        // Measured on the session's clock, which must have advanced at least the settle time
        // between the write and the re-read.
        EXPECT_GE(m_drive.clock->Now() - before, AlarmClearSettleTime);
        const std::vector<RequestRecord> requests = m_drive.RequestsSinceMark();
        // Exactly one write and one read, both at address 16.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[0].IsWrite());
        EXPECT_EQ(requests[0].address, 16);
        EXPECT_EQ(requests[0].values, std::vector<uint16_t>{c.command});
        EXPECT_TRUE(requests[1].IsRead());
        EXPECT_EQ(requests[1].address, 16);
        EXPECT_EQ(requests[1].count, c.readCount);
    }
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(AlarmPage, AClearTheDriveRefusesIsSaidOnceAndTheListShowsWhatItReports)
{
    m_drive.Command(QStringLiteral("alarm 9"));
    m_drive.Command(QStringLiteral("fail write 16 exception 4"));
    // The refused write still leads to a re-read, which shows the alarm the drive still holds.
    EXPECT_EQ(Clear(CAlarm::CurrentAlarmTab), std::vector<QString>{QStringLiteral("9|Overload|Moderate")});
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text,
              QStringLiteral("Writing to the drive failed: The drive refused the request (exception 4)."));
    EXPECT_EQ(m_messages.Messages()[0].caption, QStringLiteral("Write Failed"));
}

TEST_F(AlarmPage, ButtonsKeepTheirPlacesAboveTheBottomEdge)
{
    // At 700×400 the read button sits at x = 210 and the clear button at x = 420, each 5 pixels
    // above the bottom. The tabs span 697 pixels, leaving 9 pixels plus a button's height below
    // them.
    for (const QSize size : {QSize(700, 400), QSize(1013, 555)}) {
        m_page.resize(size);
        const auto* read = m_page.findChild<QPushButton*>(QStringLiteral("readButton"));
        const auto* clear = m_page.findChild<QPushButton*>(QStringLiteral("clearButton"));
        const auto* tabs = m_page.findChild<QTabWidget*>(QStringLiteral("alarmTabs"));
        EXPECT_EQ(read->pos(), QPoint(size.width() * 30 / 100, size.height() - read->height() - 5));
        EXPECT_EQ(clear->pos(), QPoint(size.width() * 60 / 100, size.height() - clear->height() - 5));
        EXPECT_EQ(tabs->geometry(), QRect(1, 1, size.width() - 3, size.height() - read->height() - 9));
    }
}

class ChineseAlarmPage : public AlarmPage
{
protected:
    // LangCode 4 selects Chinese, as in the other alarm tests.
    ChineseAlarmPage() : AlarmPage(QStringLiteral("[Language]\nLangCode=4\n")) {}
};

TEST_F(ChineseAlarmPage, NamesTheAlarmAndTheFailureInChinese)
{
    m_drive.Command(QStringLiteral("alarm 4"));
    EXPECT_EQ(Read(CAlarm::CurrentAlarmTab),
              (std::vector<QString>{QStringLiteral("4|位置超差|一般"), QStringLiteral("4|位置超差|一般")}));
    // The clear works as in English, and its re-read shows the Chinese "no alarm" text.
    EXPECT_EQ(Clear(CAlarm::CurrentAlarmTab), std::vector<QString>{QStringLiteral("无报警||")});
    m_drive.Command(QStringLiteral("silent on"));
    EXPECT_EQ(Read(CAlarm::CurrentAlarmTab), std::vector<QString>{QStringLiteral("驱动器无应答||")});
    EXPECT_EQ(m_page.CurrentAlarm().List().horizontalHeaderItem(1)->text(), QStringLiteral("名称"));
}

} // namespace
