// Every way out of the main window while a test runs, judged by the simulated drive's request log:
// closing it stops the test first (the stop register written and read back) and only then closes; a
// drive that does not confirm the stop keeps the window until the user tries again or quits anyway;
// Escape never closes it; edits neither downloaded nor saved are asked about; a signal asks nothing.
#include "CLanguageManager.h"
#include "CaptureTestSupport.h"
#include "SimWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace DriveRegister;

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

constexpr int kWaitMs = 10000;

struct TestCase
{
    const char* name;
    TestKind test;
    const char* button; // the run-test page's button of the test
};
constexpr TestCase kTests[] = {
    {"trapezoid", TestKind::Trapezoid, "twaveButton"},
    {"current loop", TestKind::CurrentLoop, "currentButton"},
    {"waveform", TestKind::Waveform, "waveformButton"},
};

QPushButton& Button(QWidget& parent, const char* name)
{
    auto* button = parent.findChild<QPushButton*>(QLatin1String(name));
    if (!button)
        throw std::runtime_error(std::string("no button ") + name);
    return *button;
}

// The main window, shown and connected to a simulated drive of its own, with the current-loop test.
struct ConnectedWindow
{
    ConnectedWindow()
        : shell({.settings = QStringLiteral("[Language]\nLangCode=9\n[RunTest]\nTorqueMode=true\n")})
    {
        shell.window.show();
        EXPECT_TRUE(shell.ConnectAndWait(drive.Port()));
    }

    // Opens the run-test page, starts the test with the page's own controls and waits until the drive
    // runs it. Waveform sampling takes a long capture, so that register 20 stays 1.
    bool StartTest(const TestCase& c)
    {
        shell.window.NavigationButton(CMainDlg::RunTestPage)->click();
        CRunTest& page = shell.window.RunTest();
        Button(page, c.button).click();
        shell.drive.SettleSharedJobs(); // the panel shows the drive's values, not its defaults
        if (c.test == TestKind::Waveform) {
            for (QLineEdit* interval : page.findChildren<QLineEdit*>(QStringLiteral("sampleIntervalEdit"))) {
                if (interval->isVisibleTo(&page))
                    interval->setText(QStringLiteral("1000"));
            }
        }
        shell.drive.Mark();
        Button(page, "startButton").click();
        return WaitUntil([&] { return DriveValue(StopRegister(c.test)) == 1; }, kWaitMs);
    }

    uint16_t DriveValue(uint16_t address) { return shell.drive.session.ReadNow(address).value; }
    std::vector<RequestRecord> RequestsSinceStart() { return shell.drive.RequestsSinceMark(); }
    bool WaitUntilClosed()
    {
        return WaitUntil([&] { return !shell.window.isVisible(); }, kWaitMs);
    }

    SimWindow shell;
    SimDrive& drive = shell.drive.sim;
};

// The close box and Alt+F4 (a close of the widget), the window manager (a close of its window) and the
// Exit command, each during each of the three tests.
TEST(WaysOut, ClosingTheWindowStopsTheTestFirst)
{
    struct Way
    {
        const char* name;
        std::function<void(CMainDlg&)> close;
    };
    const Way ways[] = {
        {"close box", [](CMainDlg& window) { window.close(); }},
        {"window manager", [](CMainDlg& window) { window.windowHandle()->close(); }},
        {"Exit command", [](CMainDlg& window) { window.MenuAction(CMainDlg::MenuCommand::Exit)->trigger(); }},
    };
    for (const TestCase& c : kTests) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            MessageRecorder messages;
            ConnectedWindow window;
            ASSERT_TRUE(window.StartTest(c));
            way.close(window.shell.window);
            EXPECT_TRUE(window.shell.window.isVisible()) << "closed before the drive confirmed the stop";
            ASSERT_TRUE(window.WaitUntilClosed());
            // What the drive had received when the window went.
            const std::vector<RequestRecord> requests = window.RequestsSinceStart();
            const std::optional<size_t> confirmed = ConfirmedStop(requests, StopRegister(c.test));
            ASSERT_TRUE(confirmed.has_value()) << "no stop write and read-back before the window closed";
            for (size_t i = *confirmed; i < requests.size(); ++i)
                EXPECT_FALSE(requests[i].IsWrite()) << "a write after the confirmed stop";
            EXPECT_EQ(window.DriveValue(StopRegister(c.test)), 0);
            EXPECT_TRUE(messages.Messages().empty());
        }
    }
}

