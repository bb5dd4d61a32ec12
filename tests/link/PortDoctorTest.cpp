// The port doctor and the port descriptions on systems of the test's own (FakeSystem): a USB adapter
// read from sysfs with its by-id name and identity, the by-id ports listed first and a remembered by-id
// name found again under another tty number; then each cause with its fix (no such port, no
// permission as an unprivileged user, a holder, a busy port whose holder cannot be seen, ModemManager
// without an ignore mark, brltty holding a port or a CH340 whose port is gone, a slow FTDI latency
// timer) and a sound port with none.
#include "PortDoctor.h"
#include "CLanguageManager.h"
#include "DataTestSupport.h"
#include "FakeSystem.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = PortCause::Kind;

// The by-id name under which the FTDI adapter is published; tests link it to whichever tty the
// adapter has at the moment, so one name can follow the adapter to a new tty number.
const QString FtdiById = QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

// Describes an FTDI adapter for FakeSystem, on ttyUSB0 unless the caller passes another tty to act
// out a replug. Its latency timer of "1" gives no latency cause, so a port built from it is sound.
// No bus port is set here, yet the description test reads back "1-1" for it.
FakeUsbPort Ftdi(const QString& tty = QStringLiteral("ttyUSB0"))
{
    return {.tty = tty,
            .vendor = QStringLiteral("0403"),
            .product = QStringLiteral("6001"),
            .serial = QStringLiteral("A50285BI"),
            .driver = QStringLiteral("ftdi_sio"),
            .latencyTimer = QStringLiteral("1"),
            .manufacturer = QStringLiteral("FTDI"),
            .productName = QStringLiteral("FT232R USB UART")};
}

// A second adapter with no serial, on bus port 1-2, with an explicit device number. Its ch341
// driver is one the latency check passes over even when a timer value is set.
FakeUsbPort Ch340(const QString& tty = QStringLiteral("ttyUSB1"))
{
    return {.tty = tty,
            .vendor = QStringLiteral("1a86"),
            .product = QStringLiteral("7523"),
            .driver = QStringLiteral("ch341"),
            .busPort = QStringLiteral("1-2"),
            .devNumbers = QStringLiteral("188:1")};
}

// Opens the built DATA.db once, for the catalogue's texts.
class DatabaseEnvironment : public testing::Environment
{
public:
    // Stops the run at once if the built database cannot be opened, since the cause texts and
    // fixes checked below are read from its catalogue.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenBuiltDatabase()); }
};
// Registering at static initialisation makes gtest run SetUp once before any test; gtest owns the
// object, and the pointer is kept only so the registration happens.
const testing::Environment* const kDatabase = testing::AddGlobalTestEnvironment(new DatabaseEnvironment);

