// The run-test page: the engineer starts a test (a trapezoidal-wave move, a current-loop step or plain
// sampling) while the drive captures up to four quantities, and watches each capture on the
// oscilloscope. The page holds the channel and trigger settings and Start/Stop; each test's own fields
// are in its panel, shown one at a time in the lower group box. A test runs as one job of the drive
// session, so the window never waits for the drive.
#pragma once

#include "CPage.h"
#include "CScopeMode.h"
#include "CTWaveMode.h"
#include "CTorqueMode.h"
#include "Cscope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <array>

struct AppSettings;

class CRunTest : public CPage
{
    Q_OBJECT

public:
    CRunTest(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);

    // True from Start until Stop, also after a single capture has ended; the main window refuses every
    // page switch meanwhile.
    bool IsTestRunning() const { return m_running; }
    // Brings the page up to date with the connected drive before it is shown: base period, samples per
    // channel, channel count, trigger settings, and the current test's panel.
    void RefreshFromDrive();

    TestKind CurrentTest() const { return m_currentTest; }
    // Samples per channel of the next capture, as register 70 gave it.
    int ScopePoints() const { return m_scopePoints; }
    Cscope& Scope() { return m_scope; }

    // For tests of the main window's page switching only: claims or releases a running test.
    void SetTestRunningForTesting(bool running);

signals:
    // A capture has been handed over to the oscilloscope.
    void CaptureShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SwitchTest(TestKind requested);
    void OnStartStop();
    void Start();
    void Stop();
    // A capture is in: the oscilloscope shows it.
    void HandOver(CapturedSamples capture);
    void ShowCaptureReadFailure();
    void ShowStartFailure(const QString& field, const LinkStatus& failure);
    void BackToIdle();

    void ApplyChannelTable(int16_t count);
    // Reads register 70 (samples per channel) and 69 (channel count) into the page.
    void RefreshPointsAndChannels();
    // The trigger controls as the drive's features allow, with the drive's trigger settings.
    void RefreshTrigger();
    void OnCyclicSamplingClicked();
    void LockChannelsToPhaseACurrent();

    CTestPanel& Panel(TestKind test);
    SamplingBlock GatherSamplingBlock() const;
    void UpdateBusy();
    void LayOut();
    void PlacePanels();

    DriveSession& m_session;
    Cscope m_scope;                          // 1019
    std::array<QCheckBox, 4> m_channelBoxes; // 1060 to 1063
    std::array<QComboBox, 4> m_channelLists; // 1020, 1021, 1026, 1027
    QGroupBox m_samplingGroup;               // 1057
    QRadioButton m_cyclicRadio;              // 1065
    QRadioButton m_triggerRadio;             // 1064
    QLabel m_triggerTypeLabel;               // 1052
    QComboBox m_triggerTypeList;             // 1028
    QLabel m_triggerModeLabel;               // 1053
    QComboBox m_triggerModeList;             // 1029
    QLabel m_triggerLevelLabel;              // 1054
    QLineEdit m_triggerLevelEdit;            // 1058
    QGroupBox m_testGroup;                   // 1047
    QPushButton m_twaveButton;               // 1023
    QPushButton m_currentButton;             // 1024
    QPushButton m_waveformButton;            // 1025
    QPushButton m_startButton;               // 1022
    CTWaveMode m_twave;
    CTorqueMode m_torque;
    CScopeMode m_scopeMode;

    TestKind m_currentTest = TestKind::CurrentLoop;
    bool m_running = false;
    bool m_stopping = false; // the pause after Stop
    std::array<uint16_t, 4> m_channelCodes{};
    int16_t m_basePeriod = 100;
    int m_scopePoints = 200;
    DriveJob m_run;
    // Each Start is numbered, so that what an earlier run still posts is told apart.
    int m_runNumber = 0;
    bool m_readFailureShown = false;
    bool m_initialised = false;
};
