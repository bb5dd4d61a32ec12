#include "Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("drovaext"));
    QApplication::setApplicationVersion(QStringLiteral(DROVAEXT_VERSION));
    const StartupOptions options = ParseCommandLine(application);
    return InitInstance(options);
}
