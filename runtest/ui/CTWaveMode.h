// The trapezoidal-wave test panel: a point-to-point move with a trapezoidal speed profile, repeated
// in one direction or back and forth, while the drive captures the chosen quantities.
#pragma once

#include "CTestPanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

class CTWaveMode : public CTestPanel
{
    Q_OBJECT

public:
    CTWaveMode(DriveSession& session, QWidget* parent = nullptr);

    TestKind Kind() const override { return TestKind::Trapezoid; }
    // Reads registers 22, 21, 27, 25, 24, 26, 28 and 208 (and 209 from protocol 300) into the fields
    // and restarts the position read-out.
    void RefreshFromDrive() override;
    // The track time chosen, ms.
    int16_t TrackTime() const;

protected:
    void CompleteRun(TestRun& run) const override;
    void LayOut() override;

private:
    struct DriveValues;
    void Show(const DriveValues& values);
    TrapezoidSettings Settings() const;

    QLabel m_speedLabel;           // 1136
    QLineEdit m_speedEdit;         // 1037
    QLabel m_dwellLabel;           // 1137
    QLineEdit m_dwellEdit;         // 1040
    QLabel m_accelLabel;           // 1138
    QLineEdit m_accelEdit;         // 1038
    QLabel m_repeatLabel;          // 1139
    QLineEdit m_repeatEdit;        // 1041
    QLabel m_strokeLabel;          // 1140
    QLineEdit m_strokeEdit;        // 1039
    QLabel m_trackTimeLabel;       // 1059
    QComboBox m_trackTimeList;     // 1042
    QGroupBox m_directionGroup;    // 1134
    QRadioButton m_forwardRadio;   // 1043
    QRadioButton m_reverseRadio;   // 1044
    QGroupBox m_modeGroup;         // 1135
    QRadioButton m_oneWayRadio;    // 1045
    QRadioButton m_roundTripRadio; // 1046
    PositionReadoutFields m_readout;
};
