// A page of the main window. While a page is busy (connecting, a parameter transfer, a test run) it
// shows the busy cursor over itself, and the main window does not switch away from it.
//
// A page's link actions (Read, Download, Store, Start, Clear, Write and the like) are offered only
// while a drive is connected: the page names them once, and sets whether it wants each enabled for
// reasons of its own; the base enables a control only when the page wants it and a drive is connected,
// and while none is, gives it the tooltip "no drive connected" instead of its own.
//
//     WatchDrive(session);
//     AddLinkAction(&m_readButton);
//     SetLinkActionWanted(&m_readButton, !IsBusy()); // instead of setEnabled
#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class DriveSession;

class CPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    bool IsBusy() const { return m_busy; }
    // A drive is identified and its link open, as the session last said.
    bool IsDriveConnected() const { return m_driveConnected; }

signals:
    void BusyChanged(bool busy);
    void DriveConnectedChanged(bool connected);

protected:
    void SetBusy(bool busy);

    // Follows the session's drive from now on: a connection made, offline mode, the link lost, found
    // again or closed.
    void WatchDrive(DriveSession& session);
    // A control that reaches the drive; the page wants it enabled until it says otherwise.
    void AddLinkAction(QWidget* control);
    // `evenWithoutDrive`: the control stands for something that must stay at hand while no drive is
    // connected (the Stop of a test whose stop the drive has not confirmed).
    void SetLinkActionWanted(QWidget* control, bool wanted, bool evenWithoutDrive = false);

private:
    struct LinkAction
    {
        QPointer<QWidget> control;
        bool wanted = true;
        bool evenWithoutDrive = false;
        QString ownToolTip;
    };
    void SetDriveConnected(bool connected);
    void Apply(LinkAction& action) const;

    bool m_busy = false;
    bool m_driveConnected = false;
    QHash<QWidget*, LinkAction> m_linkActions;
};
