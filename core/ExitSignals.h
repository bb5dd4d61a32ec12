// The signals that end a program from outside (SIGTERM at logout or from a service manager, SIGHUP
// when its terminal goes, SIGINT for Ctrl+C), woken into the event loop. The handler only writes the
// signal's number into a pipe, which a socket notifier watches, so that what the program does about
// the signal (stop a test, say so, exit) runs on the event loop's thread like any other event.
//
//     ExitSignals exitSignals({SIGINT, SIGTERM});
//     connect(&exitSignals, &ExitSignals::Received, this, [](int signal) { ... });
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <csignal>
#include <initializer_list>
#include <memory>
#include <vector>

class ExitSignals : public QObject
{
    Q_OBJECT

public:
    // Takes over the signals until destroyed, when their previous handlers return. One instance at a
    // time.
    explicit ExitSignals(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // False when the pipe or a handler could not be set up; the signals then act as before.
    bool IsInstalled() const { return m_notifier != nullptr; }

signals:
    void Received(int signalNumber);

private:
    void ReadPipe();

    std::vector<std::pair<int, struct sigaction>> m_previous;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// "SIGTERM", "SIGHUP", "SIGINT", or "signal N".
QString SignalName(int signalNumber);
