#include "Startup.h"

#include "CLanguageManager.h"
#include "CMainDlg.h"
#include "Database.h"
#include "MessageBoxHandler.h"

#include <QApplication>
#include <QCommandLineParser>

StartupOptions ParseCommandLine(const QCoreApplication& application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sets up and tunes closed-loop stepper and servo drives over a serial link."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Serial port to preselect on the connection page, such as /dev/ttyUSB0."),
        QStringLiteral("path"));
    parser.addOption(portOption);
    parser.process(application);
    return StartupOptions{parser.value(portOption)};
}

int InitInstance(const StartupOptions& options)
{
    InstallMessageBoxHandler();
    // The database comes first: the catalogue, which the rest needs, is read from it.
    OpenDatabase();
    InstallQtTranslation(GetLangCode());

    CMainDlg mainWindow;
    if (!options.port.isEmpty())
        mainWindow.Connection().PreselectPort(options.port);
    mainWindow.show();
    return QApplication::exec();
}
