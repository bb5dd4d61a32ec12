// The link watch: as a state machine against a link and port lists of the test's own (a lost port, a
// port found on another path, a silent drive probed without end, an input/output error, a port
// without a known drive, the user's own connection ending the search), and within the drive session
// against simulated drives that vanish and reappear, with the session's clock moved by the test.
#include "LinkSupervisor.h"
#include "DriveSession.h"
#include "EventLoop.h"
#include "SerialPorts.h"
#include "SimDrive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Event = LinkSupervisor::Event;
using State = LinkSupervisor::State;

// A link whose drive answers what the test says, on the ports the test says are present.
class FakeLink final : public LinkSupervisor::Link
{
public:
    bool open = true;
    QString port = QStringLiteral("/dev/ttyUSB0");
    std::map<QString, int16_t> drives{{QStringLiteral("/dev/ttyUSB0"), 257}}; // port -> drive code
    LinkError failure = LinkError::Timeout; // how a probe fails while the drive is silent
    bool silent = false;
    int probes = 0;
    QStringList reopened;

    bool IsOpen() override { return open; }
    RegisterRead ProbeDriveCode() override
    {
        ++probes;
        if (!open || silent || !drives.count(port))
            return {0, LinkStatus::Failure(silent ? failure : LinkError::Timeout,
                                           QStringLiteral("probe failed"))};
        return {uint16_t(drives[port]), {}};
    }
    void Close() override { open = false; }
    QString Port() override { return port; }
    bool Reopen(const QString& path) override
    {
        reopened << path;
        port = path;
        open = true;
        return true;
    }
};

class LinkSupervisorTest : public testing::Test
{
protected:
    LinkSupervisorTest()
        : m_supervisor(
              m_link, [this] { return m_ports; },
              [this](const QString& port) { return m_identities.value(port); })
    {}

    // Ticks the watch at every deadline up to `until` from now; returns the events that came.
    std::vector<Event> RunFor(std::chrono::milliseconds span)
    {
        std::vector<Event> events;
        const SessionClock::TimePoint end = m_now + span;
        while (m_supervisor.Deadline() && *m_supervisor.Deadline() <= end) {
            m_now = *m_supervisor.Deadline();
            const Event event = m_supervisor.Tick(m_now);
            if (event.kind != Event::None)
                events.push_back(event);
        }
        m_now = end;
        return events;
    }

    FakeLink m_link;
    QStringList m_ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    QHash<QString, QString> m_identities; // by port; a port not named has no known identity
    LinkSupervisor m_supervisor;
    SessionClock::TimePoint m_now{};
};

TEST_F(LinkSupervisorTest, ADriveThatAnswersIsProbedEveryTwoSeconds)
{
    m_supervisor.Start(m_now);
    EXPECT_TRUE(RunFor(10s).empty());
    EXPECT_EQ(m_link.probes, 5);
    EXPECT_EQ(m_supervisor.CurrentState(), State::Watching);
}

TEST_F(LinkSupervisorTest, ASilentDriveOnAPresentPortIsProbedWithoutEnd)
{
    m_supervisor.Start(m_now);
    m_link.silent = true;
    EXPECT_TRUE(RunFor(60s).empty());
    EXPECT_TRUE(m_link.open);
    EXPECT_GE(m_link.probes, 20); // one probe per 2 s, and 500 ms for each port comparison
    EXPECT_LE(m_link.probes, 24);
}

TEST_F(LinkSupervisorTest, AVanishedPortIsLostOnceAndFoundAgainOnAnotherPath)
{
    m_supervisor.Start(m_now);
    m_link.silent = true;
    m_ports.removeAll(QStringLiteral("/dev/ttyUSB0"));
    const std::vector<Event> lost = RunFor(3s);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].kind, Event::Lost);
    EXPECT_FALSE(m_link.open);
    EXPECT_EQ(m_supervisor.CurrentState(), State::Searching);

    EXPECT_TRUE(RunFor(5s).empty()) << "one change per cycle: the search itself says nothing";
    EXPECT_TRUE(m_link.reopened.isEmpty()) << "no port has appeared";

    m_link.silent = false;
    m_link.drives[QStringLiteral("/dev/ttyUSB1")] = 257;
    m_ports << QStringLiteral("/dev/ttyUSB1");
    const std::vector<Event> back = RunFor(1s);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, Event::Back);
    EXPECT_EQ(back[0].driverCode, 257);
    EXPECT_EQ(back[0].port, QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(m_supervisor.CurrentState(), State::Watching);
    EXPECT_TRUE(m_supervisor.PresentPorts().contains(QStringLiteral("/dev/ttyUSB1")));
}

