// The drovaext-sim program: its options, its ports and links, the console, injected faults, and the
// framing of what a client really writes to the pseudo-terminal.
#include "MbPoll.h"
#include "SimDrive.h"

#include "DriveRegisters.h"
#include "RtuFraming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// posix_spawnp takes the environment explicitly; the children below get the test's own.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// A client that writes raw bytes to the simulator's terminal, as a serial master would.
class RawClient
{
public:
    explicit RawClient(const QString& port)
    {
        // O_NONBLOCK means read never waits, since poll in Receive does the waiting. O_NOCTTY
        // keeps the terminal from becoming this process's controlling one.
        m_fd = open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(m_fd, 0) << "cannot open " << port.toStdString();
        termios settings{};
        tcgetattr(m_fd, &settings);
        // Raw mode turns off echo and byte translation, so binary frames pass unchanged in both
        // directions.
        cfmakeraw(&settings);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    ~RawClient()
    {
        // m_fd stays at -1 when open failed.
        if (m_fd >= 0)
            close(m_fd);
    }

    void Send(const std::vector<uint8_t>& bytes) { EXPECT_TRUE(TrySend(bytes)); }
    // False when the terminal refuses the bytes (its drive has vanished).
    bool TrySend(const std::vector<uint8_t>& bytes)
    {
        // A partial write counts as refused.
        return write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Reads until `expected` bytes have come or the time is up.
    std::vector<uint8_t> Receive(size_t expected, std::chrono::milliseconds timeout = 2s)
    {
        std::vector<uint8_t> got;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < expected) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{m_fd, POLLIN, 0};
            // The loop ends when time runs out, when poll fails, or when nothing arrives, and the
            // bytes read so far are returned, possibly fewer than expected.
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                break;
            uint8_t buffer[512];
            // No more than the bytes still expected are read, so any extra bytes stay in the
            // terminal. A caller can see them by asking for one byte more than a reply holds.
            const ssize_t n = read(m_fd, buffer, std::min(sizeof buffer, expected - got.size()));
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

private:
    int m_fd = -1;
};

RtuFrame Request(std::vector<uint8_t> body)
{
    AppendCrc(body);
    return body;
}

RtuFrame ReadRequest(uint8_t station, uint16_t first, uint16_t count = 1)
{
    return Request({station, 0x03, uint8_t(first >> 8), uint8_t(first), uint8_t(count >> 8), uint8_t(count)});
}

RtuFrame WriteRequest(uint8_t station, uint16_t address, uint16_t value)
{
    return Request(
        {station, 0x06, uint8_t(address >> 8), uint8_t(address), uint8_t(value >> 8), uint8_t(value)});
}

// The reply of station 1 to a one-register read holding value.
RtuFrame ReadReply(uint16_t value)
{
    return Request({1, 0x03, 2, uint8_t(value >> 8), uint8_t(value)});
}

// Checks every 10 ms and gives up once the limit has passed.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Runs the program with a shell command line around it; returns the exit status and the output.
std::pair<int, QString> RunShell(const QString& commandLine)
{
    // 2>&1 folds the program's error output into what is returned.
    FILE* pipe = popen(qPrintable(commandLine + QStringLiteral(" 2>&1")), "r");
    if (!pipe)
        return {-1, QString()};
    QByteArray output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, static_cast<qsizetype>(n));
    const int status = pclose(pipe);
    // A program that did not exit normally, such as one killed by a signal, gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromLocal8Bit(output)};
}

QString Program()
{
    // The single quotes keep a path with spaces as one shell word.
    return u'\'' + SimDrive::ProgramPath() + u'\'';
}

TEST(SimProgram, HelpDescribesOptionsAndCommands)
{
    const auto [status, output] = RunShell(Program() + QStringLiteral(" --help"));
    EXPECT_EQ(status, 0);
    // Each option and console command must appear somewhere in the help text.
    for (const char* word : {"--publish",
                             "--state",
                             "--delay-ms",
                             "faults loss=F crc=F delay=MS",
                             "appear",
                             "--fail",
                             "fail read|write LIST noreply",
                             "fail clear",
                             "--log",
                             "log on|off",
                             "--seed",
                             "--store",
                             "--reset",
                             "store busy [MS]|never|fail [MS]",
                             "reset busy",
                             "--pace",
                             "pace on|off",
                             "--channels",
                             "--points",
                             "--capture",
                             "capture never|complete",
                             "--load",
                             "--inertia-ratio",
                             "--resonance-hz",
                             "--friction",
                             "--loop-rate",
                             "--loop-delay",
                             "--clock",
                             "advance MS"})
        EXPECT_TRUE(output.contains(QLatin1String(word))) << word << " missing from:\n"
                                                          << output.toStdString();
}

TEST(SimProgram, RefusesBadOptions)
{
    for (const char* options : {"--baud 12345",
                                "--station 0",
                                "--loss 1.5",
                                "--link /tmp/x --publish",
                                "--bogus",
                                "--drive-code abc",
                                "--alarm 0",
                                "--fail 'read 22'",
                                "--fail 'write 22 exception 300'",
                                "--store sometimes",
                                "--reset 'busy -5'",
                                "--capture sometimes",
                                "--points many",
                                "--load huge",
                                "--inertia-ratio -1",
                                "--resonance-hz 5",
                                "--friction many",
                                "--loop-rate 3000",
                                "--loop-delay 3",
                                "--clock fast"}) {
        // The closed input ends the program if an option were wrongly accepted. Exit status 2 is
        // the refusal, and the absence of "PORT " shows that no port was opened.
        const auto [status, output] =
            RunShell(Program() + u' ' + QLatin1String(options) + QStringLiteral(" </dev/null"));
        EXPECT_EQ(status, 2) << options << ":\n" << output.toStdString();
        EXPECT_FALSE(output.contains(QLatin1String("PORT "))) << options;
    }
}

// On the manual clock the drive's time passes by the console's advance alone: a capture of 500 samples
// of 100 µs completes after 50 ms of it, however long the test takes in real time.
TEST(SimProgram, TheManualClockMovesOnlyWhenAdvanced)
{
    SimDrive drive(SimDriveOptions{.extraArgs = {QStringLiteral("--clock"), QStringLiteral("manual")}});
    // Register 218 reads 1 until the capture is done and 2 once 500 samples of 100 µs have passed.
    // The 100 ms of real sleep changes nothing; 49 ms of advance leaves the capture one short, and
    // one more completes it.
    ASSERT_EQ(drive.Command(QStringLiteral("set 20 1")), QStringLiteral("OK"));
    EXPECT_EQ(drive.Command(QStringLiteral("get 218")), QStringLiteral("OK 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(drive.Command(QStringLiteral("get 218")), QStringLiteral("OK 1"));
    ASSERT_EQ(drive.Command(QStringLiteral("advance 49")), QStringLiteral("OK"));
    EXPECT_EQ(drive.Command(QStringLiteral("get 218")), QStringLiteral("OK 1"));
    ASSERT_EQ(drive.Command(QStringLiteral("advance 1")), QStringLiteral("OK"));
    EXPECT_EQ(drive.Command(QStringLiteral("get 218")), QStringLiteral("OK 2"));
    EXPECT_TRUE(drive.Command(QStringLiteral("advance -1")).startsWith(QLatin1String("ERR")));

    // Without --clock manual, advance is refused.
    SimDrive steady;
    EXPECT_EQ(steady.Command(QStringLiteral("advance 10")),
              QStringLiteral("ERR advance needs --clock manual"));
}

TEST(SimProgram, EndOfInputEndsItAndRemovesItsLink)
{
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("drive"));
    // The program's input ends at once. It still prints its PORT line before exiting with status
    // 0, and the link is gone afterwards.
    const auto [status, output] =
        RunShell(QStringLiteral("true | ") + Program() + QStringLiteral(" --link ") + link);
    EXPECT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(output.startsWith(QStringLiteral("PORT ") + link)) << output.toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SimProgram, PublishedPortVanishesAndAppears)
{
    ScopedSimPortDirectory ports;
    SimDrive drive(SimDriveOptions{.station = 3, .publish = true});
    // Published links are named after the station and the simulator's process id inside the port
    // directory.
    const QString link = QStringLiteral("%1/drive-3-%2").arg(ports.Path()).arg(drive.ProcessId());
    ASSERT_EQ(drive.Port(), link);
    EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/")));
    struct stat folder = {};
    ASSERT_EQ(stat(QFile::encodeName(ports.Path()).constData(), &folder), 0);
    // Only the owner may enter the port directory.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    {
        RawClient client(link);
        client.Send(ReadRequest(3, 253));
        EXPECT_EQ(client.Receive(7), Request({3, 0x03, 2, 0x01, 0x01}));

        // vanish removes the link. A client that already has the terminal open may then fail to
        // write, or get no answer.
        ASSERT_EQ(drive.Command(QStringLiteral("vanish")), QStringLiteral("OK"));
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        // Like an unplugged adapter: the open terminal fails, or at least nothing answers.
        if (client.TrySend(ReadRequest(3, 253))) {
            EXPECT_TRUE(client.Receive(7, 200ms).empty()) << "the vanished drive still answers";
        }
    }
    // appear publishes the same path again and reports it as a new PORT line.
    ASSERT_EQ(drive.Command(QStringLiteral("appear")), QStringLiteral("PORT ") + link);
    EXPECT_EQ(drive.Port(), link);
    {
        RawClient client(link);
        client.Send(ReadRequest(3, 253));
        EXPECT_EQ(client.Receive(7), Request({3, 0x03, 2, 0x01, 0x01}));
    }
    drive.Stop();
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link outlived its drive";
}

TEST(SimProgram, TerminationRemovesTheLink)
{
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("drive"));
    SimDrive drive(SimDriveOptions{.linkPath = link});
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_EQ(kill(drive.ProcessId(), SIGTERM), 0);
    // SIGTERM must still let the program remove its link within WaitUntil's five seconds.
    EXPECT_TRUE(WaitUntil([&] { return !QFileInfo(link).isSymLink(); }));
}