TEST(SerialDevices, DescribeAUsbAdapterBySysfsWithItsByIdName)
{
    FakeSystem system;
    const QString port = system.AddUsbPort(Ftdi());
    system.AddByIdLink(FtdiById, QStringLiteral("ttyUSB0"));

    const SerialDevice device = DescribeSerialDevice(port, system.Roots());
    // The device path is the canonical one, so it is compared with QFileInfo's resolved path
    // rather than with the path that was passed in.
    EXPECT_EQ(device.devicePath, QFileInfo(port).canonicalFilePath());
    EXPECT_EQ(device.byIdName, system.Path(QStringLiteral("dev/serial/by-id/")) + FtdiById);
    EXPECT_EQ(device.ttyName, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(device.driver, QStringLiteral("ftdi_sio"));
    ASSERT_TRUE(device.usb);
    EXPECT_EQ(device.usb->Label(), QStringLiteral("FTDI FT232R USB UART (0403:6001)"));
    EXPECT_EQ(device.usb->busPort, QStringLiteral("1-1"));
    // The identity joins vendor:product, serial and interface; an on-board port gets none.
    EXPECT_EQ(device.identity, QStringLiteral("usb 0403:6001 A50285BI if00"));
    // The label puts the by-id name first and the path that was given in parentheses.
    EXPECT_EQ(device.Label(), FtdiById + QStringLiteral(" (") + port + u')');
    // The remembered name is the absolute by-id path, which stays the same when the tty number
    // changes.
    EXPECT_EQ(device.RememberedName(), device.byIdName);
    // The by-id link names the device whichever path it was reached by.
    EXPECT_EQ(DescribeSerialDevice(device.byIdName, system.Roots()).identity, device.identity);

    const QString plain = system.AddPlainPort(QStringLiteral("ttyS0"));
    const SerialDevice uart = DescribeSerialDevice(plain, system.Roots());
    EXPECT_FALSE(uart.usb);
    // Without USB data the identity is empty, and the label and remembered name fall back to the
    // path itself.
    EXPECT_TRUE(uart.identity.isEmpty()) << "an on-board port has no identity to find it by";
    EXPECT_EQ(uart.Label(), plain);
    EXPECT_EQ(uart.RememberedName(), plain);
}

TEST(SerialDevices, ListByIdPortsFirstAndFindARememberedNameUnderANewTtyNumber)
{
    FakeSystem system;
    const QString uart = system.AddPlainPort(QStringLiteral("ttyS0"));
    const QString usb0 = system.AddUsbPort(Ftdi(QStringLiteral("ttyUSB0")));
    system.AddByIdLink(FtdiById, QStringLiteral("ttyUSB0"));
    // The paths go in as uart, usb0; the expectations below show the by-id port moved to the
    // front.
    QList<SerialDevice> devices = DescribeSerialDevices({uart, usb0}, system.Roots());
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].path, usb0);
    EXPECT_EQ(devices[1].path, uart);
    const QString remembered = devices[0].RememberedName();

    // Unplugged and plugged in again, the adapter came back as ttyUSB3.
    system.RemovePort(QStringLiteral("ttyUSB0"));
    const QString usb3 = system.AddUsbPort(Ftdi(QStringLiteral("ttyUSB3")));
    system.AddByIdLink(FtdiById, QStringLiteral("ttyUSB3"));
    devices = DescribeSerialDevices({uart, usb3}, system.Roots());
    // The remembered by-id path matches the re-enumerated adapter even though its tty is now
    // ttyUSB3.
    const int found = FindRememberedDevice(devices, remembered);
    ASSERT_GE(found, 0);
    EXPECT_EQ(devices[found].path, usb3);
    // A plain path matches itself, at index 1 because the USB port is listed first; an unknown
    // path and an empty string both give -1.
    EXPECT_EQ(FindRememberedDevice(devices, uart), 1);
    EXPECT_EQ(FindRememberedDevice(devices, QStringLiteral("/dev/ttyUSB9")), -1);
    EXPECT_EQ(FindRememberedDevice(devices, QString()), -1);
}

class PortDoctor : public testing::Test
{
protected:
    // Reduces causes to their kinds in order, duplicates kept, so one ASSERT_EQ catches a wrong,
    // missing or extra cause.
    std::vector<Kind> Kinds(const std::vector<PortCause>& causes)
    {
        std::vector<Kind> kinds;
        for (const PortCause& cause : causes)
            kinds.push_back(cause.kind);
        return kinds;
    }

    CatalogueSettings m_english{LangCodeSetting(9)};
    // A fresh FakeSystem for each test, so ports, processes and udev records never carry over
    // between tests.
    FakeSystem m_system;
};

TEST_F(PortDoctor, FindsNothingWrongWithASoundPort)
{
    const QString port = m_system.AddUsbPort(Ftdi());
    // A process whose only open file is /dev/null does not hold the port, so neither the port
    // check nor the system-wide check reports anything.
    m_system.AddProcess(100, QStringLiteral("bash"), {QStringLiteral("/dev/null")});
    EXPECT_TRUE(DiagnosePort(port, m_system.Roots()).empty());
    EXPECT_TRUE(DiagnoseSystem(m_system.Roots()).empty());
}

