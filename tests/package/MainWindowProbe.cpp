// A Qt plugin that the package test loads into the unpacked desktop program
// (QT_QPA_GENERIC_PLUGINS=drovaextprobe, QT_PLUGIN_PATH naming the folder above generic/), so that
// the test learns from outside what the program shows: every message box as a line "message: TEXT"
// (closed at once, so that the start goes on), and the main window as a line
// "main window: TITLE WIDTHxHEIGHT icon:yes|no", after which it closes the window as a user would and
// the program ends.
#include <QApplication>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void Report(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Returns whether the main window was found.
bool Inspect()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            Report(QStringLiteral("message: ") + box->text());
            box->done(QMessageBox::Ok);
        } else if (widget->inherits("CMainDlg")) {
            Report(QStringLiteral("main window: %1 %2x%3 icon:%4")
                       .arg(widget->windowTitle())
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(widget->windowIcon().isNull() ? QStringLiteral("no") : QStringLiteral("yes")));
            widget->close();
            return true;
        }
    }
    return false;
}

} // namespace

class MainWindowProbe : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "MainWindowProbe.json")

public:
    // The application owns what this returns and deletes it when it ends.
    QObject* create(const QString&, const QString&) override
    {
        auto* timer = new QTimer;
        connect(timer, &QTimer::timeout, timer, [timer] {
            if (Inspect())
                timer->stop();
        });
        timer->start(50);
        return timer;
    }
};

#include "MainWindowProbe.moc"