TEST(SimProgram, LinksOfDeadSimulatorsAreCleared)
{
    ScopedSimPortDirectory ports;
    ASSERT_TRUE(QDir().mkpath(ports.Path()));
    // A process id that has certainly ended: a child that was waited for.
    pid_t dead = -1;
    char* const argv[] = {const_cast<char*>("true"), nullptr};
    ASSERT_EQ(posix_spawnp(&dead, "true", nullptr, nullptr, argv, environ), 0);
    // Once the child has been waited for, its process id names no running process.
    waitpid(dead, nullptr, 0);
    const QString stale = QStringLiteral("%1/drive-1-%2").arg(ports.Path()).arg(dead);
    // This link uses the test's own id, which is certainly alive.
    const QString alive = QStringLiteral("%1/drive-2-%2").arg(ports.Path()).arg(getpid());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), stale));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), alive));

    // Starting a publishing drive sweeps the directory, removing only the links whose processes
    // have ended.
    SimDrive drive(SimDriveOptions{.publish = true});
    EXPECT_FALSE(QFileInfo(stale).isSymLink());
    EXPECT_TRUE(QFileInfo(alive).isSymLink()) << "the link of a live process was removed";
    // The test removes the live link itself, since its process is still running.
    QFile::remove(alive);
}

TEST(SimProgram, ServesAGivenDevice)
{
    // A linked pair of terminals: the drive serves one end, the master opens the other.
    QTemporaryDir folder;
    const QString driveEnd = folder.filePath(QStringLiteral("drive"));
    const QString masterEnd = folder.filePath(QStringLiteral("master"));
    // socat joins two pseudo-terminals in raw mode without echo and links each one at the given
    // path.
    const QByteArray first = QStringLiteral("pty,raw,echo=0,link=%1").arg(driveEnd).toLocal8Bit();
    const QByteArray second = QStringLiteral("pty,raw,echo=0,link=%1").arg(masterEnd).toLocal8Bit();
    char* const argv[] = {const_cast<char*>("socat"), const_cast<char*>(first.constData()),
                          const_cast<char*>(second.constData()), nullptr};
    pid_t socat = -1;
    ASSERT_EQ(posix_spawnp(&socat, "socat", nullptr, nullptr, argv, environ), 0);
    // The drive may start only once both links exist.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(driveEnd) && QFileInfo::exists(masterEnd); }));
    {
        SimDrive drive(SimDriveOptions{.extraArgs = {QStringLiteral("--device"), driveEnd}});
        EXPECT_EQ(drive.Port(), driveEnd);
        // 257 is the 0x0101 that the raw replies carry.
        EXPECT_EQ(MbRead(masterEnd, 253), std::vector<uint16_t>{257});
    }
    // socat is stopped and reaped, so no child is left behind.
    kill(socat, SIGTERM);
    waitpid(socat, nullptr, 0);
}

