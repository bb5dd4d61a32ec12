// The main window with its pages against the simulated drive: connecting through the connection page,
// the information page, offline mode, the page refusals, both languages, layout and painting.
#include "BuiltDatabase.h"
#include "CADO.h"
#include "CBusMonitor.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "SerialPorts.h"
#include "SimWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// One value of the database, read with a query of the test's own.
QString QueryText(const QString& sql, const QString& column)
{
    // Each call opens a recordset on BuiltDatabase(), reads the named column of the first row, and
    // closes the recordset before returning, so no recordset stays open between queries. When no
    // row matches, the result is an empty QString, and callers can tell "no row" apart with
    // isEmpty.
    BuiltDatabase().OpenRecordset(sql);
    const QString text =
        BuiltDatabase().IsEOF() ? QString() : CADO::VariantToText(BuiltDatabase().GetField(column));
    // Closing before the return matters because the next helper call opens a new recordset through
    // BuiltDatabase() again.
    BuiltDatabase().Close();
    return text;
}

// The column, code and version are pasted into the SQL text with arg rather than bound, and the
// column name is also the field read back. Example: code 258, version 200 and column DriverType
// give "SELECT DriverType FROM DriverTable WHERE DriverCode = 258 AND ProtocolVerssion = 200".
QString DriverTableColumn(int code, int version, const QString& column)
{
    return QueryText(
        QStringLiteral("SELECT %1 FROM DriverTable WHERE DriverCode = %2 AND ProtocolVerssion = %3")
            .arg(column)
            .arg(code)
            .arg(version),
        column);
}

// Reads a catalogue text straight from LanguageTable instead of through GetLangText. The language
// tests can then compare the window with the column of the language under test, such as ENGLISH or
// CHINESE. The TextId is cast to quint32 so that arg formats it as a plain number.
QString CatalogueText(TextId id, const QString& language)
{
    return QueryText(
        QStringLiteral("SELECT %1 FROM LanguageTable WHERE LanId = %2").arg(language).arg(quint32(id)),
        language);
}

// The catalogue text with its one %s filled in, as the user reads it.
QString Filled(TextId format, TextId argument)
{
    // The argument text is also looked up in the current language, so the expected message matches
    // the window's in either language. replace substitutes every %s, not only the first.
    return GetLangText(format).replace(QStringLiteral("%s"), GetLangText(argument));
}

// findChild searches all descendants, not only direct children. A missing child throws instead of
// yielding null, so a renamed control fails the test with the missing name rather than crashing on
// a null dereference; gtest reports an exception escaping a test body as a failure.
template <typename T> T& Child(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no child ") + name);
    return *child;
}

// Fixture for the plain tests and, through inheritance, for ConnectingTest, FeatureMenuTest and
// LanguageTest, so its static helpers are reachable from every test in the file.
class MainWindowTest : public testing::Test
{
protected:
    static QString InfoBox(CMainDlg& window, const char* name)
    {
        // Throws through Child if the information page has no line edit with that object name.
        return Child<QLineEdit>(window.Information(), name).text();
    }

    // The firmware box is filled when the drive's answer arrives.
    static bool FirmwareShown(CMainDlg& window)
    {
        // Returns false if the box is still empty when the wait limit runs out; callers turn that
        // into an assertion failure before reading any other box.
        return WaitUntil([&] { return !InfoBox(window, "firmwareVersionBox").isEmpty(); }, 5000);
    }
};

// One parameter set for ConnectingTest. The first fields say what the simulated drive reports;
// storedProtocol and firmwareText say what the window is expected to derive from that report.
struct DriveCase
{
    const char* name;
    int driveCode;
    // The protocol version the simulated drive reports during identification.
    int protocol;
    int features;
    int firmware;
    // The protocol version the context is expected to hold, which is also the version used for the
    // DriverTable lookup. In the OldProtocol case the drive reports 150 and the context holds 200.
    int storedProtocol;
    // Expected firmware box text. In the cases below, firmware 250 is shown as "Ver 2.50" and
    // firmware 99 as "Ver 1.00".
    const char* firmwareText;
};

