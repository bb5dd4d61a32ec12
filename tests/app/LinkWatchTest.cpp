// The link watch as the main window shows it: a reconnection that lands on a drive of another type is
// told once and closes a page that drive lacks; the user's own connection ends a search; a lost and
// found drive says nothing.
#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "SerialPorts.h"
#include "SimDrive.h"
#include "TestWindow.h"

#include <QAction>
#include <QDir>
#include <gtest/gtest.h>

namespace {

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// Published in the folder of simulated ports under its own name, or at `linkPath` there.
SimDriveOptions Published(int driveCode = 257, int features = 6, const QString& linkPath = {})
{
    SimDriveOptions options;
    options.publish = linkPath.isEmpty();
    options.linkPath = linkPath;
    options.driveCode = driveCode;
    options.features = features;
    return options;
}

// Moves the session's clock until the condition holds.
bool AdvanceUntil(TestWindow& shell, const std::function<bool()>& condition, int steps = 30)
{
    return StepUntil([&] { shell.clock->Advance(LinkSupervisor::ReconnectInterval); }, condition, steps);
}

// Moves the session's clock `steps` times, letting the session work a little after each.
void Advance(TestWindow& shell, int steps)
{
    StepUntil([&] { shell.clock->Advance(LinkSupervisor::ReconnectInterval); }, [] { return false; }, steps,
              50);
}

TEST(LinkWatchWindow, AReconnectionToAnotherDriveIsToldOnceAndClosesAPageItLacks)
{
    TestSettings settings;
    MessageRecorder messages;
    TestWindow shell(settings);
    CMainDlg& window = shell.window;
    // Another drive on the same adapter: here, at the same published name.
    ASSERT_TRUE(QDir().mkpath(SimulatedPortDirectory()));
    const QString adapter = SimulatedPortDirectory() + QStringLiteral("/drive-1-7");
    std::optional<SimDrive> first(std::in_place, Published(257, 6, adapter));
    ASSERT_TRUE(shell.ConnectAndWait(first->Port()));
    window.MenuAction(CMainDlg::MenuCommand::ObjectDictionary)->trigger();
    ASSERT_EQ(window.CurrentPage(), CMainDlg::ObjectDictionaryPage);

    first->Command(QStringLiteral("vanish"));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return !shell.session.IsLinkOpen(); }));
    EXPECT_TRUE(messages.Messages().empty()) << "a lost link says nothing";

    SimDrive second(Published(258, 0, adapter));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return !messages.Messages().empty(); }));
    Advance(shell, 8);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
              FormatLangText(TextId::OtherDriveText, shell.Context().driverTypeName, 258));
    EXPECT_EQ(messages.Messages()[0].caption, GetLangText(TextId::OtherDriveCaption));
    EXPECT_EQ(shell.Context().driverCode, 258);
    EXPECT_EQ(window.CurrentPage(), CMainDlg::InformationPage) << "the new drive has no object dictionary";
    EXPECT_EQ(window.Information().findChild<QLineEdit*>(QStringLiteral("driveModelBox"))->text(),
              shell.Context().driverTypeName);
}

TEST(LinkWatchWindow, ALostDriveThatComesBackSaysNothing)
{
    TestSettings settings;
    MessageRecorder messages;
    TestWindow shell(settings);
    SimDrive drive(Published());
    ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));
    drive.Command(QStringLiteral("vanish"));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return !shell.session.IsLinkOpen(); }));
    ASSERT_TRUE(drive.Command(QStringLiteral("appear")).startsWith(QLatin1String("PORT ")));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return shell.session.IsLinkOpen(); }));
    EXPECT_EQ(shell.Context().driverCode, 257);
    EXPECT_TRUE(messages.Messages().empty());
}

// While a lost link is being searched for, the user connects on the connection page; a port that
// appears afterwards must not take the user's link away.
TEST(LinkWatchWindow, TheUsersOwnConnectionEndsTheSearch)
{
    TestSettings settings;
    MessageRecorder messages;
    TestWindow shell(settings);
    SimDrive lost(Published());
    ASSERT_TRUE(shell.ConnectAndWait(lost.Port()));
    lost.Command(QStringLiteral("vanish"));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return !shell.session.IsLinkOpen(); }));

    SimDrive chosen; // not published: the watch never sees it appear
    shell.window.SwitchPage(CMainDlg::ConnectionPage);
    ASSERT_TRUE(shell.ConnectAndWait(chosen.Port()));
    ASSERT_TRUE(lost.Command(QStringLiteral("appear")).startsWith(QLatin1String("PORT ")));
    Advance(shell, 8);
    EXPECT_EQ(shell.session.PortName(), chosen.Port());
    EXPECT_EQ(shell.session.LinkWatchState(), LinkSupervisor::State::Watching);
    EXPECT_TRUE(messages.Messages().empty());
}

} // namespace
