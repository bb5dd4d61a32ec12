/*
 * Parses the command line before any QApplication exists, so help, version and errors print and
 * return at once; only a request to run builds the application.
 */
#include "Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.run)
        return commandLine.exitCode;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("drovaext"));
    QApplication::setApplicationVersion(QStringLiteral(DROVAEXT_VERSION));
    return InitInstance(*commandLine.run);
}