// gtest calls this overload to describe a parameter in failure output; printing only the name
// keeps the output short and matches the suffix of the instance name.
void PrintTo(const DriveCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds no members; it only joins the fixture's helpers with DriveCase parameters for TEST_P.
class ConnectingTest : public MainWindowTest, public testing::WithParamInterface<DriveCase>
{
};

// Connects to a published simulated drive and checks everything identification fills in: the
// context fields, the information page boxes and caption, and the running link watch. It then
// disconnects with the connection page's button and checks that the watch stops.
TEST_P(ConnectingTest, ShowsTheIdentifiedDriveOnTheInformationPage)
{
    const DriveCase& c = GetParam();
    SimDriveOptions options;
    options.driveCode = c.driveCode;
    options.protocol = c.protocol;
    options.features = c.features;
    options.firmware = c.firmware;
    options.publish = true; // so that the port scan lists it
    MessageRecorder messages;
    // LangCode 9 is the English case in LanguageTest, so every expected text comes from the
    // English catalogue. ShowDriverType=yes is what lets driveModelBox be visible further down;
    // the offline test shows it hidden without this setting.
    SimWindow shell({.drive = options,
                     .settings = QStringLiteral("[Language]\nLangCode=9\n[Display]\nShowDriverType=yes\n")});
    SimDrive& drive = shell.drive.sim;
    CMainDlg& window = shell.window;
    // isVisible is false for any widget whose top-level window is hidden, so the window must be
    // shown before the model box visibility check.
    window.show();

    ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));
    // The firmware box fills in after ConnectAndWait returns, so the test waits for it before
    // reading any box.
    ASSERT_TRUE(FirmwareShown(window));

    EXPECT_TRUE(messages.Messages().empty());
    const DriveContext& context = shell.Context();
    EXPECT_EQ(context.driverCode, c.driveCode);
    EXPECT_EQ(context.features, c.features);
    // Compares with storedProtocol, not the reported protocol; for OldProtocol the drive reports
    // 150 and 200 is expected.
    EXPECT_EQ(context.protocolVersion, c.storedProtocol);
    // A real connection sets useMode 1; the offline test expects 0 for the same field.
    EXPECT_EQ(context.useMode, 1);
    const QString expectedType =
        DriverTableColumn(c.driveCode, c.storedProtocol, QStringLiteral("DriverType"));
    // Guards the lookup itself: an empty DriverTable result would leave the following checks
    // comparing against nothing meaningful.
    ASSERT_FALSE(expectedType.isEmpty());
    EXPECT_EQ(InfoBox(window, "driveModelBox"), expectedType);
    EXPECT_EQ(context.driverTypeName, expectedType);
    // The parameter table name is DriverTable's ParaTable value with "_EN" appended; a ParaTable
    // value of P gives P_EN.
    EXPECT_EQ(context.paramTableName,
              DriverTableColumn(c.driveCode, c.storedProtocol, QStringLiteral("ParaTable")) +
                  QStringLiteral("_EN"));
    EXPECT_TRUE(Child<QLineEdit>(window.Information(), "driveModelBox").isVisible());
    EXPECT_EQ(InfoBox(window, "firmwareVersionBox"), QString::fromLatin1(c.firmwareText));
    // The tool version text is fixed and does not depend on the simulated drive.
    EXPECT_EQ(InfoBox(window, "toolVersionBox"), QStringLiteral("Ver 2.0.0"));
    EXPECT_EQ(window.Caption(), GetLangText(TextId::InformationPageCaption));
    // The watch may start a little after identification ends, hence a wait rather than an
    // immediate check.
    ASSERT_TRUE(WaitUntil([&] { return shell.IsLinkWatchRunning(); }, 2000));

    // Back on the connection page the button offers to disconnect, and does.
    window.NavigationButton(CMainDlg::ConnectionPage)->click();
    // The same button both connects and disconnects; only its text changes with the link state.
    QPushButton& connectButton = Child<QPushButton>(window.Connection(), "connectButton");
    EXPECT_EQ(connectButton.text(), GetLangText(TextId::DisconnectButton));
    connectButton.click();
    // Closing the port and leaving the busy state happen separately, so the test waits for both
    // before checking the button text.
    ASSERT_TRUE(
        WaitUntil([&] { return !shell.drive.session.IsLinkOpen() && !window.Connection().IsBusy(); }, 5000));
    EXPECT_EQ(connectButton.text(), GetLangText(TextId::ConnectButton));
    // The watch notices the closed port at its next tick and stops.
    shell.AdvanceWatch();
    EXPECT_TRUE(WaitUntil([&] { return !shell.IsLinkWatchRunning(); }, 2000));
    EXPECT_TRUE(messages.Messages().empty());
}

// The lambda names each instance after DriveCase::name, so the OldProtocol case runs as
// Drives/ConnectingTest.ShowsTheIdentifiedDriveOnTheInformationPage/OldProtocol. gtest accepts
// only letters, digits and underscores in such names, which the three names meet.
INSTANTIATE_TEST_SUITE_P(Drives, ConnectingTest,
                         testing::Values(DriveCase{"Default", kDefaultDrive.driveCode, kDefaultDrive.protocol,
                                                   kDefaultDrive.features, kDefaultDrive.firmware,
                                                   kDefaultDrive.protocol, "Ver 1.23"},
                                         // Below version 300 every drive speaks version 200.
                                         DriveCase{"OldProtocol", 258, 150, 6, 250, 200, "Ver 2.50"},
                                         DriveCase{"OldFirmware", 259, 310, 0, 99, 310, "Ver 1.00"}),
                         [](const testing::TestParamInfo<DriveCase>& info) {
                             return std::string(info.param.name);
                         });

// Points the session at a database file that cannot exist, so the DriverTable lookup fails while
// the serial connection itself still completes. The failure must become exactly one box, whose
// caption has %s replaced by the table name, and the drive type must fall back to the unknown-type
// text.
TEST_F(MainWindowTest, ADatabaseFailureDuringTheLookupIsShownOnceWithTheTableName)
{
    MessageRecorder messages;
    DriveSessionOptions options;
    options.databaseConnection =
        QStringLiteral("Provider=SQLCipher;Database Password=x;Data Source=/nonexistent/DATA.db");
    SimWindow shell({.session = options});
    SimDrive& drive = shell.drive.sim;

    ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));
    // ASSERT_EQ stops the test before Messages()[0] is read when no box, or more than one,
    // appeared.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("Connect error:")));
    EXPECT_EQ(messages.Messages()[0].caption,
              GetLangText(TextId::DbTableErrorCaption).replace("%s", "DriverTable"));
    EXPECT_EQ(shell.Context().driverTypeName, GetLangText(TextId::UnknownDriveType));
    EXPECT_EQ(InfoBox(shell.window, "driveModelBox"), GetLangText(TextId::UnknownDriveType));
}

