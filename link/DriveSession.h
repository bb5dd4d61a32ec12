// The drive session: one thread owns the link and runs every exchange with the drive, so that the user
// interface never waits on the wire. Pages submit requests (reads, writes, block reads) and jobs
// (sequences of exchanges with pauses: a store then its polls, a read of every parameter, a capture)
// and receive each result, with its own outcome, on their own thread. The link watch runs beside the
// jobs on the same thread. The command-line tool and the tests use the blocking facade, which takes the
// same path to the wire and waits.
//
//     session.Read(DriveRegister::FirmwareVersion, this, [this](const RegisterRead& read) {
//         m_firmwareBox.setText(read.Ok() ? FirmwareVersionText(read.Signed()) : ...);
//     });
#pragma once

#include "BusMonitor.h"
#include "CVXCOM.h"
#include "DriveContext.h"
#include "DriveJob.h"
#include "LinkSupervisor.h"
#include "SessionClock.h"

#include <QObject>

class CADO;
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct DriveSessionOptions
{
    // The database to resolve drive codes in DriverTable. With `database` set, the session uses that
    // open connection on its own thread, and its owner must not use it meanwhile (the command-line tool,
    // which waits for every job). Otherwise the session opens its own connection to
    // `databaseConnection` (empty: DatabaseConnectionString()) when it first needs it.
    CADO* database = nullptr;
    QString databaseConnection;
    // The clock of the jobs' pauses and the link watch; the steady clock when none is given.
    std::shared_ptr<SessionClock> clock;
    // The serial ports present now, as the link watch compares them; ScanPorts when none is given.
    LinkSupervisor::PortScanner scanPorts;
    // The identity of a port, by which the link watch knows the lost one again; PortIdentity when none
    // is given.
    LinkSupervisor::PortIdentifier portIdentity;
    // The entries the bus monitor keeps.
    size_t monitorCapacity = BusMonitor::DefaultCapacity;
};

struct ConnectRequest
{
    QString port;
    QString baud = QStringLiteral("38400");
    uint8_t station = 1;
    uint16_t receiveTimeoutMs = 500;
    // How long the line must be quiet before the first request (default: the receive timeout), so
    // that a reply still on its way to an earlier user of the port is never taken for an answer.
    std::optional<uint16_t> openingDrainMs{};
    // Identify the drive once the port is open; without, the port is only opened for plain register
    // access at the station.
    bool identify = true;
};

struct ConnectResult
{
    LinkStatus openFailure;                       // why the port could not be opened; Success when it opened
    QString ownerGroup;                           // with PermissionDenied: the group that may open the port
    bool onlyOwnerMayOpen = false;                // with PermissionDenied: the port's owner alone may open it
    std::optional<Identification> identification; // when the port opened

    bool Opened() const { return openFailure.Ok(); }
    // The port opened and a drive of a known kind answered; the link stays open.
    bool Connected() const { return identification && identification->DriveAnswered(); }
};

class DriveSession : public QObject
{
    Q_OBJECT

public:
    explicit DriveSession(DriveSessionOptions options = {}, QObject* parent = nullptr);
    ~DriveSession() override; // cancels what is queued, stops the thread, closes the port

    // The identified drive as this thread sees it: updated before ContextChanged is emitted.
    const DriveContext& Context() const { return m_context; }
    // Whether a port is open now (the link watch may close and reopen it at any time).
    bool IsLinkOpen() const;
    QString PortName() const;
    // What the link has seen on the wire since the session began.
    LinkStatistics Statistics() const;
    // Every frame of the link, as the bus monitor keeps them; safe to use from any thread.
    BusMonitor& Monitor() { return m_monitor; }

    // --- Asynchronous: `done` runs on this thread, unless `receiver` is gone by then. ---

    // Opens the port and identifies the drive (IdentifyDrive). A port without a drive of a known kind
    // is closed again. The context changes either way once the port opened.
    void Connect(const ConnectRequest& request, QObject* receiver,
                 std::function<void(const ConnectResult&)> done);
    void Disconnect(QObject* receiver, std::function<void(bool closed)> done);
    // Offline mode: drive code 0 and use mode 0 (IdentifyOffline); an open port stays open.
    void GoOffline(QObject* receiver, std::function<void(const Identification&)> done);
    // A connection was made or offline mode chosen: the link watch starts over.
    void StartLinkWatch();

    DriveJob Read(uint16_t address, QObject* receiver, std::function<void(const RegisterRead&)> done);
    DriveJob Write(uint16_t address, uint16_t value, QObject* receiver,
                   std::function<void(const LinkStatus&)> done);
    DriveJob ReadBlock(uint16_t first, uint16_t count, QObject* receiver,
                       std::function<void(const BlockRead&)> done);
    DriveJob Submit(JobKind kind, JobFunction work, QObject* receiver, JobCallbacks callbacks = {});

    // --- Blocking facade, for the command-line tool and tests; never on the desktop's UI thread. ---
    // Actions that the job posts run on the calling thread while it waits.

    ConnectResult ConnectNow(const ConnectRequest& request);
    bool DisconnectNow();
    Identification GoOfflineNow();
    LinkStatus RunNow(JobKind kind, JobFunction work, JobCallbacks callbacks = {});
    RegisterRead ReadNow(uint16_t address);
    LinkStatus WriteNow(uint16_t address, uint16_t value);
    BlockRead ReadBlockNow(uint16_t first, uint16_t count);

    // The link watch's state, as the session thread last reported it.
    LinkSupervisor::State LinkWatchState() const;

signals:
    void ContextChanged(const DriveContext& context);
    // The link watch closed a lost link and searches for it (once per loss).
    void LinkLost();
    // The link watch reopened the link and the same drive answers.
    void LinkBack(const QString& port);
    // The user closed the link (Disconnect).
    void LinkClosed();
    // The link watch reopened the link on a drive of another drive code, which has been identified
    // anew: the context has changed to it.
    void OtherDriveFound(const Identification& identification);

private:
    class Worker;
    friend class Worker;

    DriveJob Enqueue(JobKind kind, JobFunction work, QObject* receiver, JobCallbacks callbacks);
    LinkStatus RunAndWait(JobKind kind, JobFunction work, JobCallbacks callbacks);
    // Runs on this thread, from the session thread.
    void PostToOwner(std::function<void()> action);
    void DeliverPostedToOwner();
    void SetContext(const DriveContext& context);

    DriveContext m_context;
    BusMonitor m_monitor; // outlives the worker, whose link records into it
    std::unique_ptr<Worker> m_worker;
};
