// The alarm and diagnostic-window commands of drovaext-cli against the simulated drive: alarms named in
// the chosen language, a failed read said as such, clearing, object-dictionary entries and the
// register window.
#include "CliProcess.h"
#include "SimDrive.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

class CliAlarmsAndWindows : public testing::Test
{
protected:
    // Every run targets this fixture's simulator with a 200 ms reply timeout, so a failed read
    // ends quickly; the test's own arguments follow these options.
    CliRun Run(const QStringList& arguments)
    {
        return RunCli(QStringList{QStringLiteral("--port"), m_sim.Port(), QStringLiteral("--timeout"),
                                  QStringLiteral("200")} +
                      arguments);
    }
    // Sends one line to the simulator and requires a reply beginning with "OK"; being a fatal
    // assertion inside a void helper, a failure returns only from this helper, and the test body
    // goes on.
    void Command(const QString& line)
    {
        ASSERT_TRUE(m_sim.Command(line).startsWith(QLatin1String("OK"))) << line.toStdString();
    }

    SimDrive m_sim;
};

TEST_F(CliAlarmsAndWindows, AlarmsAreNamedInTheChosenLanguage)
{
    // Code 9 is raised after code 4, so it is the current alarm and heads the history.
    Command(QStringLiteral("alarm 4"));
    Command(QStringLiteral("alarm 9"));
    const CliRun english = Run({QStringLiteral("--lang"), QStringLiteral("9"), QStringLiteral("alarms")});
    ASSERT_EQ(english.exitCode, 0) << english.err.toStdString();
    // Six lines are expected: the two headings, the one current alarm, then three history entries,
    // one for code 9 and one for each of code 4's two causes.
    const QStringList lines = english.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << english.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Current Alarm"));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("  9 | Overload | Moderate | "))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Alarm History"));
    EXPECT_TRUE(lines[3].startsWith(QLatin1String("  9 | Overload | "))) << lines[3].toStdString();
    // Code 4 has two causes; the history shows the second above the first.
    EXPECT_TRUE(lines[4].startsWith(QLatin1String("  4 | Position error too large | Moderate | Encoder")));
    EXPECT_TRUE(lines[5].startsWith(QLatin1String("  4 | Position error too large | Moderate | Load")));

    // The same drive state read with language 4 must print the heading, the alarm's name and its
    // grade in Chinese.
    const CliRun chinese = Run({QStringLiteral("--lang"), QStringLiteral("4"), QStringLiteral("alarms")});
    ASSERT_EQ(chinese.exitCode, 0) << chinese.err.toStdString();
    EXPECT_TRUE(chinese.out.startsWith(QStringLiteral("当前报警\n  9 | 过载 | 一般 | ")))
        << chinese.out.toStdString();
}

TEST_F(CliAlarmsAndWindows, AFailedAlarmReadIsNeverNoAlarm)
{
    // The simulator gives no reply to reads of register 16; both sections must then say the drive
    // did not answer rather than print an empty list, and the run ends with status 4.
    Command(QStringLiteral("fail read 16 noreply"));
    const CliRun run = Run({QStringLiteral("--lang"), QStringLiteral("9"), QStringLiteral("alarms")});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out,
              QStringLiteral(
                  "Current Alarm\n  The drive did not answer\nAlarm History\n  The drive did not answer\n"));
    EXPECT_FALSE(run.out.contains(QLatin1String("No alarm")));
}

TEST_F(CliAlarmsAndWindows, ClearingShowsTheListTheDriveReportsAfterwards)
{
    // Clearing prints only the section that was cleared, as the drive reports it afterwards;
    // register 16 reading 0 confirms that the drive itself was cleared.
    Command(QStringLiteral("alarm 7"));
    CliRun run = Run({QStringLiteral("--lang"), QStringLiteral("9"), QStringLiteral("alarms"),
                      QStringLiteral("clear"), QStringLiteral("current")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Current Alarm\n  No alarm\n"));
    EXPECT_EQ(m_sim.Command(QStringLiteral("get 16")), QStringLiteral("OK 0"));

    run = Run({QStringLiteral("--lang"), QStringLiteral("9"), QStringLiteral("alarms"),
               QStringLiteral("clear"), QStringLiteral("history")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("Alarm History\n  No alarm\n"));

    // "all" is not an accepted target, so the run is refused with status 2.
    run = Run({QStringLiteral("alarms"), QStringLiteral("clear"), QStringLiteral("all")});
    EXPECT_EQ(run.exitCode, 2);
}

TEST_F(CliAlarmsAndWindows, ObjectDictionaryEntriesAreWrittenAndReadBack)
{
    // The value -5 is written, then read back and shown both signed and as its 32-bit pattern,
    // 0xFFFFFFFB.
    CliRun run = Run({QStringLiteral("od"), QStringLiteral("write"), QStringLiteral("0x607A"),
                      QStringLiteral("0"), QStringLiteral("-5")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = Run({QStringLiteral("od"), QStringLiteral("read"), QStringLiteral("0x607A"), QStringLiteral("0")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("0x607A:0 = -5 (0xFFFFFFFB)\n"));

    // An entry the drive lacks gives status 4, nothing on stdout, and an error naming the index
    // and subindex.
    run = Run({QStringLiteral("od"), QStringLiteral("read"), QStringLiteral("0x1234"), QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.contains(QLatin1String("no object-dictionary entry 0x1234:0")))
        << run.err.toStdString();
}

TEST_F(CliAlarmsAndWindows, RegisterReadGoesThroughTheWindow)
{
    // 65534 stored in register 247 is printed as -2 (0xFFFE), so the value is shown as signed
    // 16-bit; 0xF7 on the command line is the same register 247.
    Command(QStringLiteral("set 247 65534"));
    CliRun run = Run({QStringLiteral("reg"), QStringLiteral("read"), QStringLiteral("0xF7")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("internal register 247 = -2 (0xFFFE)\n"));
    // A window read takes two requests: the register number 247 written to address 45312, then the
    // value read from address 45313, so these must be the last two in the log.
    const std::vector<RequestRecord> log = m_sim.Requests();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].address, 45312);
    EXPECT_EQ(log[log.size() - 2].values, std::vector<uint16_t>{247});
    EXPECT_EQ(log.back().address, 45313);

    // 0x10000 does not fit in 16 bits and is refused with status 2.
    run = Run({QStringLiteral("reg"), QStringLiteral("read"), QStringLiteral("0x10000")});
    EXPECT_EQ(run.exitCode, 2);
}

} // namespace
