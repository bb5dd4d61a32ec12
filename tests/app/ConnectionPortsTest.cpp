// The connection page's port list and port doctor against simulated drives: ports with a by-id name
// listed first under that name, the port last connected to remembered by it in the user's settings and
// chosen again at the next start when it came back on another terminal, and the doctor's findings
// shown when a port cannot be opened and when asked for.
#include "BuiltDatabase.h"
#include "CADO.h"
#include "CConnect.h"
#include "FakeSystem.h"
#include "PortMemory.h"
#include "QStringPrinter.h"
#include "SerialPorts.h"
#include "SimWindow.h"

#include <QPlainTextEdit>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

const QString AdapterById = QStringLiteral("usb-Acme_RS485_Adapter_0042-if00-port0");

SimDriveOptions PublishedAt(int station)
{
    SimDriveOptions options;
    options.station = station;
    options.publish = true;
    return options;
}

template <typename T> T& Control(CMainDlg& window, const char* name)
{
    T* child = window.Connection().findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no control ") + name);
    return *child;
}

// Two starts of the program over one drive under test, whose settings hold the remembered port: the
// drive under test has no by-id name; the adapter's drive, published after it, has one.
TEST(ConnectionPorts, AByIdPortIsListedFirstAndRememberedAcrossANewTerminal)
{
    FakeSystem system;
    SimSession drive({.drive = PublishedAt(1), .connect = false});
    const QString other = drive.sim.Port(); // listed before the adapter's drive by its name
    std::optional<SimDrive> adapter(std::in_place, PublishedAt(2));
    system.AddByIdLink(AdapterById, adapter->Port());
    const QString label = AdapterById + QStringLiteral(" (%1)").arg(adapter->Port());
    {
        CMainDlg window(drive.session, BuiltDatabase(), drive.settings.Read());
        QComboBox& ports = Control<QComboBox>(window, "portBox");
        ASSERT_GE(ports.count(), 2);
        EXPECT_EQ(ports.itemText(0), label);
        EXPECT_EQ(ports.itemData(0).toString(), adapter->Port());
        EXPECT_GT(ports.findText(other), 0) << "the ports without a by-id name follow";
        EXPECT_LT(ScanPorts().indexOf(other), ScanPorts().indexOf(adapter->Port()));
        // The station box takes the adapter drive's station; the port box's entry is chosen as it is.
        Control<QComboBox>(window, "stationBox").setEditText(QStringLiteral("2"));
        ports.setCurrentIndex(0);
        Control<QPushButton>(window, "connectButton").click();
        ASSERT_TRUE(WaitUntil([&] { return window.CurrentPage() == CMainDlg::InformationPage; }, 10000));
    }
    ASSERT_TRUE(drive.session.DisconnectNow());
    EXPECT_EQ(QSettings(UserSettingsPath(), QSettings::IniFormat)
                  .value(QStringLiteral("Connection/Port"))
                  .toString(),
              system.Path(QStringLiteral("dev/serial/by-id/")) + AdapterById);

    // Unplugged and plugged in again: another terminal, the same by-id name.
    adapter.reset();
    SimDrive replugged(PublishedAt(2));
    system.AddByIdLink(AdapterById, replugged.Port());
    CMainDlg window(drive.session, BuiltDatabase(), drive.settings.Read());
    QComboBox& ports = Control<QComboBox>(window, "portBox");
    EXPECT_EQ(ports.currentText(), AdapterById + QStringLiteral(" (%1)").arg(replugged.Port()));
    EXPECT_EQ(window.Connection().ChosenPort(), replugged.Port());

    // A typed path is taken as it stands; the command line's port wins over the remembered one.
    ports.setEditText(other);
    EXPECT_EQ(window.Connection().ChosenPort(), other);
    window.Connection().PreselectPort(system.Path(QStringLiteral("dev/serial/by-id/")) + AdapterById);
    EXPECT_EQ(ports.currentIndex(), 0);
}

TEST(ConnectionPorts, TheDoctorExplainsAPortThatCannotBeOpenedAndChecksOneOnRequest)
{
    FakeSystem system;
    MessageRecorder messages;
    SimWindow shell;
    shell.window.show();
    QPlainTextEdit& diagnosis = Control<QPlainTextEdit>(shell.window, "diagnosisBox");
    EXPECT_FALSE(diagnosis.isVisible());

    const QString missing = system.Path(QStringLiteral("dev/ttyUSB7"));
    shell.Connect(missing);
    ASSERT_TRUE(WaitUntil([&] { return diagnosis.isVisible(); }, 5000));
    EXPECT_EQ(messages.Messages().size(), 1u) << "the failure is said once, in a box";
    EXPECT_EQ(diagnosis.toPlainText(),
              QStringLiteral("Port check of %1\n• %1 does not exist.\n   Fix: Plug the adapter "
                             "in, or choose a port that the list shows.")
                  .arg(missing));

    const QString held = system.AddUsbPort({.tty = QStringLiteral("ttyUSB0"),
                                            .vendor = QStringLiteral("0403"),
                                            .product = QStringLiteral("6001"),
                                            .driver = QStringLiteral("ftdi_sio")});
    system.AddProcess(4242, QStringLiteral("minicom"), {held});
    Control<QComboBox>(shell.window, "portBox").setEditText(held);
    diagnosis.clear();
    Control<QPushButton>(shell.window, "checkPortButton").click();
    ASSERT_TRUE(WaitUntil([&] { return !diagnosis.toPlainText().isEmpty(); }, 5000));
    EXPECT_TRUE(
        diagnosis.toPlainText().contains(held + QStringLiteral(" is held by minicom (process 4242).")))
        << diagnosis.toPlainText().toStdString();
    EXPECT_TRUE(diagnosis.toPlainText().contains(
        QStringLiteral("Fix: Close the port in that program, or end it: kill 4242")));
}

} // namespace
