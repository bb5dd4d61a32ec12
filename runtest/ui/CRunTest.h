// The run-test page: test motions of the drive, captured and shown on the oscilloscope.
#pragma once

#include <QWidget>

class CRunTest : public QWidget
{
    Q_OBJECT

public:
    explicit CRunTest(QWidget* parent = nullptr);

    // True while a test runs; the main window refuses every page switch meanwhile.
    bool IsTestRunning() const { return m_testRunning; }
    // Brings the page up to date with the connected drive before it is shown.
    void RefreshFromDrive();

    // For tests of the page switching only: claims or releases a running test.
    void SetTestRunningForTesting(bool running) { m_testRunning = running; }

private:
    bool m_testRunning = false;
};
