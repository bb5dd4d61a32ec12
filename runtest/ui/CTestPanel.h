// What the three test panels of the run-test page share: the sample-interval field with its label and
// check, the swallowing of Enter, the run a Start makes of the fields, and (for the trapezoidal-wave
// and waveform panels) the position read-out every 200 ms.
#pragma once

#include "DriveJob.h"
#include "PeriodicJob.h"
#include "TestRuns.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class DriveSession;

class CTestPanel : public QWidget
{
    Q_OBJECT

public:
    CTestPanel(DriveSession& session, QWidget* parent);

    virtual TestKind Kind() const = 0;
    // Loads the panel's fields from the drive; called when the panel is switched in.
    virtual void RefreshFromDrive() = 0;
    // The run a Start makes: the page's writes in `run` (the channel codes) first, then the panel's;
    // the panel completes the run's time base from its fields.
    TestRun PreparedRun(TestRun run) const;

    // The sample interval as the field holds it (from protocol 300).
    int16_t SampleInterval() const;

protected:
    // Appends the panel's writes and completes the time base of run.block.
    virtual void CompleteRun(TestRun& run) const = 0;
    // Places the controls at their template sizes, labels as wide as their texts.
    virtual void LayOut() = 0;
    void resizeEvent(QResizeEvent* event) override;

    // Swallows Enter for the panel and every control in it, so that Enter never reaches the window;
    // called once the panel's controls exist.
    void SwallowEnter();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows the sample-interval pair from protocol 300, with the base period in the label, and hides
    // it below.
    void ShowSampleInterval(bool modernProtocol, int16_t basePeriodUs, int16_t interval);
    const DriveContext& Drive() const;

    DriveSession& m_session;
    QLabel m_sampleIntervalLabel;   // 1056
    QLineEdit m_sampleIntervalEdit; // 1054

private:
    void OnSampleIntervalEdited();
};

// The absolute position command and feedback of the drive, read every 200 ms into two read-only
// fields while their panel is shown.
class PositionReadoutFields : public QObject
{
    Q_OBJECT

public:
    PositionReadoutFields(DriveSession& session, QWidget& panel);

    // (Re)starts the reads; they stop at the first tick that finds the panel hidden (that tick still
    // reads).
    void Restart();
    bool IsReading() const { return m_reads.IsActive(); }

    QLabel commandLabel;   // 1131
    QLineEdit commandBox;  // 1102
    QLabel feedbackLabel;  // 1132
    QLineEdit feedbackBox; // 1103

private:
    DriveJob ReadOnce();

    DriveSession& m_session;
    QWidget& m_panel;
    PeriodicJob m_reads;
};
