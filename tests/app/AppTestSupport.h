// What the desktop tests share: a QApplication for the whole test program, the real database, English
// or Chinese settings of their own, recorded message boxes, and waiting on the event loop.
#pragma once

#include "Message.h"
#include "SimDrive.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <vector>

// Creates the QApplication and opens the built DATA.db before the first test. Register it once per
// test program with testing::AddGlobalTestEnvironment.
void RegisterDesktopTestEnvironment();

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
// Runs the event loop for that long.
void ProcessEventsFor(int milliseconds);

// Points the program at a settings file of its own (DROVAEXT_ENV_SETTING) and a private folder for
// simulated drives, and reloads the catalogue in the file's language. Restores both and drops the
// catalogue when it ends.
class TestSettings
{
public:
    explicit TestSettings(const QString& iniText = QStringLiteral("[Language]\nLangCode=9\n"));
    ~TestSettings();
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

private:
    QTemporaryDir m_directory;
    QByteArray m_previousSettings;
    ScopedSimPortDirectory m_simDirectory;
};

// Records every message instead of showing it, answering with the given answer.
class MessageRecorder
{
public:
    explicit MessageRecorder(MessageAnswer answer = MessageAnswer::Ok);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<Message>& Messages() const { return m_messages; }
    // How many of the messages appeared while an override cursor (the wait cursor) was set: a box the
    // user must answer should never tell them to wait.
    int ShownUnderOverrideCursor() const { return m_underOverrideCursor; }
    void Clear()
    {
        m_messages.clear();
        m_underOverrideCursor = 0;
    }

private:
    MessageHandler m_previous;
    std::vector<Message> m_messages;
    int m_underOverrideCursor = 0;
};

// Resets the drive-identity globals and closes the link, so that every test starts unconnected.
void ResetDriveState();