TEST(WaysOut, EscapeNeverClosesTheWindow)
{
    for (const TestCase& c : kTests) {
        SCOPED_TRACE(c.name);
        MessageRecorder messages;
        ConnectedWindow window;
        ASSERT_TRUE(window.StartTest(c));
        QTest::keyClick(&window.shell.window, Qt::Key_Escape);
        QTest::keyClick(&Button(window.shell.window.RunTest(), "startButton"), Qt::Key_Escape);
        ProcessEventsFor(300);
        EXPECT_TRUE(window.shell.window.isVisible());
        EXPECT_TRUE(window.shell.window.RunTest().IsTestRunning());
        EXPECT_EQ(window.DriveValue(StopRegister(c.test)), 1) << "the test was stopped";
        EXPECT_EQ(WritesOf(window.RequestsSinceStart(), StopRegister(c.test), 0), 0u);
        EXPECT_TRUE(messages.Messages().empty());
        window.shell.window.RunTest().Controller().Stop();
        ASSERT_TRUE(WaitUntil([&] { return !window.shell.window.RunTest().IsTestRunning(); }, kWaitMs));
    }
}

// The drive falls silent before the close: the window stays and says so. Retry tries again (the drive
// answering by then, the stop is confirmed and the window closes); Abort quits with the drive moving.
TEST(WaysOut, ADriveThatDoesNotConfirmTheStopKeepsTheWindowUntilTheUserDecides)
{
    struct Case
    {
        const char* name;
        MessageAnswer answer;
        uint16_t moveAfter; // register 9 once the window has gone
    };
    const Case cases[] = {{"retry", MessageAnswer::Retry, 0}, {"quit anyway", MessageAnswer::Abort, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedWindow window;
        ASSERT_TRUE(window.StartTest(kTests[0]));
        std::vector<Message> messages;
        const MessageHandler previous = SetMessageHandler([&](const Message& message) {
            messages.push_back(message);
            EXPECT_TRUE(window.shell.window.isVisible());
            window.drive.Command(QStringLiteral("silent off"));
            return c.answer;
        });
        window.drive.Command(QStringLiteral("silent on"));
        window.shell.window.close();
        const bool closed = window.WaitUntilClosed();
        SetMessageHandler(previous);
        ASSERT_TRUE(closed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front().text, GetLangText(TextId::StopNotConfirmedQuitText));
        EXPECT_TRUE(messages.front().text.startsWith(
            QStringLiteral("The drive did not confirm the stop; it may still be moving")));
        EXPECT_EQ(messages.front().caption, GetLangText(TextId::StopNotConfirmedCaption));
        EXPECT_EQ(messages.front().buttons, MessageButtons::RetryAbort);
        EXPECT_EQ(window.DriveValue(TestMove), c.moveAfter);
    }
}

// Rows whose values are neither downloaded nor saved: the close asks first, and No keeps the window
// with the test running.
TEST(WaysOut, EditsNotDownloadedOrSavedAreAskedAboutFirst)
{
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "quit" : "stay");
        ConnectedWindow window;
        ParameterListRow edited;
        edited.address = QStringLiteral("22");
        edited.value = QStringLiteral("300");
        edited.state = RowState::Edited;
        edited.typed = true; // typed, neither downloaded nor saved
        window.shell.window.Parameters().Model().Replace({edited});
        ASSERT_TRUE(window.StartTest(kTests[0]));
        MessageRecorder messages(answer);
        window.shell.window.close();
        ASSERT_TRUE(WaitUntil([&] { return !messages.Messages().empty(); }, kWaitMs));
        EXPECT_EQ(messages.Messages().front().text, GetLangText(TextId::UnsavedEditsText));
        EXPECT_EQ(messages.Messages().front().buttons, MessageButtons::YesNo);
        if (answer == MessageAnswer::No) {
            EXPECT_TRUE(window.shell.window.isVisible());
            EXPECT_EQ(window.DriveValue(TestMove), 1) << "the test runs on";
            window.shell.window.RunTest().Controller().Stop();
            ASSERT_TRUE(WaitUntil([&] { return !window.shell.window.RunTest().IsTestRunning(); }, kWaitMs));
        } else {
            ASSERT_TRUE(window.WaitUntilClosed());
            EXPECT_TRUE(ConfirmedStop(window.RequestsSinceStart(), TestMove).has_value());
        }
    }
}

// A signal nobody can answer: the test is stopped, nothing is asked, and the program is to end with 128
// plus the signal's number.
TEST(WaysOut, ASignalStopsTheTestAndAsksNothing)
{
    ConnectedWindow window;
    ParameterListRow edited;
    edited.state = RowState::Edited;
    window.shell.window.Parameters().Model().Replace({edited});
    ASSERT_TRUE(window.StartTest(kTests[0]));
    MessageRecorder messages;
    QSignalSpy ended(&window.shell.window, &CMainDlg::EndRequested);
    window.shell.window.EndForSignal(SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return !ended.isEmpty(); }, kWaitMs));
    EXPECT_EQ(ended.front().front().toInt(), 128 + SIGTERM);
    EXPECT_TRUE(ConfirmedStop(window.RequestsSinceStart(), TestMove).has_value());
    EXPECT_TRUE(messages.Messages().empty());
}

} // namespace
