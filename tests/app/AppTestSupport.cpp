/*
 * Shared support for the desktop tests. A global gtest environment builds the one QApplication and
 * opens the database before any test, then closes the link, drops the language catalogue and
 * destroys the application afterwards. WaitUntil and ProcessEventsFor drive the Qt event loop.
 * TestSettings and MessageRecorder each install something in their constructors and restore it in
 * their destructors, so each belongs to a single test's scope. ResetDriveState clears the
 * drive-identity globals between tests.
 */
#include "AppTestSupport.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "CVXCOM.h"
#include "Database.h"
#include "Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DesktopEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Static, because QApplication keeps using argc and argv for as long as it exists.
        static int argc = 1;
        static char name[] = "drovaext-test";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
        OpenDatabase();
        ASSERT_TRUE(g_Ado.IsConnectionOpen()) << "the built DATA.db could not be opened";
    }

    void TearDown() override
    {
        g_Com.CloseCom();
        CLanguageManager::ResetForTesting();
        m_application.reset(); // while Qt's own statics still exist
    }

private:
    std::unique_ptr<QApplication> m_application;
};

} // namespace

void RegisterDesktopTestEnvironment()
{
    testing::AddGlobalTestEnvironment(new DesktopEnvironment);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before any waiting, so one that already holds returns at once. Each
    // 10 ms wait lets the event loop run.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void ProcessEventsFor(int milliseconds)
{
    QTest::qWait(milliseconds);
}

TestSettings::TestSettings(const QString& iniText) : m_previousSettings(qgetenv("DROVAEXT_ENV_SETTING"))
{
    const QString path = m_directory.filePath(QStringLiteral("EnvSetting.ini"));
    QFile file(path);
    const QByteArray bytes = iniText.toUtf8();
    // A write failure is reported but does not stop the constructor, so the variable still points
    // at the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.close();
    qputenv("DROVAEXT_ENV_SETTING", path.toLocal8Bit());
    // Drops the loaded catalogue, so the next use loads it in the new file's language.
    CLanguageManager::ResetForTesting();
}

TestSettings::~TestSettings()
{
    // A variable that was set but empty is also unset.
    if (m_previousSettings.isEmpty())
        qunsetenv("DROVAEXT_ENV_SETTING");
    else
        qputenv("DROVAEXT_ENV_SETTING", m_previousSettings);
    CLanguageManager::ResetForTesting();
}

MessageRecorder::MessageRecorder(MessageAnswer answer)
{
    m_previous = SetMessageHandler([this, answer](const Message& message) {
        m_messages.push_back(message);
        // Counts messages that arrive while a wait cursor is set.
        if (QGuiApplication::overrideCursor())
            ++m_underOverrideCursor;
        return answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    // Puts back the handler that was active before this recorder was built.
    SetMessageHandler(m_previous);
}

void ResetDriveState()
{
    // The link is closed before the identity globals are cleared.
    g_Com.CloseCom();
    g_Com.SetCurrentUseMode(0);
    g_StationNo = 0;
    g_DriverCode = 0;
    g_ProtocolVersion = 0;
    g_DriveFeatures = 0;
    g_DriverTypeName.clear();
    g_ParamTableName.clear();
}
