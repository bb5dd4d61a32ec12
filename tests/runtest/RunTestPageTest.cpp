// The run-test page end to end against the simulated drive, offscreen: a test started, its capture on
// the oscilloscope sample for sample, Stop; refusals while running; the current-loop test's channels;
// what the page and its panels read from the drive; the shared panel behaviour; failures shown once.
#include "BuiltDatabase.h"
#include "CADO.h"
#include "CLanguageManager.h"
#include "CRunTest.h"
#include "CaptureTestSupport.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "Settings.h"
#include "SimSession.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace DriveRegister;

// The comma expression runs the registration during static initialisation, before any test, and
// yields 0 so the call can initialise a constant.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// The upper bound for every wait below; a wait ends as soon as its condition holds, so this only
// limits how long a hung drive can stall a test.
constexpr int kWaitMs = 10000;

// The features value reaches the simulated drive as given; ShapedDrive passes 7 and the other
// fixtures the default.
SimDriveOptions WithArgs(QStringList args, int features = 6)
{
    return {.features = features, .extraArgs = std::move(args)};
}

// The session runs on the steady clock: the simulated drive captures in real time, and a poll loop on
// a clock that jumps ahead would give up before the drive is done.
class RunTestPage : public testing::Test
{
protected:
    // A false steadyClock puts the session on a manual clock, as PageOnTheSessionClock does; the
    // settings give the page its language code and TorqueMode at construction.
    explicit RunTestPage(SimDriveOptions options = {}, bool steadyClock = true)
        : m_drive({.drive = std::move(options),
                   .settings = QStringLiteral("[Language]\nLangCode=9\n[RunTest]\nTorqueMode=true\n"),
                   .steadyClock = steadyClock}),
          m_page(m_drive.session, BuiltDatabase(), m_drive.settings.Read())
    {
        m_page.resize(1000, 560);
        // Tests check isVisible and send key clicks, which need the page on screen; Settle then
        // lets the page's first reads from the drive finish.
        m_page.show();
        Settle();
    }

    // Lets the page's reads end and their results arrive.
    void Settle() { m_drive.SettleSharedJobs(); }

    // Throwing rather than returning null turns a renamed or missing control into a test failure
    // that names it.
    template <typename Widget> Widget& Find(const char* name)
    {
        auto* widget = m_page.findChild<Widget*>(QLatin1String(name));
        if (!widget)
            throw std::runtime_error(std::string("no control ") + name);
        return *widget;
    }
    QPushButton& StartButton() { return Find<QPushButton>("startButton"); }
    // The visible control of that name: each panel has its own sample-interval field.
    template <typename Widget> Widget& Shown(const char* name)
    {
        // Each panel holds its own control under a shared name, so the first one visible within
        // the page is returned and one hidden with its panel is skipped.
        for (Widget* widget : m_page.findChildren<Widget*>(QLatin1String(name))) {
            if (widget->isVisibleTo(&m_page))
                return *widget;
        }
        throw std::runtime_error(std::string("no visible control ") + name);
    }

    // Waits for the exact count: a channel still filling, or one that got more points, keeps the
    // wait going until kWaitMs.
    bool WaitForTraces(int channel, size_t points)
    {
        return WaitUntil([&] { return m_page.Scope().Channels().Samples(channel).size() == points; },
                         kWaitMs);
    }

    // The simulator's record of every request is reduced to (address, value) pairs of the writes,
    // in the order the drive got them.
    std::vector<std::pair<uint16_t, uint16_t>> DriveWrites() { return Writes(m_drive.sim.Requests()); }

    static bool Contains(const std::vector<std::pair<uint16_t, uint16_t>>& writes,
                         std::pair<uint16_t, uint16_t> write)
    {
        return std::find(writes.begin(), writes.end(), write) != writes.end();
    }

    // Members are built in order and destroyed in reverse: the recorder exists before the page can
    // report anything, and the page is destroyed before the session it was given.
    MessageRecorder m_messages;
    SimSession m_drive;
    CRunTest m_page;
};