TEST(SimProgram, ConsoleCommandsAnswerOneLineEach)
{
    SimDrive drive;
    // set stores 16 bits, so -5 reads back as 65536 − 5 = 65531. Register 218 can be read but not
    // set, and 3000 is not mapped. Logging starts on, pace needs on or off, and samples for a
    // channel in range answers OK even before any capture.
    const std::pair<const char*, const char*> exchanges[] = {
        {"get 253", "OK 257"},
        {"get 0xFD", "OK 257"},
        {"set 253 258", "OK"},
        {"get 253", "OK 258"},
        {"set 247 -5", "OK"},
        {"get 247", "OK 65531"},
        {"set 247 010", "OK"}, // decimal: a leading zero makes no octal number
        {"get 247", "OK 10"},
        {"get 0x", "ERR get wants an address from 0 to 65535"},
        {"set 218 2", "ERR register 218 cannot be set"},
        {"get 3000", "ERR register 3000 is not readable"},
        {"get 70000", "ERR get wants an address from 0 to 65535"},
        {"silent maybe", "ERR unknown command: silent maybe"},
        {"faults loss=2", "ERR faults wants loss=F crc=F delay=MS (shares 0..1, ms 0..60000): loss=2"},
        {"faults delay=5", "OK loss=0 crc=0 delay=5"},
        {"fail read 22 noreply", "OK"},
        {"fail write 0x10-0x12 exception 7", "OK"},
        {"fail clear", "OK"},
        {"fail read 22",
         "ERR fail wants read|write ADDRESSES noreply|exception CODE (ADDRESSES such as 101,110-120; CODE "
         "0..255): read 22"},
        {"log", "OK on"},
        {"log off", "OK"},
        {"log", "OK off"},
        {"log maybe", "ERR unknown command: log maybe"},
        {"store busy 5", "OK"},
        {"reset never", "OK"},
        {"store later", "ERR store wants busy [MS], never or fail [MS] (MS 0..600000): later"},
        {"pace on", "OK"},
        {"pace off", "OK"},
        {"pace", "ERR unknown command: pace"},
        {"capture never", "OK"},
        {"capture complete", "OK"},
        {"capture later", "ERR capture wants never or complete: later"},
        {"samples 1", "OK"}, // no capture yet
        {"samples 5", "ERR samples wants a channel from 1 to 4"},
        {"frobnicate", "ERR unknown command: frobnicate"},
    };
    // Each answer must be exactly one line equal to the expected one.
    for (const auto& [command, reply] : exchanges)
        EXPECT_EQ(drive.Command(QLatin1String(command)), QLatin1String(reply)) << command;
}