// Drive codes 0 and -3 are both refused. Each iteration builds a fresh window and recorder, so the
// first case's box and link state cannot leak into the second.
TEST_F(MainWindowTest, ADriveWithoutAKnownCodeIsRefusedAndTheLinkClosed)
{
    for (const int code : {0, -3}) {
        SimDriveOptions options;
        options.driveCode = code;
        MessageRecorder messages;
        SimWindow shell({.drive = options});
        SimDrive& drive = shell.drive.sim;
        CMainDlg& window = shell.window;

        // Uses Connect rather than ConnectAndWait because this connection is expected to fail; the
        // test waits for the warning box instead.
        shell.Connect(drive.Port());
        ASSERT_TRUE(WaitUntil([&] { return !messages.Messages().empty(); }, 10000)) << code;

        ASSERT_EQ(messages.Messages().size(), 1u) << code;
        EXPECT_EQ(messages.Messages()[0].text, GetLangText(TextId::NoDriveAnswerText));
        EXPECT_EQ(messages.Messages()[0].caption, GetLangText(TextId::NoDriveAnswerCaption));
        EXPECT_EQ(messages.Messages()[0].icon, MessageIcon::Warning);
        EXPECT_FALSE(window.Connection().IsBusy()) << "a box the user must answer never says to wait";
        EXPECT_FALSE(shell.drive.session.IsLinkOpen());
        // The refused code still reaches the context, even though the link is closed and the page
        // stays on the connection page.
        EXPECT_EQ(shell.Context().driverCode, code);
        EXPECT_EQ(shell.Context().useMode, 1);
        EXPECT_EQ(window.CurrentPage(), CMainDlg::ConnectionPage);
        EXPECT_EQ(Child<QPushButton>(window.Connection(), "connectButton").text(),
                  GetLangText(TextId::ConnectButton));
        // A refused drive never starts the link watch, unlike a successful identification.
        EXPECT_FALSE(shell.IsLinkWatchRunning());
    }
}

// Each unusable port must yield one box whose text has %s replaced by the port name, with no link
// opened. An empty name gives PortNotChosen, a missing file PortNotFound, and a directory or
// /dev/null PortNotSerialDevice.
TEST_F(MainWindowTest, APortThatCannotBeUsedIsExplainedAndNeverConfigured)
{
    // The temporary directory supplies one path that surely exists and is no serial device, and
    // one inside it that surely does not exist, whatever devices the machine has. It is removed
    // when the test ends.
    QTemporaryDir directory;
    struct PortCase
    {
        QString port;
        TextId expected;
    };
    const PortCase cases[] = {
        {QString(), TextId::PortNotChosen},
        {directory.filePath(QStringLiteral("ttyUSB9")), TextId::PortNotFound},
        {directory.path(), TextId::PortNotSerialDevice},
        {QStringLiteral("/dev/null"), TextId::PortNotSerialDevice},
    };
    // One window serves every case; the recorder is created anew per case, so each case counts
    // only its own box.
    SimWindow shell;
    CMainDlg& window = shell.window;
    for (const PortCase& c : cases) {
        MessageRecorder messages;
        shell.Connect(c.port);
        ASSERT_TRUE(WaitUntil([&] { return !messages.Messages().empty(); }, 5000)) << c.port.toStdString();
        ASSERT_EQ(messages.Messages().size(), 1u) << c.port.toStdString();
        // For the empty port name the %s is replaced by an empty string, so the expected text is
        // the catalogue text with the placeholder removed.
        const QString expected = GetLangText(c.expected).replace(QStringLiteral("%s"), c.port);
        EXPECT_EQ(messages.Messages()[0].text, expected);
        EXPECT_EQ(messages.Messages()[0].caption, GetLangText(TextId::NoDriveAnswerCaption));
        EXPECT_FALSE(window.Connection().IsBusy());
        EXPECT_FALSE(shell.drive.session.IsLinkOpen());
        EXPECT_EQ(window.CurrentPage(), CMainDlg::ConnectionPage);
    }
}

TEST_F(MainWindowTest, ABaudRateTheLinkDoesNotSupportIsNamedWithTheSupportedOnes)
{
    MessageRecorder messages;
    SimWindow shell;
    SimDrive& drive = shell.drive.sim;
    // Relies on baudBox being editable: setEditText changes nothing on a non-editable QComboBox.
    // The value 1234 is not in the supported list.
    Child<QComboBox>(shell.window.Connection(), "baudBox").setEditText(QStringLiteral("1234"));
    shell.Connect(drive.Port());
    ASSERT_TRUE(WaitUntil([&] { return !messages.Messages().empty(); }, 5000));
    // The message names the typed rate and the supported list, which SupportedBaudRatesText
    // returns as a std::string and which is converted for the comparison.
    EXPECT_EQ(messages.Messages()[0].text, FormatLangText(TextId::BaudRateUnsupported, "1234",
                                                          QString::fromStdString(SupportedBaudRatesText())));
    EXPECT_FALSE(shell.drive.session.IsLinkOpen());
}

// Station 0 is the broadcast address: every drive on the bus would obey and none answer.
TEST_F(MainWindowTest, AStationOutsideOneTo63IsRefusedBeforeAnythingIsSent)
{
    SimWindow shell;
    SimDrive& drive = shell.drive.sim;
    // "0", "64" and "300" are out of range, "-1" is negative, and "abc", "" and "1.5" are not
    // whole numbers. Every one gets the same StationInvalid text.
    for (const char* station : {"0", "64", "300", "abc", "", "-1", "1.5"}) {
        MessageRecorder messages;
        shell.Connect(drive.Port(), QLatin1String(station));
        // A short fixed pause instead of waiting for a box: the refusal must come before anything
        // is sent, and the size check then also catches a second box arriving within the pause.
        ProcessEventsFor(50);
        ASSERT_EQ(messages.Messages().size(), 1u) << station;
        EXPECT_EQ(messages.Messages()[0].text, GetLangText(TextId::StationInvalid)) << station;
        EXPECT_FALSE(shell.drive.session.IsLinkOpen()) << station;
        EXPECT_EQ(shell.window.CurrentPage(), CMainDlg::ConnectionPage);
    }
}