TEST_F(PortDoctor, AMissingPortIsNamed)
{
    // This path was never added to the fake system, and a missing node gets NoSuchPort alone, with
    // no permission or holder cause.
    const std::vector<PortCause> causes =
        DiagnosePort(m_system.Path(QStringLiteral("dev/ttyUSB7")), m_system.Roots());
    ASSERT_EQ(Kinds(causes), std::vector{Kind::NoSuchPort});
    EXPECT_EQ(causes[0].Text(),
              m_system.Path(QStringLiteral("dev/ttyUSB7")) + QStringLiteral(" does not exist."));
    EXPECT_EQ(causes[0].Fix(), QStringLiteral("Plug the adapter in, or choose a port that the list shows."));
}

TEST_F(PortDoctor, AHolderIsNamedWithItsProcessAndABusyPortWithoutOneStill)
{
    const QString port = m_system.AddUsbPort(Ftdi());
    // minicom has the port open among other files; its name and pid 4242 appear in the text, and
    // the pid appears in the kill command of the fix.
    m_system.AddProcess(4242, QStringLiteral("minicom"), {QStringLiteral("/dev/null"), port});
    std::vector<PortCause> causes = DiagnosePort(port, m_system.Roots());
    ASSERT_EQ(Kinds(causes), std::vector{Kind::HeldByProcess});
    EXPECT_EQ(causes[0].Text(), port + QStringLiteral(" is held by minicom (process 4242)."));
    EXPECT_EQ(causes[0].Fix(), QStringLiteral("Close the port in that program, or end it: kill 4242"));

    const QString other = m_system.AddUsbPort(Ch340());
    EXPECT_TRUE(DiagnosePort(other, m_system.Roots()).empty());
    // With no holder visible, the second port is sound on its own; passing the link's PortBusy
    // error makes the doctor report a holder it cannot see, with a fuser command for that port.
    causes = DiagnosePort(other, m_system.Roots(), LinkError::PortBusy);
    ASSERT_EQ(Kinds(causes), std::vector{Kind::HeldUnseen});
    EXPECT_EQ(causes[0].Fix(), QStringLiteral("Find that program with: sudo fuser -v ") + other);
}

TEST_F(PortDoctor, ModemManagerIsNamedWhenTheDeviceHasNoIgnoreMark)
{
    const QString ftdi = m_system.AddUsbPort(Ftdi());
    const QString acm = m_system.AddUsbPort({.tty = QStringLiteral("ttyACM0"),
                                             .vendor = QStringLiteral("2e8a"),
                                             .product = QStringLiteral("000a"),
                                             .driver = QStringLiteral("cdc_acm"),
                                             .busPort = QStringLiteral("1-3"),
                                             .devNumbers = QStringLiteral("166:0")});
    // Before a ModemManager process exists the FTDI port has no cause, so this cause depends on
    // the process running.
    EXPECT_TRUE(DiagnosePort(ftdi, m_system.Roots()).empty()) << "no ModemManager running";
    m_system.AddProcess(612, QStringLiteral("ModemManager"));

    std::vector<PortCause> causes = DiagnosePort(ftdi, m_system.Roots());
    ASSERT_EQ(Kinds(causes), std::vector{Kind::ModemManager});
    EXPECT_EQ(
        causes[0].Text(),
        QStringLiteral("ModemManager (process 612) probes %1: the device has no ID_MM_DEVICE_IGNORE among "
                       "its udev properties, and the probing garbles the first exchanges.")
            .arg(ftdi));
    EXPECT_EQ(causes[0].Fix(), QStringLiteral("Install the DrovaExt package (its udev rule is "
                                              "70-drovaext-serial.rules), then plug the adapter in again."));

    // The CDC-ACM device is one the shipped rule does not cover, so its fix spells out a rule line
    // with its vendor and product and a rules file named after them.
    causes = DiagnosePort(acm, m_system.Roots());
    ASSERT_EQ(Kinds(causes), std::vector{Kind::ModemManager});
    EXPECT_TRUE(causes[0].Fix().contains(
        QStringLiteral(R"(ATTRS{idVendor}=="2e8a", ATTRS{idProduct}=="000a", ENV{ID_MM_DEVICE_IGNORE}="1")")))
        << "the shipped rule keeps ModemManager off no CDC-ACM device: " << causes[0].Fix().toStdString();
    EXPECT_TRUE(causes[0].Fix().contains(QStringLiteral("/etc/udev/rules.d/70-mm-ignore-2e8a-000a.rules")));

    // A udev record keyed 188:0 that carries ID_MM_DEVICE_IGNORE=1 clears the cause for the FTDI
    // port, so this is the record that port is checked against.
    m_system.AddUdevRecord(QStringLiteral("188:0"),
                           {QStringLiteral("E:ID_MM_DEVICE_IGNORE=1"), QStringLiteral("G:uaccess")});
    EXPECT_TRUE(DiagnosePort(ftdi, m_system.Roots()).empty()) << "marked: ModemManager leaves it alone";
}

