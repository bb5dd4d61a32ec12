// The link watch as the main window shows it: a reconnection that lands on a drive of another type is
// told once and closes a page that drive lacks; the user's own connection ends a search; a lost and
// found drive says nothing.
#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "SimDrive.h"
#include "SimWindow.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// A drive the link watch sees appear and vanish, like a plugged-in adapter: published in the folder of
// simulated ports under its own name, or at `linkPath`.
SimDriveOptions Published(int driveCode = kDefaultDrive.driveCode, int features = kDefaultDrive.features,
                          const QString& linkPath = {})
{
    SimDriveOptions options;
    options.publish = linkPath.isEmpty();
    options.linkPath = linkPath;
    options.driveCode = driveCode;
    options.features = features;
    return options;
}

// Moves the session's clock until the condition holds.
bool AdvanceUntil(SimWindow& shell, const std::function<bool()>& condition, int steps = 30)
{
    return StepUntil([&] { shell.drive.clock->Advance(LinkSupervisor::ReconnectInterval); }, condition,
                     steps);
}

// Moves the session's clock `steps` times, letting the session work a little after each.
void Advance(SimWindow& shell, int steps)
{
    StepUntil([&] { shell.drive.clock->Advance(LinkSupervisor::ReconnectInterval); }, [] { return false; },
              steps, 50);
}

TEST(LinkWatchWindow, AReconnectionToAnotherDriveIsToldOnceAndClosesAPageItLacks)
{
    MessageRecorder messages;
    SimWindow shell({.drive = Published()});
    CMainDlg& window = shell.window;
    ASSERT_TRUE(shell.ConnectAndWait(shell.drive.sim.Port()));
    window.MenuAction(CMainDlg::MenuCommand::ObjectDictionary)->trigger();
    ASSERT_EQ(window.CurrentPage(), CMainDlg::ObjectDictionaryPage);

    shell.drive.Command(QStringLiteral("vanish"));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return !shell.drive.session.IsLinkOpen(); }));
    EXPECT_TRUE(messages.Messages().empty()) << "a lost link says nothing";

    // Another drive on the same adapter, which the search seeks: here, at the same published name.
    SimDrive second(Published(258, 0, shell.drive.sim.Port()));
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
    MessageRecorder messages;
    SimWindow shell({.drive = Published()});
    SimDrive& drive = shell.drive.sim;
    ASSERT_TRUE(shell.ConnectAndWait(drive.Port()));
    drive.Command(QStringLiteral("vanish"));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return !shell.drive.session.IsLinkOpen(); }));
    ASSERT_TRUE(drive.Command(QStringLiteral("appear")).startsWith(QLatin1String("PORT ")));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return shell.drive.session.IsLinkOpen(); }));
    EXPECT_EQ(shell.Context().driverCode, kDefaultDrive.driveCode);
    EXPECT_TRUE(messages.Messages().empty());
}

// While a lost link is being searched for, the user connects on the connection page; a port that
// appears afterwards must not take the user's link away.
TEST(LinkWatchWindow, TheUsersOwnConnectionEndsTheSearch)
{
    MessageRecorder messages;
    SimWindow shell({.drive = Published()});
    SimDrive& lost = shell.drive.sim;
    ASSERT_TRUE(shell.ConnectAndWait(lost.Port()));
    lost.Command(QStringLiteral("vanish"));
    ASSERT_TRUE(AdvanceUntil(shell, [&] { return !shell.drive.session.IsLinkOpen(); }));

    SimDrive chosen; // not published: the watch never sees it appear
    shell.window.SwitchPage(CMainDlg::ConnectionPage);
    ASSERT_TRUE(shell.ConnectAndWait(chosen.Port()));
    ASSERT_TRUE(lost.Command(QStringLiteral("appear")).startsWith(QLatin1String("PORT ")));
    Advance(shell, 8);
    EXPECT_EQ(shell.drive.session.PortName(), chosen.Port());
    EXPECT_EQ(shell.drive.session.LinkWatchState(), LinkSupervisor::State::Watching);
    EXPECT_TRUE(messages.Messages().empty());
}

} // namespace
