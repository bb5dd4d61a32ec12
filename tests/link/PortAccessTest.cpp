// Who may open a serial device: a port that a link holds is refused to every other opener as busy, and
// a port the user may not open says whether joining its group would help. The superuser passes every
// permission check and the kernel's exclusive mark, so as the superuser these tests act as "nobody" in
// a child process.
#include "CVXCOM.h"
#include "DriveRegisters.h"
#include "LinkErrorPrinter.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint8_t Station = 1;
constexpr uint16_t DriveCode = 257;
constexpr uid_t Nobody = 65534;

PeerSteps Honest(const PeerRequest& request)
{
    return ScriptedPeer::Honest(request, {{DriveRegister::DriverCode, DriveCode}});
}

bool Configure(CVXCOM& link, const std::string& port)
{
    link.SetOpeningDrainTime(0);
    return link.ConfigCom(port.c_str(), "38400", "8", "NONE", "1");
}

// Runs `check` as a user without privileges: in a child process that becomes "nobody" when this one
// is the superuser, here otherwise. `check` returns what went wrong, or nothing.
void ExpectAsUnprivilegedUser(const std::function<std::string()>& check)
{
    if (geteuid() != 0) {
        EXPECT_EQ(check(), "");
        return;
    }
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must share this process's terminals
    EXPECT_EXIT(
        {
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0) {
                std::perror("dropping privileges");
                _exit(2);
            }
            const std::string problem = check();
            std::fprintf(stderr, "%s\n", problem.c_str());
            _exit(problem.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PortAccess, APortThatALinkHoldsIsBusyToAnotherLink)
{
    ScriptedPeer peer(Honest);
    CVXCOM holder;
    ASSERT_TRUE(Configure(holder, peer.Port()));
    ASSERT_TRUE(holder.OpenCom()) << holder.LastErrorText();

    CVXCOM other;
    ASSERT_TRUE(Configure(other, peer.Port()));
    EXPECT_EQ(other.OpenCom(), 0);
    EXPECT_EQ(other.LastError(), LinkError::PortBusy) << other.LastErrorText();
    EXPECT_NE(other.LastErrorText().find(peer.Port()), std::string::npos) << other.LastErrorText();
    EXPECT_EQ(holder.ReadAddressValue(Station, DriveRegister::DriverCode), DriveCode)
        << "the refused opener disturbed the holder: " << holder.LastErrorText();

    holder.CloseCom();
    EXPECT_TRUE(other.OpenCom()) << "the port stayed busy after its holder closed it: "
                                 << other.LastErrorText();
    EXPECT_EQ(other.ReadAddressValue(Station, DriveRegister::DriverCode), DriveCode) << other.LastErrorText();
}

// Another program (a terminal program, a second copy of ours) is refused by the kernel while the link
// holds the port, and may open it again once the link has let go.
TEST(PortAccess, AnotherProgramIsRefusedWhileALinkHoldsThePort)
{
    ScriptedPeer peer(Honest);
    ASSERT_EQ(chmod(peer.Port().c_str(), 0666), 0); // permission is not what refuses it
    CVXCOM holder;
    ASSERT_TRUE(Configure(holder, peer.Port()));
    ASSERT_TRUE(holder.OpenCom()) << holder.LastErrorText();

    const std::string port = peer.Port();
    ExpectAsUnprivilegedUser([&]() -> std::string {
        const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
            return "another program opened the held port";
        }
        if (errno != EBUSY)
            return std::string("expected EBUSY, got ") + std::strerror(errno);
        CVXCOM link;
        if (!Configure(link, port) || link.OpenCom())
            return "a link opened the held port";
        if (link.LastError() != LinkError::PortBusy)
            return "expected a busy port, got: " + link.LastErrorText();
        return {};
    });

    holder.CloseCom();
    ExpectAsUnprivilegedUser([&]() -> std::string {
        const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return std::string("the released port stayed refused: ") + std::strerror(errno);
        close(fd);
        return {};
    });
}

// Joining the owning group helps only when that group may read and write the device.
TEST(PortAccess, PermissionDeniedNamesTheGroupOnlyWhenJoiningItWouldHelp)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a device this user may not open needs the superuser to set up";
    const group* dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const gid_t dialoutGroup = dialout->gr_gid;
    const struct
    {
        mode_t mode;
        std::string group;
        bool onlyOwner;
    } cases[] = {
        {0660, "dialout", false},
        {0600, "", true}, // a root-owned device: "join the group root" would be wrong
        {0620, "", true}, // the group may write but not read
        {0640, "", true},
    };
    ScriptedPeer peer(Honest);
    const std::string port = peer.Port();
    ASSERT_EQ(chown(port.c_str(), 0, dialoutGroup), 0);
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(port.c_str(), c.mode), 0);
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.mode);
        ExpectAsUnprivilegedUser([&]() -> std::string {
            CVXCOM link;
            if (!Configure(link, port) || link.OpenCom())
                return "the port opened";
            if (link.LastError() != LinkError::PermissionDenied)
                return "expected permission denied, got: " + link.LastErrorText();
            if (link.PortOwnerGroup() != c.group || link.PortOnlyOwnerMayOpen() != c.onlyOwner)
                return "group \"" + link.PortOwnerGroup() + "\", only owner " +
                       std::to_string(link.PortOnlyOwnerMayOpen()) + ": " + link.LastErrorText();
            if (c.group.empty() && link.LastErrorText().find("group") != std::string::npos)
                return "the text names a group: " + link.LastErrorText();
            return {};
        });
    }
}

} // namespace