TEST_F(PortDoctor, BrlttyHoldingAPortOrACh340WithoutItsPortIsNamed)
{
    EXPECT_TRUE(DiagnoseSystem(m_system.Roots()).empty());
    // A CH340 on bus 1-4 that has no tty, which is what remains once brltty has claimed the
    // adapter.
    m_system.AddUsbDevice(QStringLiteral("1-4"), QStringLiteral("1a86"),
                          QStringLiteral("7523")); // no tty left
    EXPECT_TRUE(DiagnoseSystem(m_system.Roots()).empty()) << "no brltty running";
    const QString port = m_system.AddUsbPort(Ch340());
    m_system.AddProcess(733, QStringLiteral("brltty"), {port});

    std::vector<PortCause> causes = DiagnoseSystem(m_system.Roots());
    // Only the portless CH340 on 1-4 is named; the one on 1-2 keeps its tty, so it does not count
    // as claimed.
    ASSERT_EQ(Kinds(causes), std::vector{Kind::Brltty}) << "the CH340 on 1-2 still has its port";
    EXPECT_EQ(causes[0].Text(),
              QStringLiteral(
                  "brltty (process 733) has claimed the adapter 1a86:7523 (USB 1-4), taking it for a braille "
                  "display."));
    EXPECT_TRUE(
        causes[0].Fix().contains(QStringLiteral("systemctl mask --now brltty-udev.service brltty.service")));

    // The port check also names brltty for the port it holds, and carries its pid on the cause.
    causes = DiagnosePort(port, m_system.Roots());
    ASSERT_EQ(Kinds(causes), std::vector{Kind::Brltty});
    EXPECT_EQ(causes[0].pid, 733);
}

TEST_F(PortDoctor, AnFtdiLatencyTimerAboveOneMillisecondIsNamedWithItsFile)
{
    FakeUsbPort slow = Ftdi();
    // A timer of 16 is above one millisecond, so the cause is FtdiLatency and latencyMs reads 16.
    slow.latencyTimer = QStringLiteral("16");
    const QString port = m_system.AddUsbPort(slow);
    const std::vector<PortCause> causes = DiagnosePort(port, m_system.Roots());
    ASSERT_EQ(Kinds(causes), std::vector{Kind::FtdiLatency});
    EXPECT_EQ(causes[0].latencyMs, 16);
    EXPECT_EQ(
        causes[0].Text(),
        QStringLiteral("The FTDI adapter of %1 holds received bytes for 16 ms (its latency timer), which "
                       "delays every reply.")
            .arg(port));
    // The fix writes 1 to the canonical sysfs latency_timer file, so the expected path is resolved
    // the same way.
    const QString file =
        QFileInfo(m_system.Path(QStringLiteral("sys/class/tty/ttyUSB0/device/latency_timer")))
            .canonicalFilePath();
    EXPECT_TRUE(causes[0].Fix().startsWith(QStringLiteral("echo 1 | sudo tee ") + file))
        << causes[0].Fix().toStdString();

    // A CH340 has no latency timer to set.
    FakeUsbPort ch340 = Ch340();
    ch340.latencyTimer = QStringLiteral("16");
    EXPECT_TRUE(DiagnosePort(m_system.AddUsbPort(ch340), m_system.Roots()).empty());
}

