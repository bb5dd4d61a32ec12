/*
 * Turns the chosen signals into a Qt signal through a pipe: the handler writes each signal number
 * as one byte, and a notifier on the read end emits Received inside the event loop. Only one
 * instance at a time installs handlers, tracked by the global write end. The destructor restores
 * the handlers that were replaced before it closes the pipe.
 */
#include "ExitSignals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The writing end of the one instance's pipe, read by the handler.
volatile sig_atomic_t g_writeEnd = -1;

// Only async-signal-safe calls: write, and errno kept as the interrupted code had it.
void WriteSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

ExitSignals::ExitSignals(std::initializer_list<int> signalNumbers, QObject* parent) : QObject(parent)
{
    // A second instance, or a failed pipe, is left inert, with no handlers and no notifier.
    if (g_writeEnd != -1 || pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = m_pipe[1];
    for (const int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = WriteSignalNumber;
        // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        struct sigaction previous = {};
        // Only handlers actually replaced are recorded, so the destructor restores exactly those.
        if (sigaction(signalNumber, &action, &previous) == 0)
            m_previous.emplace_back(signalNumber, previous);
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ExitSignals::ReadPipe);
}

ExitSignals::~ExitSignals()
{
    for (const auto& [signalNumber, previous] : m_previous)
        sigaction(signalNumber, &previous, nullptr);
    m_notifier.reset();
    if (m_pipe[0] == -1)
        return;
    // The handlers are already restored at this point, so none can write to the pipe once it is
    // closed.
    g_writeEnd = -1;
    close(m_pipe[0]);
    close(m_pipe[1]);
}

void ExitSignals::ReadPipe()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop drains every pending byte and emits Received once
    // for each signal, then stops.
    while (read(m_pipe[0], &byte, 1) == 1)
        emit Received(byte);
}

QString SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}
