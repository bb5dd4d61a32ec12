// The desktop program ended by a signal while a test runs (a logout's SIGTERM, a closed terminal's
// SIGHUP, Ctrl+C's SIGINT): the program itself, started as a user starts it, with a test started
// through its pages by a probe loaded into it. The stop register is written and read back before the
// program ends, the outcome is said on standard error, and the exit status is 128 plus the signal's
// number.
#include "CaptureTestSupport.h"
#include "DesktopTest.h"
#include "ExeDir.h"
#include "ExitSignals.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace DriveRegister;

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

struct Case
{
    const char* name;
    int signalNumber;
    const char* button; // the run-test page's button of the test
    const char* interval;
    uint16_t stopRegister;
};

// Waits until the drive's register reads the value.
bool WaitForValue(SimDrive& drive, uint16_t address, uint16_t value)
{
    const QString expected = QStringLiteral("OK %1").arg(value);
    return WaitUntil([&] { return drive.Command(QStringLiteral("get %1").arg(address)) == expected; }, 15000);
}

TEST(SignalExit, TheTestIsStoppedBeforeTheProgramEnds)
{
    // A long capture keeps waveform sampling running: 1000 × 100 µs × 500 samples.
    const Case cases[] = {
        {"SIGTERM, trapezoid", SIGTERM, "twaveButton", "1", TestMove},
        {"SIGTERM, current loop", SIGTERM, "currentButton", "1", CurrentTest},
        {"SIGTERM, waveform", SIGTERM, "waveformButton", "1000", Capture},
        {"SIGHUP, trapezoid", SIGHUP, "twaveButton", "1", TestMove},
        {"SIGINT, current loop", SIGINT, "currentButton", "1", CurrentTest},
    };
    TestSettings settings(QStringLiteral("[Language]\nLangCode=9\n[RunTest]\nTorqueMode=true\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDrive drive;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("drovaextruntest"));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(DROVAEXT_RUN_TEST_PROBE_DIR));
        environment.insert(QStringLiteral("DROVAEXT_PROBE_PORT"), drive.Port());
        environment.insert(QStringLiteral("DROVAEXT_PROBE_TEST"), QLatin1String(c.button));
        environment.insert(QStringLiteral("DROVAEXT_PROBE_INTERVAL"), QLatin1String(c.interval));
        program.setProcessEnvironment(environment);
        program.start(GetExeDir() + QStringLiteral("/drovaext"));
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(WaitUntil([&] { return program.readAllStandardOutput().contains("started"); }, 30000))
            << "the probe never started the test: " << program.readAllStandardError().toStdString();
        ASSERT_TRUE(WaitForValue(drive, c.stopRegister, 1)) << "the drive never ran the test";
        const size_t mark = drive.Requests().size();

        ASSERT_EQ(kill(pid_t(program.processId()), c.signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end";
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 128 + c.signalNumber) << errors.toStdString();
        EXPECT_TRUE(errors.contains(
            QStringLiteral("drovaext: %1: the test was stopped").arg(SignalName(c.signalNumber))))
            << errors.toStdString();
        const std::vector<RequestRecord> requests = drive.Requests();
        const std::vector<RequestRecord> afterSignal(requests.begin() + qsizetype(mark), requests.end());
        const std::optional<size_t> confirmed = ConfirmedStop(afterSignal, c.stopRegister);
        ASSERT_TRUE(confirmed.has_value()) << "no stop write and read-back before the program ended";
        for (size_t i = *confirmed; i < afterSignal.size(); ++i)
            EXPECT_FALSE(afterSignal[i].IsWrite()) << "a write after the confirmed stop";
        EXPECT_EQ(drive.Command(QStringLiteral("get %1").arg(c.stopRegister)), QStringLiteral("OK 0"));
    }
}

} // namespace
