// drovaext-cli --trace FILE against the simulated drive: the command's frames saved in the format of
// the file's extension, read back by tshark for pcapng (a read, a write, a refusal); a failed command's
// frames kept too; a file name of no known format refused before the port is touched, and a trace that cannot
// be written failing the command.
#include "CliProcess.h"
#include "SimDrive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A tshark preference that maps the first user link type (DLT 147) to its Modbus RTU decoder, so
// frames saved under that link type decode as Modbus.
constexpr const char* UserLinkTypeZeroAsModbusRtu =
    "uat:user_dlts:\"User 0 (DLT=147)\",\"mbrtu\",\"0\",\"\",\"0\",\"\"";

// Gives empty text when the file cannot be opened, so a missing trace fails the content checks
// that follow.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each packet as its `fields` separated by "|", by tshark's decoder.
QStringList TsharkPackets(const QString& path, const QStringList& fields)
{
    // tshark is looked up on the PATH; if it is missing, the check fails with a hint and no
    // packets are returned.
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty()) {
        ADD_FAILURE() << "tshark is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QStringList arguments{QStringLiteral("-r"), path,
                          QStringLiteral("-o"), QString::fromLatin1(UserLinkTypeZeroAsModbusRtu),
                          QStringLiteral("-T"), QStringLiteral("fields"),
                          QStringLiteral("-E"), QStringLiteral("separator=|")};
    for (const QString& field : fields)
        arguments << QStringLiteral("-e") << field;
    QProcess process;
    process.start(tshark, arguments);
    EXPECT_TRUE(process.waitForFinished(60'000));
    // One line per packet, with the fields in the order asked and an empty field left as nothing
    // between two separators.
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class CliTrace : public testing::Test
{
protected:
    QString Path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    // The port is prepended before "--port", so the arguments end up starting with "--port"
    // followed by the simulator's port.
    CliRun Run(QStringList arguments) const
    {
        arguments.prepend(m_sim.Port());
        arguments.prepend(QStringLiteral("--port"));
        return RunCli(arguments);
    }

    SimDrive m_sim;
    QTemporaryDir m_folder;
};

TEST_F(CliTrace, AReadSavedAsPcapngDecodesInTsharkWithItsValuesAndDirections)
{
    const CliRun run = Run({QStringLiteral("--trace"), Path("t.pcapng"), QStringLiteral("read"),
                            QStringLiteral("101"), QStringLiteral("4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList values;
    // Keeps the second word of each printed line, the value in decimal.
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts))
        values << line.section(u' ', 1, 1); // "101: 515 (0x0203)"
    ASSERT_EQ(values.size(), 4);

    const QStringList packets = TsharkPackets(
        Path("t.pcapng"), {QStringLiteral("frame.p2p_dir"), QStringLiteral("modbus.func_code"),
                           QStringLiteral("modbus.reference_num"), QStringLiteral("modbus.regval_uint16")});
    // One request and one reply.
    ASSERT_EQ(packets.size(), 2) << packets.join(u'\n').toStdString();
    // The request: direction 0 (sent), function 3, starting register 101 and no values.
    EXPECT_EQ(packets[0], QStringLiteral("0|3|101|"));
    // The reply: direction 1, function 3 and no register. Its four values are joined by commas as
    // tshark lists them, and they must equal what the command printed.
    EXPECT_EQ(packets[1], QStringLiteral("1|3||") + values.join(u','));
}

// tshark's decoder cannot tell a single write's request from its echo, so it shows the function and
// leaves the register to the packet's comment; a refused read shows its register and the exception.
TEST_F(CliTrace, AWriteAndARefusedReadDecodeInTshark)
{
    const QStringList fields{QStringLiteral("frame.p2p_dir"), QStringLiteral("modbus.func_code"),
                             QStringLiteral("modbus.reference_num"), QStringLiteral("modbus.exception_code"),
                             QStringLiteral("frame.comment")};
    ASSERT_EQ(Run({QStringLiteral("--trace"), Path("write.pcapng"), QStringLiteral("write"),
                   QStringLiteral("101"), QStringLiteral("515")})
                  .exitCode,
              0);
    // The register and exception fields stay empty for both frames, hence the three separators
    // before the comment.
    const QStringList write = TsharkPackets(Path("write.pcapng"), fields);
    ASSERT_EQ(write.size(), 2) << write.join(u'\n').toStdString();
    EXPECT_EQ(write[0], QStringLiteral("0|6|||station 1, Write Single Register 101 = 515"));
    EXPECT_EQ(write[1], QStringLiteral("1|6|||station 1, Write Single Register 101 = 515"));

    // Reading register 40000 is refused by the simulator, so the command ends with 4 but still
    // saves its two frames.
    EXPECT_EQ(Run({QStringLiteral("--trace"), Path("refused.pcapng"), QStringLiteral("read"),
                   QStringLiteral("40000"), QStringLiteral("2")})
                  .exitCode,
              4);
    const QStringList refused = TsharkPackets(Path("refused.pcapng"), fields);
    ASSERT_EQ(refused.size(), 2) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(refused[0].startsWith(QStringLiteral("0|3|40000||"))) << refused[0].toStdString();
    // The refusal carries no register. Its exception code 2 sits in the fourth field, and the
    // comment ends with that code's standard Modbus name.
    EXPECT_TRUE(refused[1].startsWith(QStringLiteral("1|3||2|"))) << refused[1].toStdString();
    EXPECT_TRUE(refused[1].endsWith(QStringLiteral("exception 2, Illegal data address")))
        << refused[1].toStdString();
}

TEST_F(CliTrace, ADriveCommandNamesRegistersAndAFailedOneKeepsItsFrames)
{
    // The text format writes each frame's bytes in hex, with a description that names known
    // registers.
    ASSERT_EQ(Run({QStringLiteral("--trace"), Path("identify.txt"), QStringLiteral("identify")}).exitCode, 0);
    const QString identify = ReadText(Path("identify.txt"));
    // Station 1, function 3, register 253 as 00 FD, count 1.
    EXPECT_TRUE(identify.contains(QStringLiteral(" TX 01 03 00 FD 00 01 ")));
    EXPECT_TRUE(identify.contains(QStringLiteral("Read Holding Registers 253 (drive code) count 1 = 257")))
        << identify.toStdString();
    EXPECT_TRUE(identify.contains(QStringLiteral("Read Holding Registers 74 (firmware version)")));

    // Nothing answers at station 9, and --timeout 50 keeps the wait short, so the read fails with
    // 4 while the CSV trace keeps its frames.
    const CliRun silent = Run({QStringLiteral("--station"), QStringLiteral("9"), QStringLiteral("--timeout"),
                               QStringLiteral("50"), QStringLiteral("--trace"), Path("silent.csv"),
                               QStringLiteral("read"), QStringLiteral("253")});
    EXPECT_EQ(silent.exitCode, 4);
    const QStringList rows = ReadText(Path("silent.csv")).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << "a header, the request and its timeout";
    // The timeout appears as a row of its own.
    EXPECT_TRUE(rows[2].contains(QStringLiteral(",timeout,"))) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].contains(QStringLiteral("no reply from station 9"))) << rows[2].toStdString();
}

TEST_F(CliTrace, AnUnknownFormatIsRefusedAndAnUnwritableTraceFailsTheCommand)
{
    // The .pcap extension is not accepted: the run is refused with 2, nothing is printed, and the
    // message mentions .pcapng.
    const CliRun unknown =
        Run({QStringLiteral("--trace"), Path("t.pcap"), QStringLiteral("read"), QStringLiteral("253")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral(".pcapng"))) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.out.isEmpty()) << "refused before the port was touched";

    // The folder does not exist, so the trace cannot be written, though the read itself runs.
    const CliRun unwritable = Run({QStringLiteral("--trace"), Path("no/such/folder/t.txt"),
                                   QStringLiteral("read"), QStringLiteral("253")});
    // The read's output is printed, yet the failed trace ends the command with 74.
    EXPECT_EQ(unwritable.exitCode, 74);
    EXPECT_TRUE(unwritable.out.startsWith(QStringLiteral("253: 257"))) << "the command itself ran";
    EXPECT_TRUE(unwritable.err.contains(QStringLiteral("cannot write the trace")))
        << unwritable.err.toStdString();
}

} // namespace
