// A Qt plugin that the signal tests load into the desktop program (QT_QPA_GENERIC_PLUGINS=
// drovaextruntest, QT_PLUGIN_PATH naming the folder above generic/), to start a test as a user would:
// it types DROVAEXT_PROBE_PORT into the connection page and connects, opens the run-test page once
// the drive is identified, chooses the test of the button named DROVAEXT_PROBE_TEST, types
// DROVAEXT_PROBE_INTERVAL (when set) as the sample interval, presses Start and prints "started".
#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

QWidget* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits("CMainDlg"))
            return widget;
    }
    return nullptr;
}

template <typename Widget> Widget* Visible(QWidget& parent, const QString& name)
{
    for (Widget* widget : parent.findChildren<Widget*>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// One step of the user's way to a running test each tick; true once the test has been started.
class Steps
{
public:
    bool Next()
    {
        QWidget* window = MainWindow();
        if (!window)
            return false;
        switch (m_step) {
        case 0:
            window->findChild<QComboBox*>(QStringLiteral("portBox"))
                ->setEditText(qEnvironmentVariable("DROVAEXT_PROBE_PORT"));
            window->findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
            break;
        case 1: {
            const auto* firmware = Visible<QLineEdit>(*window, QStringLiteral("firmwareVersionBox"));
            if (!firmware || firmware->text().isEmpty())
                return false; // not identified yet
            window->findChild<QPushButton*>(QStringLiteral("navigationButton3"))->click();
            break;
        }
        case 2:
            window->findChild<QPushButton*>(qEnvironmentVariable("DROVAEXT_PROBE_TEST"))->click();
            break;
        case 3:
            if (auto* interval = Visible<QLineEdit>(*window, QStringLiteral("sampleIntervalEdit"));
                interval && qEnvironmentVariableIsSet("DROVAEXT_PROBE_INTERVAL"))
                interval->setText(qEnvironmentVariable("DROVAEXT_PROBE_INTERVAL"));
            window->findChild<QPushButton*>(QStringLiteral("startButton"))->click();
            std::printf("started\n");
            std::fflush(stdout);
            return true;
        }
        ++m_step;
        return false;
    }

private:
    int m_step = 0;
};

} // namespace

class RunTestProbe : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "RunTestProbe.json")

public:
    // The application owns what this returns and deletes it when it ends.
    QObject* create(const QString&, const QString&) override
    {
        auto* timer = new QTimer;
        auto steps = std::make_shared<Steps>();
        connect(timer, &QTimer::timeout, timer, [timer, steps] {
            if (steps->Next())
                timer->stop();
        });
        timer->start(200);
        return timer;
    }
};

#include "RunTestProbe.moc"
