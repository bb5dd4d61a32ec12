// drovaext-cli doctor on systems of the test's own: a sound port, a port with causes named with their
// fixes and exit status 3, a cause that belongs to no port, and the texts in Chinese.
#include "CliProcess.h"
#include "FakeSystem.h"

#include <gtest/gtest.h>

namespace {

// Builds a fake USB serial port whose identity texts are fixed. Only the latency timer varies, so
// one test gives the sound value 1 and another a cause at 16 ms.
FakeUsbPort Ftdi(const QString& latencyTimer)
{
    return {.tty = QStringLiteral("ttyUSB0"),
            .vendor = QStringLiteral("0403"),
            .product = QStringLiteral("6001"),
            .serial = QStringLiteral("A50285BI"),
            .driver = QStringLiteral("ftdi_sio"),
            .latencyTimer = latencyTimer,
            .manufacturer = QStringLiteral("FTDI"),
            .productName = QStringLiteral("FT232R USB UART")};
}

TEST(CliDoctor, ASoundPortPassesWithItsAdapterNamed)
{
    FakeSystem system;
    // AddUsbPort returns the port's device path, which is passed with --port and quoted by the
    // expected texts.
    const QString port = system.AddUsbPort(Ftdi(QStringLiteral("1")));
    // The by-id link is what the report header names, with the device path in parentheses after
    // it.
    system.AddByIdLink(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
                       QStringLiteral("ttyUSB0"));
    // --lang 9 selects the English texts that the expected lines are compared with.
    const CliRun run = RunCli({QStringLiteral("--lang"), QStringLiteral("9"), QStringLiteral("doctor"),
                               QStringLiteral("--port"), port});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // A sound port gives exactly three lines: the header, the adapter's name with vendor:product
    // and driver, and the verdict.
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("Port check of usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (%1)").arg(port));
    EXPECT_EQ(lines[1], QStringLiteral("  FTDI FT232R USB UART (0403:6001), ftdi_sio"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("  No cause found on ") + port)) << lines[2].toStdString();
}

TEST(CliDoctor, EachCauseIsNamedWithItsFixAndFailsTheCommand)
{
    FakeSystem system;
    const QString port = system.AddUsbPort(Ftdi(QStringLiteral("16")));
    // This process is given the port, so the report names it as the holder, and the line that
    // follows gives a kill command for its number.
    system.AddProcess(4242, QStringLiteral("minicom"), {port});
    system.AddProcess(612, QStringLiteral("ModemManager"));
    system.AddProcess(733, QStringLiteral("brltty"));
    // A USB device apart from the port's adapter, claimed by the last process and reported by its
    // vendor:product id and bus position.
    system.AddUsbDevice(QStringLiteral("1-4"), QStringLiteral("1a86"), QStringLiteral("7523"));
    const CliRun run = RunCli({QStringLiteral("--lang"), QStringLiteral("9"), QStringLiteral("doctor"),
                               QStringLiteral("--port"), port});
    // Causes found end the command with 3, where a sound port gave 0.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // Two leading lines, then four causes, each followed by its remedy line: indexes 2 and 3 are
    // the holding process, 4 and 5 the probing one, 6 and 7 the 16 ms latency timer, and 8 and 9
    // the claimed adapter.
    ASSERT_EQ(lines.size(), 2 + 2 * 4) << run.out.toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("  - %1 is held by minicom (process 4242).").arg(port));
    EXPECT_EQ(lines[3], QStringLiteral("    Fix: Close the port in that program, or end it: kill 4242"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("  - ModemManager (process 612) probes ")));
    EXPECT_TRUE(lines[6].contains(QStringLiteral("holds received bytes for 16 ms")));
    // The remedy writes 1, the value the sound port used.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("    Fix: echo 1 | sudo tee ")));
    EXPECT_EQ(lines[8],
              QStringLiteral("  - brltty (process 733) has claimed the adapter 1a86:7523 (USB 1-4), taking "
                             "it for a braille display."));
}

TEST(CliDoctor, SpeaksTheChosenLanguage)
{
    FakeSystem system;
    // No port is added, so this path does not exist, and the command reports it missing with exit
    // status 3.
    const QString port = system.Path(QStringLiteral("dev/ttyUSB9"));
    // --lang 4 selects the Chinese texts.
    const CliRun run = RunCli({QStringLiteral("--lang"), QStringLiteral("4"), QStringLiteral("doctor"),
                               QStringLiteral("--port"), port});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.contains(QStringLiteral("端口检查：") + port)) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(port + QStringLiteral(" 不存在。"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("解决：请插入适配器"))) << run.out.toStdString();
}

} // namespace
