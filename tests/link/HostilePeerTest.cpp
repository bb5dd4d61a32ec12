// The drive link against a drive played by the test: echoes that differ from the request, exception
// codes that mean nothing, replies that come late, twice or with stray bytes behind them, and the
// statistics the link keeps of all that. The rule under test: a read gives the right value or fails,
// a write is done only when the drive confirmed exactly that write, never anything in between.
#include "CVXCOM.h"
#include "DriveRegisters.h"
#include "LinkErrorPrinter.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr uint8_t Station = 1;
constexpr uint16_t DriveCode = 257;
constexpr uint16_t Firmware = 123;
constexpr uint16_t Speed = 300;
const ScriptedPeer::Registers DriveRegisters = {{DriveRegister::DriverCode, DriveCode},
                                                {DriveRegister::FirmwareVersion, Firmware},
                                                {DriveRegister::MoveSpeed, Speed}};
// A value that no register of the peer holds: a read that returns it took a reply meant for another
// request.
constexpr uint16_t Foreign = 0x0BAD;
constexpr uint16_t TimeoutMs = 100;

PeerSteps Honest(const PeerRequest& request)
{
    return ScriptedPeer::Honest(request, DriveRegisters);
}

// The peer answers the first request as `first` says and every later one honestly.
ScriptedPeer::Script FirstRequest(std::function<PeerSteps(const PeerRequest&)> first)
{
    return [first = std::move(first)](const PeerRequest& request) {
        return request.index == 0 ? first(request) : Honest(request);
    };
}

// Opens a link to the peer. The opening drain is left out unless a test is about it, as these tests
// open one link after another to a peer that has sent nothing yet.
void Open(CVXCOM& link, const ScriptedPeer& peer, std::optional<uint16_t> openingDrainMs = 0)
{
    ASSERT_TRUE(link.ConfigCom(peer.Port().c_str(), "38400", "8", "NONE", "1"));
    link.SetReceiveTimeOut(TimeoutMs);
    link.SetOpeningDrainTime(openingDrainMs);
    ASSERT_TRUE(link.OpenCom()) << link.LastErrorText();
}

// The link is whole again: the next read gives the peer's value.
void ExpectFirmwareRead(CVXCOM& link, const std::string& context)
{
    uint16_t value = 0;
    ASSERT_TRUE(link.ReadRegister(Station, DriveRegister::FirmwareVersion, value))
        << context << ": " << link.LastErrorText();
    EXPECT_EQ(value, Firmware) << context << ": a reply meant for another request was taken";
}

