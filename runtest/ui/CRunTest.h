// The run-test page: the engineer starts a test (a trapezoidal-wave move, a current-loop step or plain
// sampling) while the drive captures up to four quantities, and watches each capture on the
// oscilloscope. The page holds the channel and trigger settings and Start/Stop; each test's own fields
// are in its panel, shown one at a time in the lower group box. The workflow (start, captures, a stop
// the drive confirms, what is said) is the RunTestSession's; the page binds its controls to it and
// shows its status line, red when it warns.
#pragma once

#include "CPage.h"
#include "CScopeMode.h"
#include "CTWaveMode.h"
#include "CTorqueMode.h"
#include "Cscope.h"
#include "RunTestSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <array>

class CADO;
struct AppSettings;

class CRunTest : public CPage
{
    Q_OBJECT

public:
    CRunTest(DriveSession& session, CADO& database, const AppSettings& settings, QWidget* parent = nullptr);

    // True from Start until the drive has confirmed the stop, also after a single capture has ended;
    // the main window refuses every page switch meanwhile.
    bool IsTestRunning() const { return m_run.IsTestRunning(); }
    RunTestSession& Controller() { return m_run; }
    // Brings the page up to date with the connected drive before it is shown: base period, samples per
    // channel, channel count, trigger settings, and the current test's panel.
    void RefreshFromDrive();

    TestKind CurrentTest() const { return m_currentTest; }
    // Samples per channel of the next capture, as register 70 gave it.
    int ScopePoints() const { return m_scopePoints; }
    Cscope& Scope() { return m_scope; }

signals:
    // A capture has been handed over to the oscilloscope.
    void CaptureShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Refused while a test runs.
    void SwitchTest(TestKind requested);
    void ShowTest(TestKind test);
    void OnStartStop();
    void Start();
    // A capture is in: the oscilloscope shows it.
    void HandOver(CapturedSamples capture);
    void ShowStatus(const RunStatus& status);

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
    QLabel m_statusLabel;
    CTWaveMode m_twave;
    CTorqueMode m_torque;
    CScopeMode m_scopeMode;

    RunTestSession m_run;
    TestKind m_currentTest = TestKind::CurrentLoop;
    std::array<uint16_t, 4> m_channelCodes{};
    int16_t m_basePeriod = 100;
    int m_scopePoints = 200;
    bool m_initialised = false;
};