// While the drive is being identified the page waits and keeps the window from switching away.
TEST_F(MainWindowTest, ConnectingToASilentDriveKeepsTheWindowResponsiveAndThePageBusy)
{
    MessageRecorder messages;
    SimWindow shell;
    SimDrive& drive = shell.drive.sim;
    // "silent on" makes the simulated drive stop answering, so identification runs until it gives
    // up.
    ASSERT_TRUE(drive.Command(QStringLiteral("silent on")).startsWith(QLatin1String("OK")));
    CMainDlg& window = shell.window;

    shell.Connect(drive.Port());
    // Checked right after Connect without processing events, so the busy state and the
    // ConnectingButton text must be set before Connect returns.
    EXPECT_TRUE(window.Connection().IsBusy());
    EXPECT_EQ(Child<QPushButton>(window.Connection(), "connectButton").text(),
              GetLangText(TextId::ConnectingButton));
    // Switching away while busy is refused with one box naming the connection page, and the
    // current page does not change.
    window.NavigationButton(CMainDlg::AlarmsPage)->click();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, Filled(TextId::PageBusyText, TextId::ConnectPageCaption));
    EXPECT_EQ(messages.Messages()[0].caption, GetLangText(TextId::PageBusyCaption));
    EXPECT_EQ(window.CurrentPage(), CMainDlg::ConnectionPage);

    // The second box comes when identification gives up on the silent drive; it is the same
    // NoDriveAnswerText a refused drive code gets.
    ASSERT_TRUE(WaitUntil([&] { return messages.Messages().size() == 2; }, 10000));
    EXPECT_EQ(messages.Messages()[1].text, GetLangText(TextId::NoDriveAnswerText));
    EXPECT_FALSE(window.Connection().IsBusy());
}

// By default the port box lists ScanPorts(); checking listAllBox lists ListAllSerialDevices()
// instead, and unchecking restores the scan. Each refill selects the first item.
TEST_F(MainWindowTest, ThePortBoxListsPresentPortsOrEveryDeviceNode)
{
    SimDriveOptions options;
    options.publish = true;
    SimWindow shell({.drive = options});
    SimDrive& drive = shell.drive.sim;
    CMainDlg& window = shell.window;
    QComboBox& ports = Child<QComboBox>(window.Connection(), "portBox");
    const auto items = [&ports] {
        QStringList texts;
        for (int i = 0; i < ports.count(); ++i)
            texts.append(ports.itemText(i));
        return texts;
    };
    // Guards the comparison below: the published drive must be in the scan for the listed items to
    // include it.
    ASSERT_TRUE(ScanPorts().contains(drive.Port()));

    EXPECT_EQ(items(), ScanPorts());
    EXPECT_EQ(ports.currentIndex(), 0);
    QCheckBox& listAll = Child<QCheckBox>(window.Connection(), "listAllBox");
    listAll.click();
    EXPECT_EQ(items(), ListAllSerialDevices());
    EXPECT_EQ(ports.currentIndex(), 0);
    listAll.click();
    EXPECT_EQ(items(), ScanPorts());

    // A port the box does not list can be preselected; it is typed into the box.
    window.Connection().PreselectPort(QStringLiteral("/dev/ttyUSB5"));
    EXPECT_EQ(ports.currentText(), QStringLiteral("/dev/ttyUSB5"));
    // A port the box already lists is selected as its item instead of being typed in.
    window.Connection().PreselectPort(drive.Port());
    EXPECT_EQ(ports.currentIndex(), ports.findText(drive.Port()));
}

// The simulated drive uses station 63 while the station box starts at 1, so a successful
// identification shows the chosen station reached the link calls. The box offers exactly 1 to 63,
// and the baud box starts at 38400 with 115200 as its second item.
TEST_F(MainWindowTest, TheStationBoxChoosesTheStationOfEveryLinkCall)
{
    SimDriveOptions options;
    options.station = 63;
    MessageRecorder messages;
    SimWindow shell({.drive = options});
    SimDrive& drive = shell.drive.sim;
    CMainDlg& window = shell.window;

    QComboBox& stations = Child<QComboBox>(window.Connection(), "stationBox");
    EXPECT_EQ(stations.count(), 63);
    EXPECT_EQ(stations.itemText(0), QStringLiteral("1"));
    EXPECT_EQ(stations.currentText(), QStringLiteral("1"));
    EXPECT_EQ(stations.itemText(62), QStringLiteral("63"));
    QComboBox& bauds = Child<QComboBox>(window.Connection(), "baudBox");
    EXPECT_EQ(bauds.currentText(), QStringLiteral("38400"));
    EXPECT_EQ(bauds.itemText(1), QStringLiteral("115200"));

    ASSERT_TRUE(shell.ConnectAndWait(drive.Port(), QStringLiteral("63")));
    EXPECT_EQ(shell.Context().station, 63);
    EXPECT_EQ(shell.Context().driverCode, kDefaultDrive.driveCode);
    EXPECT_TRUE(messages.Messages().empty());
}

