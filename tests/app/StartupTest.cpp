// The start-up: the command line of the program, and InitInstance showing the main window with the
// port preselected until the window closes.
#include "Startup.h"
#include "CMainDlg.h"
#include "DesktopTest.h"
#include "ExeDir.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The comma expression runs RegisterDesktopTestEnvironment while statics are set up, before any
// test runs; the int only holds the result.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// One finished run: its exit code, with standard output and standard error decoded from the local
// 8-bit encoding.
struct ProgramRun
{
    int exitCode;
    QString output;
    QString errors;
};

// With `display` false the program runs as on a machine without one: no display server, no platform.
ProgramRun RunProgram(const QStringList& arguments, bool display = true)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Offscreen lets the window-less options and the real start run without a screen; removing the
    // three variables instead leaves the program nothing that names a display or platform.
    if (display) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(variable));
    }
    program.setProcessEnvironment(environment);
    program.start(GetExeDir() + QStringLiteral("/drovaext"), arguments);
    // On a timeout the failure is recorded but the run is still returned, so later expectations
    // report whatever output there was.
    if (!program.waitForFinished(30000))
        ADD_FAILURE() << "drovaext did not end";
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(CommandLine, VersionAndHelp)
{
    const ProgramRun version = RunProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Trimming drops the trailing newline the program prints after the version.
    EXPECT_EQ(version.output.trimmed(), QStringLiteral("drovaext 2.0.0"));

    const ProgramRun help = RunProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.contains(QStringLiteral("--port <path>"))) << help.output.toStdString();

    // An unknown option must fail and name itself on standard error.
    const ProgramRun unknown = RunProgram({QStringLiteral("--colour")});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.errors.contains(QStringLiteral("colour"))) << unknown.errors.toStdString();
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay)
{
    // Both long and short forms must succeed and print something without any display.
    for (const char* option : {"--help", "--version", "-h", "-v"}) {
        const ProgramRun run = RunProgram({QLatin1String(option)}, false);
        EXPECT_EQ(run.exitCode, 0) << option << ": " << run.errors.toStdString();
        EXPECT_FALSE(run.output.isEmpty()) << option;
    }
}

TEST(InitInstance, ShowsTheMainWindowWithThePortTypedAndEndsWhenItCloses)
{
    TestSettings settings;
    MessageRecorder restoresTheHandler; // InitInstance installs the message box handler
    const QString port = QStringLiteral("/dev/ttyUSB7");
    QString shownPort;
    bool shown = false;
    // Polls every 20 ms while InitInstance runs its loop: any visible message box is a failure and
    // is closed so nothing blocks, and a visible main window has its port text recorded and is
    // then closed.
    QTimer inspector;
    QObject::connect(&inspector, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                ADD_FAILURE() << "unexpected message: " << box->text().toStdString();
                box->close();
            }
            auto* window = qobject_cast<CMainDlg*>(widget);
            if (window && window->isVisible()) {
                shown = true;
                shownPort =
                    window->Connection().findChild<QComboBox*>(QStringLiteral("portBox"))->currentText();
                window->close();
            }
        }
    });
    inspector.start(20);

    // Returns only once the inspector has closed the window.
    EXPECT_EQ(InitInstance(StartupOptions{port}), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shownPort, port);
}

} // namespace
