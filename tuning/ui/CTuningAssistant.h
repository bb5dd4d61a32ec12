// The tuning assistant's dialog, reached from the run-test page: the safety envelope, confirmed once
// when Start is pressed; the plot of each test move's predicted and measured speed; their figures side
// by side; what the assistant says; and Accept (optionally storing) or Roll back once it has tuned.
// The workflow is TuningAssistant's; the dialog binds its controls to it.
//
// Closing the dialog while a run is on cancels it, and closing it with tuned gains not accepted rolls
// them back: the assistant restores the snapshot in the background (and again once a lost drive
// answers), so the dialog is hidden, not destroyed, by its owner.
#pragma once

#include "CTuningPlot.h"
#include "TuningAssistant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

class CTuningAssistant : public QDialog
{
    Q_OBJECT

public:
    CTuningAssistant(DriveSession& session, CADO& database, QWidget* parent = nullptr);

    TuningAssistant& Assistant() { return m_assistant; }
    // The envelope as the controls give it.
    SafetyEnvelope Envelope() const;
    void SetEnvelope(const SafetyEnvelope& envelope);
    // Asks for the envelope's confirmation, then starts the run.
    void OnStart();
    CTuningPlot& Plot() { return m_plot; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QGroupBox* BuildEnvelope();
    QLayout* BuildButtons();
    void OnStateChanged(TuningAssistant::State state);
    void OnPredicted(const TuningPrediction& prediction);
    void OnMeasured(const TuningMeasurement& measurement);
    void OnFinished(TuningOutcome outcome, const QString& reason);
    void Log(const QString& text);
    // Fills a column of the figures' table: 0 predicted, 1 measured.
    void ShowFigures(int column, const StepFigures& figures, bool withFollowingError);

    TuningAssistant m_assistant;
    QGroupBox m_envelopeGroup;
    QDoubleSpinBox m_travel;
    QSpinBox m_maxSpeed;
    QDoubleSpinBox m_maxCurrent;
    QComboBox m_loop;
    QSpinBox m_budget;
    QPushButton m_startButton;
    QPushButton m_cancelButton;
    QPushButton m_acceptButton;
    QCheckBox m_storeBox;
    QPushButton m_rollBackButton;
    CTuningPlot m_plot;
    QTableWidget m_figures;
    QListWidget m_log;
};