// Connects once so the context keeps protocol version 310, disconnects, then uses the offline
// button. The information page must show without a link, with code 0, useMode 0 and the no-drive
// firmware text.
TEST_F(MainWindowTest, OfflineModeShowsTheInformationPageWithoutALink)
{
    MessageRecorder messages;
    SimWindow shell(
        {.settings = QStringLiteral("[Language]\nLangCode=9\n[ConnectType]\nOfflineMode=true\n")});
    SimDrive& drive = shell.drive.sim;
    CMainDlg& window = shell.window;
    window.show();
    QPushButton& offline = Child<QPushButton>(window.Connection(), "offlineButton");
    ASSERT_TRUE(offline.isVisible());
    EXPECT_EQ(offline.text(), GetLangText(TextId::OfflineModeButton));
    // This real connection is what leaves protocol version 310 in the context for the offline
    // checks below.
    ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));
    window.SwitchPage(CMainDlg::ConnectionPage);
    shell.Connect(drive.Port()); // disconnects
    ASSERT_TRUE(
        WaitUntil([&] { return !shell.drive.session.IsLinkOpen() && !window.Connection().IsBusy(); }, 5000));

    offline.click();
    ASSERT_TRUE(WaitUntil([&] { return window.CurrentPage() == CMainDlg::InformationPage; }, 5000));
    // Offline, FirmwareShown ends once the box holds the NoDriveConnected text, since any
    // non-empty text counts.
    ASSERT_TRUE(FirmwareShown(window));

    EXPECT_EQ(shell.Context().driverCode, 0);
    EXPECT_EQ(shell.Context().useMode, 0);
    EXPECT_EQ(shell.Context().protocolVersion, 310) << "kept from the last connection";
    // DriverTable may or may not have a row for code 0 at version 310; either way the expectation
    // matches, falling back to the unknown-type text when the lookup is empty.
    const QString offlineType = DriverTableColumn(0, 310, QStringLiteral("DriverType"));
    EXPECT_EQ(shell.Context().driverTypeName,
              offlineType.isEmpty() ? GetLangText(TextId::UnknownDriveType) : offlineType);
    // Without a drive there is no firmware version to read, and the page says so instead of a number.
    EXPECT_EQ(InfoBox(window, "firmwareVersionBox"), GetLangText(TextId::NoDriveConnected));
    // The drive-model box is hidden unless the settings ask for it.
    EXPECT_FALSE(Child<QLineEdit>(window.Information(), "driveModelBox").isVisible());
    // With no port open, the watch's first tick ends it.
    shell.AdvanceWatch();
    EXPECT_TRUE(WaitUntil([&] { return !shell.IsLinkWatchRunning(); }, 2000));
    EXPECT_TRUE(messages.Messages().empty());
}

// The bus monitor stands beside the pages in a window of its own and shows the connection's frames.
TEST_F(MainWindowTest, TheDisplayMenuOpensTheBusMonitorWithTheConnectionsFrames)
{
    // Opening the bus monitor twice must keep a single monitor, shown as its own top-level window,
    // and must leave the current page alone.
    MessageRecorder messages;
    SimWindow shell;
    CMainDlg& window = shell.window;
    window.show();
    ASSERT_TRUE(shell.ConnectAndWait(shell.drive.sim.Port()));
    window.MenuAction(CMainDlg::MenuCommand::BusMonitor)->trigger();
    // findChild finds the monitor although it is a separate window, so it is a child of the main
    // window; isWindow then confirms it is top-level.
    CBusMonitor* monitor = window.findChild<CBusMonitor*>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_TRUE(monitor->isWindow());
    // Waits for at least 8 rows, the frames the identification exchanged.
    EXPECT_TRUE(WaitUntil([&] { return monitor->Table().model()->rowCount() >= 8; }, 3000))
        << "the identification's requests and replies";
    window.MenuAction(CMainDlg::MenuCommand::BusMonitor)->trigger();
    EXPECT_EQ(window.findChildren<CBusMonitor*>().size(), 1) << "one monitor window";
    EXPECT_EQ(window.CurrentPage(), CMainDlg::InformationPage);
}

// Every page's link actions, found by the names of their controls.
std::vector<QWidget*> LinkActions(CMainDlg& window)
{
    // Three buttons found by name, plus every QPushButton named exactly "button" on the object
    // dictionary and register tool pages. The caller expects 7 in total, so those two pages
    // together hold four such buttons.
    std::vector<QWidget*> actions{
        &Child<QPushButton>(*window.PageWidget(CMainDlg::AlarmsPage), "readButton"),
        &Child<QPushButton>(*window.PageWidget(CMainDlg::AlarmsPage), "clearButton"),
        &Child<QPushButton>(window.RunTest(), "startButton")};
    for (const int page : {CMainDlg::ObjectDictionaryPage, CMainDlg::RegisterToolPage})
        for (QPushButton* button :
             window.PageWidget(page)->findChildren<QPushButton*>(QStringLiteral("button")))
            actions.push_back(button);
    return actions;
}

TEST_F(MainWindowTest, WithoutADriveThePagesOfferNoLinkAction)
{
    // Runs once in English (9) and once in Chinese (4); SCOPED_TRACE adds the language code to
    // each failure in the iteration.
    for (const int langCode : {9, 4}) {
        SCOPED_TRACE(langCode);
        MessageRecorder messages;
        SimWindow shell(
            {.settings =
                 QStringLiteral("[Language]\nLangCode=%1\n[ConnectType]\nOfflineMode=true\n").arg(langCode)});
        SimDrive& drive = shell.drive.sim;
        CMainDlg& window = shell.window;
        window.show();
        const std::vector<QWidget*> actions = LinkActions(window);
        ASSERT_EQ(actions.size(), 7u);
        const QString noDrive = GetLangText(TextId::NoDriveConnected);
        // Without this guard, an empty NoDriveConnected text would make disabled and enabled
        // actions both expect an empty tool tip, and the check could not tell them apart.
        ASSERT_FALSE(noDrive.isEmpty());
        // Every action must be enabled with no tool tip when a drive is connected, or disabled
        // with the NoDriveConnected tool tip otherwise.
        const auto offered = [&](bool expected) {
            for (const QWidget* action : actions) {
                EXPECT_EQ(action->isEnabled(), expected) << action->objectName().toStdString();
                EXPECT_EQ(action->toolTip(), expected ? QString() : noDrive)
                    << action->objectName().toStdString();
            }
        };
        offered(false);
        window.SwitchPage(CMainDlg::InformationPage);
        EXPECT_EQ(InfoBox(window, "firmwareVersionBox"), noDrive);

        window.SwitchPage(CMainDlg::ConnectionPage);
        ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));
        offered(true);
        window.SwitchPage(CMainDlg::ConnectionPage);
        shell.Connect(drive.Port()); // disconnects
        ASSERT_TRUE(WaitUntil(
            [&] { return !shell.drive.session.IsLinkOpen() && !window.Connection().IsBusy(); }, 5000));
        // Disconnecting disables every action again, the same as before the first connection.
        offered(false);
        // Offline mode is no drive either.
        Child<QPushButton>(window.Connection(), "offlineButton").click();
        ASSERT_TRUE(WaitUntil([&] { return window.CurrentPage() == CMainDlg::InformationPage; }, 5000));
        // Offline mode enables none of the actions, although it shows the information page as a
        // connection does.
        offered(false);
        EXPECT_TRUE(messages.Messages().empty());
    }
}

