// The current-loop test panel: the current loop's gains and a test current that the drive applies as
// a step while it captures phase A's current; and the drive's tuning of the current loop at power-on.
#pragma once

#include "CTestPanel.h"

#include <QCheckBox>

class CTorqueMode : public CTestPanel
{
    Q_OBJECT

public:
    CTorqueMode(DriveSession& session, QWidget* parent = nullptr);

    TestKind Kind() const override { return TestKind::CurrentLoop; }
    // Reads registers 0, 1 and 4 (and 208, 209 from protocol 300) into the fields.
    void RefreshFromDrive() override;

protected:
    void CompleteRun(TestRun& run) const override;
    void LayOut() override;

private:
    struct DriveValues;
    void Show(const DriveValues& values);
    void OnAutoTuneClicked(bool checked);
    void ShowAutoTune(bool on);

    QLabel m_kpLabel;
    QLineEdit m_kpEdit; // 1050
    QLabel m_kiLabel;
    QLineEdit m_kiEdit;        // 1051
    QLabel m_currentLabel;     // 1133
    QLineEdit m_currentEdit;   // 1052, A
    QCheckBox m_autoTuneCheck; // 1053
};
