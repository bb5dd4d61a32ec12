// The link watch: while a link is believed established it probes the drive every 2 s; when a probe
// fails and the set of serial ports has changed (an adapter unplugged, a simulated drive ended), or the
// probe fails with an input/output error, it closes the link and searches every 500 ms for the lost
// port, reopening it at 38400 baud until a drive with a drive code above 0 answers. A probe that fails
// while the ports stay as they were is repeated at the next tick, without end. It reports one change
// per cycle: the link lost, and the link back.
//
// The search opens only the lost adapter: when the lost port had an identity (a USB adapter's vendor,
// product, serial number and interface; a simulated drive's published name), only a port of that
// identity, wherever it came back; a port of unknown identity only when the lost one had none, and
// then one that has appeared (or gone) since the loss. Opening another program's port would reset a
// board through DTR or take over another drive.
//
// A plain state machine: the drive session calls Tick at the deadlines it announces, on the session's
// thread, with its clock; tests drive it with their own clock and port lists.
#pragma once

#include "LinkStatus.h"
#include "SessionClock.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LinkSupervisor
{
public:
    using TimePoint = SessionClock::TimePoint;

    static constexpr std::chrono::milliseconds WatchInterval{2000}; // probe of an established link
    static constexpr std::chrono::milliseconds LossCheckDelay{
        500}; // after a failed probe, before the ports are compared
    static constexpr std::chrono::milliseconds ReconnectInterval{500}; // attempts to reopen a lost link
    static constexpr const char* ReconnectBaud = "38400";

    // What the supervisor does to the link; called on the session's thread.
    class Link
    {
    public:
        virtual bool IsOpen() = 0;
        virtual RegisterRead ProbeDriveCode() = 0; // register 253 at the drive's station
        virtual void Close() = 0;
        virtual bool Reopen(const QString& port) = 0; // at ReconnectBaud, 8 data bits, no parity, 1 stop bit
        virtual QString Port() = 0;                   // the path of the open (or last opened) port

    protected:
        ~Link() = default;
    };
    using PortScanner = std::function<QStringList()>;
    // The identity of the port at that path (SerialDevice::identity); empty when unknown.
    using PortIdentifier = std::function<QString(const QString& path)>;

    enum class State
    {
        Idle,         // no link believed established
        Watching,     // probing every WatchInterval
        CheckingLoss, // a probe failed; the ports are compared after LossCheckDelay
        Searching,    // the link is lost; reopening on a changed port every ReconnectInterval
    };

    struct Event
    {
        enum Kind
        {
            None,
            Lost, // the link was closed and the search has begun
            Back, // a drive answers on a reopened link; driverCode is what it reported
        } kind = None;
        int16_t driverCode = 0; // with Back
        QString port{};         // with Back
    };

    // Without an identifier, the ports' identities come from the system (PortIdentity).
    LinkSupervisor(Link& link, PortScanner scanPorts, PortIdentifier identify = {});

    // A connection was made (or offline mode chosen): the present ports are noted and the watch starts
    // over, its first probe one interval from now.
    void Start(TimePoint now);
    // The drive that answered after Back could not be identified: the link is closed again and the
    // search goes on, as after a reopened port whose probe failed.
    void ResumeSearch(TimePoint now);

    State CurrentState() const { return m_state; }
    const QStringList& PresentPorts() const { return m_presentPorts; }
    // When Tick has something to do; none while idle.
    std::optional<TimePoint> Deadline() const;
    // Does what is due at `now`.
    Event Tick(TimePoint now);

private:
    Event Watch(TimePoint now);
    Event CheckLoss(TimePoint now);
    Event Reconnect(TimePoint now);
    Event LoseLink(TimePoint now, QStringList portsAtLoss);
    QString FindLostPort(const QStringList& ports) const;

    Link& m_link;
    PortScanner m_scanPorts;
    PortIdentifier m_identify;
    QString m_identity; // of the port the link was established on
    State m_state = State::Idle;
    TimePoint m_deadline{};
    QStringList m_presentPorts; // when the link was last established
    QStringList m_lostPorts;    // when the link was found lost
};
