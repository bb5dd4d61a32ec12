// The start of the desktop program: the command line, the shared services, the main window.
#pragma once

#include <QString>

class QCoreApplication;

struct StartupOptions
{
    QString port; // preselected on the connection page; may be a path the port box does not list
};

// Reads the command line. --help and --version print their text and end the process, as does an
// unknown option (with a message and exit code 1).
StartupOptions ParseCommandLine(const QCoreApplication& application);

// Installs the message box handler, opens the database (showing its failure, then going on), loads
// Qt's own texts in the catalogue's language, then shows the main window and runs the event loop until
// the window closes. Returns the process's exit code.
int InitInstance(const StartupOptions& options);
