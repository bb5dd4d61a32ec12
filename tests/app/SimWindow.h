// The main window as the start-up builds it, over a drive under test (SimSession). The drive runs but is
// not connected: the test connects through the connection page as a user would, and moves the session's
// clock for the link watch.
#pragma once

#include "BuiltDatabase.h"
#include "CADO.h"
#include "CMainDlg.h"
#include "DesktopTest.h"
#include "SimSession.h"

#include <QComboBox>
#include <QPushButton>

struct SimWindow
{
    explicit SimWindow(SimSessionOptions options = {})
        : drive(Unconnected(std::move(options))), settings(drive.settings.Read()),
          window(drive.session, BuiltDatabase(), settings)
    {}

    static SimSessionOptions Unconnected(SimSessionOptions options)
    {
        options.connect = false;
        return options;
    }

    const DriveContext& Context() const { return drive.session.Context(); }
    bool IsLinkWatchRunning() const { return drive.session.LinkWatchState() != LinkSupervisor::State::Idle; }

    // Moves the session's clock by the link watch's interval and lets the window handle what came.
    void AdvanceWatch(int intervals = 1)
    {
        for (int i = 0; i < intervals; ++i) {
            drive.clock->Advance(LinkSupervisor::WatchInterval);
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

    SimSession drive;
    AppSettings settings;
    CMainDlg window;
};