TEST_F(RunTestPage, ATrapezoidalTestShowsTheDrivesOwnSamplesAndStopEndsTheMove)
{
    // Trapezoid is the test the page opens with.
    ASSERT_EQ(m_page.CurrentTest(), TestKind::Trapezoid);
    // The page reads register 70 on entry; under load its answer can take longer than a settle.
    ASSERT_TRUE(WaitUntil([&] { return m_page.ScopePoints() == 500; }, kWaitMs)) << m_page.ScopePoints();
    // Both fields are set before Start, and the page writes 1000 to MoveSpeed and 4 to
    // SampleInterval from them, as checked below.
    Shown<QLineEdit>("speedEdit").setText(QStringLiteral("1000"));
    Shown<QLineEdit>("sampleIntervalEdit").setText(QStringLiteral("4"));
    StartButton().click();
    EXPECT_TRUE(m_page.IsTestRunning());
    EXPECT_TRUE(m_page.IsBusy());
    EXPECT_EQ(StartButton().text(), GetLangText(TextId::StopButton));
    ASSERT_TRUE(WaitForTraces(2, 500));

    // Speed command on channel 1, speed feedback on channel 2, as the simulator captured them.
    const ScopeChannels& scope = m_page.Scope().Channels();
    EXPECT_EQ(scope.ChannelCode(1), Quantity::SpeedCommand);
    EXPECT_EQ(scope.ChannelCode(2), Quantity::SpeedFeedback);
    // Each shown sample is compared with what the simulator captured on that channel over indices
    // 0 to 498, and the last shown value is then checked against samples[498].
    for (int channel = 1; channel <= 2; ++channel) {
        const std::vector<int16_t> samples = SimSamples(m_drive.sim, channel);
        ASSERT_EQ(samples.size(), 500u);
        const std::span<const int16_t> shown = scope.Samples(channel);
        ASSERT_EQ(shown.size(), 500u);
        for (size_t i = 0; i + 1 < 500; ++i)
            ASSERT_EQ(shown[i], samples[i]) << "channel " << channel << " sample " << i;
        EXPECT_EQ(shown.back(), samples[498]);
    }
    // 4 × 100 µs × 500 is 200 000 µs, so the unzoomed time axis runs from 0 to 200 in
    // milliseconds.
    EXPECT_EQ(scope.Unzoomed().time, (ValueRange{0, 200})) << "4 × 100 µs × 500";
    const std::vector<std::pair<uint16_t, uint16_t>> started = DriveWrites();
    EXPECT_TRUE(Contains(started, {MoveSpeed, 1000}));
    EXPECT_TRUE(Contains(started, {SampleInterval, 4}));
    EXPECT_TRUE(Contains(started, {TestMove, 1}));

    // The page is idle only once the drive has confirmed the stop and had its second.
    StartButton().click();
    EXPECT_FALSE(StartButton().isEnabled()) << "no command while the stop is under way";
    ASSERT_TRUE(WaitUntil([&] { return !m_page.IsTestRunning(); }, kWaitMs)) << "the stop never ended";
    EXPECT_EQ(StartButton().text(), GetLangText(TextId::StartButton));
    EXPECT_FALSE(m_page.IsBusy());
    // ConfirmedStop looks in the recorded requests for a write of 0 to TestMove with its
    // read-back.
    EXPECT_TRUE(ConfirmedStop(m_drive.sim.Requests(), TestMove).has_value());
    EXPECT_EQ(m_drive.session.ReadNow(TestMove).value, 0) << "the move goes on";
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(RunTestPage, TestsCannotBeSwitchedWhileOneRuns)
{
    // The waveform test is chosen and its reads settle before Start, so the switch attempt below
    // meets a running test.
    Find<QPushButton>("waveformButton").click();
    Settle();
    StartButton().click();
    // Clicking another test while one runs keeps the current test and shows exactly one refusal
    // naming the page.
    Find<QPushButton>("twaveButton").click();
    EXPECT_EQ(m_page.CurrentTest(), TestKind::Waveform);
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages().front().text,
              FormatLangText(TextId::TestRunningRefusalText, GetLangText(TextId::RunTestPageCaption)));
    EXPECT_EQ(m_messages.Messages().front().caption, GetLangText(TextId::TestRunningRefusalCaption));
    StartButton().click();
    // Busy ends only once the stop is done; for the waveform test the stop is a write of 0 to
    // Capture, not to TestMove.
    ASSERT_TRUE(WaitUntil([&] { return !m_page.IsBusy(); }, kWaitMs));
    EXPECT_TRUE(Contains(DriveWrites(), {Capture, 0})) << "waveform sampling stops with register 20";
    Find<QPushButton>("twaveButton").click();
    EXPECT_EQ(m_page.CurrentTest(), TestKind::Trapezoid);
}

