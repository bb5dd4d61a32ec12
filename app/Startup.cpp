#include "Startup.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "CMainDlg.h"
#include "Database.h"
#include "DriveSession.h"
#include "ExeDir.h"
#include "ExitSignals.h"
#include "MessageBoxHandler.h"
#include "Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets up and tunes closed-loop stepper and servo drives over a serial link."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Serial port to preselect on the connection page, such as /dev/ttyUSB0."),
        QStringLiteral("path"));
    parser.addOptions({help, version, port});
    CommandLine result;
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "drovaext: %s\n", qPrintable(parser.errorText()));
        result.exitCode = 1;
        return result;
    }
    if (parser.isSet(help)) {
        // helpText names the program by the application object, which does not exist yet.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("drovaext"))),
                   stdout);
        return result;
    }
    if (parser.isSet(version)) {
        std::printf("drovaext %s\n", DROVAEXT_VERSION);
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "drovaext: unexpected argument %s\n",
                     qPrintable(parser.positionalArguments().first()));
        result.exitCode = 1;
        return result;
    }
    result.run = StartupOptions{parser.value(port)};
    return result;
}

int InitInstance(const StartupOptions& options)
{
    InstallMessageBoxHandler();
    // The program's one database, handed down to what reads it; it outlives the window and the session.
    CADO database;
    // The database comes first: the catalogue, which the rest needs, is read from it.
    OpenDatabase(database);
    InstallQtTranslation(GetLangCode());
    const AppSettings settings = ReadAppSettings(EnvSettingPath());

    DriveSession session;
    CMainDlg mainWindow(session, database, settings);
    if (!options.port.isEmpty())
        mainWindow.Connection().PreselectPort(options.port);
    // A logout, a closed terminal or Ctrl+C ends the program only after a running test is stopped.
    ExitSignals exitSignals({SIGTERM, SIGHUP, SIGINT});
    QObject::connect(&exitSignals, &ExitSignals::Received, &mainWindow, &CMainDlg::EndForSignal);
    QObject::connect(&mainWindow, &CMainDlg::EndRequested, qApp, &QCoreApplication::exit);
    mainWindow.show();
    return QApplication::exec();
}
