// The alarm page's workflows without a page, against the simulated drive: each list read and named,
// a clear written, waited out on the session's clock and read again, a refused clear and a failed
// lookup said once, a failed read never shown as "no alarm", and one read of a list at a time.
#include "AlarmPage.h"

#include "BuiltDatabase.h"
#include "CADO.h"
#include "DataTestSupport.h"
#include "EventLoop.h"
#include "SimSession.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Registers the core environment during static initialisation, before any test runs.
const int kRegistered = (RegisterCoreTestEnvironment(), 0);

// The controller over a simulated drive, with what it said and the lists it showed.
class AlarmWorkflows : public testing::Test
{
protected:
    // m_alarms is declared last, so the drive, the recorded messages and the shown lists all exist
    // before it is built. Every message is recorded and answered with Ok.
    explicit AlarmWorkflows(CADO& database = BuiltDatabase())
        : m_alarms(m_drive.session, database, [this](const Message& message) {
              m_said.push_back(message);
              return MessageAnswer::Ok;
          })
    {
        // Every outcome the controller shows is kept, so Run can tell a new list from an earlier
        // one.
        QObject::connect(&m_alarms, &AlarmPage::ListShown,
                         [this](const AlarmOutcome& outcome) { m_shown.push_back(outcome); });
    }

    // Runs the workflow and waits for its list; returns it with each row as "code|name|grade".
    AlarmOutcome Run(AlarmList list, bool (AlarmPage::*workflow)(AlarmList))
    {
        // The number of outcomes before starting; a larger count means this run has shown its
        // list.
        const size_t before = m_shown.size();
        // A workflow returns false when it is not started, for instance while that list is already
        // being read.
        EXPECT_TRUE((m_alarms.*workflow)(list));
        EXPECT_TRUE(m_alarms.IsWorking(list));
        // A list being worked on holds no rows until its outcome is shown.
        EXPECT_TRUE(m_alarms.Rows(list).empty());
        EXPECT_TRUE(WaitUntil([&] { return m_shown.size() > before; }, 10000));
        EXPECT_FALSE(m_alarms.IsWorking(list));
        // Falls back to an empty outcome if nothing was ever shown, so a timed-out wait fails the
        // checks that follow instead of reading past the end.
        return m_shown.empty() ? AlarmOutcome{} : m_shown.back();
    }
    static std::vector<QString> Rows(const AlarmOutcome& outcome)
    {
        std::vector<QString> rows;
        for (const AlarmRow& row : outcome.rows)
            rows.push_back(row.code + u'|' + row.name + u'|' + row.grade);
        return rows;
    }
    // An index into the simulator's request log; RequestsSince returns every request recorded
    // after it.
    size_t Mark() { return m_drive.sim.Requests().size(); }
    std::vector<RequestRecord> RequestsSince(size_t mark)
    {
        std::vector<RequestRecord> all = m_drive.sim.Requests();
        // The mark must not exceed the log's current size.
        return {all.begin() + qsizetype(mark), all.end()};
    }

    CatalogueSettings m_language{LangCodeSetting(9)};
    SimSession m_drive;
    std::vector<Message> m_said;
    std::vector<AlarmOutcome> m_shown;
    AlarmPage m_alarms;
};

TEST_F(AlarmWorkflows, EachListIsReadWithOneRequestAndNamed)
{
    // Raised in the order 4 then 9, so 9 is both the current alarm and the newest history entry.
    for (const char* code : {"4", "9"})
        m_drive.Command(QStringLiteral("alarm %1").arg(QLatin1String(code)));
    struct Case
    {
        AlarmList list;
        uint16_t count;
        std::vector<QString> rows;
    };
    const Case cases[] = {
        {AlarmList::Current, 1, {QStringLiteral("9|Overload|Moderate")}},
        {AlarmList::History,
         10,
         {QStringLiteral("9|Overload|Moderate"), QStringLiteral("4|Position error too large|Moderate"),
          QStringLiteral("4|Position error too large|Moderate")}},
    };
    for (const Case& c : cases) {
        const size_t mark = Mark();
        const AlarmOutcome outcome = Run(c.list, &AlarmPage::Read);
        EXPECT_TRUE(outcome.Ok());
        EXPECT_FALSE(outcome.clear);
        EXPECT_EQ(Rows(outcome), c.rows);
        // The controller keeps the rows it showed, so a later query returns them unchanged.
        EXPECT_EQ(m_alarms.Rows(c.list), outcome.rows);
        const std::vector<RequestRecord> requests = RequestsSince(mark);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].IsRead());
        EXPECT_EQ(requests[0].address, 16);
        EXPECT_EQ(requests[0].count, c.count);
    }
    EXPECT_TRUE(m_said.empty());
}