TEST_F(MainWindowTest, TheOfflineButtonIsHiddenUnlessTheSettingsOfferIt)
{
    // An empty value, "0" and "no" all keep offlineButton hidden; only "true", in the offline
    // tests, shows it.
    for (const char* value : {"", "0", "no"}) {
        SimWindow shell(
            {.settings =
                 QStringLiteral("[Language]\nLangCode=9\n[ConnectType]\nOfflineMode=%1\n").arg(value)});
        shell.window.show();
        EXPECT_FALSE(Child<QPushButton>(shell.window.Connection(), "offlineButton").isVisible()) << value;
    }
}

// Per the instantiation, feature bit 2 offers the object dictionary and bit 4 the register tool: 6
// offers both, 0 and 1 neither.
struct FeatureCase
{
    int32_t features;
    bool objectDictionary;
    bool registerTool;
};

void PrintTo(const FeatureCase& c, std::ostream* out)
{
    *out << "features " << c.features;
}

class FeatureMenuTest : public MainWindowTest, public testing::WithParamInterface<FeatureCase>
{
};

// Each optional page is tried from the connection page with the recorder cleared, so every menu
// command is judged alone. An offered page opens with its caption; one that is not offered leaves
// the page unchanged and gives one warning naming the page.
TEST_P(FeatureMenuTest, OptionalPagesOpenOnlyWhenTheDriveOffersThem)
{
    const FeatureCase& c = GetParam();
    SimDriveOptions options;
    options.features = c.features;
    MessageRecorder messages;
    SimWindow shell({.drive = options});
    SimDrive& drive = shell.drive.sim;
    CMainDlg& window = shell.window;
    ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));

    struct Item
    {
        CMainDlg::MenuCommand command;
        int page;
        TextId caption;
        bool enabled;
    };
    for (const Item& item : {Item{CMainDlg::MenuCommand::ObjectDictionary, CMainDlg::ObjectDictionaryPage,
                                  TextId::ObjectDictionaryPageCaption, c.objectDictionary},
                             Item{CMainDlg::MenuCommand::RegisterTool, CMainDlg::RegisterToolPage,
                                  TextId::RegisterToolPageCaption, c.registerTool}}) {
        window.SwitchPage(CMainDlg::ConnectionPage);
        messages.Clear();
        window.MenuAction(item.command)->trigger();
        if (item.enabled) {
            EXPECT_EQ(window.CurrentPage(), item.page);
            // isVisibleTo checks visibility relative to the window, which works here although the
            // window is never shown.
            EXPECT_TRUE(window.PageWidget(item.page)->isVisibleTo(&window));
            EXPECT_EQ(window.Caption(), GetLangText(item.caption));
            EXPECT_TRUE(messages.Messages().empty());
        } else {
            EXPECT_EQ(window.CurrentPage(), CMainDlg::ConnectionPage);
            ASSERT_EQ(messages.Messages().size(), 1u);
            EXPECT_EQ(messages.Messages()[0].text, Filled(TextId::PageNotSupportedText, item.caption));
            EXPECT_EQ(messages.Messages()[0].caption, GetLangText(TextId::PageNotSupportedCaption));
            EXPECT_EQ(messages.Messages()[0].icon, MessageIcon::Warning);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FeatureBits, FeatureMenuTest,
                         testing::Values(FeatureCase{0, false, false}, FeatureCase{1, false, false},
                                         FeatureCase{2, true, false}, FeatureCase{4, false, true},
                                         FeatureCase{6, true, true}),
                         [](const testing::TestParamInfo<FeatureCase>& info) {
                             // Names the instances by feature value, such as
                             // FeatureBits/FeatureMenuTest.OptionalPagesOpenOnlyWhenTheDriveOffersThem/Features6.
                             return "Features" + std::to_string(info.param.features);
                         });

// Starts a test on the run test page, then tries five navigation buttons, including the run test
// page's own, and four menu commands. All nine must be refused with the same box, and only
// stopping the test frees navigation.
TEST_F(MainWindowTest, ARunningTestKeepsTheRunTestPage)
{
    MessageRecorder messages;
    SimWindow shell;
    SimDrive& drive = shell.drive.sim; // features 6: both optional pages are offered
    CMainDlg& window = shell.window;
    ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));
    window.NavigationButton(CMainDlg::RunTestPage)->click();
    ASSERT_EQ(window.CurrentPage(), CMainDlg::RunTestPage);
    QPushButton& start = Child<QPushButton>(window.RunTest(), "startButton");
    start.click();
    // The test must already be running when the click returns, or the refusals below would not
    // apply.
    ASSERT_TRUE(window.RunTest().IsTestRunning());

    for (const int page : {CMainDlg::ConnectionPage, CMainDlg::ParametersPage, CMainDlg::RunTestPage,
                           CMainDlg::InformationPage, CMainDlg::AlarmsPage})
        window.NavigationButton(page)->click();
    for (const auto command : {CMainDlg::MenuCommand::Connect, CMainDlg::MenuCommand::Help,
                               CMainDlg::MenuCommand::ObjectDictionary, CMainDlg::MenuCommand::RegisterTool})
        window.MenuAction(command)->trigger();

    // Five navigation clicks plus four menu commands give exactly nine refusals.
    ASSERT_EQ(messages.Messages().size(), 9u);
    for (const Message& message : messages.Messages()) {
        EXPECT_EQ(message.text, Filled(TextId::TestRunningRefusalText, TextId::RunTestPageCaption));
        EXPECT_EQ(message.caption, GetLangText(TextId::TestRunningRefusalCaption));
    }
    EXPECT_EQ(window.CurrentPage(), CMainDlg::RunTestPage);
    EXPECT_EQ(window.Caption(), GetLangText(TextId::RunTestPageCaption));

    start.click(); // Stop
    // Stopping may take a while, so the test waits before checking that navigation works again.
    ASSERT_TRUE(WaitUntil([&] { return !window.RunTest().IsTestRunning(); }, 10000));
    window.NavigationButton(CMainDlg::AlarmsPage)->click();
    EXPECT_EQ(window.CurrentPage(), CMainDlg::AlarmsPage);
}