// The device node came back under the same path within a second: the port list never changed, but
// the open device is the old one, which fails with input/output errors.
// The search opens only the lost adapter, known by its identity, and never a port of another identity,
// which may be another program's device.
TEST_F(LinkSupervisorTest, TheSearchOpensOnlyTheLostAdapterWhereverItComesBack)
{
    const QString adapter = QStringLiteral("usb 0403:6001 A50285BI if00");
    m_identities[QStringLiteral("/dev/ttyUSB0")] = adapter;
    m_supervisor.Start(m_now);
    m_link.silent = true;
    m_ports.removeAll(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_EQ(RunFor(3s).size(), 1u);

    m_link.silent = false;
    for (const char* other : {"/dev/ttyUSB1", "/dev/ttyACM0"}) {
        m_link.drives[QLatin1String(other)] = 257;
        m_ports << QLatin1String(other);
    }
    m_identities[QStringLiteral("/dev/ttyUSB1")] = QStringLiteral("usb 1a86:7523 if00");
    EXPECT_TRUE(RunFor(5s).empty());
    EXPECT_TRUE(m_link.reopened.isEmpty()) << "another adapter, and one of unknown identity, were opened";

    m_link.drives[QStringLiteral("/dev/ttyUSB2")] = 257;
    m_ports << QStringLiteral("/dev/ttyUSB2");
    m_identities[QStringLiteral("/dev/ttyUSB2")] = adapter;
    const std::vector<Event> back = RunFor(1s);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].port, QStringLiteral("/dev/ttyUSB2"));
    EXPECT_EQ(m_link.reopened, QStringList{QStringLiteral("/dev/ttyUSB2")});
}

TEST_F(LinkSupervisorTest, APortOfUnknownIdentityIsOpenedOnlyWhenTheLostOneHadNone)
{
    m_supervisor.Start(m_now); // on /dev/ttyUSB0, whose identity is unknown
    m_link.silent = true;
    m_ports.removeAll(QStringLiteral("/dev/ttyUSB0"));
    ASSERT_EQ(RunFor(3s).size(), 1u);

    m_link.silent = false;
    m_link.drives[QStringLiteral("/dev/ttyUSB1")] = 257;
    m_ports << QStringLiteral("/dev/ttyUSB1");
    m_identities[QStringLiteral("/dev/ttyUSB1")] = QStringLiteral("usb 10c4:ea60 0001 if00");
    EXPECT_TRUE(RunFor(3s).empty());
    EXPECT_TRUE(m_link.reopened.isEmpty()) << "an adapter that is known to be another was opened";

    m_link.drives[QStringLiteral("/dev/ttyUSB2")] = 257;
    m_ports << QStringLiteral("/dev/ttyUSB2");
    const std::vector<Event> back = RunFor(1s);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].port, QStringLiteral("/dev/ttyUSB2"));
}

TEST_F(LinkSupervisorTest, AnInputOutputErrorLosesTheLinkAndTheSamePathIsReopened)
{
    m_supervisor.Start(m_now);
    m_link.silent = true;
    m_link.failure = LinkError::IoError;
    const std::vector<Event> lost = RunFor(2s);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].kind, Event::Lost);
    EXPECT_FALSE(m_link.open);

    m_link.silent = false;
    const std::vector<Event> back = RunFor(1s);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, Event::Back);
    EXPECT_EQ(back[0].port, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(m_link.reopened, QStringList{QStringLiteral("/dev/ttyUSB0")});
}

TEST_F(LinkSupervisorTest, APortWithoutAKnownDriveIsClosedAgainAndTheSearchGoesOn)
{
    m_supervisor.Start(m_now);
    m_link.silent = true;
    m_ports.removeAll(QStringLiteral("/dev/ttyUSB0"));
    RunFor(3s);
    m_link.silent = false;
    m_link.drives[QStringLiteral("/dev/ttyUSB2")] = 0;
    m_ports << QStringLiteral("/dev/ttyUSB2");
    EXPECT_TRUE(RunFor(2s).empty());
    EXPECT_GE(m_link.reopened.count(QStringLiteral("/dev/ttyUSB2")), 3);
    EXPECT_FALSE(m_link.open);
    EXPECT_EQ(m_supervisor.CurrentState(), State::Searching);
}