TEST_F(RunTestPage, TheCurrentLoopTestCapturesPhaseACurrentOnChannel1Alone)
{
    Find<QPushButton>("currentButton").click();
    Settle();
    ASSERT_EQ(m_page.CurrentTest(), TestKind::CurrentLoop);
    // The current-loop test fixes the channel table: every list is disabled, list 1 shows phase A
    // current and lists 2 to 4 show no quantity.
    for (int k = 1; k <= 4; ++k) {
        const QComboBox& list = Find<QComboBox>(qPrintable(QStringLiteral("channelList%1").arg(k)));
        EXPECT_FALSE(list.isEnabled()) << k;
        EXPECT_EQ(QuantityCode(list.currentText()), k == 1 ? Quantity::PhaseACurrent : Quantity::None) << k;
    }
    EXPECT_EQ(Shown<QLineEdit>("testCurrentEdit").text(), QStringLiteral("1.00"))
        << "register 4 holds 1000 mA";
    Shown<QLineEdit>("kpEdit").setText(QStringLiteral("800"));
    // The field is in amperes and the register in milliamperes: 1.5 is written as 1500, just as
    // 1000 mA showed as 1.00.
    Shown<QLineEdit>("testCurrentEdit").setText(QStringLiteral("1.5"));
    StartButton().click();
    ASSERT_TRUE(WaitForTraces(1, 500));
    // Only channel 1 is captured, so channel 2 stays empty.
    EXPECT_TRUE(m_page.Scope().Channels().Samples(2).empty());
    const std::vector<std::pair<uint16_t, uint16_t>> writes = DriveWrites();
    EXPECT_TRUE(Contains(writes, {CurrentLoopKp, 800}));
    EXPECT_TRUE(Contains(writes, {TestCurrent, 1500}));
    StartButton().click();
    ASSERT_TRUE(WaitUntil([&] { return !m_page.IsBusy(); }, kWaitMs));
    // The stop ends with CurrentTest 0, the current-loop test's own stop register.
    EXPECT_EQ(DriveWrites().back(), (std::pair<uint16_t, uint16_t>{CurrentTest, 0}));

    // The power-on tuning box writes register 64 at every click and locks the gains.
    QCheckBox& autoTune = Shown<QCheckBox>("autoTuneCheck");
    autoTune.click();
    Settle();
    EXPECT_FALSE(Shown<QLineEdit>("kpEdit").isEnabled());
    autoTune.click();
    Settle();
    EXPECT_TRUE(Shown<QLineEdit>("kpEdit").isEnabled());
    const std::vector<std::pair<uint16_t, uint16_t>> tuning = DriveWrites();
    ASSERT_GE(tuning.size(), 2u);
    // Two clicks give two writes, 1 then 0, as the last two requests, and the gain field follows
    // the box, locked while it is checked.
    EXPECT_EQ(tuning[tuning.size() - 2], (std::pair<uint16_t, uint16_t>{AutoTune, 1}));
    EXPECT_EQ(tuning.back(), (std::pair<uint16_t, uint16_t>{AutoTune, 0}));
}

TEST_F(RunTestPage, AValueTheDriveRefusesLeavesThePageIdleAndNamesIt)
{
    // From now on the simulator refuses the speed write with exception 3, so the start fails at
    // that value.
    m_drive.Command(QStringLiteral("fail write %1 exception 3").arg(MoveSpeed));
    StartButton().click();
    ASSERT_TRUE(WaitUntil([&] { return !m_messages.Messages().empty(); }, kWaitMs));
    // The message names the field whose value was refused by its label text.
    EXPECT_EQ(m_messages.Messages().front().text,
              FormatLangText(TextId::StartRefusedText, GetLangText(TextId::TWaveSpeedLabel)));
    EXPECT_EQ(m_messages.Messages().front().caption, GetLangText(TextId::StartFailedCaption));
    EXPECT_FALSE(m_page.IsTestRunning());
    EXPECT_EQ(StartButton().text(), GetLangText(TextId::StartButton));
    // Neither the move nor the capture was started after the refused write, so there is nothing to
    // stop.
    for (const auto& [address, value] : DriveWrites()) {
        EXPECT_NE(address, TestMove) << "the move was started";
        EXPECT_NE(address, Capture);
    }
}

