#include "LinkSupervisor.h"

#include "SerialDevices.h"
#include "SerialPorts.h"

LinkSupervisor::LinkSupervisor(Link& link, PortScanner scanPorts, PortIdentifier identify)
    : m_link(link), m_scanPorts(std::move(scanPorts)),
      m_identify(identify ? std::move(identify) : PortIdentity)
{}

void LinkSupervisor::Start(TimePoint now)
{
    m_presentPorts = m_scanPorts();
    m_identity = m_identify(m_link.Port());
    m_state = State::Watching;
    m_deadline = now + WatchInterval;
}

void LinkSupervisor::ResumeSearch(TimePoint now)
{
    m_link.Close();
    m_state = State::Searching;
    m_deadline = now + ReconnectInterval;
}

std::optional<LinkSupervisor::TimePoint> LinkSupervisor::Deadline() const
{
    if (m_state == State::Idle)
        return std::nullopt;
    return m_deadline;
}

LinkSupervisor::Event LinkSupervisor::Tick(TimePoint now)
{
    if (m_state == State::Idle || now < m_deadline)
        return {};
    switch (m_state) {
    case State::Watching:
        return Watch(now);
    case State::CheckingLoss:
        return CheckLoss(now);
    case State::Searching:
        return Reconnect(now);
    case State::Idle:
        break;
    }
    return {};
}

// Every tick probes the drive. A probe that waits out its timeout makes the tick late; the next one is
// counted from when this one ended, so late ticks never pile up.
LinkSupervisor::Event LinkSupervisor::Watch(TimePoint now)
{
    if (!m_link.IsOpen()) {
        m_state = State::Idle; // disconnected, or offline mode: nothing to watch
        return {};
    }
    const RegisterRead probe = m_link.ProbeDriveCode();
    if (probe.Ok()) {
        m_deadline = now + WatchInterval;
        return {};
    }
    // A device that fails with an input/output error is gone, whatever the port list says: a port
    // that vanished and came back under the same path within a second is a new device there, so its
    // path counts as one that has appeared since the loss.
    if (probe.status.error == LinkError::IoError) {
        QStringList ports = m_scanPorts();
        ports.removeAll(m_link.Port());
        return LoseLink(now, ports);
    }
    m_state = State::CheckingLoss;
    m_deadline = now + LossCheckDelay;
    return {};
}

// The port is compared after a pause that lets a vanishing device leave the system.
LinkSupervisor::Event LinkSupervisor::CheckLoss(TimePoint now)
{
    if (!m_link.IsOpen()) {
        m_state = State::Idle;
        return {};
    }
    const QStringList ports = m_scanPorts();
    if (FindChangedPort(ports, m_presentPorts).isEmpty()) {
        // The port is still there: the drive is silent, and the watch probes again.
        m_state = State::Watching;
        m_deadline = now + WatchInterval;
        return {};
    }
    return LoseLink(now, ports);
}

LinkSupervisor::Event LinkSupervisor::LoseLink(TimePoint now, QStringList portsAtLoss)
{
    m_lostPorts = std::move(portsAtLoss);
    m_link.Close();
    m_state = State::Searching;
    m_deadline = now + ReconnectInterval;
    return {Event::Lost};
}

// The lost adapter wherever it came back; without an identity to know it by, a port of unknown
// identity that has appeared since the loss (preferred) or gone since.
QString LinkSupervisor::FindLostPort(const QStringList& ports) const
{
    if (!m_identity.isEmpty()) {
        for (const QString& port : ports) {
            if (m_identify(port) == m_identity)
                return port;
        }
        return {};
    }
    QStringList unknownNow;
    for (const QString& port : ports) {
        if (m_identify(port).isEmpty())
            unknownNow << port;
    }
    QStringList unknownAtLoss;
    for (const QString& port : m_lostPorts) {
        if (!ports.contains(port) || unknownNow.contains(port))
            unknownAtLoss << port;
    }
    return FindChangedPort(unknownNow, unknownAtLoss);
}

LinkSupervisor::Event LinkSupervisor::Reconnect(TimePoint now)
{
    m_deadline = now + ReconnectInterval;
    if (m_link.IsOpen()) {
        // The user has connected meanwhile; that link is not to be replaced.
        m_state = State::Idle;
        return {};
    }
    const QStringList ports = m_scanPorts();
    const QString port = FindLostPort(ports);
    if (port.isEmpty() || !m_link.Reopen(port))
        return {};
    const RegisterRead probe = m_link.ProbeDriveCode();
    if (!probe.Ok() || probe.Signed() <= 0) {
        m_link.Close();
        return {};
    }
    m_state = State::Watching;
    m_deadline = now + WatchInterval;
    m_presentPorts = ports;
    return {Event::Back, probe.Signed(), port};
}