TEST(SimProgram, CaptureMemoryShapeAndCompletionAreChosenAtStart)
{
    SimDrive drive(SimDriveOptions{.extraArgs = {QStringLiteral("--channels"), QStringLiteral("2"),
                                                 QStringLiteral("--points"), QStringLiteral("2048"),
                                                 QStringLiteral("--capture"), QStringLiteral("never")}});
    // ChannelCount and the register after it are read together as the channel count and the number
    // of points.
    EXPECT_EQ(MbRead(drive.Port(), DriveRegister::ChannelCount, 2), (std::vector<uint16_t>{2, 2048}));
    MbWrite(drive.Port(), DriveRegister::Capture, {1});
    // 2048 samples of 100 µs take 204.8 ms, so the 400 ms sleep is long enough for the capture to
    // have ended under "capture complete".
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // 2048 samples of 100 µs
    // Under "capture never", the status stays 1. Switching to complete on the console makes it 2.
    EXPECT_EQ(MbRead(drive.Port(), DriveRegister::CaptureStatus).front(), 1);
    EXPECT_EQ(drive.Command(QStringLiteral("capture complete")), QStringLiteral("OK"));
    EXPECT_EQ(MbRead(drive.Port(), DriveRegister::CaptureStatus).front(), 2);
    // The reply is "OK" followed by 2048 values, each after a space.
    EXPECT_EQ(drive.Command(QStringLiteral("samples 2")).count(u' '), 2048) << "OK and 2048 samples";
}

