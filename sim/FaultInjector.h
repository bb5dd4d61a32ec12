// Named failure modes of the simulated drive, for reliability tests of the link:
//   FailReplyLost  the request is carried out but its reply is never sent (share `loss`);
//   FailBadCrc     the reply is sent with its CRC flipped (share `badCrc`);
//   FailDelayed    every reply leaves `delayMs` late;
//   FailSilent     the drive neither hears nor answers anything while silence is on.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <random>

enum class SimFault
{
    FailReplyLost,
    FailBadCrc,
    FailDelayed,
    FailSilent,
};
inline constexpr size_t kSimFaultCount = 4;

struct FaultSettings
{
    double loss = 0.0;   // share of replies lost, 0 to 1
    double badCrc = 0.0; // share of replies sent with a wrong CRC, 0 to 1
    int delayMs = 0;     // delay of every reply
    bool silent = false;
};

// The fate of one reply.
struct ReplyFate
{
    bool lost = false;
    bool badCrc = false;
    std::chrono::milliseconds delay{0};
};

class FaultInjector
{
public:
    explicit FaultInjector(uint32_t seed);

    // Shares are clamped to 0..1 and the delay to 0 or more.
    void SetSettings(const FaultSettings& settings);
    const FaultSettings& Settings() const { return m_settings; }

    // Decides what happens to the next reply and counts the faults it suffers.
    ReplyFate NextReply();
    // Counts a request swallowed by silence.
    void CountSilenced() { ++m_counts[static_cast<size_t>(SimFault::FailSilent)]; }
    uint64_t Count(SimFault fault) const { return m_counts[static_cast<size_t>(fault)]; }

private:
    FaultSettings m_settings;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_share{0.0, 1.0};
    std::array<uint64_t, kSimFaultCount> m_counts{};
};

// Flips the CRC of a frame so that no master can take it for a valid one.
void CorruptCrc(std::vector<uint8_t>& frame);
