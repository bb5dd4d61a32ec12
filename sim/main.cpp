// drovaext-sim: a simulated drive on a pseudo-terminal (or a given serial device).
//
// It prints "PORT <path>" as its first line, serves Modbus RTU requests on that line, and reads
// console commands on stdin, one per line, answering each with one line starting OK or ERR (or, for
// `appear`, with the new PORT line). EOF on stdin, `quit`, SIGTERM and SIGINT end it cleanly; its
// link is removed then.
#include "ParameterTable.h"
#include "RtuServer.h"
#include "RtuSlave.h"
#include "SimOptions.h"

#include "CVXCOM.h"
#include "Database.h"
#include "SerialPorts.h"
#include "TextConvert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Silence after which an unfinished request is given up. Well above 3.5 characters at any offered
// baud rate, and above the scheduling jitter of a pseudo-terminal.
constexpr std::chrono::milliseconds kFrameGap{20};

// A sleeping process wakes some tens of microseconds after its timer: the loop sleeps until this much
// before a deadline and waits out the rest awake, so a paced reply leaves at its due time.
constexpr std::chrono::microseconds kWakeLead{150};

void WaitUntil(RtuClock::time_point deadline)
{
    while (RtuClock::now() < deadline) {
    }
}

// The folder of simulated ports: private to the user. Links left by simulators that died without
// cleaning up are removed, as their terminal numbers may already belong to other programs.
QString PreparePublishFolder(QString& error)
{
    const QString folder = SimulatedPortDirectory();
    const QByteArray path = QFile::encodeName(folder);
    QDir().mkpath(folder);
    struct stat info = {};
    if (stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        chmod(path.constData(), 0700) != 0) {
        error = QStringLiteral("%1 is no folder of this user").arg(folder);
        return QString();
    }
    const QStringList links =
        QDir(folder).entryList({QStringLiteral("drive-*-*")}, QDir::System | QDir::Files);
    for (const QString& name : links) {
        const pid_t owner = static_cast<pid_t>(name.section(u'-', -1).toLongLong());
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
            QFile::remove(folder + u'/' + name);
    }
    return folder;
}

ParameterTable LoadParameters(const SimOptions& options)
{
    QString error;
    QStringList warnings;
    std::optional<ParameterTable> table =
        LoadDriveParameters(DatabaseConnectionString(options.databasePath), options.identity.driveCode,
                            options.identity.protocol, error, warnings);
    for (const QString& warning : warnings)
        std::fprintf(stderr, "drovaext-sim: %s\n", qPrintable(warning));
    if (table)
        return std::move(*table);
    std::fprintf(stderr, "drovaext-sim: %s; serving the built-in generic parameter set\n", qPrintable(error));
    return BuiltInParameters();
}