// A run whose capture fails: the failure is said once, and the page runs until Stop. A sample block
// the drive refuses is a failed read; an unanswered block, or a drive gone silent, is the drive's
// silence, said with what the drive reports of the test once asked again.
TEST_F(RunTestPage, ACaptureFailureIsShownOnceAndThePageKeepsRunning)
{
    struct Case
    {
        const char* failure;
        QString fault;
        QString clear;
        QString message;
    };
    // The address of one sample block, used to make reads of that block fail or go unanswered.
    const QString block = QString::number(SampleMemory::BlockAddress(0, 2));
    // Silence messages start with the drive-silent text and a space, then say whether the test
    // runs.
    const QString silent = GetLangText(TextId::DriveSilentText) + u' ';
    const Case cases[] = {
        {"a refused sample block", QStringLiteral("fail read %1 exception 4").arg(block),
         QStringLiteral("fail clear"), GetLangText(TextId::CaptureReadFailed)},
        {"an unanswered sample block", QStringLiteral("fail read %1 noreply").arg(block),
         QStringLiteral("fail clear"), silent + GetLangText(TextId::TestStillRunningText)},
        {"a silent drive", QStringLiteral("silent on"), QStringLiteral("silent off"),
         silent + GetLangText(TextId::TestMayBeRunningText)},
    };
    // All three cases share one page and one drive: messages are cleared, and counting the
    // TestMove 1 writes before Start lets the wait see this run's start rather than an earlier
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        m_messages.Clear();
        Find<QRadioButton>("cyclicRadio").click();
        const size_t started = WritesOf(m_drive.sim.Requests(), TestMove, 1);
        StartButton().click();
        ASSERT_TRUE(
            WaitUntil([&] { return WritesOf(m_drive.sim.Requests(), TestMove, 1) > started; }, kWaitMs));
        // The fault is set only once the drive has started the move, so it hits the capture and
        // not the start.
        m_drive.Command(c.fault);
        ASSERT_TRUE(WaitUntil([&] { return !m_messages.Messages().empty(); }, kWaitMs));
        // The extra 300 ms give a repeated message time to arrive, so the size check below shows
        // it was said once.
        ProcessEventsFor(300);
        ASSERT_EQ(m_messages.Messages().size(), 1u);
        EXPECT_EQ(m_messages.Messages().front().text, c.message);
        EXPECT_EQ(Find<QLabel>("runStatusLabel").text(), c.message);
        EXPECT_TRUE(m_page.IsTestRunning()) << "the page runs until Stop";
        // The fault is cleared before Stop so the drive can confirm the stop and the next case
        // starts idle.
        m_drive.Command(c.clear);
        StartButton().click();
        ASSERT_TRUE(WaitUntil([&] { return !m_page.IsTestRunning(); }, kWaitMs));
    }
}

TEST_F(RunTestPage, TheCaptureIsShownWithTheIntervalWrittenAtStart)
{
    Find<QPushButton>("waveformButton").click();
    Settle();
    Shown<QLineEdit>("sampleIntervalEdit").setText(QStringLiteral("2"));
    StartButton().click();
    // Changed before the capture can have arrived: it arrives through the event loop.
    Shown<QLineEdit>("sampleIntervalEdit").setText(QStringLiteral("7"));
    ASSERT_TRUE(WaitForTraces(1, 500));
    // The range of 0 to 100 ms, 2 × 100 µs × 500, comes from the interval 2 written at Start, not
    // from the 7 now in the field.
    EXPECT_EQ(m_page.Scope().Channels().Unzoomed().time, (ValueRange{0, 100})) << "2 × 100 µs × 500";
}

