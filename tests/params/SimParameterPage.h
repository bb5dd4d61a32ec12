// The parameter page, shown, over a drive under test (SimSession) connected and identified before the
// test begins, with recorded message boxes, and backups and files in folders of the test.
#pragma once

#include "BuiltDatabase.h"
#include "CParameterManage.h"
#include "DesktopTest.h"
#include "ScopedEnvironment.h"
#include "SimSession.h"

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

class SimParameterPage
{
public:
    explicit SimParameterPage(SimDriveOptions options = {}, MessageAnswer answer = MessageAnswer::Yes,
                              const QString& settings = QLatin1String(TestSettings::kEnglish))
        // A reply is waited for long enough that a loaded machine's late one is no failure.
        : messages(answer),
          drive({.drive = std::move(options), .settings = settings, .receiveTimeoutMs = 500}),
          page(drive.session, BuiltDatabase(), drive.settings.Read())
    {
        m_environment.Set("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        page.resize(1100, 600);
        page.show();
        drive.Mark();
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
    const ParameterListRow& Row(uint16_t address) { return page.Model().Rows()[size_t(RowIndex(address))]; }
    int RowIndex(uint16_t address)
    {
        const std::vector<ParameterListRow>& rows = page.Model().Rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].address == QString::number(address))
                return int(i);
        }
        throw std::runtime_error("no row at the address");
    }
    QString BackupFolderPath() const { return m_data.filePath(QStringLiteral("DrovaExt/backups")); }
    QString FilePath(const char* name) const { return m_files.filePath(QLatin1String(name)); }

private:
    ScopedEnvironment m_environment;
    QTemporaryDir m_data;
    QTemporaryDir m_files;

public:
    MessageRecorder messages;
    SimSession drive;
    CParameterManage page;
};