void PrintLine(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

class Simulator
{
public:
    Simulator(const SimOptions& options, const ParameterTable& parameters)
        : m_port(options.port), m_manualClock(options.manualClock),
          m_model(
              options.identity, parameters, NonVolatileStore(options.statePath), options.seed,
              [this] { return m_manualClock ? m_manualNow : RtuClock::now(); }, {}, options.plant),
          m_slave(options.station, m_model), m_faults(options.seed),
          m_server(m_slave, m_faults, kFrameGap, RtuClock::now()), m_pacing(options.pace)
    {
        m_faults.SetSettings(options.faults);
        for (const TargetedFailure& failure : options.failures)
            m_faults.AddFailure(failure);
        m_model.SetCommandBehaviour(DriveCommand::Store, options.store);
        m_model.SetCommandBehaviour(DriveCommand::FactoryReset, options.reset);
        m_model.SetCaptureNeverCompletes(options.captureNeverCompletes);
        if (options.alarm != 0)
            m_model.RaiseAlarm(options.alarm);
    }
    ~Simulator()
    {
        if (m_log)
            std::fclose(m_log);
    }

    bool OpenPort(QString& error) { return m_port.Open(error); }
    // Opens the log file and starts logging into it.
    bool OpenLog(const QString& path, QString& error);
    QString PortPath() const { return m_port.ClientPath(); }

    // Serves until quit, EOF on stdin or a terminating signal. Returns the exit status.
    int Run(int signalFd);

private:
    void ReadConsole();
    void ReadPort();
    void WriteDueReplies();
    void WriteRequestLog();
    // Each console command is answered by one line; the handlers give nothing for commands of others.
    QString HandleCommand(const QString& line);
    std::optional<QString> RegisterCommand(const QStringList& words); // alarm, get, samples, set
    // faults, silent, fail, store, reset, capture, pace
    std::optional<QString> FaultCommand(const QStringList& words);
    std::optional<QString> LineCommand(const QStringList& words); // quit, log, vanish, line, appear
    QString FaultsCommand(const QStringList& words);
    std::optional<QString> AdvanceCommand(const QStringList& words);
    void ClosePort();

    SimPort m_port;
    // With the manual clock the drive's time is m_manualNow, moved on by the console alone.
    bool m_manualClock = false;
    RtuClock::time_point m_manualNow = RtuClock::now();
    DriveModel m_model;
    RtuSlave m_slave;
    FaultInjector m_faults;
    RtuServer m_server;
    std::FILE* m_log = nullptr; // stderr while none is open
    bool m_pacing = false;
    QByteArray m_console;
    bool m_quit = false;
};

int Simulator::Run(int signalFd)
{
    while (!m_quit) {
        pollfd fds[3] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {m_port.Fd(), POLLIN, 0}};
        timespec timeout{};
        const std::optional<RtuClock::time_point> deadline = m_server.NextDeadline();
        if (deadline) {
            const auto wait = std::max(*deadline - kWakeLead - RtuClock::now(), RtuClock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        }
        const int ready = ppoll(fds, 3, deadline ? &timeout : nullptr, nullptr);
        if (ready < 0 && errno != EINTR) {
            std::perror("drovaext-sim: poll");
            return 1;
        }
        if (ready == 0)
            WaitUntil(*deadline);
        if (fds[0].revents & POLLIN)
            return 0;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
            ReadConsole();
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
            ReadPort();
        m_server.Advance(RtuClock::now());
        WriteDueReplies();
        WriteRequestLog();
    }
    return 0;
}

bool Simulator::OpenLog(const QString& path, QString& error)
{
    m_log = std::fopen(QFile::encodeName(path).constData(), "we");
    if (!m_log) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_server.SetRecording(true);
    return true;
}

// After the replies, so that logging never delays one; flushed per line for a reader that follows
// the file.
void Simulator::WriteRequestLog()
{
    std::FILE* out = m_log ? m_log : stderr;
    for (const RequestRecord& record : m_server.TakeRequests()) {
        std::fprintf(out, "%s\n", qPrintable(FormatRequestRecord(record)));
        std::fflush(out);
    }
}

void Simulator::ReadConsole()
{
    char buffer[1024];
    const ssize_t length = read(STDIN_FILENO, buffer, sizeof buffer);
    if (length < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    const bool ended = length <= 0;
    if (ended)
        m_console.append('\n'); // a last line without its newline still counts
    else
        m_console.append(buffer, length);
    for (qsizetype end = m_console.indexOf('\n'); end >= 0 && !m_quit; end = m_console.indexOf('\n')) {
        const QString line = QString::fromUtf8(m_console.left(end)).trimmed();
        m_console.remove(0, end + 1);
        if (!line.isEmpty())
            PrintLine(HandleCommand(line));
    }
    if (ended)
        m_quit = true;
}

void Simulator::ReadPort()
{
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t length = read(m_port.Fd(), buffer, sizeof buffer);
        if (length > 0) {
            // The client may have set another rate since the last request.
            m_server.SetPacingBaud(m_pacing ? m_port.LineBaud() : 0);
            m_server.Receive(buffer, static_cast<size_t>(length), RtuClock::now());
            continue;
        }
        if (length < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // Only a device can fail here (our own terminal is held open): it was unplugged.
        std::fprintf(stderr, "drovaext-sim: %s: %s; closed\n", qPrintable(m_port.ClientPath()),
                     length == 0 ? "end of file" : std::strerror(errno));
        ClosePort();
        return;
    }
}

void Simulator::WriteDueReplies()
{
    const std::vector<uint8_t> out = m_server.TakeDueOutput(RtuClock::now());
    if (out.empty() || !m_port.IsOpen())
        return;
    // Like a wire nobody listens to, a line whose buffer is full takes nothing more: the rest of the
    // reply is dropped rather than blocking the drive.
    size_t written = 0;
    while (written < out.size()) {
        const ssize_t n = write(m_port.Fd(), out.data() + written, out.size() - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}

void Simulator::ClosePort()
{
    m_port.Close();
    m_server.Reset();
}

QString Simulator::HandleCommand(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    for (const auto handler : {&Simulator::RegisterCommand, &Simulator::FaultCommand, &Simulator::LineCommand,
                               &Simulator::AdvanceCommand}) {
        if (std::optional<QString> reply = (this->*handler)(words))
            return *reply;
    }
    return QStringLiteral("ERR unknown command: %1").arg(line);
}

// The switch of a command "NAME on" or "NAME off"; nothing for any other words.
std::optional<bool> OnOff(const QStringList& words)
{
    if (words.size() != 2 || (words[1] != u"on" && words[1] != u"off"))
        return std::nullopt;
    return words[1] == u"on";
}

std::optional<QString> Simulator::RegisterCommand(const QStringList& words)
{
    const QString& command = words.first();
    const auto address = [&words]() { return ParseInteger(words.value(1), 0, UINT16_MAX); };
    const auto wordValue = [](const QString& text) { return ParseInteger(text, INT16_MIN, UINT16_MAX); };
    if (command == u"alarm" && words.size() == 2) {
        const std::optional<int64_t> code = wordValue(words[1]);
        if (!code || *code == 0)
            return QStringLiteral("ERR alarm wants a code from -32768 to 65535 other than 0");
        m_model.RaiseAlarm(static_cast<uint16_t>(*code));
        return QStringLiteral("OK");
    }
    if (command == u"get" && words.size() == 2) {
        if (!address())
            return QStringLiteral("ERR get wants an address from 0 to 65535");
        const std::optional<uint16_t> value = m_model.Peek(static_cast<uint16_t>(*address()));
        return value ? QStringLiteral("OK %1").arg(*value)
                     : QStringLiteral("ERR register %1 is not readable").arg(words[1]);
    }
    if (command == u"samples" && words.size() == 2) {
        const std::optional<int64_t> channel = ParseInteger(words[1], 1, 4);
        if (!channel)
            return QStringLiteral("ERR samples wants a channel from 1 to 4");
        QString reply = QStringLiteral("OK");
        for (const int16_t sample : m_model.CapturedSamples(int(*channel) - 1))
            reply += u' ' + QString::number(sample);
        return reply;
    }
    if (command == u"set" && words.size() == 3) {
        const std::optional<int64_t> value = wordValue(words[2]);
        if (!address() || !value)
            return QStringLiteral(
                "ERR set wants an address from 0 to 65535 and a value from -32768 to 65535");
        if (!m_model.Poke(static_cast<uint16_t>(*address()), static_cast<uint16_t>(*value)))
            return QStringLiteral("ERR register %1 cannot be set").arg(words[1]);
        return QStringLiteral("OK");
    }
    return std::nullopt;
}

std::optional<QString> Simulator::FaultCommand(const QStringList& words)
{
    const QString& command = words.first();
    const QString rest = words.mid(1).join(u' ');
    QString error;
    if (command == u"faults" && words.size() > 1)
        return FaultsCommand(words);
    if (command == u"silent" && OnOff(words)) {
        FaultSettings settings = m_faults.Settings();
        settings.silent = *OnOff(words);
        m_faults.SetSettings(settings);
        return QStringLiteral("OK");
    }
    if (command == u"fail" && rest == u"clear") {
        m_faults.ClearFailures();
        return QStringLiteral("OK");
    }
    if (command == u"fail" && words.size() > 1) {
        const std::optional<TargetedFailure> failure = ParseTargetedFailure(rest, error);
        if (!failure)
            return QStringLiteral("ERR fail %1").arg(error);
        m_faults.AddFailure(*failure);
        return QStringLiteral("OK");
    }
    if ((command == u"store" || command == u"reset") && words.size() > 1) {
        const std::optional<CommandBehaviour> behaviour = ParseCommandBehaviour(rest, error);
        if (!behaviour)
            return QStringLiteral("ERR %1 %2").arg(command, error);
        m_model.SetCommandBehaviour(command == u"store" ? DriveCommand::Store : DriveCommand::FactoryReset,
                                    *behaviour);
        return QStringLiteral("OK");
    }
    if (command == u"capture" && words.size() == 2) {
        const std::optional<bool> never = CaptureNeverCompletes(words[1]);
        if (!never)
            return QStringLiteral("ERR capture wants never or complete: %1").arg(words[1]);
        m_model.SetCaptureNeverCompletes(*never);
        return QStringLiteral("OK");
    }
    if (command == u"pace" && OnOff(words)) {
        m_pacing = *OnOff(words);
        return QStringLiteral("OK");
    }
    return std::nullopt;
}

std::optional<QString> Simulator::LineCommand(const QStringList& words)
{
    const QString& command = words.first();
    if (command == u"quit" && words.size() == 1) {
        m_quit = true;
        return QStringLiteral("OK");
    }
    if (command == u"log" && words.size() == 1)
        return m_server.IsRecording() ? QStringLiteral("OK on") : QStringLiteral("OK off");
    if (command == u"log" && OnOff(words)) {
        m_server.SetRecording(*OnOff(words));
        return QStringLiteral("OK");
    }
    if (command == u"vanish" && words.size() == 1) {
        ClosePort();
        return QStringLiteral("OK");
    }
    if (command == u"line" && words.size() == 1) {
        if (!m_port.IsOpen())
            return QStringLiteral("ERR the line is closed");
        return QStringLiteral("OK baud=%1").arg(m_port.LineBaud());
    }
    if (command == u"appear" && words.size() == 1) {
        ClosePort();
        QString error;
        if (!m_port.Open(error))
            return QStringLiteral("ERR %1").arg(error);
        return QStringLiteral("PORT %1").arg(m_port.ClientPath());
    }
    return std::nullopt;
}

std::optional<QString> Simulator::AdvanceCommand(const QStringList& words)
{
    if (words.first() != u"advance" || words.size() != 2)
        return std::nullopt;
    if (!m_manualClock)
        return QStringLiteral("ERR advance needs --clock manual");
    const std::optional<int64_t> ms = ParseInteger(words[1], 0, 3'600'000);
    if (!ms)
        return QStringLiteral("ERR advance wants milliseconds from 0 to 3600000");
    m_manualNow += std::chrono::milliseconds(*ms);
    // The motor is stepped through the time now, so that what happened meanwhile (an alarm, a capture
    // completing) is there before the next request.
    m_model.Peek(DriveRegister::Alarm);
    return QStringLiteral("OK");
}

QString Simulator::FaultsCommand(const QStringList& words)
{
    FaultSettings settings = m_faults.Settings();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString key = words[i].section(u'=', 0, 0);
        const QString value = words[i].section(u'=', 1);
        std::optional<double> share;
        std::optional<int64_t> delay;
        if (key == u"loss" && (share = ParseShare(value)))
            settings.loss = *share;
        else if (key == u"crc" && (share = ParseShare(value)))
            settings.badCrc = *share;
        else if (key == u"delay" && (delay = ParseInteger(value, 0, 60'000)))
            settings.delayMs = static_cast<int>(*delay);
        else
            return QStringLiteral("ERR faults wants loss=F crc=F delay=MS (shares 0..1, ms 0..60000): %1")
                .arg(words[i]);
    }
    m_faults.SetSettings(settings);
    return QStringLiteral("OK loss=%1 crc=%2 delay=%3")
        .arg(settings.loss)
        .arg(settings.badCrc)
        .arg(settings.delayMs);
}

// SIGTERM, SIGINT and SIGHUP arrive as readable data, so the loop ends cleanly and removes the link.
int OpenSignalFd()
{
    sigset_t terminating;
    sigemptyset(&terminating);
    sigaddset(&terminating, SIGTERM);
    sigaddset(&terminating, SIGINT);
    sigaddset(&terminating, SIGHUP);
    sigprocmask(SIG_BLOCK, &terminating, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return signalfd(-1, &terminating, SFD_CLOEXEC);
}

} // namespace

int main(int argc, char** argv)
{
    // Paced replies leave at their due time to the microsecond, not up to the kernel's default 50 µs
    // of timer slack later.
    prctl(PR_SET_TIMERSLACK, 1UL);
    const int signalFd = OpenSignalFd();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drovaext-sim"));
    SimOptions options = ParseOptions(app);
    if (signalFd < 0) {
        std::perror("drovaext-sim: signalfd");
        return 1;
    }
    if (options.publish) {
        QString error;
        const QString folder = PreparePublishFolder(error);
        if (folder.isEmpty()) {
            std::fprintf(stderr, "drovaext-sim: %s\n", qPrintable(error));
            return 1;
        }
        options.port.linkPath =
            QStringLiteral("%1/drive-%2-%3").arg(folder).arg(options.station).arg(getpid());
    }

    Simulator simulator(options, LoadParameters(options));
    QString error;
    if (!options.logPath.isEmpty() && !simulator.OpenLog(options.logPath, error)) {
        std::fprintf(stderr, "drovaext-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (!simulator.OpenPort(error)) {
        std::fprintf(stderr, "drovaext-sim: %s\n", qPrintable(error));
        return 1;
    }
    PrintLine(QStringLiteral("PORT %1").arg(simulator.PortPath()));
    return simulator.Run(signalFd);
}