TEST(SimProgram, UnknownDriveTypesServeTheGenericSet)
{
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("--db"), QStringLiteral("/nonexistent.db")}}) {
        // There are two runs: drive code 999 with no arguments, and 257 with a database path that
        // does not exist. Both must serve the same generic set, where register 0 reads 1000 and
        // register 255 takes 7 but refuses 8.
        SimDrive drive(SimDriveOptions{.driveCode = arguments.isEmpty() ? 999 : 257, .extraArgs = arguments});
        EXPECT_EQ(MbRead(drive.Port(), 0).front(), 1000);
        MbWrite(drive.Port(), 255, {7});
        EXPECT_FALSE(MbPoll(drive.Port(), 255, 1, {8}).Succeeded());
    }
}

struct FaultCase
{
    const char* name;
    const char* command;
    // Passed to mbpoll's -o, in seconds.
    const char* mbpollTimeout;
    const char* failure; // mbpoll's complaint; nullptr when the read succeeds
};

class SimProgramFaults : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(SimProgramFaults, ShowToAMasterAsTheyShould)
{
    SimDrive drive;
    ASSERT_TRUE(drive.Command(QLatin1String(GetParam().command)).startsWith(QStringLiteral("OK")));
    const MbPollResult result =
        MbPoll(drive.Port(), 253, 1, {}, {QStringLiteral("-o"), QLatin1String(GetParam().mbpollTimeout)});
    if (GetParam().failure) {
        EXPECT_FALSE(result.Succeeded());
        // The complaint is looked for in mbpoll's output, ignoring case.
        EXPECT_TRUE(result.output.contains(QLatin1String(GetParam().failure), Qt::CaseInsensitive))
            << result.output.toStdString();
    } else {
        EXPECT_EQ(result.registers.at(253), 257) << result.output.toStdString();
    }
}

