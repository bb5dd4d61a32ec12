// drovaext-cli run as a program against the simulated drive: what it prints, and how it fails.
#include "CADO.h"
#include "CliProcess.h"
#include "Database.h"
#include "SimDrive.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The drive type name as DATA.db holds it, read here with a query of the test's own.
QString DriverTypeInDatabase(int code, int protocol)
{
    // Opens the database the tool uses, through DatabaseConnectionString(), and runs a
    // parameterized query; an empty string is returned when no row matches.
    CADO ado;
    ado.OpenConnection(DatabaseConnectionString());
    ado.OpenRecordset(
        QStringLiteral("SELECT DriverType FROM DriverTable WHERE DriverCode = ? AND ProtocolVerssion = ?"),
        {code, protocol});
    return ado.IsEOF() ? QString() : CADO::VariantToText(ado.GetField(QStringLiteral("DriverType")));
}

// A bitwise CRC-16 starting at 0xFFFF: each byte is XORed in, then for each of 8 bits the value
// shifts right, XORing 0xA001 when the low bit was set; it is computed apart from the tool to
// check the frame it prints.
uint16_t ReferenceCrc(const QByteArray& data)
{
    uint16_t crc = 0xFFFF;
    for (char byte : data) {
        crc ^= uint8_t(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// driveCode, protocol, features and firmware are what the simulator reports; storedProtocol is the
// version expected in the lookup and the printed line, and the two texts are the expected printed
// forms.
struct IdentifyCase
{
    int driveCode;
    int protocol;
    int features;
    int firmware;
    int storedProtocol;
    const char* featureText;
    const char* firmwareText;
};

// Names a case in gtest's failure output by its drive code and protocol.
void PrintTo(const IdentifyCase& c, std::ostream* out)
{
    *out << "drive code " << c.driveCode << ", protocol " << c.protocol;
}

class CliIdentify : public testing::TestWithParam<IdentifyCase>
{
};

TEST_P(CliIdentify, PrintsTheDrivesFactsAndTypeName)
{
    const IdentifyCase c = GetParam();
    SimDriveOptions options;
    // The simulator is built to report exactly this case's drive code, protocol, feature bits and
    // firmware.
    options.driveCode = c.driveCode;
    options.protocol = c.protocol;
    options.features = c.features;
    options.firmware = c.firmware;
    SimDrive sim(options);
    const CliRun run = RunCli({QStringLiteral("--port"), sim.Port(), QStringLiteral("identify")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());

    // The expected type name comes from the database itself; if no row matches, the tool's
    // fallback text with the code and the stored protocol is expected instead.
    QString typeName = DriverTypeInDatabase(c.driveCode, c.storedProtocol);
    if (typeName.isEmpty())
        typeName = QStringLiteral("not in DriverTable (drive code %1, protocol version %2)")
                       .arg(c.driveCode)
                       .arg(c.storedProtocol);
    const QString expected = QStringLiteral("Drive code:       %1\n"
                                            "Drive type:       %2\n"
                                            "Protocol version: %3\n"
                                            "Feature bits:     %4\n"
                                            "Firmware version: %5\n")
                                 .arg(c.driveCode)
                                 .arg(typeName)
                                 .arg(c.storedProtocol)
                                 .arg(QLatin1String(c.featureText), QLatin1String(c.firmwareText));
    EXPECT_EQ(run.out.toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Drives, CliIdentify,
    testing::Values(IdentifyCase{257, 310, 6, 123, 310, "0x0006 (object dictionary, register tool)",
                                 "Ver 1.23"},
                    IdentifyCase{258, 150, 1, 99, 200, "0x0001 (trigger sampling)", "Ver 1.00"},
                    IdentifyCase{999, 310, 0, 250, 310, "0x0000 (none)", "Ver 2.50"}),
    [](const testing::TestParamInfo<IdentifyCase>& info) {
        // Builds names such as "Code257Protocol310"; each must be unique and made only of letters
        // and digits for gtest.
        return "Code" + std::to_string(info.param.driveCode) + "Protocol" +
               std::to_string(info.param.protocol);
    });

TEST(CliIdentify, UnreadableDatabaseFailsWithItsOwnCode)
{
    SimDrive sim;
    // A wrong database password is added to the environment: the run must end with status 5, print
    // one line on stderr naming DATA.db, and never echo the password.
    const CliRun run = RunCli({QStringLiteral("--port"), sim.Port(), QStringLiteral("identify")}, {},
                              {QStringLiteral("DROVAEXT_DB_PASSWORD=not-the-password")});
    EXPECT_EQ(run.exitCode, 5) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("DATA.db"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("not-the-password"))) << "the password was shown";
}

TEST(CliIdentify, KnownDriveHasItsTypeNameInTheDatabase)
{
    // The table case above falls back to "not in DriverTable" when the name is missing; make sure the
    // usual drive is really found.
    EXPECT_FALSE(DriverTypeInDatabase(257, 310).isEmpty());
}

class CliCommands : public testing::Test
{
protected:
    CliRun Run(const QStringList& arguments)
    {
        // Every command targets this fixture's simulator; the test's arguments follow --port.
        return RunCli(QStringList{QStringLiteral("--port"), m_sim.Port()} + arguments);
    }
    SimDrive m_sim;
};

TEST_F(CliCommands, ReadPrintsOneLinePerRegister)
{
    // Each register gives one line: its decimal address, its value, and the value as four hex
    // digits.
    CliRun run = Run({QStringLiteral("read"), QStringLiteral("253")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("253: 257 (0x0101)\n"));

    // Addresses may be given in hex: 0x49 is 73, and a count of 2 reads registers 73 and 74.
    run = Run({QStringLiteral("read"), QStringLiteral("0x49"), QStringLiteral("2")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("73: 6 (0x0006)\n74: 123 (0x007B)\n"));
}

TEST_F(CliCommands, WriteChangesTheRegister)
{
    // A write prints nothing; the value 0x12C (300) must then be seen both by the simulator and by
    // a read through the tool.
    CliRun run = Run({QStringLiteral("write"), QStringLiteral("22"), QStringLiteral("0x12C")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(m_sim.Command(QStringLiteral("get 22")), QStringLiteral("OK 300"));
    run = Run({QStringLiteral("read"), QStringLiteral("22")});
    EXPECT_EQ(run.out, QStringLiteral("22: 300 (0x012C)\n"));
}

TEST_F(CliCommands, FramePrintsTheRawReplyInHex)
{
    // The expected reply carries the values 6 and 123 of registers 73 and 74, as the read test
    // shows, followed by the CRC low byte first, all as uppercase two-digit hex.
    const CliRun run = Run({QStringLiteral("frame"), QStringLiteral("73"), QStringLiteral("2")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray body = QByteArray::fromHex("0103040006007B");
    const uint16_t crc = ReferenceCrc(body);
    const QString expected = QStringLiteral("01 03 04 00 06 00 7B %1 %2\n")
                                 .arg(crc & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg(crc >> 8, 2, 16, QLatin1Char('0'))
                                 .toUpper();
    EXPECT_EQ(run.out, expected);
}

TEST_F(CliCommands, BenchTimesTheExchanges)
{
    const CliRun run = Run({QStringLiteral("bench"), QStringLiteral("20")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Timings vary, so only the line's form is matched; 38400 is the baud the tool reports when
    // --baud is not given.
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral(
        "^20 reads of register 253 at 38400 baud: mean [0-9.]+ us, min [0-9.]+ us, max [0-9.]+ us"))))
        << run.out.toStdString();
}

TEST_F(CliCommands, StatsPrintsTheLinksCountsAfterTheCommand)
{
    const CliRun run = Run({QStringLiteral("--stats"), QStringLiteral("read"), QStringLiteral("253")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("253: 257 (0x0101)\n"));
    // The statistics go to stderr as exactly one line, while stdout holds only the command's
    // output; the stray-byte count varies and is matched as any number.
    EXPECT_TRUE(run.err.contains(QRegularExpression(QStringLiteral(
        "^drovaext-cli: link statistics: 1 exchanges, 0 timeouts, 0 CRC errors, 0 exceptions, 0 malformed "
        "replies, [0-9]+ stray bytes drained\n$"))))
        << run.err.toStdString();
}

// A drive that stops answering ends the run after the session's consecutive-timeout limit, not after a
// timeout for every remaining read.
TEST_F(CliCommands, BenchAgainstASilentDriveStopsAtTheTimeoutLimit)
{
    // With a 100 ms timeout, 1000 reads that each time out would take at least 100 s; ending in
    // under 10 s with status 4 shows the run stops at the limit.
    ASSERT_TRUE(m_sim.Command(QStringLiteral("silent on")).startsWith(QLatin1String("OK")));
    QElapsedTimer clock;
    clock.start();
    const CliRun run = Run({QStringLiteral("--timeout"), QStringLiteral("100"), QStringLiteral("bench"),
                            QStringLiteral("1000")});
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("does not answer"))) << run.err.toStdString();
}

TEST(CliHelp, DescribesCommandsOptionsAndExitStatus)
{
    const CliRun run = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    // The help must show each command with its operands, the connection options, and the
    // exit-status section.
    for (const char* word : {"identify", "read ADDR [COUNT]", "write ADDR VALUE", "frame ADDR COUNT",
                             "bench [N]", "--port", "--baud", "--station", "--timeout", "Exit status"})
        EXPECT_TRUE(run.out.contains(QLatin1String(word))) << word;
}

struct FailureCase
{
    const char* name;
    QStringList arguments; // "PORT" stands for the simulated drive's port
    int exitCode;
    const char* errorPart; // a piece of the one line on stderr
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.arguments.join(u' ').toStdString();
}

class CliFailures : public testing::TestWithParam<FailureCase>
{
protected:
    // One simulator serves every case of the suite: created before the first case and deleted
    // after the last, with the pointer reset to null.
    static void SetUpTestSuite() { s_sim = new SimDrive; }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    static SimDrive* s_sim;
};

SimDrive* CliFailures::s_sim = nullptr;

TEST_P(CliFailures, ExitWithTheKindsCodeAndOneLineOnStderr)
{
    const FailureCase& c = GetParam();
    QStringList arguments = c.arguments;
    // The anchored pattern replaces only arguments that are exactly "PORT", putting the shared
    // simulator's port in their place.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PORT$")), s_sim->Port());
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    // Every failure must leave stdout empty and write exactly one newline-terminated line to
    // stderr containing the case's piece.
    EXPECT_EQ(run.out, QString());
    EXPECT_TRUE(run.err.endsWith(u'\n'));
    EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.errorPart))) << run.err.toStdString();
}

// The placeholder used in the case list below; RunCli never sees it, since the test body replaces
// it first.
const QString Port = QStringLiteral("PORT");

// Status 2 covers usage and operand errors such as station 248, the broadcast station 0, -32769
// below the 16-bit range, or a two-register block at 65535; status 3 covers ports that cannot be
// opened as serial devices; status 4 covers a station that does not reply or a refused request.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailures,
    testing::Values(
        FailureCase{"NoArguments", {}, 2, "no command"}, FailureCase{"NoPort", {"identify"}, 2, "--port"},
        FailureCase{"UnknownCommand", {"--port", Port, "jump"}, 2, "jump"},
        FailureCase{"UnknownOption", {"--port", Port, "--speed", "9", "identify"}, 2, "--speed"},
        FailureCase{"MissingOperand", {"--port", Port, "write", "22"}, 2, "VALUE"},
        FailureCase{"TooManyOperands", {"--port", Port, "read", "1", "2", "3"}, 2, "too many"},
        FailureCase{"AddressOutOfRange", {"--port", Port, "read", "70000"}, 2, "70000"},
        FailureCase{"NotANumber", {"--port", Port, "read", "12x"}, 2, "12x"},
        FailureCase{"BadHexNumber", {"--port", Port, "read", "0xFG"}, 2, "0xFG"},
        FailureCase{"ValueOutOfRange", {"--port", Port, "write", "22", "-32769"}, 2, "-32769"},
        FailureCase{"BlockPastTheEnd", {"--port", Port, "frame", "65535", "2"}, 2, "65535"},
        FailureCase{"StationOutOfRange", {"--port", Port, "--station", "248", "identify"}, 2, "248"},
        FailureCase{"BroadcastStation", {"--port", Port, "--station", "0", "read", "253"}, 2, "--station"},
        FailureCase{"UnknownLanguage", {"--port", Port, "--lang", "5", "identify"}, 2, "--lang"},
        FailureCase{"BadBaud", {"--port", Port, "--baud", "1234", "identify"}, 2, "1234"},
        FailureCase{"MissingPort", {"--port", "/dev/drovaext-no-such-port", "identify"}, 3, "no such port"},
        FailureCase{"PlainFile", {"--port", "/etc/passwd", "read", "253"}, 3, "not a serial device"},
        FailureCase{"Directory", {"--port", "/tmp", "read", "253"}, 3, "not a serial device"},
        FailureCase{
            "NoReply", {"--port", Port, "--station", "9", "--timeout", "50", "identify"}, 4, "no reply"},
        FailureCase{"UnmappedRegister", {"--port", Port, "read", "40000"}, 4, "exception 2"},
        FailureCase{"RefusedWrite", {"--port", Port, "write", "22", "-1"}, 4, "exception 3"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Run as an unprivileged user, the tool names the group that owns the device when that group may read
// and write it.
TEST(CliPermission, PortWithoutPermissionNamesTheOwningGroup)
{
    // The test needs root, to change the device's mode and to switch user, and the setpriv
    // program; without either it is skipped.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "needs root and setpriv to run the tool as another user";
    SimDrive sim;
    // The canonical path resolves the port's link to the device itself, whose mode and group are
    // then checked and changed.
    const QFileInfo device(QFileInfo(sim.Port()).canonicalFilePath());
    ASSERT_FALSE(device.permissions() & QFile::WriteOther) << "the pseudo-terminal is open to everyone";
    // A pseudo-terminal's group may only write to it; a serial device's group may read and write.
    ASSERT_EQ(chmod(QFile::encodeName(device.filePath()).constData(), 0660), 0);
    // setpriv runs the tool as user and group 65534 with no supplementary groups, so it is neither
    // the owner nor in the device's group, and opening the port fails with status 3.
    const CliRun run =
        RunCli({QStringLiteral("--port"), sim.Port(), QStringLiteral("read"), QStringLiteral("253")},
               {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups")});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("permission denied"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("group %1").arg(device.group()))) << run.err.toStdString();
}

} // namespace