// Each navigation button shows its page and hides every other, and the caption bar and the button
// text both show that page's catalogue caption.
TEST_F(MainWindowTest, NavigationShowsOnePageAndNamesItInTheCaptionBar)
{
    MessageRecorder messages;
    SimWindow shell;
    CMainDlg& window = shell.window;
    window.show();
    EXPECT_EQ(window.CurrentPage(), CMainDlg::ConnectionPage);
    EXPECT_EQ(window.Caption(), GetLangText(TextId::ConnectPageCaption));

    struct Step
    {
        int page;
        TextId caption;
    };
    for (const Step step : {Step{CMainDlg::ParametersPage, TextId::ParametersPageCaption},
                            Step{CMainDlg::RunTestPage, TextId::RunTestPageCaption},
                            Step{CMainDlg::AlarmsPage, TextId::AlarmsPageCaption},
                            Step{CMainDlg::InformationPage, TextId::InformationPageCaption},
                            Step{CMainDlg::ConnectionPage, TextId::ConnectPageCaption}}) {
        window.NavigationButton(step.page)->click();
        EXPECT_EQ(window.CurrentPage(), step.page);
        EXPECT_EQ(window.Caption(), GetLangText(step.caption));
        EXPECT_EQ(window.NavigationButton(step.page)->text(), GetLangText(step.caption));
        // The loop over ConnectionPage to RegisterToolPage relies on those page numbers being
        // consecutive.
        for (int page = CMainDlg::ConnectionPage; page <= CMainDlg::RegisterToolPage; ++page)
            EXPECT_EQ(window.PageWidget(page)->isVisible(), page == step.page) << page;
    }
    // A page number outside 1 to 7 hides every page and keeps the caption.
    window.SwitchPage(9);
    EXPECT_EQ(window.CurrentPage(), CMainDlg::NoPage);
    // The caption stays at the last step's caption, which is the connection page because it comes
    // last in the list.
    EXPECT_EQ(window.Caption(), GetLangText(TextId::ConnectPageCaption));
    for (int page = CMainDlg::ConnectionPage; page <= CMainDlg::RegisterToolPage; ++page)
        EXPECT_FALSE(window.PageWidget(page)->isVisible());
    EXPECT_TRUE(messages.Messages().empty());
}

// Help leads to the information page. Exit hides the window, which isVisible then reports.
TEST_F(MainWindowTest, TheMenuSwitchesPagesAndExitCloses)
{
    SimWindow shell;
    CMainDlg& window = shell.window;
    window.show();
    const std::pair<CMainDlg::MenuCommand, int> commands[] = {
        {CMainDlg::MenuCommand::ParameterManage, CMainDlg::ParametersPage},
        {CMainDlg::MenuCommand::RunTesting, CMainDlg::RunTestPage},
        {CMainDlg::MenuCommand::Alarm, CMainDlg::AlarmsPage},
        {CMainDlg::MenuCommand::Help, CMainDlg::InformationPage},
        {CMainDlg::MenuCommand::Connect, CMainDlg::ConnectionPage},
    };
    for (const auto& [command, page] : commands) {
        window.MenuAction(command)->trigger();
        EXPECT_EQ(window.CurrentPage(), page);
    }
    window.MenuAction(CMainDlg::MenuCommand::Exit)->trigger();
    EXPECT_FALSE(window.isVisible());
}

// The column is the LanguageTable column for the language, faceLanguage the prefix in the face
// image paths, and menus and commands the expected menu texts in menu bar order.
struct LanguageCase
{
    const char* name;
    int langCode;
    const char* column;
    const char* faceLanguage;
    QStringList menus;
    QStringList commands;
};

void PrintTo(const LanguageCase& c, std::ostream* out)
{
    *out << c.name;
}

class LanguageTest : public MainWindowTest, public testing::WithParamInterface<LanguageCase>
{
};