// A 600 ms delay against a 0.2 s timeout must time out, while 200 ms against 2 s must succeed.
INSTANTIATE_TEST_SUITE_P(
    Console, SimProgramFaults,
    ::testing::Values(FaultCase{"LostReply", "faults loss=1", "0.3", "timed out"},
                      FaultCase{"BadCrc", "faults crc=1", "0.3", "CRC"},
                      FaultCase{"DelayBeyondTimeout", "faults delay=600", "0.2", "timed out"},
                      FaultCase{"DelayWithinTimeout", "faults delay=200", "2", nullptr},
                      FaultCase{"Silent", "silent on", "0.3", "timed out"},
                      FaultCase{"NoFaults", "faults loss=0 crc=0 delay=0", "0.3", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimProgram, FaultsFromTheCommandLineAndSilenceThatHearsNothing)
{
    // --loss 1 drops every reply, so the read fails.
    SimDrive lossy(SimDriveOptions{.extraArgs = {QStringLiteral("--loss"), QStringLiteral("1")}});
    EXPECT_FALSE(MbPoll(lossy.Port(), 253, 1, {}, {QStringLiteral("-o"), QStringLiteral("0.2")}).Succeeded());

    SimDrive silent;
    ASSERT_EQ(silent.Command(QStringLiteral("silent on")), QStringLiteral("OK"));
    EXPECT_FALSE(
        MbPoll(silent.Port(), 22, 1, {555}, {QStringLiteral("-o"), QStringLiteral("0.2")}).Succeeded());
    // The silent drive never carried out the write, so register 22 keeps its 100.
    EXPECT_EQ(silent.Command(QStringLiteral("get 22")), QStringLiteral("OK 100"))
        << "a silent drive heard a write";
    ASSERT_EQ(silent.Command(QStringLiteral("silent off")), QStringLiteral("OK"));
    MbWrite(silent.Port(), 22, {555});
    EXPECT_EQ(silent.Command(QStringLiteral("get 22")), QStringLiteral("OK 555"));
}

TEST(SimProgram, FramesArriveSplitPaddedAndMisaddressed)
{
    SimDrive drive;
    RawClient client(drive.Port());
    const RtuFrame read = ReadRequest(1, 253);

    // Split, with a pause well inside the gap. A loaded machine may oversleep past the gap, when the
    // drive rightly drops the first part; such a try does not count.
    for (int attempt = 0; attempt < 5; ++attempt) {
        client.Send(RtuFrame(read.begin(), read.begin() + 3));
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(5ms);
        const auto paused = std::chrono::steady_clock::now() - start;
        client.Send(RtuFrame(read.begin() + 3, read.end()));
        const std::vector<uint8_t> reply = client.Receive(7, 500ms);
        if (paused < 15ms) {
            EXPECT_EQ(reply, ReadReply(257));
            break;
        }
    }

    // Garbage in front: a frame begins after a silence, so one glued to garbage is lost with it.
    RtuFrame padded{0x00, 0xFF, 0x42};
    client.Send(padded);
    // Asking for a single byte and getting none within 100 ms shows that nothing answered.
    EXPECT_TRUE(client.Receive(1, 100ms).empty());
    client.Send(read);
    EXPECT_EQ(client.Receive(7), ReadReply(257));
    // The same garbage, now glued in front of the good read, makes the read lost with it.
    padded.insert(padded.end(), read.begin(), read.end());
    client.Send(padded);
    EXPECT_TRUE(client.Receive(1, 100ms).empty());

    // Another station's request, and a damaged one, get nothing; the next good one its answer only.
    client.Send(ReadRequest(2, 253));
    RtuFrame damaged = read;
    damaged[3] ^= 0x01;
    client.Send(damaged);
    EXPECT_TRUE(client.Receive(1, 200ms).empty());
    client.Send(read);
    // Asking for 8 bytes where one reply holds 7 waits the full 500 ms, so any answer to the
    // earlier two requests would show up as extra bytes.
    EXPECT_EQ(client.Receive(8, 500ms), ReadReply(257));

    // A broadcast write is carried out without a reply.
    client.Send(WriteRequest(0, 22, 444));
    EXPECT_TRUE(client.Receive(1, 200ms).empty());
    EXPECT_EQ(drive.Command(QStringLiteral("get 22")), QStringLiteral("OK 444"));
}

TEST(SimProgram, AWriteHiddenInTheDataOfADamagedBlockWriteIsNotCarriedOut)
{
    SimDrive drive;
    RawClient client(drive.Port());
    const RtuFrame hidden = WriteRequest(1, 22, 300);
    // Count 4 and byte count 8 carry the 8-byte write to register 22 as the block's data, starting
    // at register 21.
    std::vector<uint8_t> body{1, 0x10, 0x00, 21, 0x00, uint8_t(hidden.size() / 2), uint8_t(hidden.size())};
    body.insert(body.end(), hidden.begin(), hidden.end());
    RtuFrame hostile = Request(body);
    // Changing the last byte spoils the CRC, so the frame as a whole must be dropped.
    hostile.back() ^= 0x55;

    client.Send(hostile);
    EXPECT_TRUE(client.Receive(1, 200ms).empty()) << "a damaged frame was answered";
    EXPECT_EQ(drive.Command(QStringLiteral("get 22")), QStringLiteral("OK 100"));
    // The line is usable again after the silence.
    client.Send(ReadRequest(1, 22));
    EXPECT_EQ(client.Receive(7), ReadReply(100));
}

TEST(SimProgram, ServesThousandsOfExchangesAcrossReconnects)
{
    SimDrive drive;
    int answered = 0;
    for (int session = 0; session < 3; ++session) {
        RawClient client(drive.Port());
        for (int i = 0; i < 1000; ++i) {
            // Values run from 1 to 3000 over three sessions. Each write's echo and the read that
            // follows must match, and the first mismatch ends that session.
            const uint16_t value = static_cast<uint16_t>(1 + (session * 1000 + i) % 6000);
            client.Send(WriteRequest(1, 22, value));
            if (client.Receive(8) != WriteRequest(1, 22, value))
                break;
            client.Send(ReadRequest(1, 22));
            if (client.Receive(7) != ReadReply(value))
                break;
            ++answered;
        }
    }
    // All 3000 round trips must succeed, across the three reopenings of the terminal.
    EXPECT_EQ(answered, 3000);
}

} // namespace
