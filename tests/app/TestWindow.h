// The main window as the start-up builds it, over a drive session of its own whose clock the test moves.
#pragma once

#include "CADO.h"
#include "CMainDlg.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "Settings.h"

#include <QComboBox>
#include <QPushButton>

struct TestWindow
{
    explicit TestWindow(const TestSettings& testSettings, DriveSessionOptions options = {})
        : session(WithClock(std::move(options), clock)), settings(testSettings.Read()),
          window(session, g_Ado, settings)
    {}

    static DriveSessionOptions WithClock(DriveSessionOptions options,
                                         const std::shared_ptr<ManualSessionClock>& clock)
    {
        options.clock = clock;
        return options;
    }

    const DriveContext& Context() const { return session.Context(); }
    bool IsLinkWatchRunning() const { return session.LinkWatchState() != LinkSupervisor::State::Idle; }

    // Moves the session's clock by the link watch's interval and lets the window handle what came.
    void AdvanceWatch(int intervals = 1)
    {
        for (int i = 0; i < intervals; ++i) {
            clock->Advance(LinkSupervisor::WatchInterval);
            ProcessEventsFor(30);
        }
    }

    // Types the port into the port box and presses the connect button, as a user would.
    void Connect(const QString& port, const QString& station = QStringLiteral("1"))
    {
        window.Connection().findChild<QComboBox*>(QStringLiteral("portBox"))->setEditText(port);
        window.Connection().findChild<QComboBox*>(QStringLiteral("stationBox"))->setEditText(station);
        window.Connection().findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    }

    // Connects and waits until the information page shows the drive.
    bool ConnectAndWait(const QString& port, const QString& station = QStringLiteral("1"))
    {
        Connect(port, station);
        return WaitUntil(
            [this] {
                return window.CurrentPage() == CMainDlg::InformationPage && !window.Connection().IsBusy();
            },
            10000);
    }

    std::shared_ptr<ManualSessionClock> clock = std::make_shared<ManualSessionClock>();
    DriveSession session;
    AppSettings settings;
    CMainDlg window;
};
