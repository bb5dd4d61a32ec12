// The start of the desktop program: the command line, the shared services, the main window.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct StartupOptions
{
    QString port; // preselected on the connection page; may be a path the port box does not list
};

// What the command line asks for: to run with these options, or to end at once with this exit
// status after printing help, the version or what is wrong. Needs no application object, so that
// --help and --version answer on a machine without a display.
struct CommandLine
{
    std::optional<StartupOptions> run;
    int exitCode = 0;
};
CommandLine ParseCommandLine(const QStringList& arguments);

// Installs the message box handler, opens the database (showing its failure, then going on), loads
// Qt's own texts in the catalogue's language, reads the settings, starts the drive session, then
// shows the main window and runs the event loop until the window closes, or a signal (SIGTERM, SIGHUP,
// SIGINT) ends the program once a running test is stopped. Returns the exit code: 128 plus the
// signal's number after a signal.
int InitInstance(const StartupOptions& options);
