// Shows the main window with the bus monitor beside it, after the connection, a block read, a write, a
// refused read, a reply with a wrong checksum and a read without a reply from a simulated drive: a
// picture of the monitor with each kind of entry. With --check, the connection page instead, with the
// port doctor's findings on the port (point the DROVAEXT_*_DIR variables at a tree of your own to show
// each cause).
//
//   drovaext-monitor-demo [--lang 4|9] [--check PORT]
#include "BenchmarkDatabase.h"
#include "CBusMonitor.h"
#include "CMainDlg.h"
#include "Database.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !condition(); waited += 20)
        QTest::qWait(20);
    return condition();
}

// The exchanges the monitor shows, made on the session's thread.
void MakeTraffic(DriveSession& session, SimDrive& sim)
{
    session.Submit(
        JobKind::Exclusive,
        [&sim](JobContext& job) {
            job.ReadBlock(DriveRegister::ChannelCode1, 4);
            job.Write(DriveRegister::SpeedKp, 800);
            job.Read(DriveRegister::SpeedKp);
            job.Read(40000);
            sim.Command(QStringLiteral("faults loss=0 crc=1 delay=0"));
            job.Read(DriveRegister::DriverCode);
            sim.Command(QStringLiteral("faults loss=1 crc=0 delay=0"));
            job.Read(DriveRegister::Alarm);
            sim.Command(QStringLiteral("faults loss=0 crc=0 delay=0"));
            job.Read(DriveRegister::Alarm);
        },
        nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("4 Chinese, 9 English (9)."),
                                  QStringLiteral("CODE"), QStringLiteral("9"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Show the port doctor on PORT."),
                                   QStringLiteral("PORT"));
    parser.addOptions({lang, check});
    parser.process(application);
    OpenDatabase(BenchmarkDatabase());

    TestSettings settings(QStringLiteral("[Language]\nLangCode=%1\n").arg(parser.value(lang)));
    if (parser.isSet(check)) {
        DriveSession session;
        CMainDlg window(session, BenchmarkDatabase(), settings.Read());
        window.show();
        window.Connection().PreselectPort(parser.value(check));
        window.findChild<QPushButton*>(QStringLiteral("checkPortButton"))->click();
        return application.exec();
    }
    SimDrive sim;
    sim.Command(QStringLiteral("log off"));
    DriveSession session;
    CMainDlg window(session, BenchmarkDatabase(), settings.Read());
    window.move(0, 0);
    window.show();
    window.findChild<QComboBox*>(QStringLiteral("portBox"))->setEditText(sim.Port());
    window.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    if (!WaitFor([&] { return window.CurrentPage() == CMainDlg::InformationPage; }, 10000)) {
        std::fprintf(stderr, "drovaext-monitor-demo: the simulated drive was not connected\n");
        return 1;
    }
    window.MenuAction(CMainDlg::MenuCommand::BusMonitor)->trigger();
    CBusMonitor* monitor = window.findChild<CBusMonitor*>();
    monitor->setGeometry(60, 330, 1320, 540);
    MakeTraffic(session, sim);
    return application.exec();
}
