/*
 * Tracks two page states, busy and drive connected, and keeps the registered link controls in step
 * with the second. SetBusy and SetDriveConnected act and signal only on a real change. Registering
 * a control, changing its wish and every connection change all go through Apply, which alone sets
 * a control's enabled state and tooltip.
 */
#include "CPage.h"

#include "CLanguageManager.h"
#include "DriveSession.h"

void CPage::SetBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    emit BusyChanged(busy);
}

void CPage::WatchDrive(DriveSession& session)
{
    const auto update = [this, &session] {
        SetDriveConnected(session.Context().IsConnected() && session.IsLinkOpen());
    };
    connect(&session, &DriveSession::ContextChanged, this, update);
    connect(&session, &DriveSession::LinkBack, this, update);
    connect(&session, &DriveSession::OtherDriveFound, this, update);
    connect(&session, &DriveSession::LinkLost, this, [this] { SetDriveConnected(false); });
    connect(&session, &DriveSession::LinkClosed, this, [this] { SetDriveConnected(false); });
    m_driveConnected = !m_driveConnected; // so that the first update applies
    update();
}

void CPage::AddLinkAction(QWidget* control)
{
    LinkAction& action = m_linkActions[control];
    action.control = control;
    // The tooltip is captured once, here. Apply puts this copy back whenever a drive is connected,
    // so a tooltip set on the control afterwards gets overwritten.
    action.ownToolTip = control->toolTip();
    Apply(action);
}

void CPage::SetLinkActionWanted(QWidget* control, bool wanted, bool evenWithoutDrive)
{
    const auto it = m_linkActions.find(control);
    Q_ASSERT(it != m_linkActions.end());
    if (it == m_linkActions.end())
        return;
    it->wanted = wanted;
    it->evenWithoutDrive = evenWithoutDrive;
    Apply(*it);
}

void CPage::SetDriveConnected(bool connected)
{
    if (connected == m_driveConnected)
        return;
    m_driveConnected = connected;
    for (LinkAction& action : m_linkActions)
        Apply(action);
    emit DriveConnectedChanged(connected);
}

void CPage::Apply(LinkAction& action) const
{
    // The QPointer turns null once the control is destroyed, so a deleted control is skipped while
    // its entry stays in the hash.
    if (!action.control)
        return;
    const bool offered = m_driveConnected || action.evenWithoutDrive;
    action.control->setEnabled(action.wanted && offered);
    action.control->setToolTip(offered ? action.ownToolTip : GetLangText(TextId::NoDriveConnected));
}
