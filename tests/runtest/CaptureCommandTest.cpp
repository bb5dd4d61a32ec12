// drovaext-cli capture against the simulated drive: the capture as CSV, sample for sample; the stop
// register written at the end; refusals named; bad operands refused before the port is opened.
#include "CaptureTestSupport.h"
#include "EventLoop.h"
#include "ExeDir.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace DriveRegister;

// The comma expression runs the registration while this file's statics are initialised, before
// main. The stored 0 is never read.
const int kRegistered = (RegisterCoreTestEnvironment(), 0);

struct CliResult
{
    // The exit code stays -1 unless the process result fills it.
    int exitCode = -1;
    QString out;
    QString err;
};

CliResult RunCli(const QStringList& arguments)
{
    QProcess process;
    // The CLI is started from the test executable's directory. "--lang 9" always comes before the
    // caller's arguments.
    process.start(GetExeDir() + QStringLiteral("/drovaext-cli"),
                  QStringList{QStringLiteral("--lang"), QStringLiteral("9")} + arguments);
    // If the 60 s wait runs out, this expectation fails. The function still returns whatever exit
    // code and output the process has at that point.
    EXPECT_TRUE(process.waitForFinished(60000)) << "drovaext-cli did not finish";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Column `column` of the CSV's rows after the heading.
std::vector<QString> Column(const QString& csv, int column)
{
    std::vector<QString> values;
    // The split is on CRLF, and empty pieces are skipped so the final CRLF adds no empty row. Row
    // 0, the heading, is skipped by the loop that starts at 1.
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        values.push_back(lines[i].split(u',').value(column));
    return values;
}

TEST(CaptureCommand, WritesTheDrivesSamplesAsCsvAndStopsTheMove)
{
    SimDrive drive;
    const CliResult result =
        RunCli({QStringLiteral("--port"), drive.Port(), QStringLiteral("capture"), QStringLiteral("--test"),
                QStringLiteral("trapezoid"), QStringLiteral("--ch"), QStringLiteral("speed-command"),
                QStringLiteral("bus-voltage"), QStringLiteral("--speed"), QStringLiteral("1000"),
                QStringLiteral("--interval"), QStringLiteral("2")});
    // An assertion is used here so that no CSV checks run after a failed command. The CLI's stderr
    // explains the failure.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("Time(ms),Speed Command(rpm),Bus Voltage(0.1V)\r\n")));
    // CSV column n must equal the simulated drive's channel n, for n = 1 and 2. Column 0 is time.
    for (int channel = 1; channel <= 2; ++channel) {
        const std::vector<int16_t> samples = SimSamples(drive, channel);
        const std::vector<QString> column = Column(result.out, channel);
        ASSERT_EQ(column.size(), 500u);
        // Rows 0 to 498 are compared one to one. Row 499 is checked only against samples[498].
        for (size_t i = 0; i + 1 < 500; ++i)
            ASSERT_EQ(column[i], QString::number(samples[i])) << "channel " << channel << " row " << i;
        EXPECT_EQ(column.back(), QString::number(samples[498])) << "the last row repeats the one before";
    }
    // Row 0 is time 0, so row 1 holds one sample step in ms, written with a decimal point.
    EXPECT_EQ(Column(result.out, 0)[1], QStringLiteral("0.2")) << "2 × 100 µs";
    const std::vector<std::pair<uint16_t, uint16_t>> writes = Writes(drive.Requests());
    // The empty check guards the back() call below.
    ASSERT_FALSE(writes.empty());
    // The last write the drive received must set TestMove to 0, which means it comes after every
    // capture read.
    EXPECT_EQ(writes.back(), (std::pair<uint16_t, uint16_t>{TestMove, 0}));
}

TEST(CaptureCommand, NamesAValueTheDriveRefuses)
{
    SimDrive drive;
    // The simulated drive answers any write to TestCurrent with exception 3.
    drive.Command(QStringLiteral("fail write %1 exception 3").arg(TestCurrent));
    const CliResult result =
        RunCli({QStringLiteral("--port"), drive.Port(), QStringLiteral("capture"), QStringLiteral("--test"),
                QStringLiteral("current"), QStringLiteral("--current"), QStringLiteral("2.5")});
    // Exit code 4 is a refusal from the drive. Empty stdout shows that no partial CSV was printed.
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(result.err.contains(QStringLiteral("Test Current"))) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
}

// The base period and the samples per channel make the time column: without them there is no capture
// to write, rather than one on a guessed time base.
TEST(CaptureCommand, AnUnreadTimeBaseWritesNoCapture)
{
    for (uint16_t address : {BasePeriod, SamplesPerChannel}) {
        SCOPED_TRACE(address);
        // A fresh drive for each address keeps the failure set up for one address from affecting
        // the other.
        SimDrive drive;
        drive.Command(QStringLiteral("fail read %1 exception 4").arg(address));
        const CliResult result = RunCli({QStringLiteral("--port"), drive.Port(), QStringLiteral("capture"),
                                         QStringLiteral("--test"), QStringLiteral("sampling"),
                                         QStringLiteral("--ch"), QStringLiteral("speed-command")});
        EXPECT_EQ(result.exitCode, 4);
        // The message must name the register whose read failed, by number.
        EXPECT_TRUE(result.err.contains(QStringLiteral("register %1").arg(address)))
            << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(CaptureCommand, RefusesBadOperandsBeforeOpeningThePort)
{
    // Each operand list here is invalid on its own terms. Each list leads to exit code 2 below.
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
    for (const QStringList& operands : cases) {
        // The port path does not exist. Exit code 2, rather than a failure to open the port, shows
        // the operands were rejected before any open was attempted.
        const CliResult result = RunCli(
            QStringList{QStringLiteral("--port"), QStringLiteral("/nonexistent"), QStringLiteral("capture")} +
            operands);
        // The joined operands identify which case failed.
        EXPECT_EQ(result.exitCode, 2)
            << operands.join(u' ').toStdString() << ": " << result.err.toStdString();
    }
}

} // namespace