TEST_F(RunTestPage, PanelsSwallowEnterAndRefuseASampleIntervalBelowOne)
{
    // The page sits in a dialog with a default button, which a Return or Enter that the panel did
    // not swallow would click.
    QDialog window;
    QPushButton accept(&window);
    accept.setDefault(true);
    int accepted = 0;
    QObject::connect(&accept, &QPushButton::clicked, [&accepted] { ++accepted; });
    m_page.setParent(&window);
    window.show();
    QLineEdit& speed = Shown<QLineEdit>("speedEdit");
    speed.setFocus();
    QTest::keyClick(&speed, Qt::Key_Return);
    QTest::keyClick(&speed, Qt::Key_Enter);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(window.isVisible());

    QLineEdit& interval = Shown<QLineEdit>("sampleIntervalEdit");
    interval.selectAll();
    // Typing 0 over the whole field gives a value below one; the field goes back to 1 and one
    // out-of-range message is shown.
    QTest::keyClicks(&interval, QStringLiteral("0"));
    EXPECT_EQ(interval.text(), QStringLiteral("1"));
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages().front().text, GetLangText(TextId::ValueOutOfRangeText));
    EXPECT_EQ(m_messages.Messages().front().caption, GetLangText(TextId::ValueOutOfRangeCaption));
    // window is a local dialog that deletes its children when destroyed; taking the page back out
    // keeps it from being deleted there and again by the fixture.
    m_page.setParent(nullptr);
}

TEST_F(RunTestPage, PowerOnTuningTheDriveDidNotTakeIsShownAsTheDriveHasIt)
{
    Find<QPushButton>("currentButton").click();
    Settle();
    QCheckBox& autoTune = Shown<QCheckBox>("autoTuneCheck");
    // The first click succeeds: the box is checked and the gain field locked, with no message.
    autoTune.click();
    Settle();
    EXPECT_TRUE(autoTune.isChecked());
    EXPECT_FALSE(Shown<QLineEdit>("kpEdit").isEnabled());
    EXPECT_TRUE(m_messages.Messages().empty());

    // The next AutoTune write is refused, so the box stays checked as the drive still has it, and
    // one write-failure message is shown.
    m_drive.Command(QStringLiteral("fail write %1 exception 4").arg(AutoTune));
    autoTune.click();
    Settle();
    EXPECT_TRUE(autoTune.isChecked()) << "the drive still tunes at power-on";
    EXPECT_FALSE(Shown<QLineEdit>("kpEdit").isEnabled());
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages().front().caption, GetLangText(TextId::WriteFailedCaption));
}

// Entering the page reads the channel table after the test was chosen: the current-loop test keeps
// its one channel all the same.
TEST_F(RunTestPage, ThePageEnteredInTheCurrentLoopTestKeepsItsOneChannel)
{
    Find<QPushButton>("currentButton").click();
    Settle();
    // The refresh reads the channel table after the current-loop test was chosen, and the lists
    // must still show that test's single channel.
    m_page.RefreshFromDrive();
    Settle();
    for (int k = 1; k <= 4; ++k) {
        const QComboBox& list = Find<QComboBox>(qPrintable(QStringLiteral("channelList%1").arg(k)));
        EXPECT_FALSE(list.isEnabled()) << k;
        EXPECT_EQ(QuantityCode(list.currentText()), k == 1 ? Quantity::PhaseACurrent : Quantity::None) << k;
    }
}

TEST_F(RunTestPage, ThePositionReadOutShowsTheDrivesPositionsWhileItsPanelIsShown)
{
    // Both writes go straight through the session, not through the page, so the readout shows only
    // what the page reads from the drive itself.
    ASSERT_TRUE(m_drive.session.WriteNow(MoveRepeat, 1).Ok());
    ASSERT_TRUE(m_drive.session.WriteNow(TestMove, 1).Ok()); // one revolution of 4000 pulses
    const QLineEdit& command = Shown<QLineEdit>("positionCommandBox");
    EXPECT_TRUE(WaitUntil([&] { return command.text() == QStringLiteral("4000"); }, kWaitMs));
    Find<QPushButton>("currentButton").click();
    // Choosing the current-loop test hides the panel holding the readout.
    EXPECT_TRUE(WaitUntil([&] { return !command.parentWidget()->isVisible(); }, kWaitMs));
    // These 500 ms let reads already under way finish before the count is taken.
    ProcessEventsFor(500);
    const size_t reads = ReadsIn(m_drive.sim.Requests(), PositionReadout, PositionReadout + 1).size();
    // A further 600 ms with the panel hidden must add no read of the position register.
    ProcessEventsFor(600);
    EXPECT_EQ(ReadsIn(m_drive.sim.Requests(), PositionReadout, PositionReadout + 1).size(), reads)
        << "a hidden panel reads no more";
}

