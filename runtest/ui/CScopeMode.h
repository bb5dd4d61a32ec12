// The waveform sampling panel: no test motion, only a capture of the chosen quantities over the time
// base the panel holds, beside the drive's position read-out.
#pragma once

#include "CTestPanel.h"

#include <QComboBox>

class CScopeMode : public CTestPanel
{
    Q_OBJECT

public:
    CScopeMode(DriveSession& session, QWidget* parent = nullptr);

    TestKind Kind() const override { return TestKind::Waveform; }
    // Reads register 208 (and 209 from protocol 300) into the time base and restarts the read-out.
    void RefreshFromDrive() override;

protected:
    void CompleteRun(TestRun& run) const override;
    void LayOut() override;

private:
    void Show(std::optional<int16_t> timeBase, int16_t basePeriod);

    QLabel m_trackTimeLabel;   // 1059
    QComboBox m_trackTimeList; // 1042
    PositionReadoutFields m_readout;
};
