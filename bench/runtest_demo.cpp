// Shows the main window on the run-test page after a trapezoidal test at 1000 rpm against a simulated
// drive, with speed command and speed feedback on the oscilloscope: a picture of what the speed-loop
// gain does.
//
//   drovaext-runtest-demo [--speed-kp N] [--lang 4|9]     (the drive's speed-loop KP, register 31: 800)
#include "BenchmarkDatabase.h"
#include "CADO.h"
#include "CMainDlg.h"
#include "Database.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

// Looks up a child widget of the given type by object name, searching at any depth. If none is
// found it throws with the name, and since main does not catch it, the demo ends there.
template <typename Widget> Widget& Control(QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QLatin1String(name));
    if (!widget)
        throw std::runtime_error(std::string("no control ") + name);
    return *widget;
}

// Polls every 20 ms while qWait keeps the event loop running, so the connection and the page can
// make progress. The condition is checked once more at the end, so 10000 ms means at most 500
// waits.
bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !condition(); waited += 20)
        QTest::qWait(20);
    return condition();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption speedKp(QStringLiteral("speed-kp"), QStringLiteral("Speed-loop KP (800)."),
                                     QStringLiteral("N"), QStringLiteral("800"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("4 Chinese, 9 English (9)."),
                                  QStringLiteral("CODE"), QStringLiteral("9"));
    parser.addOptions({speedKp, lang});
    parser.process(application);
    OpenDatabase(BenchmarkDatabase());

    // The settings are built from in-memory text, and the --lang value is inserted without being
    // checked.
    TestSettings settings(
        QStringLiteral("[Language]\nLangCode=%1\n[RunTest]\nTorqueMode=true\n").arg(parser.value(lang)));
    SimDrive sim(SimDriveOptions{.features = 7});
    sim.Command(QStringLiteral("log off"));
    // The --speed-kp text goes into the simulator's set command as given, and this happens before
    // the session connects.
    sim.Command(QStringLiteral("set %1 %2").arg(DriveRegister::SpeedKp).arg(parser.value(speedKp)));
    DriveSession session;
    CMainDlg window(session, BenchmarkDatabase(), settings.Read());
    window.show();

    Control<QComboBox>(window.Connection(), "portBox").setEditText(sim.Port());
    Control<QPushButton>(window.Connection(), "connectButton").click();
    // The switch to the information page is taken as the sign that connecting has finished.
    if (!WaitFor([&] { return window.CurrentPage() == CMainDlg::InformationPage; }, 10000)) {
        std::fprintf(stderr, "drovaext-runtest-demo: the simulated drive was not connected\n");
        return 1;
    }
    window.SwitchPage(CMainDlg::RunTestPage);
    CRunTest& page = window.RunTest();
    // Runs the event loop for half a second after the page switch, before the fields are filled.
    QTest::qWait(500);
    Control<QLineEdit>(page, "speedEdit").setText(QStringLiteral("1000"));
    Control<QLineEdit>(page, "accelEdit").setText(QStringLiteral("200"));
    Control<QLineEdit>(page, "strokeEdit").setText(QStringLiteral("5"));
    Control<QLineEdit>(page, "sampleIntervalEdit").setText(QStringLiteral("4"));
    bool shown = false;
    // The lambda holds `shown` by reference, which stays valid because both the connection and the
    // variable live until main returns.
    QObject::connect(&page, &CRunTest::CaptureShown, [&shown] { shown = true; });
    QPushButton& start = Control<QPushButton>(page, "startButton");
    start.click();
    // Allows up to 20 s for the test to produce its first capture.
    if (!WaitFor([&] { return shown; }, 20000)) {
        std::fprintf(stderr, "drovaext-runtest-demo: no capture came\n");
        return 1;
    }
    start.click(); // the move stops; the capture stays on show
    // Leaves the window on screen until the user closes it.
    return application.exec();
}
