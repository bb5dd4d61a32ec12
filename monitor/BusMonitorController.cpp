/*
 * Ties the monitor window to the session's bus monitor. The controller holds the register names
 * and a table model over the monitor's ring, forwards pause, clear, mark, freeze and resume to the
 * monitor, and tells the window through StateChanged. The model keeps a reference to m_names, so a
 * drive change reloads the names in place and only the Register column is redrawn. Refresh, called
 * by the window's timer, is where a freeze is noticed, by comparing the monitor's state with the
 * last one seen.
 */
#include "BusMonitorController.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "DriveSession.h"
#include "Message.h"
#include "MonitorTexts.h"
#include "ParameterRows.h"
#include "ParameterValues.h"
#include "TraceFile.h"

RegisterNames RegisterNamesOf(CADO& database, const DriveContext& drive)
{
    // Without the database the catalogue cannot be read either: English names, and no complaint.
    RegisterNames names(database.IsConnectionOpen() ? MapNameLanguage::Catalogue : MapNameLanguage::English);
    // A driver code of zero or below is taken as no identified drive, and only the register map's
    // names are returned.
    if (drive.driverCode <= 0)
        return names;
    try {
        LoadParameterRows(database, drive.paramTableName, std::nullopt, [&names](const ParameterRow& row) {
            // Rows whose address yields no register address are skipped.
            if (const std::optional<uint16_t> address = RegisterAddressOf(row.address))
                names.Add(*address, row.parameterName);
        });
    } catch (const CDbError&) {
        // The register map's names still serve; the parameter page reports the table's failure.
    }
    return names;
}

QString SaveMonitorTrace(const QString& path, DriveSession& session, const RegisterNames& names)
{
    const BusMonitor& monitor = session.Monitor();
    // The trace gets the names, the monitor's wall-clock offset and the port name beside the
    // entries.
    return SaveTrace(path, monitor.Entries(), {names, monitor.WallClockOffsetUs(), session.PortName()});
}

BusMonitorController::BusMonitorController(DriveSession& session, CADO& database, QObject* parent)
    : QObject(parent), m_session(session), m_database(database),
      m_names(RegisterNamesOf(database, session.Context())), m_model(session.Monitor(), m_names)
{
    connect(&session, &DriveSession::ContextChanged, this, &BusMonitorController::OnContextChanged);
}

void BusMonitorController::OnContextChanged(const DriveContext& drive)
{
    // Assigning in place keeps the object the model refers to, so the model needs no rebuilding.
    m_names = RegisterNamesOf(m_database, drive);
    const int rows = m_model.rowCount();
    if (rows > 0)
        emit m_model.dataChanged(m_model.index(0, BusMonitorModel::Register),
                                 m_model.index(rows - 1, BusMonitorModel::Register), {Qt::DisplayRole});
}

void BusMonitorController::Refresh()
{
    m_model.Refresh();
    const bool frozen = IsFrozen();
    // Only a change of frozen state reaches the window, so a steady freeze is not announced again
    // on each tick.
    if (frozen != m_wasFrozen) {
        m_wasFrozen = frozen;
        m_model.SetHighlighted(FreezeEvent());
        emit StateChanged();
    }
}

void BusMonitorController::SetFilter(const MonitorFilter& filter)
{
    m_model.SetFilter(filter);
    // The new filter rebuilds the rows, so the freeze event's row is marked again in the new set.
    m_model.SetHighlighted(FreezeEvent());
}

void BusMonitorController::SetPaused(bool paused)
{
    m_session.Monitor().SetPaused(paused);
    emit StateChanged();
}

bool BusMonitorController::IsPaused() const
{
    return m_session.Monitor().IsPaused();
}

void BusMonitorController::Clear()
{
    m_session.Monitor().Clear();
    m_model.Reset();
    emit StateChanged();
}

void BusMonitorController::Mark()
{
    m_session.Monitor().Mark();
    // Takes the mark in at once rather than at the next tick.
    m_model.Refresh();
}

void BusMonitorController::SetFreezeRule(const FreezeRule& rule)
{
    m_session.Monitor().SetFreezeRule(rule);
    // Clearing m_wasFrozen lets the next Refresh report a freeze under the new rule.
    m_wasFrozen = false;
    m_model.SetHighlighted(std::nullopt);
    emit StateChanged();
}

FreezeRule BusMonitorController::CurrentFreezeRule() const
{
    return m_session.Monitor().CurrentFreezeRule();
}

bool BusMonitorController::IsFrozen() const
{
    return m_session.Monitor().IsFrozen();
}

std::optional<uint64_t> BusMonitorController::FreezeEvent() const
{
    return m_session.Monitor().FreezeEvent();
}

void BusMonitorController::Resume()
{
    m_session.Monitor().Resume();
    m_wasFrozen = false;
    m_model.SetHighlighted(std::nullopt);
    emit StateChanged();
}

QString BusMonitorController::StatusText() const
{
    const BusMonitor& monitor = m_session.Monitor();
    if (monitor.IsFrozen()) {
        const std::optional<uint64_t> event = monitor.FreezeEvent();
        // The event may have left the ring; its verdict is then left out. The number shows 0 only
        // when there is no event.
        const std::optional<BusFrame> entry = event ? monitor.EntryOf(*event) : std::nullopt;
        const QString what = entry ? VerdictText(DecodeFrame(*entry)) : QString();
        return FormatLangText(TextId::MonitorFrozenStatus, qlonglong(event.value_or(0)), what,
                              monitor.CurrentFreezeRule().framesAfter);
    }
    if (monitor.IsPaused())
        return GetLangText(TextId::MonitorPausedStatus);
    return FormatLangText(TextId::MonitorCountStatus, qlonglong(monitor.Size()),
                          qlonglong(monitor.Recorded()));
}

bool BusMonitorController::Save(const QString& path)
{
    const QString failure = SaveMonitorTrace(path, m_session, m_names);
    // An empty failure text means the save succeeded.
    if (failure.isEmpty())
        return true;
    ShowMessage(FormatLangText(TextId::MonitorSaveFailed, failure), GetLangText(TextId::ExportFailedCaption));
    return false;
}