std::vector<uint8_t> WithBadCrc(std::vector<uint8_t> frame)
{
    frame.back() ^= 0xFF;
    return frame;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(HostilePeer, WriteIsDoneOnlyWhenTheEchoRepeatsTheRequest)
{
    const struct
    {
        const char* name;
        std::function<std::vector<uint8_t>(const PeerRequest&)> echo;
        LinkError error;
    } cases[] = {
        {"the request itself",
         [](const PeerRequest& r) { return ScriptedPeer::WriteEcho(r, r.Address(), r.Operand()); },
         LinkError::None},
        {"another value",
         [](const PeerRequest& r) {
             return ScriptedPeer::WriteEcho(r, r.Address(), uint16_t(r.Operand() + 1));
         },
         LinkError::BadReply},
        {"another address",
         [](const PeerRequest& r) {
             return ScriptedPeer::WriteEcho(r, uint16_t(r.Address() + 1), r.Operand());
         },
         LinkError::BadReply},
        {"another station",
         [](const PeerRequest& r) {
             return ScriptedPeer::Frame(
                 {uint8_t(r.Station() + 1), 0x06, r.frame[2], r.frame[3], r.frame[4], r.frame[5]});
         },
         LinkError::BadReply},
        {"a read's reply", [](const PeerRequest& r) { return ScriptedPeer::ReadReply(r, {r.Operand()}); },
         LinkError::BadReply},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer(FirstRequest([&](const PeerRequest& r) { return PeerSteps{{0ms, c.echo(r)}}; }));
        CVXCOM link;
        Open(link, peer);
        EXPECT_EQ(link.WriteAddressValue(Station, DriveRegister::MoveSpeed, 301) != 0,
                  c.error == LinkError::None)
            << c.name;
        EXPECT_EQ(link.LastError(), c.error) << c.name << ": " << link.LastErrorText();
        ExpectFirmwareRead(link, c.name);
    }
}

TEST(HostilePeer, ExceptionCodesThatMeanNothingAreMalformedReplies)
{
    const struct
    {
        uint8_t code;
        LinkError error;
    } cases[] = {{0, LinkError::BadReply},   {1, LinkError::Exception}, {2, LinkError::Exception},
                 {11, LinkError::Exception}, {12, LinkError::BadReply}, {0xFF, LinkError::BadReply}};
    for (const auto& c : cases) {
        ScriptedPeer peer([&](const PeerRequest& r) {
            return r.index < 2 ? PeerSteps{{0ms, ScriptedPeer::ExceptionReply(r, c.code)}} : Honest(r);
        });
        CVXCOM link;
        Open(link, peer);
        EXPECT_EQ(link.ReadAddressValue(Station, DriveRegister::DriverCode), -1);
        EXPECT_EQ(link.LastError(), c.error)
            << "read, exception code " << int(c.code) << ": " << link.LastErrorText();
        EXPECT_EQ(link.LastExceptionCode(), c.error == LinkError::Exception ? c.code : 0);
        EXPECT_FALSE(link.WriteAddressValue(Station, DriveRegister::MoveSpeed, 301));
        EXPECT_EQ(link.LastError(), c.error)
            << "write, exception code " << int(c.code) << ": " << link.LastErrorText();
        ExpectFirmwareRead(link, "after exception code " + std::to_string(c.code));
    }
}

// A reply that arrives after the link that asked for it gave up must not answer the first request of
// the next link on the port (the next run of the command-line tool, a reconnection).
TEST(HostilePeer, ANewLinkNeverTakesALateReplyMeantForTheLinkBefore)
{
    ScriptedPeer peer(FirstRequest([](const PeerRequest& r) {
        return PeerSteps{
            {std::chrono::milliseconds(TimeoutMs * 3 / 2), ScriptedPeer::ReadReply(r, {Foreign})}};
    }));
    {
        CVXCOM before;
        Open(before, peer);
        EXPECT_EQ(before.ReadAddressValue(Station, DriveRegister::DriverCode), -1);
        EXPECT_EQ(before.LastError(), LinkError::Timeout);
    }
    CVXCOM next;
    Open(next, peer, std::nullopt);
    ExpectFirmwareRead(next, "first request of the next link");
    EXPECT_EQ(next.Statistics().strayBytesDrained, 7u) << "the late reply should have been drained";
}

// After a failed exchange, a reply of the right shape may still be on its way (the drive's answer
// after a garbled one, a reply from a slow second device). It must not pass for the next answer.
TEST(HostilePeer, AfterAFailureTheLineMustBeQuietForAReceiveTimeoutBeforeTheNextRequest)
{
    const struct
    {
        const char* name;
        std::function<std::vector<uint8_t>(const PeerRequest&)> first;
        LinkError error;
        std::chrono::milliseconds copyDelay; // after the first reply, or after the request when there is none
    } cases[] = {
        {"a bad checksum",
         [](const PeerRequest& r) { return WithBadCrc(ScriptedPeer::ReadReply(r, {DriveCode})); },
         LinkError::BadCrc, 60ms},
        {"a wrong byte count",
         [](const PeerRequest& r) {
             return ScriptedPeer::ReadReply(r, {DriveCode, DriveCode});
         },
         LinkError::BadReply, 60ms},
        {"exception code 0", [](const PeerRequest& r) { return ScriptedPeer::ExceptionReply(r, 0); },
         LinkError::BadReply, 60ms},
        {"another station",
         [](const PeerRequest& r) {
             return ScriptedPeer::Frame(
                 {uint8_t(r.Station() + 1), 0x03, 2, uint8_t(DriveCode >> 8), uint8_t(DriveCode)});
         },
         LinkError::BadReply, 60ms},
        {"no reply", [](const PeerRequest&) { return std::vector<uint8_t>{}; }, LinkError::Timeout, 160ms},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer(FirstRequest([&](const PeerRequest& r) {
            return PeerSteps{{0ms, c.first(r)}, {c.copyDelay, ScriptedPeer::ReadReply(r, {Foreign})}};
        }));
        CVXCOM link;
        Open(link, peer);
        EXPECT_EQ(link.ReadAddressValue(Station, DriveRegister::DriverCode), -1) << c.name;
        EXPECT_EQ(link.LastError(), c.error) << c.name << ": " << link.LastErrorText();
        ExpectFirmwareRead(link, std::string("after ") + c.name);
    }
}

// A reply with more bytes right behind it may have been meant for an earlier request, the bytes behind
// it for this one: the exchange fails, the bytes are drained and counted, and the link carries on.
TEST(HostilePeer, AReplyFollowedByStrayBytesIsNotTrusted)
{
    const std::vector<uint8_t> junk = {0x00, 0xFF, 0x13};
    ScriptedPeer peer(FirstRequest([&](const PeerRequest& r) {
        return PeerSteps{{0ms, Joined(ScriptedPeer::ReadReply(r, {DriveCode}), junk)}};
    }));
    CVXCOM link;
    Open(link, peer);
    EXPECT_EQ(link.ReadAddressValue(Station, DriveRegister::DriverCode), -1);
    EXPECT_EQ(link.LastError(), LinkError::BadReply) << link.LastErrorText();
    EXPECT_NE(link.LastErrorText().find("stray"), std::string::npos) << link.LastErrorText();
    ExpectFirmwareRead(link, "after stray bytes");
    EXPECT_EQ(link.Statistics().strayBytesDrained, junk.size());
}

// A drive that answers a request twice: the copy lands after the next request has gone out, with the
// answer to that request right behind it. The copy has the shape of the answer, so only the bytes
// behind it give it away.
TEST(HostilePeer, ADuplicateReplyIsNeverTakenForTheNextAnswer)
{
    std::vector<uint8_t> firstReply;
    ScriptedPeer peer([&](const PeerRequest& r) {
        if (r.index == 0) {
            firstReply = Honest(r).front().bytes;
            return PeerSteps{{0ms, firstReply}};
        }
        if (r.index == 1)
            return PeerSteps{{0ms, Joined(firstReply, Honest(r).front().bytes)}};
        return Honest(r);
    });
    CVXCOM link;
    Open(link, peer);
    EXPECT_EQ(link.ReadAddressValue(Station, DriveRegister::DriverCode), DriveCode);
    uint16_t value = 0;
    const bool read = link.ReadRegister(Station, DriveRegister::FirmwareVersion, value);
    ASSERT_FALSE(read && value == DriveCode) << "the duplicate was taken for the answer";
    EXPECT_FALSE(read);
    EXPECT_EQ(link.LastError(), LinkError::BadReply) << link.LastErrorText();
    ExpectFirmwareRead(link, "after the duplicate");
}

TEST(HostilePeer, StatisticsCountWhatHappenedOnTheWire)
{
    const std::vector<uint8_t> strayBehindReply = {0xAA, 0x55};
    const std::vector<uint8_t> strayBetweenRequests = {0x01, 0x02, 0x03, 0x04};
    ScriptedPeer peer([&](const PeerRequest& r) {
        switch (r.index) {
        case 1:
            return PeerSteps{}; // no reply
        case 2:
            return PeerSteps{{0ms, WithBadCrc(ScriptedPeer::ReadReply(r, {DriveCode}))}};
        case 3:
            return PeerSteps{{0ms, ScriptedPeer::ExceptionReply(r, 2)}};
        case 4:
            return PeerSteps{{0ms, ScriptedPeer::ExceptionReply(r, 0)}};
        case 5:
            return PeerSteps{{0ms, Joined(ScriptedPeer::ReadReply(r, {DriveCode}), strayBehindReply)}};
        default:
            return Honest(r);
        }
    });
    CVXCOM link;
    Open(link, peer);
    EXPECT_EQ(link.Statistics().exchanges, 0u);
    for (int request = 0; request < 6; ++request)
        link.ReadAddressValue(Station, DriveRegister::DriverCode);
    ExpectFirmwareRead(link, "after the faults");
    peer.Send(strayBetweenRequests);
    std::this_thread::sleep_for(20ms); // until the bytes have reached the link's side
    ExpectFirmwareRead(link, "after stray bytes between requests");

    const LinkStatistics statistics = link.Statistics();
    EXPECT_EQ(statistics.exchanges, 8u);
    EXPECT_EQ(statistics.timeouts, 1u);
    EXPECT_EQ(statistics.crcErrors, 1u);
    EXPECT_EQ(statistics.exceptions, 1u);
    EXPECT_EQ(statistics.malformedReplies, 2u);
    EXPECT_EQ(statistics.strayBytesDrained, strayBehindReply.size() + strayBetweenRequests.size());

    link.ResetStatistics();
    const LinkStatistics reset = link.Statistics();
    EXPECT_EQ(reset.exchanges + reset.timeouts + reset.crcErrors + reset.exceptions + reset.malformedReplies +
                  reset.strayBytesDrained,
              0u);
}

// The statistics are read from other threads (a status line, the command-line tool) while a worker
// waits for a reply; reading them must not wait for that exchange.
TEST(HostilePeer, StatisticsAreReadWhileAnExchangeWaits)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ScriptedPeer peer([&](const PeerRequest& r) {
        released.wait_for(5s); // bounded, so that a failed assertion below cannot hang the peer
        return Honest(r);
    });
    CVXCOM link;
    Open(link, peer);
    link.SetReceiveTimeOut(5000);
    std::future<int16_t> reading = std::async(
        std::launch::async, [&] { return link.ReadAddressValue(Station, DriveRegister::DriverCode); });
    ASSERT_TRUE(peer.WaitForRequests(1, 5s));
    EXPECT_EQ(link.Statistics().exchanges, 1u);
    link.ResetStatistics();
    EXPECT_EQ(reading.wait_for(0s), std::future_status::timeout)
        << "the exchange should still wait for its reply";
    release.set_value();
    EXPECT_EQ(reading.get(), DriveCode);
}

} // namespace
