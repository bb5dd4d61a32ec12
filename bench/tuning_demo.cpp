// Shows the tuning assistant's dialog, opened from the run-test page of the main window, after it has
// tuned the speed loop of a simulated drive: the predicted and measured speed of the last verification,
// their figures, and what the assistant said, waiting for Accept or Roll back.
//
//   drovaext-tuning-demo [--load light|medium|heavy|resonant] [--lang 4|9]
#include "BenchmarkDatabase.h"
#include "CMainDlg.h"
#include "CTuningAssistant.h"
#include "Database.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "Message.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !condition(); waited += 20)
        QTest::qWait(20);
    return condition();
}

int Fail(const char* what)
{
    std::fprintf(stderr, "drovaext-tuning-demo: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption load(QStringLiteral("load"), QStringLiteral("The simulated load (medium)."),
                                  QStringLiteral("PRESET"), QStringLiteral("medium"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("4 Chinese, 9 English (9)."),
                                  QStringLiteral("CODE"), QStringLiteral("9"));
    parser.addOptions({load, lang});
    parser.process(application);
    // The backup taken before the first change goes to a folder of the demo's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    OpenDatabase(BenchmarkDatabase());

    TestSettings settings(QStringLiteral("[Language]\nLangCode=%1\n").arg(parser.value(lang)));
    SimDrive sim(SimDriveOptions{.features = 7, .extraArgs = {QStringLiteral("--load"), parser.value(load)}});
    sim.Command(QStringLiteral("log off"));
    DriveSession session;
    CMainDlg window(session, BenchmarkDatabase(), settings.Read());
    window.resize(1000, 700);
    window.show();
    window.findChild<QComboBox*>(QStringLiteral("portBox"))->setEditText(sim.Port());
    window.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    if (!WaitFor([&] { return window.CurrentPage() == CMainDlg::InformationPage; }, 10000))
        return Fail("the simulated drive was not connected");
    window.SwitchPage(CMainDlg::RunTestPage);
    QTest::qWait(500);
    window.RunTest().findChild<QPushButton*>(QStringLiteral("tuningButton"))->click();
    CTuningAssistant* dialog = window.RunTest().TuningDialog();
    if (!dialog)
        return Fail("the tuning assistant did not open");
    // The envelope's confirmation is answered Yes.
    SetMessageHandler([](const Message&) { return MessageAnswer::Yes; });
    dialog->OnStart();
    if (!WaitFor([&] { return dialog->Assistant().CurrentState() == TuningAssistant::State::Tuned; }, 60000))
        return Fail("the assistant did not tune the drive");
    return application.exec();
}
