// The parameter page over a drive session of its own, connected to a simulated drive, with English
// texts, recorded message boxes and backups in a folder of the test.
#pragma once

#include "CADO.h"
#include "CParameterManage.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "ScopedEnvironment.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

// The child of that object name; a test that misses one ends with the name.
template <typename T> T& Child(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no child ") + name);
    return *child;
}

// The page, shown, over its session; the drive connected and identified before the test begins.
class PageOverSim
{
public:
    explicit PageOverSim(SimDriveOptions options = {}, MessageAnswer answer = MessageAnswer::Yes,
                         const QString& settings = QStringLiteral("[Language]\nLangCode=9\n"))
        : m_settings(settings), messages(answer), sim(std::move(options)), session(Options(clock)),
          page(session, g_Ado, m_settings.Read())
    {
        m_environment.Set("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        page.resize(1100, 600);
        page.show();
        // A reply is waited for long enough that a loaded machine's late one is no failure.
        const ConnectResult connected =
            session.ConnectNow({.port = sim.Port(), .receiveTimeoutMs = 500, .openingDrainMs = 0});
        EXPECT_TRUE(connected.Connected());
        EXPECT_TRUE(WaitUntil([this] { return session.Context().IsConnected(); }, 5000));
        m_requestsAtStart = sim.Requests().size();
    }

    QPushButton& Button(const char* name) { return Child<QPushButton>(page, name); }
    // Presses the button and waits until the page's work has ended.
    void Press(const char* name)
    {
        Button(name).click();
        Wait();
    }
    void Wait()
    {
        EXPECT_TRUE(WaitUntil([this] { return !page.IsBusy(); }, 30000));
    }
    const ParameterListRow& Row(uint16_t address)
    {
        for (const ParameterListRow& row : page.Model().Rows()) {
            if (row.address == QString::number(address))
                return row;
        }
        throw std::runtime_error("no row at the address");
    }
    int RowIndex(uint16_t address)
    {
        const std::vector<ParameterListRow>& rows = page.Model().Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].address == QString::number(address))
                return int(i);
        }
        throw std::runtime_error("no row at the address");
    }
    uint16_t Get(uint16_t address)
    {
        return uint16_t(sim.Command(QStringLiteral("get %1").arg(address)).mid(3).toUInt());
    }
    void Command(const QString& line)
    {
        EXPECT_TRUE(sim.Command(line).startsWith(QLatin1String("OK"))) << line.toStdString();
    }
    size_t RequestsSinceStart() { return sim.Requests().size() - m_requestsAtStart; }
    int Requests(int function, uint16_t address)
    {
        int count = 0;
        const std::vector<RequestRecord> requests = sim.Requests();
        for (size_t i = m_requestsAtStart; i < requests.size(); ++i)
            count += requests[i].function == function && requests[i].address == address;
        return count;
    }
    QString BackupFolderPath() const { return m_data.filePath(QStringLiteral("DrovaExt/backups")); }
    QString FilePath(const char* name) const { return m_files.filePath(QLatin1String(name)); }

private:
    static DriveSessionOptions Options(const std::shared_ptr<ManualSessionClock>& clock)
    {
        DriveSessionOptions options;
        options.clock = clock;
        return options;
    }

    TestSettings m_settings;
    ScopedEnvironment m_environment;
    QTemporaryDir m_data;
    QTemporaryDir m_files;
    size_t m_requestsAtStart = 0;

public:
    MessageRecorder messages;
    SimDrive sim;
    std::shared_ptr<ManualSessionClock> clock = std::make_shared<ManualSessionClock>();
    DriveSession session;
    CParameterManage page;
};
