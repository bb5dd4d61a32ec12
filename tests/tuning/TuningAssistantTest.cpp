// The assistant against the simulated drive, in real time: a cancel, an alarm, a drive that falls
// silent during a move, and a close with tuned gains all leave every register of the snapshot as it
// was, confirmed by the drive; nothing is stored before an accept asks for it; the figures each move
// reports are the scope readout's for the same capture.
#include "TuningAssistant.h"
#include "BuiltDatabase.h"
#include "CADO.h"
#include "CLanguageManager.h"
#include "DataTestSupport.h"
#include "DriveRegisters.h"
#include "EventLoop.h"
#include "ScopeHandOver.h"
#include "ScopeReadout.h"
#include "SimSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kRunTimeoutMs = 120'000;
const int kRegistered = (RegisterCoreTestEnvironment(), 0);

class AssistantOverSim : public ::testing::Test
{
protected:
    AssistantOverSim()
    {
        m_environment.Set("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        EXPECT_TRUE(WaitUntil([this] { return m_drive.session.Context().IsConnected(); }, 5000));
        m_assistant.SetReportPath(m_data.filePath(QStringLiteral("tune.json")));
        QObject::connect(&m_assistant, &TuningAssistant::Measured, [this](const TuningMeasurement& measured) {
            m_measured.push_back(measured);
            if (m_onMeasured)
                m_onMeasured(int(m_measured.size()));
        });
    }

    bool RunUntil(TuningAssistant::State state)
    {
        EXPECT_TRUE(m_assistant.Start(SafetyEnvelope{}));
        return WaitUntil([this, state] { return m_assistant.CurrentState() == state; }, kRunTimeoutMs);
    }

    void ExpectSnapshotHeld()
    {
        const RegisterValues& snapshot = m_assistant.Result().snapshot;
        ASSERT_FALSE(snapshot.empty());
        for (const auto& [address, value] : snapshot)
            EXPECT_EQ(m_drive.Get(address), value) << "register " << address;
    }

    // Writes of register 12, the store, since the mark.
    int Stores() { return m_drive.CountRequests(6, DriveRegister::Store); }

    QTemporaryDir m_data;
    ScopedEnvironment m_environment;
    // The catalogue's texts are read as the drive is connected.
    const bool m_databaseOpen = (OpenBuiltDatabase(), true);
    // A loaded machine answers late at times: a long receive timeout keeps a slow reply from looking lost.
    SimSession m_drive{SimSessionOptions{.steadyClock = true, .receiveTimeoutMs = 1000}};
    TuningAssistant m_assistant{m_drive.session, BuiltDatabase()};
    std::vector<TuningMeasurement> m_measured;
    std::function<void(int)> m_onMeasured;
};

struct WayOut
{
    const char* name;
    // What happens after the second move has been measured.
    std::function<void(AssistantOverSim&, SimSession&, TuningAssistant&)> act;
};

class EveryWayOut : public AssistantOverSim, public ::testing::WithParamInterface<WayOut>
{
};

TEST_P(EveryWayOut, LeavesTheSnapshotsGainsConfirmedAndNothingStored)
{
    m_onMeasured = [this](int moves) {
        if (moves == 2)
            GetParam().act(*this, m_drive, m_assistant);
    };
    QObject::connect(&m_assistant, &TuningAssistant::StateChanged, [this](TuningAssistant::State state) {
        if (state == TuningAssistant::State::RestorePending)
            m_drive.Command(QStringLiteral("silent off"));
    });
    ASSERT_TRUE(RunUntil(TuningAssistant::State::Done)) << int(m_assistant.CurrentState());
    EXPECT_EQ(m_assistant.Report().outcome, TuningOutcome::Restored)
        << m_assistant.Report().reason.toStdString();
    ExpectSnapshotHeld();
    EXPECT_EQ(Stores(), 0);
    EXPECT_TRUE(QFile::exists(m_assistant.ReportPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Tuning, EveryWayOut,
    ::testing::Values(WayOut{"Cancel", [](AssistantOverSim&, SimSession&,
                                          TuningAssistant& assistant) { assistant.Cancel(); }},
                      WayOut{"Alarm", [](AssistantOverSim&, SimSession& drive,
                                         TuningAssistant&) { drive.Command("alarm 9"); }},
                      WayOut{"SilentDuringAMove", [](AssistantOverSim&, SimSession& drive,
                                                     TuningAssistant&) { drive.Command("silent on"); }},
                      WayOut{"WindowClosed", [](AssistantOverSim&, SimSession&,
                                                TuningAssistant& assistant) { assistant.Close(); }}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// A whole run on the default motor: the tuned gains are verified and left unstored until the accept
// stores them; a roll-back of the same is covered by the close above. Each move's figures are what the
// scope's readout measures on its capture, and the report's `after` is the median of the verification.
TEST_F(AssistantOverSim, TunedGainsAreStoredOnlyOnAcceptAndMeasuredAsTheScopeReadsThem)
{
    ASSERT_TRUE(RunUntil(TuningAssistant::State::Tuned)) << m_assistant.Result().reason.toStdString();
    const TuningResult& result = m_assistant.Result();
    EXPECT_LE(result.moves, kDefaultMoveBudget);
    EXPECT_EQ(Stores(), 0) << "nothing stored before the accept";
    for (const auto& [address, value] : result.tuned)
        EXPECT_EQ(m_drive.Get(address), value) << "register " << address;

    m_drive.Mark();
    m_assistant.Accept(true);
    ASSERT_TRUE(
        WaitUntil([this] { return m_assistant.CurrentState() == TuningAssistant::State::Done; }, 30000));
    EXPECT_EQ(m_assistant.Report().outcome, TuningOutcome::Accepted);
    EXPECT_TRUE(m_assistant.Report().stored);
    EXPECT_EQ(Stores(), 1);
    for (const auto& [address, value] : result.tuned)
        EXPECT_EQ(m_drive.Get(address), value) << "register " << address;

    ASSERT_FALSE(m_measured.empty());
    for (const TuningMeasurement& measured : m_measured) {
        ScopeChannels channels;
        HandOverCapture(channels, measured.capture, {true, true, true, true},
                        CaptureTimeSpanMs(measured.capture.block, measured.capture.samplesPerChannel, true));
        const std::optional<int> channel = DefaultMeasuredChannel(channels);
        ASSERT_TRUE(channel);
        const std::optional<StepResponse> step =
            MeasureChannel(channels, *channel, 0, measured.capture.samplesPerChannel - 1);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->overshoot, measured.figures.overshootPct);
        EXPECT_EQ(step->settlingTime, measured.figures.settlingMs);
        EXPECT_EQ(step->riseTime, measured.figures.riseMs);
    }

    QFile file(m_assistant.ReportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(report[QStringLiteral("outcome")].toString(), QStringLiteral("accepted"));
    const QJsonObject after = report[QStringLiteral("after")].toObject();
    ASSERT_TRUE(result.after.overshootPct);
    EXPECT_NEAR(after[QStringLiteral("overshoot_pct")].toDouble(), *result.after.overshootPct, 0.05);
    EXPECT_EQ(after[QStringLiteral("moves")].toInt(), result.moves);
}

} // namespace