TEST_F(LinkSupervisorTest, ADriveBackThatCannotBeIdentifiedIsClosedAndSoughtAgain)
{
    m_supervisor.Start(m_now);
    m_link.silent = true;
    m_ports.removeAll(QStringLiteral("/dev/ttyUSB0"));
    RunFor(3s);
    m_link.silent = false;
    m_link.drives[QStringLiteral("/dev/ttyUSB1")] = 258;
    m_ports << QStringLiteral("/dev/ttyUSB1");
    ASSERT_EQ(RunFor(1s).size(), 1u);

    m_supervisor.ResumeSearch(m_now);
    EXPECT_FALSE(m_link.open);
    EXPECT_EQ(m_supervisor.CurrentState(), State::Searching);
    const std::vector<Event> back = RunFor(1s);
    ASSERT_EQ(back.size(), 1u) << "the same port is tried again";
    EXPECT_EQ(back[0].kind, Event::Back);
    EXPECT_EQ(back[0].port, QStringLiteral("/dev/ttyUSB1"));
}

TEST_F(LinkSupervisorTest, TheUsersOwnConnectionEndsTheSearch)
{
    m_supervisor.Start(m_now);
    m_link.silent = true;
    m_ports.removeAll(QStringLiteral("/dev/ttyUSB0"));
    RunFor(3s);
    m_link.open = true; // the user connected on the connection page
    m_ports << QStringLiteral("/dev/ttyUSB0");
    EXPECT_TRUE(RunFor(2s).empty());
    EXPECT_EQ(m_supervisor.CurrentState(), State::Idle);
    EXPECT_TRUE(m_link.reopened.isEmpty());
}

TEST_F(LinkSupervisorTest, AClosedLinkEndsTheWatchAtItsNextTick)
{
    m_supervisor.Start(m_now);
    m_link.open = false; // disconnected, or offline mode
    EXPECT_TRUE(RunFor(3s).empty());
    EXPECT_EQ(m_supervisor.CurrentState(), State::Idle);
    EXPECT_EQ(m_link.probes, 0);
}

// --- Within the session, against simulated drives ------------------------------------------------

class SessionWatchTest : public testing::Test
{
protected:
    SessionWatchTest() : m_session(Options()) {}

    DriveSessionOptions Options()
    {
        DriveSessionOptions options;
        options.clock = m_clock;
        return options;
    }

    // Published in the folder of simulated ports under its own name, or at `linkPath` there.
    static SimDriveOptions Published(int driveCode = kDefaultDrive.driveCode,
                                     int features = kDefaultDrive.features, const QString& linkPath = {})
    {
        SimDriveOptions options;
        options.publish = linkPath.isEmpty();
        options.linkPath = linkPath;
        options.driveCode = driveCode;
        options.features = features;
        return options;
    }

    void Connect(const QString& port)
    {
        const ConnectResult result = m_session.ConnectNow(
            {.port = port, .baud = QStringLiteral("115200"), .station = 1, .receiveTimeoutMs = 200});
        ASSERT_TRUE(result.Connected()) << result.openFailure.text.toStdString();
        m_session.StartLinkWatch();
        ASSERT_TRUE(WaitUntil([&] { return m_session.LinkWatchState() == State::Watching; }, 2000));
    }

    // Moves the session's clock one step at a time until the condition holds.
    bool AdvanceUntil(const std::function<bool()>& condition, int steps = 40)
    {
        return StepUntil([this] { m_clock->Advance(500ms); }, condition, steps);
    }

    // Moves the clock `steps` times, letting the session work a little after each.
    void Advance(int steps)
    {
        StepUntil([this] { m_clock->Advance(500ms); }, [] { return false; }, steps, 50);
    }

    ScopedSimPortDirectory m_simDirectory;
    std::shared_ptr<ManualSessionClock> m_clock = std::make_shared<ManualSessionClock>();
    DriveSession m_session;
};