// One row of the permission table: the device's mode, the lines of its udev record, the text that
// follows the fixed first sentence, and the fix with %1 replaced by the device's group.
struct PermissionCase
{
    const char* name;
    mode_t mode;
    QStringList udevLines;
    const char* text; // after "You may not read and write <port>: it belongs to user root and group <group>."
    const char* fix;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const PermissionCase& param, std::ostream* out)
{
    *out << param.name;
}

class PortDoctorPermission : public PortDoctor, public testing::WithParamInterface<PermissionCase>
{
};

// As an unprivileged user (the superuser passes every check) the doctor names the owner and group,
// what the udev rule has done for the adapter, and the one fix that helps.
TEST_P(PortDoctorPermission, NamesOwnerGroupRuleAndFix)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to check as another user: a file of one's own opens";
    const PermissionCase& param = GetParam();
    const QString port = m_system.AddUsbPort(Ftdi());
    m_system.AddUdevRecord(QStringLiteral("188:0"), param.udevLines);
    // The device gets the row's mode, and the fake root is opened to 0755, so the unprivileged
    // child can reach the path and is refused only by the device's own mode.
    ASSERT_EQ(chmod(QFile::encodeName(port).constData(), param.mode), 0);
    ASSERT_EQ(chmod(QFile::encodeName(m_system.Path(QString())).constData(), 0755), 0);
    // The group, the owner and both expected strings are worked out here, as root, before the
    // child drops its privileges.
    const QString group = QFileInfo(port).group();
    const SystemRoots roots = m_system.Roots();
    const std::string expectedText =
        QStringLiteral("You may not read and write %1: it belongs to user %2 and group %3.%4")
            .arg(port, QFileInfo(port).owner(), group, QString::fromUtf8(param.text))
            .toStdString();
    const std::string expectedFix = QString::fromUtf8(param.fix).arg(group).toStdString();
    // Loads the catalogue before the child is forked, so the child, running as nobody, uses the
    // texts already in memory.
    GetLangCode(); // the catalogue is loaded here, before the check runs as another user
    GTEST_FLAG_SET(death_test_style, "fast"); // the child keeps this process's catalogue
    // The child drops its supplementary groups, then its group and user ids. Exit 2 means the drop
    // failed, and 1 means a wrong diagnosis. Every cause is printed to stderr so a failure shows
    // what the doctor said.
    EXPECT_EXIT(
        {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            const std::vector<PortCause> causes = DiagnosePort(port, roots);
            const bool right = causes.size() == 1 && causes[0].kind == Kind::NoPermission &&
                               causes[0].Text().toStdString() == expectedText &&
                               causes[0].Fix().toStdString() == expectedFix;
            for (const PortCause& cause : causes)
                std::fprintf(stderr, "%s | %s\n", qPrintable(cause.Text()), qPrintable(cause.Fix()));
            _exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Three cases. At 0660 with no udev lines, the rule has not been applied. At 0660 with G:uaccess,
// the rule has been applied, and joining the group is the fix. At 0600, only the owner may open
// the device. The generator turns each case name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortDoctorPermission,
    testing::Values(
        PermissionCase{
            "RuleNotApplied",
            0660,
            {},
            " DrovaExt's udev rule covers this adapter (FTDI FT232R and FT245R) but has not been applied to "
            "it.",
            "Install the DrovaExt package (its udev rule is 70-drovaext-serial.rules), then plug the "
            "adapter in again."},
        PermissionCase{"RuleAppliedButNotTheDesktopUser",
                       0660,
                       {QStringLiteral("G:uaccess")},
                       "",
                       "Join group %1: sudo usermod -aG %1 $USER, then log out and in again."},
        PermissionCase{
            "OwnerOnly",
            0600,
            {QStringLiteral("G:uaccess")},
            "",
            "Only its owner may open it: ask the administrator for a udev rule that gives you the device."}),
    [](const testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.name); });

} // namespace
