// The run-test page: test motions of the drive, captured and shown on the oscilloscope.
#pragma once

#include "CPage.h"

class DriveSession;
struct AppSettings;

class CRunTest : public CPage
{
    Q_OBJECT

public:
    CRunTest(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);

    // True while a test runs; the main window refuses every page switch meanwhile.
    bool IsTestRunning() const { return IsBusy(); }
    // Brings the page up to date with the connected drive before it is shown.
    void RefreshFromDrive();

    // For tests of the page switching only: claims or releases a running test.
    void SetTestRunningForTesting(bool running) { SetBusy(running); }
};