TEST_F(SessionWatchTest, AVanishedDriveIsReportedLostOnceAndBackWhenItReappears)
{
    SimDrive drive(Published());
    Connect(drive.Port());
    int lost = 0;
    QStringList back;
    QObject::connect(&m_session, &DriveSession::LinkLost, [&] { ++lost; });
    QObject::connect(&m_session, &DriveSession::LinkBack, [&](const QString& port) { back << port; });

    ASSERT_TRUE(drive.Command(QStringLiteral("vanish")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(AdvanceUntil([&] { return lost == 1; }));
    EXPECT_FALSE(m_session.IsLinkOpen());
    Advance(6);
    EXPECT_EQ(lost, 1);

    const QString reply = drive.Command(QStringLiteral("appear"));
    ASSERT_TRUE(reply.startsWith(QLatin1String("PORT "))) << reply.toStdString();
    ASSERT_TRUE(AdvanceUntil([&] { return !back.isEmpty(); }));
    EXPECT_EQ(back, QStringList{reply.mid(5).trimmed()});
    EXPECT_TRUE(m_session.IsLinkOpen());
    // A reconnection always opens at 38400 baud, whatever the connection had chosen.
    EXPECT_EQ(drive.Command(QStringLiteral("line")), QStringLiteral("OK baud=38400"));
    EXPECT_EQ(m_session.Context().driverCode, kDefaultDrive.driveCode);
}

// Gone and back under the same published path before the watch's next probe: the probe of the old,
// closed terminal fails with an input/output error, and the watch reopens the path.
TEST_F(SessionWatchTest, ADriveBackUnderTheSamePathAtOnceIsReopened)
{
    SimDrive drive(Published());
    Connect(drive.Port());
    int lost = 0;
    QStringList back;
    QObject::connect(&m_session, &DriveSession::LinkLost, [&] { ++lost; });
    QObject::connect(&m_session, &DriveSession::LinkBack, [&](const QString& port) { back << port; });
    ASSERT_TRUE(drive.Command(QStringLiteral("vanish")).startsWith(QLatin1String("OK")));
    const QString reply = drive.Command(QStringLiteral("appear"));
    ASSERT_EQ(reply.mid(5).trimmed(), drive.Port()) << "the published link keeps its path";

    ASSERT_TRUE(AdvanceUntil([&] { return !back.isEmpty(); }));
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(back, QStringList{drive.Port()});
    EXPECT_TRUE(m_session.ReadNow(DriveRegister::DriverCode).Ok());
}

// Another drive on the same adapter (here: the same published name) is identified anew.
TEST_F(SessionWatchTest, AReconnectionToAnotherDriveTypeIdentifiesItAnew)
{
    ASSERT_TRUE(QDir().mkpath(SimulatedPortDirectory()));
    const QString adapter = SimulatedPortDirectory() + QStringLiteral("/drive-1-7");
    std::optional<SimDrive> first(std::in_place,
                                  Published(kDefaultDrive.driveCode, kDefaultDrive.features, adapter));
    Connect(first->Port());
    std::vector<Identification> others;
    QObject::connect(&m_session, &DriveSession::OtherDriveFound,
                     [&](const Identification& identification) { others.push_back(identification); });
    first->Command(QStringLiteral("vanish"));
    ASSERT_TRUE(AdvanceUntil([&] { return !m_session.IsLinkOpen(); }));

    SimDrive second(Published(258, 1, adapter));
    ASSERT_TRUE(AdvanceUntil([&] { return !others.empty(); }));
    Advance(6);
    ASSERT_EQ(others.size(), 1u) << "told once";
    EXPECT_EQ(others[0].context.driverCode, 258);
    EXPECT_EQ(m_session.Context().driverCode, 258);
    EXPECT_EQ(m_session.Context().features, 1) << "never keeps the old drive's features";
    EXPECT_NE(m_session.Context().driverTypeName, QString());
    EXPECT_EQ(m_session.PortName(), second.Port());
}

// Another program's simulated drive, published while the search runs, is never opened: the search
// waits for its own drive, which it knows by its published name.
TEST_F(SessionWatchTest, TheSearchLeavesAnotherProgramsDriveAlone)
{
    SimDrive drive(Published());
    Connect(drive.Port());
    QStringList back;
    QObject::connect(&m_session, &DriveSession::LinkBack, [&](const QString& port) { back << port; });
    ASSERT_TRUE(drive.Command(QStringLiteral("vanish")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(AdvanceUntil([&] { return !m_session.IsLinkOpen(); }));

    SimDrive another(Published());
    Advance(8);
    EXPECT_FALSE(m_session.IsLinkOpen());
    EXPECT_TRUE(another.Requests().empty()) << "the other program's drive was taken over";
    EXPECT_EQ(another.Command(QStringLiteral("line")).left(2), QStringLiteral("OK"));

    const QString reply = drive.Command(QStringLiteral("appear"));
    ASSERT_TRUE(reply.startsWith(QLatin1String("PORT "))) << reply.toStdString();
    ASSERT_TRUE(AdvanceUntil([&] { return !back.isEmpty(); }));
    EXPECT_EQ(back, QStringList{drive.Port()});
    EXPECT_TRUE(another.Requests().empty());
}

TEST_F(SessionWatchTest, ASilentDriveKeepsItsLinkAndIsProbedAgain)
{
    SimDrive drive(Published());
    Connect(drive.Port());
    int lost = 0;
    QObject::connect(&m_session, &DriveSession::LinkLost, [&] { ++lost; });
    drive.Command(QStringLiteral("silent on"));
    Advance(20);
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(m_session.IsLinkOpen());
    EXPECT_NE(m_session.LinkWatchState(), State::Idle);
    drive.Command(QStringLiteral("silent off"));
    EXPECT_TRUE(m_session.ReadNow(DriveRegister::DriverCode).Ok());
}

} // namespace