TEST_F(AlarmWorkflows, AClearIsWrittenWaitedOutAndTheListReadAgain)
{
    struct Case
    {
        AlarmList list;
        uint16_t command;
        std::vector<QString> after; // the drive keeps its current alarm when the history is cleared
    };
    const Case cases[] = {{AlarmList::Current, 0, {QStringLiteral("No alarm||")}},
                          {AlarmList::History, 1, {QStringLiteral("9|Overload|Moderate")}}};
    for (const Case& c : cases) {
        m_drive.Command(QStringLiteral("alarm 9"));
        const size_t mark = Mark();
        const auto before = m_drive.clock->Now();
        const AlarmOutcome outcome = Run(c.list, &AlarmPage::Clear);
        EXPECT_GE(m_drive.clock->Now() - before, AlarmClearSettleTime);
        // A clear fills in the outcome's clear status; a plain read does not.
        ASSERT_TRUE(outcome.clear);
        EXPECT_TRUE(outcome.Ok());
        EXPECT_EQ(Rows(outcome), c.after);
        const std::vector<RequestRecord> requests = RequestsSince(mark);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_TRUE(requests[0].IsWrite());
        EXPECT_EQ(requests[0].values, std::vector<uint16_t>{c.command});
        EXPECT_TRUE(requests[1].IsRead());
    }
    EXPECT_TRUE(m_said.empty());
}

TEST_F(AlarmWorkflows, ARefusedClearIsSaidOnceAfterTheListTheDriveReports)
{
    m_drive.Command(QStringLiteral("alarm 9"));
    m_drive.Command(QStringLiteral("fail write 16 exception 4"));
    const AlarmOutcome outcome = Run(AlarmList::Current, &AlarmPage::Clear);
    EXPECT_FALSE(outcome.Ok());
    ASSERT_TRUE(outcome.clear);
    // The drive's refusal code is kept in the clear status, and the controller says it in one
    // message.
    EXPECT_EQ(outcome.clear->exceptionCode, 4);
    // The list shown comes from the re-read that follows the refused write.
    EXPECT_EQ(Rows(outcome), std::vector<QString>{QStringLiteral("9|Overload|Moderate")});
    ASSERT_EQ(m_said.size(), 1u);
    EXPECT_EQ(m_said[0].text,
              QStringLiteral("Writing to the drive failed: The drive refused the request (exception 4)."));
}

TEST_F(AlarmWorkflows, AFailedReadIsARowThatSaysWhyNeverNoAlarm)
{
    m_drive.Command(QStringLiteral("silent on"));
    for (const AlarmList list : {AlarmList::Current, AlarmList::History}) {
        const AlarmOutcome outcome = Run(list, &AlarmPage::Read);
        EXPECT_FALSE(outcome.read.Ok());
        EXPECT_EQ(Rows(outcome), std::vector<QString>{QStringLiteral("The drive did not answer||")});
        ASSERT_EQ(outcome.rows.size(), 1u);
        // The failure is one text row, not a list of alarm codes.
        EXPECT_TRUE(outcome.rows[0].singleText);
    }
    EXPECT_TRUE(m_said.empty());
}

TEST_F(AlarmWorkflows, OneReadOfAListAtATime)
{
    m_drive.Command(QStringLiteral("alarm 9"));
    const size_t mark = Mark();
    // Read only starts the work, so the history is still busy for the two calls that follow.
    ASSERT_TRUE(m_alarms.Read(AlarmList::History));
    EXPECT_FALSE(m_alarms.Read(AlarmList::History));
    EXPECT_FALSE(m_alarms.Clear(AlarmList::History));
    // Each list has its own busy state.
    EXPECT_TRUE(m_alarms.Read(AlarmList::Current)); // the other list is free
    ASSERT_TRUE(WaitUntil([&] { return m_shown.size() == 2; }, 10000));
    // One read for each started workflow; the refused calls sent nothing.
    EXPECT_EQ(RequestsSince(mark).size(), 2u);
}

// A database without the English alarm table: every lookup fails.
class BrokenDatabase
{
protected:
    // Opened in the body, after the fixture has created its file.
    BrokenDatabase() { m_database.OpenConnection(m_fixture.ConnectionString()); }
    FixtureDatabase m_fixture{QStringLiteral("pw"),
                              QStringLiteral("CREATE TABLE AlarmTable (AlarmCode SMALLINT, AlarmName TEXT, "
                                             "Grade TEXT, Dispose TEXT);")};
    CADO m_database;
};

// Base classes are built in the order listed, so the broken database exists and is open before
// AlarmWorkflows receives it.
class AlarmWorkflowsWithoutAlarmTable : public BrokenDatabase, public AlarmWorkflows
{
protected:
    AlarmWorkflowsWithoutAlarmTable() : AlarmWorkflows(m_database) {}
};

TEST_F(AlarmWorkflowsWithoutAlarmTable, TheFailedLookupIsSaidOnceAndTheCodesStillShow)
{
    for (const char* code : {"4", "9"})
        m_drive.Command(QStringLiteral("alarm %1").arg(QLatin1String(code)));
    const AlarmOutcome outcome = Run(AlarmList::History, &AlarmPage::Read);
    // A lookup failure makes the outcome not Ok, even though the read itself succeeded.
    EXPECT_TRUE(outcome.databaseFailed);
    EXPECT_FALSE(outcome.Ok());
    EXPECT_EQ(Rows(outcome),
              (std::vector<QString>{QStringLiteral("9|Unknown alarm|"), QStringLiteral("4|Unknown alarm|")}));
    ASSERT_EQ(m_said.size(), 1u);
    EXPECT_TRUE(m_said[0].text.startsWith(QLatin1String("Connect error:"))) << m_said[0].text.toStdString();
}

} // namespace