TEST_P(LanguageTest, CaptionsMenusAndFacesFollowTheCatalogue)
{
    const LanguageCase& c = GetParam();
    SimWindow shell({.settings = QStringLiteral("[Language]\nLangCode=%1\n").arg(c.langCode)});
    CMainDlg& window = shell.window;
    const QString column = QString::fromLatin1(c.column);

    EXPECT_EQ(window.Caption(), CatalogueText(TextId::ConnectPageCaption, column));
    EXPECT_EQ(Child<QPushButton>(window.Connection(), "connectButton").text(),
              CatalogueText(TextId::ConnectButton, column));
    EXPECT_EQ(Child<QCheckBox>(window.Connection(), "listAllBox").text(),
              CatalogueText(TextId::ListAllPortsCheck, column));
    window.NavigationButton(CMainDlg::AlarmsPage)->click();
    EXPECT_EQ(window.Caption(), CatalogueText(TextId::AlarmsPageCaption, column));

    QStringList menus;
    QStringList commands;
    // The commands are gathered menu after menu into one list, so both the order and the grouping
    // of the menu bar must match the case.
    for (QAction* menu : window.findChild<QMenuBar*>()->actions()) {
        menus.append(menu->text());
        for (QAction* command : menu->menu()->actions())
            commands.append(command->text());
    }
    EXPECT_EQ(menus, c.menus);
    EXPECT_EQ(commands, c.commands);

    // For English this expects ":/faces/en_info_hover.png".
    EXPECT_EQ(window.NavigationButton(CMainDlg::InformationPage)->GetFaces().hover,
              QStringLiteral(":/faces/%1_info_hover.png").arg(c.faceLanguage));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageTest,
    testing::Values(LanguageCase{"English",
                                 9,
                                 "ENGLISH",
                                 "en",
                                 {"Communication", "Display", "Information"},
                                 {"Connect", "Exit", "Parameter Manage", "Run Testing", "Alarm",
                                  "Object Dictionary", "Register Tool", "Bus Monitor", "Help"}},
                    LanguageCase{"Chinese",
                                 4,
                                 "CHINESE",
                                 "zh",
                                 {"通信", "显示", "信息"},
                                 {"连接驱动器", "退  出", "参数管理", "试运行", "报警", "对象字典读写",
                                  "寄存器读取", "总线监视", "帮助信息"}}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TheTitleComesFromTheSettings)
{
    // Without a Caption setting the window gets a fixed default title.
    EXPECT_EQ(SimWindow().window.windowTitle(), QStringLiteral("DrovaExt"));
    const SimWindow captioned({.settings = QStringLiteral("[Display]\nCaption=Bench 3 drive tool\n")});
    EXPECT_EQ(captioned.window.windowTitle(), QStringLiteral("Bench 3 drive tool"));
}

// The panel, the caption bar and the page area are laid out on every resize and painted in their
// colours; the connection and information pages keep their controls centred.
TEST_F(MainWindowTest, LayoutFollowsTheWindowSize)
{
    SimWindow shell;
    CMainDlg& window = shell.window;
    window.show();
    // Waits until the window is exposed so that grab captures painted content.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QSize extra : {QSize(0, 0), QSize(300, 200)}) {
        window.resize(window.minimumSize() + extra);
        // Layout and painting follow from events, so events are processed briefly after each
        // resize before measuring.
        ProcessEventsFor(20);

        QWidget& page = *window.PageWidget(CMainDlg::ConnectionPage);
        const QRect area = page.geometry();
        // The page area keeps fixed margins from the window's right and bottom edges; QRect::right
        // and QRect::bottom return one less than x plus width, which the trailing 1 accounts for.
        EXPECT_EQ(area.right(), window.width() - 8 - 2 - 1);
        EXPECT_EQ(area.bottom(), window.height() - 5 - 2 - 1);

        const QImage image = window.grab().toImage();
        const int menuHeight = window.findChild<QMenuBar*>()->height();
        EXPECT_EQ(image.pixel(20, window.height() - 20), qRgb(206, 237, 250));          // navigation panel
        // The caption bar sits below the menu bar, so the sample point is offset by the menu bar's
        // height.
        EXPECT_EQ(image.pixel(area.x() + 10, menuHeight + 12), qRgb(48, 178, 200));     // caption bar
        EXPECT_EQ(image.pixel(area.x() + 10, area.bottom() - 10), qRgb(255, 255, 255)); // page area

        QComboBox& station = Child<QComboBox>(page, "stationBox");
        QComboBox& baud = Child<QComboBox>(page, "baudBox");
        QComboBox& port = Child<QComboBox>(page, "portBox");
        // A tolerance of one pixel allows for rounding when halving odd widths and heights.
        EXPECT_LE(std::abs(station.geometry().center().x() - page.width() / 2), 1);
        EXPECT_LE(std::abs(station.geometry().center().y() - page.height() / 2), 1);
        // The port, baud and station boxes stack upward with 20-pixel gaps, with the station box
        // centred, and the list-all box sits 10 pixels to the right of the port box.
        EXPECT_EQ(baud.y() + baud.height() + 20, station.y());
        EXPECT_EQ(port.y() + port.height() + 20, baud.y());
        EXPECT_EQ(port.x(), station.x());
        QCheckBox& listAll = Child<QCheckBox>(page, "listAllBox");
        EXPECT_EQ(listAll.x(), port.x() + port.width() + 10);

        QWidget& info = *window.PageWidget(CMainDlg::InformationPage);
        QLineEdit& model = Child<QLineEdit>(info, "driveModelBox");
        QLineEdit& firmware = Child<QLineEdit>(info, "firmwareVersionBox");
        // The drive-model box is centred horizontally, 20 pixels high, with the firmware box 50
        // pixels below it.
        EXPECT_LE(std::abs(model.geometry().center().x() - info.width() / 2), 1);
        EXPECT_EQ(model.height(), 20);
        EXPECT_EQ(firmware.y() - model.y(), 50);
    }
}

} // namespace