// Drives of other shapes and features.
class ShapedDrive : public RunTestPage
{
protected:
    // A drive with 3 channels and 2049 points per channel, and features 7 in place of the default.
    ShapedDrive()
        : RunTestPage(WithArgs({QStringLiteral("--channels"), QStringLiteral("3"), QStringLiteral("--points"),
                                QStringLiteral("2049")},
                               7))
    {}
};

TEST_F(ShapedDrive, ChannelCountPointsAndTriggerComeFromTheDrive)
{
    // The trigger settings are set on the drive directly, and RefreshFromDrive must bring them
    // onto the page.
    m_drive.Command(QStringLiteral("set %1 %2").arg(TriggerSource).arg(Quantity::PositionFeedback));
    m_drive.Command(QStringLiteral("set %1 1").arg(TriggerMode));
    m_drive.Command(QStringLiteral("set %1 -20").arg(TriggerLevel));
    m_page.RefreshFromDrive();
    Settle();
    // A point count from the drive beyond the buffer is not taken, and the page shows 200 points
    // instead.
    EXPECT_EQ(m_page.ScopePoints(), 200) << "2049 is beyond the buffer";
    // Only channels 1 to 3 exist on this drive, so their lists are enabled and their boxes
    // checked, and channel 4 gets neither.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(Find<QComboBox>(qPrintable(QStringLiteral("channelList%1").arg(k))).isEnabled(), k <= 3)
            << k;
        EXPECT_EQ(Find<QCheckBox>(qPrintable(QStringLiteral("channelBox%1").arg(k))).isChecked(), k <= 3)
            << k;
    }
    EXPECT_TRUE(Find<QRadioButton>("triggerRadio").isChecked());
    EXPECT_EQ(Find<QComboBox>("triggerTypeList").currentIndex(), 3) << "position feedback";
    EXPECT_EQ(Find<QComboBox>("triggerModeList").currentIndex(), 1);
    EXPECT_EQ(Find<QLineEdit>("triggerLevelEdit").text(), QStringLiteral("-20"));

    // 3 sets two quantity bits, so it is no quantity's code and the type list keeps its earlier
    // selection, index 3.
    m_drive.Command(QStringLiteral("set %1 3").arg(TriggerSource)); // no quantity's code
    m_page.RefreshFromDrive();
    Settle();
    EXPECT_EQ(Find<QComboBox>("triggerTypeList").currentIndex(), 3) << "the selection stays";
}

// The session on a manual clock: its waits pass at once, and the test reads them off the clock.
class PageOnTheSessionClock : public RunTestPage
{
protected:
    // A false steadyClock makes the session's clock manual, so its waits pass at once; with 200
    // points a capture at interval 4 takes 80 ms.
    PageOnTheSessionClock()
        : RunTestPage(WithArgs({QStringLiteral("--points"), QStringLiteral("200")}), false)
    {}

    QLabel& Status() { return Find<QLabel>("runStatusLabel"); }
    // A status counts as red when its style sheet sets any color.
    static bool IsRed(const QLabel& label) { return label.styleSheet().contains(QLatin1String("color")); }
};

