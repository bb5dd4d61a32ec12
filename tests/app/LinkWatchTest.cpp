// The main window's link watch against simulated drives that vanish, reappear, fall silent, or are
// replaced by the user's own connection.
#include "AppTestSupport.h"
#include "CMainDlg.h"
#include "CVXCOM.h"
#include "DriveIdentity.h"
#include "Globals.h"
#include "SimDrive.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// Long enough for a probe, the pause after a failed one and the port comparison.
constexpr int kLossNoticedMs = CMainDlg::LinkWatchIntervalMs + CMainDlg::LossCheckDelayMs + 2000;

SimDriveOptions Published(int driveCode = 257)
{
    SimDriveOptions options;
    options.publish = true;
    options.driveCode = driveCode;
    return options;
}

class LinkWatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetDriveState();
        m_window.emplace();
        m_window->show();
    }

    void TearDown() override
    {
        m_window.reset();
        ResetDriveState();
    }

    void Connect(const QString& port, const QString& baud = QStringLiteral("38400"))
    {
        m_window->Connection().findChild<QComboBox*>(QStringLiteral("portBox"))->setEditText(port);
        m_window->Connection().findChild<QComboBox*>(QStringLiteral("baudBox"))->setCurrentText(baud);
        m_window->Connection().findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
        ASSERT_TRUE(WaitUntil([&] { return m_window->IsLinkWatchRunning(); }, 3000));
        ASSERT_EQ(g_Com.PortName(), port.toStdString());
    }

    bool LinkLost()
    {
        return WaitUntil([&] { return !g_Com.GetConnectStatus() && m_window->IsReconnecting(); },
                         kLossNoticedMs);
    }

    bool LinkBack()
    {
        return WaitUntil([&] { return g_Com.GetConnectStatus() && m_window->IsLinkWatchRunning(); }, 5000);
    }

    TestSettings m_settings;
    MessageRecorder m_messages;
    std::optional<CMainDlg> m_window;
};

TEST_F(LinkWatchTest, AVanishedDriveIsReconnectedWhenItComesBack)
{
    SimDrive drive(Published());
    Connect(drive.Port());

    ASSERT_TRUE(drive.Command(QStringLiteral("vanish")).startsWith(QStringLiteral("OK")));
    ASSERT_TRUE(LinkLost());
    EXPECT_FALSE(m_window->IsLinkWatchRunning());

    const QString reply = drive.Command(QStringLiteral("appear"));
    ASSERT_TRUE(reply.startsWith(QStringLiteral("PORT "))) << reply.toStdString();
    const QString port = reply.mid(5).trimmed();
    ASSERT_TRUE(LinkBack());
    EXPECT_FALSE(m_window->IsReconnecting());
    EXPECT_EQ(g_Com.PortName(), port.toStdString());
    EXPECT_EQ(g_Com.ReadAddressValue(g_StationNo, DriveRegister::DriverCode), 257);
    EXPECT_TRUE(m_window->PresentPorts().contains(port));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(LinkWatchTest, ALostLinkMovesToADriveOnAnotherPort)
{
    std::optional<SimDrive> first(std::in_place, Published());
    Connect(first->Port(), QStringLiteral("115200"));
    ASSERT_EQ(first->Command(QStringLiteral("line")), QStringLiteral("OK baud=115200"));
    first->Command(QStringLiteral("vanish"));
    ASSERT_TRUE(LinkLost());

    SimDrive second(Published());
    ASSERT_NE(second.Port(), first->Port());
    ASSERT_TRUE(LinkBack());
    EXPECT_EQ(g_Com.PortName(), second.Port().toStdString());
    // A reconnection always opens at 38400 baud, whatever the user had chosen.
    EXPECT_EQ(second.Command(QStringLiteral("line")), QStringLiteral("OK baud=38400"));
    EXPECT_EQ(g_Com.ReadAddressValue(g_StationNo, DriveRegister::DriverCode), 257);
    // Reconnecting keeps what the connection read, and the watch goes on probing the new link.
    EXPECT_EQ(g_DriverCode, 257);
    EXPECT_EQ(g_Com.GetCurrentUseMode(), 1);
    ProcessEventsFor(CMainDlg::LinkWatchIntervalMs + 300);
    EXPECT_TRUE(g_Com.GetConnectStatus());
    EXPECT_TRUE(m_window->IsLinkWatchRunning());
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(LinkWatchTest, APortWithoutAKnownDriveIsClosedAgainAndTheSearchGoesOn)
{
    SimDrive drive(Published());
    Connect(drive.Port());
    drive.Command(QStringLiteral("vanish"));
    ASSERT_TRUE(LinkLost());

    SimDrive unknown(Published(0));
    ProcessEventsFor(4 * CMainDlg::ReconnectIntervalMs);
    EXPECT_FALSE(g_Com.GetConnectStatus());
    EXPECT_TRUE(m_window->IsReconnecting());
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(LinkWatchTest, ASilentDriveOnAPresentPortIsProbedWithoutEnd)
{
    SimDrive drive(Published());
    Connect(drive.Port());
    ASSERT_TRUE(drive.Command(QStringLiteral("silent on")).startsWith(QStringLiteral("OK")));

    // Each tick's probe runs on this (the window's) thread, so its failure shows here.
    ASSERT_TRUE(WaitUntil([] { return g_Com.LastError() == LinkError::Timeout; }, kLossNoticedMs));
    ProcessEventsFor(2 * CMainDlg::LinkWatchIntervalMs);
    EXPECT_TRUE(g_Com.GetConnectStatus());
    EXPECT_TRUE(m_window->IsLinkWatchRunning());
    EXPECT_FALSE(m_window->IsReconnecting());
    EXPECT_EQ(g_Com.LastError(), LinkError::Timeout);

    drive.Command(QStringLiteral("silent off"));
    EXPECT_TRUE(WaitUntil([] { return g_Com.LastError() == LinkError::None; }, kLossNoticedMs));
    EXPECT_TRUE(m_window->IsLinkWatchRunning());
    EXPECT_TRUE(m_messages.Messages().empty());
}

// While a lost link is being searched for, the user connects on the connection page; a port that
// appears afterwards must not take the user's link away.
TEST_F(LinkWatchTest, TheUsersOwnConnectionEndsTheSearch)
{
    SimDrive lost(Published());
    Connect(lost.Port());
    lost.Command(QStringLiteral("vanish"));
    ASSERT_TRUE(LinkLost());

    SimDrive chosen; // not published: the watch never sees it appear
    m_window->SwitchPage(CMainDlg::ConnectionPage);
    Connect(chosen.Port());
    ASSERT_TRUE(lost.Command(QStringLiteral("appear")).startsWith(QStringLiteral("PORT ")));

    ProcessEventsFor(4 * CMainDlg::ReconnectIntervalMs);
    EXPECT_FALSE(m_window->IsReconnecting());
    EXPECT_TRUE(m_window->IsLinkWatchRunning());
    EXPECT_EQ(g_Com.PortName(), chosen.Port().toStdString());
    EXPECT_TRUE(m_messages.Messages().empty());
}

} // namespace
