// drovaext-cli capture against the simulated drive: the capture as CSV, sample for sample; the stop
// written and read back at the end, and before the tool ends on SIGINT or SIGTERM; a capture that
// never completes given up after its duration and 5 s; refusals named; bad operands refused before the
// port is opened.
#include "CaptureTestSupport.h"
#include "EventLoop.h"
#include "ExeDir.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace DriveRegister;

// Calls RegisterCoreTestEnvironment() during static initialization, before any test runs; the
// stored 0 itself is never read.
const int kRegistered = (RegisterCoreTestEnvironment(), 0);

struct CliResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Every run gets "--lang 9" first, so the headings and messages matched below are the English
// ones.
void StartCli(QProcess& process, const QStringList& arguments)
{
    process.start(GetExeDir() + QStringLiteral("/drovaext-cli"),
                  QStringList{QStringLiteral("--lang"), QStringLiteral("9")} + arguments);
}

// Waits up to 60 s, then collects the exit code and both streams as UTF-8; a hang or crash is
// recorded as a failure, yet a result is still returned.
CliResult Finished(QProcess& process)
{
    EXPECT_TRUE(process.waitForFinished(60000)) << "drovaext-cli did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliResult RunCli(const QStringList& arguments)
{
    QProcess process;
    StartCli(process, arguments);
    return Finished(process);
}

// The first request of the log from `from` on that writes the value to the register.
std::optional<RequestRecord> FirstWrite(const std::vector<RequestRecord>& requests, size_t from,
                                        uint16_t address, uint16_t value)
{
    for (size_t i = from; i < requests.size(); ++i) {
        if (requests[i].IsWrite() && requests[i].address == address &&
            requests[i].values == std::vector<uint16_t>{value})
            return requests[i];
    }
    return std::nullopt;
}

// Column `column` of the CSV's rows after the heading.
std::vector<QString> Column(const QString& csv, int column)
{
    std::vector<QString> values;
    // Rows end in CRLF; row 0, the heading, is skipped, and a row lacking the column yields an
    // empty QString from value().
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        values.push_back(lines[i].split(u',').value(column));
    return values;
}

TEST(CaptureCommand, WritesTheDrivesSamplesAsCsvAndStopsTheMove)
{
    SimDrive drive;
    // Two channels, a trapezoid move at speed 1000, and an interval of 2 base periods per sample.
    const CliResult result =
        RunCli({QStringLiteral("--port"), drive.Port(), QStringLiteral("capture"), QStringLiteral("--test"),
                QStringLiteral("trapezoid"), QStringLiteral("--ch"), QStringLiteral("speed-command"),
                QStringLiteral("bus-voltage"), QStringLiteral("--speed"), QStringLiteral("1000"),
                QStringLiteral("--interval"), QStringLiteral("2")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Time(ms),Speed Command(rpm),Bus Voltage(0.1V)\r\n")));
    // Each CSV column is compared with the samples the simulator recorded for that channel: all
    // 500 rows exist, rows 0 to 498 equal their samples, and the 500th row repeats row 498.
    for (int channel = 1; channel <= 2; ++channel) {
        const std::vector<int16_t> samples = SimSamples(drive, channel);
        const std::vector<QString> column = Column(result.out, channel);
        ASSERT_EQ(column.size(), 500u);
        for (size_t i = 0; i + 1 < 500; ++i)
            ASSERT_EQ(column[i], QString::number(samples[i])) << "channel " << channel << " row " << i;
        EXPECT_EQ(column.back(), QString::number(samples[498])) << "the last row repeats the one before";
    }
    // Row 1's time is one interval: 2 × 100 µs = 0.2 ms.
    EXPECT_EQ(Column(result.out, 0)[1], QStringLiteral("0.2")) << "2 × 100 µs";
    // The move must end with a stop: the last write sets TestMove to 0, and ConfirmedStop must
    // find that stop read back from the drive.
    const std::vector<std::pair<uint16_t, uint16_t>> writes = Writes(drive.Requests());
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), (std::pair<uint16_t, uint16_t>{TestMove, 0}));
    EXPECT_TRUE(ConfirmedStop(drive.Requests(), TestMove).has_value()) << "the stop was not read back";
}

// A capture of 1000 × 100 µs × 500 samples, interrupted while the drive takes it: the tool stops the
// test, the stop read back, before it ends with 128 plus the signal; a drive that does not confirm the
// stop is said, with status 4.
TEST(CaptureCommand, AnInterruptStopsTheTestBeforeTheToolEnds)
{
    struct Case
    {
        const char* name;
        int signalNumber;
        const char* test;
        uint16_t stopRegister;
        bool silent;
        int exitCode;
    };
    // Exit codes are 128 plus the signal, so SIGINT gives 130 and SIGTERM 143; with a silent drive
    // the stop cannot be confirmed, and the run ends with status 4 instead.
    const Case cases[] = {
        {"SIGINT, trapezoid", SIGINT, "trapezoid", TestMove, false, 130},
        {"SIGTERM, current loop", SIGTERM, "current", CurrentTest, false, 143},
        {"SIGINT, sampling", SIGINT, "sampling", Capture, false, 130},
        {"SIGINT, a silent drive", SIGINT, "trapezoid", TestMove, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDrive drive;
        QProcess process;
        // An interval of 1000 and a repeat of 1000 make the capture last long enough that the
        // signal arrives while the drive is still running the test.
        QStringList arguments{QStringLiteral("--port"),  drive.Port(),
                              QStringLiteral("capture"), QStringLiteral("--test"),
                              QLatin1String(c.test),     QStringLiteral("--interval"),
                              QStringLiteral("1000"),    QStringLiteral("--repeat"),
                              QStringLiteral("1000")};
        // A channel list is passed for every test except the current loop.
        if (c.stopRegister != CurrentTest)
            arguments << QStringLiteral("--ch") << QStringLiteral("speed-command");
        StartCli(process, arguments);
        const QString running = QStringLiteral("get %1").arg(c.stopRegister);
        // The signal is sent only after the simulator reports the test's register at 1, so the
        // interrupt meets a running test.
        ASSERT_TRUE(WaitUntil([&] { return drive.Command(running) == QStringLiteral("OK 1"); }, 30000))
            << "the drive never ran the test";
        // Requests before this mark include the start of the test; only the ones after it are
        // searched for the confirmed stop.
        const size_t mark = drive.Requests().size();
        if (c.silent)
            drive.Command(QStringLiteral("silent on"));
        ASSERT_EQ(kill(pid_t(process.processId()), c.signalNumber), 0);
        const CliResult result = Finished(process);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << "no capture is written after an interrupt";
        if (c.silent) {
            EXPECT_TRUE(result.err.contains(QStringLiteral("did not confirm the stop")))
                << result.err.toStdString();
            // Once the drive answers again, its register still reads 1, showing that the stop
            // never reached it.
            drive.Command(QStringLiteral("silent off"));
            EXPECT_EQ(drive.Command(running), QStringLiteral("OK 1"));
            continue;
        }
        const std::vector<RequestRecord> requests = drive.Requests();
        EXPECT_TRUE(
            ConfirmedStop({requests.begin() + qsizetype(mark), requests.end()}, c.stopRegister).has_value());
        // After a confirmed stop, the drive reports the test's register at 0.
        EXPECT_EQ(drive.Command(running), QStringLiteral("OK 0"));
    }
}

// 4 × 100 µs × 200 samples is 80 ms: a capture that never completes is given up 5.08 s after the start,
// and the test stopped (between 5 and 7 s, by the drive's own clock of the requests).
TEST(CaptureCommand, ACaptureThatNeverCompletesIsGivenUpAfterItsDurationAndFiveSeconds)
{
    // The simulator keeps 200 samples per channel and never reports the capture as complete.
    SimDrive drive({.extraArgs = {QStringLiteral("--points"), QStringLiteral("200"),
                                  QStringLiteral("--capture"), QStringLiteral("never")}});
    const CliResult result =
        RunCli({QStringLiteral("--port"), drive.Port(), QStringLiteral("capture"), QStringLiteral("--test"),
                QStringLiteral("sampling"), QStringLiteral("--ch"), QStringLiteral("speed-command"),
                QStringLiteral("--interval"), QStringLiteral("4")});
    // The wait is the capture's 80 ms plus 5 s, given in the message rounded to 5.1 s, and the run
    // ends with status 4.
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.err.contains(QStringLiteral("did not complete the capture within 5.1 s")))
        << result.err.toStdString();
    const std::vector<RequestRecord> requests = drive.Requests();
    // The delay from the first write of 1 to Capture to the first write of 0 is measured with the
    // simulator's request timestamps, so a slow test host does not stretch it.
    const std::optional<RequestRecord> started = FirstWrite(requests, 0, Capture, 1);
    const std::optional<RequestRecord> stopped = FirstWrite(requests, 0, Capture, 0);
    ASSERT_TRUE(started && stopped);
    const int64_t givenUpAfterUs = stopped->timeUs - started->timeUs;
    EXPECT_GE(givenUpAfterUs, 5'000'000);
    EXPECT_LE(givenUpAfterUs, 7'000'000);
    // The stop written after giving up must also be read back.
    EXPECT_TRUE(ConfirmedStop(requests, Capture).has_value());
}

TEST(CaptureCommand, NamesAValueTheDriveRefuses)
{
    SimDrive drive;
    // The simulator answers writes to TestCurrent with exception 3; the error must name the
    // register by its display name, and no capture is written.
    drive.Command(QStringLiteral("fail write %1 exception 3").arg(TestCurrent));
    const CliResult result =
        RunCli({QStringLiteral("--port"), drive.Port(), QStringLiteral("capture"), QStringLiteral("--test"),
                QStringLiteral("current"), QStringLiteral("--current"), QStringLiteral("2.5")});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Test Current"))) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
}

// The base period and the samples per channel make the time column: without them there is no capture
// to write, rather than one on a guessed time base.
TEST(CaptureCommand, AnUnreadTimeBaseWritesNoCapture)
{
    // Each register's read fails in turn; every run must end with status 4, name that register's
    // number, and print nothing on stdout.
    for (uint16_t address : {BasePeriod, SamplesPerChannel}) {
        SCOPED_TRACE(address);
        SimDrive drive;
        drive.Command(QStringLiteral("fail read %1 exception 4").arg(address));
        const CliResult result = RunCli({QStringLiteral("--port"), drive.Port(), QStringLiteral("capture"),
                                         QStringLiteral("--test"), QStringLiteral("sampling"),
                                         QStringLiteral("--ch"), QStringLiteral("speed-command")});
        EXPECT_EQ(result.exitCode, 4);
        EXPECT_TRUE(result.err.contains(QStringLiteral("register %1").arg(address)))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(CaptureCommand, RefusesBadOperandsBeforeOpeningThePort)
{
    // In order: no --test, an unknown test, no channel, an unknown channel, five channels all
    // "none", a current that is not a number, and an interval of 0.
    const QStringList cases[] = {
        {QStringLiteral("--ch"), QStringLiteral("speed-command")},
        {QStringLiteral("--test"), QStringLiteral("jog"), QStringLiteral("--ch"),
         QStringLiteral("speed-command")},
        {QStringLiteral("--test"), QStringLiteral("sampling")},
        {QStringLiteral("--test"), QStringLiteral("sampling"), QStringLiteral("--ch"),
         QStringLiteral("torque")},
        {QStringLiteral("--test"), QStringLiteral("sampling"), QStringLiteral("--ch"), QStringLiteral("none"),
         QStringLiteral("none"), QStringLiteral("none"), QStringLiteral("none"), QStringLiteral("none")},
        {QStringLiteral("--test"), QStringLiteral("current"), QStringLiteral("--current"),
         QStringLiteral("lots")},
        {QStringLiteral("--test"), QStringLiteral("sampling"), QStringLiteral("--ch"),
         QStringLiteral("bus-voltage"), QStringLiteral("--interval"), QStringLiteral("0")},
    };
    // The port does not exist, so opening it would give status 3; status 2 in every case shows the
    // operands are checked before the port is opened.
    for (const QStringList& operands : cases) {
        const CliResult result = RunCli(
            QStringList{QStringLiteral("--port"), QStringLiteral("/nonexistent"), QStringLiteral("capture")} +
            operands);
        EXPECT_EQ(result.exitCode, 2)
            << operands.join(u' ').toStdString() << ": " << result.err.toStdString();
    }
}

} // namespace
