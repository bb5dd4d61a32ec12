// The bus monitor's workflow over the drive session's ring: the table of entries and its filter, the
// register names of the connected drive's parameter table (read again when the drive changes), pause,
// clear, mark, the freeze rule, and saving a trace. The monitor window binds its controls to it; the
// command-line tool saves its traces through SaveMonitorTrace.
#pragma once

#include "BusMonitorModel.h"
#include "RegisterNames.h"

#include <QObject>

class CADO;
class DriveSession;
struct DriveContext;

// The register map's names (in the catalogue's language when the database is open) and, for an
// identified drive, those of its parameter table. A table that cannot be read leaves the map's names
// alone.
RegisterNames RegisterNamesOf(CADO& database, const DriveContext& drive);

// Saves what the session's monitor holds to `path`, in the format of its extension. Returns what went
// wrong, or an empty text.
QString SaveMonitorTrace(const QString& path, DriveSession& session, const RegisterNames& names);

class BusMonitorController : public QObject
{
    Q_OBJECT

public:
    BusMonitorController(DriveSession& session, CADO& database, QObject* parent = nullptr);

    BusMonitorModel& Model() { return m_model; }
    const RegisterNames& Names() const { return m_names; }

    // Takes in the new entries; the view calls it a few times a second.
    void Refresh();
    void SetFilter(const MonitorFilter& filter);
    void SetPaused(bool paused);
    bool IsPaused() const;
    void Clear();
    void Mark();
    // Arms the rule (a frozen ring records again).
    void SetFreezeRule(const FreezeRule& rule);
    FreezeRule CurrentFreezeRule() const;
    bool IsFrozen() const;
    // The entry that stopped the ring, or that it counts down from.
    std::optional<uint64_t> FreezeEvent() const;
    void Resume();

    // "1234 entries kept, 5678 recorded", or why the ring records nothing: paused, or stopped after
    // an event.
    QString StatusText() const;

    // Saves the ring's entries; a failure is shown to the user. True when saved.
    bool Save(const QString& path);

signals:
    // Paused or resumed, frozen or resumed, cleared: the controls show the new state.
    void StateChanged();

private:
    void OnContextChanged(const DriveContext& drive);

    DriveSession& m_session;
    CADO& m_database;
    RegisterNames m_names;
    BusMonitorModel m_model;
    bool m_wasFrozen = false;
};