// 4 × 100 µs × 200 samples is 80 ms: a capture that never completes is given up 5.08 s after Start on
// the session's clock, polled every 100 ms meanwhile, the wait shown with its remaining time.
TEST_F(PageOnTheSessionClock, ACaptureThatNeverCompletesIsGivenUpAfterItsDurationAndFiveSeconds)
{
    m_drive.Command(QStringLiteral("capture never"));
    Find<QPushButton>("waveformButton").click();
    Settle();
    Shown<QLineEdit>("sampleIntervalEdit").setText(QStringLiteral("4"));
    QStringList shown;
    // Every status change records the label's text, so the sequence of shown waits can be checked
    // afterwards.
    QObject::connect(&m_page.Controller(), &RunTestSession::StatusChanged,
                     [&](const RunStatus&) { shown << Status().text(); });
    const size_t mark = m_drive.sim.Requests().size();
    StartButton().click();
    // 80 ms plus 5 s is 5.08 s, shown with one decimal as 5.1.
    const QString gaveUp = FormatLangText(TextId::CaptureNotCompletedText, QStringLiteral("5.1"));
    ASSERT_TRUE(WaitUntil([&] { return Status().text() == gaveUp; }, kWaitMs));
    EXPECT_TRUE(IsRed(Status()));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), FormatLangText(TextId::CaptureWaitText, QStringLiteral("5.1")));
    EXPECT_TRUE(shown.contains(FormatLangText(TextId::CaptureWaitText, QStringLiteral("2.5"))))
        << "the remaining time counts down";
    const std::vector<RequestRecord> requests = m_drive.sim.Requests();
    // Only reads of the capture status register after the mark count, leaving out the requests
    // made before Start.
    const size_t polls =
        ReadsIn({requests.begin() + qsizetype(mark), requests.end()}, CaptureStatus, CaptureStatus + 1)
            .size();
    // Polls 100 ms apart up to 5080 ms give 5080 / 100 rounded up, which is 51.
    EXPECT_EQ(polls, 51u) << "a poll every 100 ms from Start until 5.08 s had passed";
    EXPECT_TRUE(m_page.IsTestRunning()) << "the page runs until Stop";
    EXPECT_TRUE(m_messages.Messages().empty());
    StartButton().click();
    ASSERT_TRUE(WaitUntil([&] { return !m_page.IsTestRunning(); }, kWaitMs));
}

// Against a silent drive the page does not go back to idle: the status says in red that the stop is not
// confirmed and Stop stays, until the drive answers again and confirms it.
TEST_F(PageOnTheSessionClock, StopAgainstASilentDriveStaysUntilTheDriveConfirmsIt)
{
    StartButton().click();
    // The stop is sent only once the drive reads the move as running, so there is a test to stop
    // when the drive goes silent.
    ASSERT_TRUE(WaitUntil([&] { return m_drive.session.ReadNow(TestMove).value == 1; }, kWaitMs));
    m_drive.Command(QStringLiteral("silent on"));
    StartButton().click();
    ASSERT_TRUE(
        WaitUntil([&] { return Status().text() == GetLangText(TextId::StopNotConfirmedText); }, kWaitMs));
    EXPECT_TRUE(IsRed(Status()));
    EXPECT_TRUE(m_page.IsTestRunning());
    EXPECT_TRUE(m_page.IsBusy());
    EXPECT_EQ(StartButton().text(), GetLangText(TextId::StopButton));
    // While the stop is unconfirmed the page stays busy and running with Stop enabled, unlike the
    // disabled button while a stop is under way.
    EXPECT_TRUE(StartButton().isEnabled()) << "Stop stays available";

    m_drive.Command(QStringLiteral("silent off"));
    // Once the drive answers again the stop is confirmed with no further click, and the page
    // returns to idle with an empty status.
    ASSERT_TRUE(WaitUntil([&] { return !m_page.IsTestRunning(); }, kWaitMs));
    EXPECT_EQ(StartButton().text(), GetLangText(TextId::StartButton));
    EXPECT_TRUE(Status().text().isEmpty());
    EXPECT_TRUE(ConfirmedStop(m_drive.sim.Requests(), TestMove).has_value());
    EXPECT_EQ(m_drive.session.ReadNow(TestMove).value, 0);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(RunTestPage, WithoutTriggerSamplingTheTriggerRadioFallsBackToCyclicSampling)
{
    // This fixture's drive, with the default features, has no trigger sampling: choosing trigger
    // falls back to cyclic, and the trigger fields stay disabled at their first values.
    Find<QRadioButton>("triggerRadio").click();
    EXPECT_TRUE(Find<QRadioButton>("cyclicRadio").isChecked());
    EXPECT_FALSE(Find<QComboBox>("triggerTypeList").isEnabled());
    EXPECT_EQ(Find<QComboBox>("triggerTypeList").currentIndex(), 0);
    EXPECT_EQ(Find<QLineEdit>("triggerLevelEdit").text(), QStringLiteral("0"));
}

} // namespace
