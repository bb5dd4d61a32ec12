// Named failure modes of the simulated drive, for reliability tests of the link:
//   FailReplyLost       the request is carried out but its reply is never sent (share `loss`);
//   FailBadCrc          the reply is sent with its CRC flipped (share `badCrc`);
//   FailDelayed         every reply leaves `delayMs` late;
//   FailSilent          the drive neither hears nor answers anything while silence is on;
//   FailReadNoReply     a read of a chosen register gets no reply;
//   FailReadException   a read of a chosen register gets a chosen exception;
//   FailWriteNoReply    a write of a chosen register gets no reply and is not carried out;
//   FailWriteException  a write of a chosen register gets a chosen exception and is not carried out.
// A request of several registers fails whole when any of them is a chosen one.
#pragma once

#include "RequestLog.h"

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

enum class SimFault
{
    FailReplyLost,
    FailBadCrc,
    FailDelayed,
    FailSilent,
    FailReadNoReply,
    FailReadException,
    FailWriteNoReply,
    FailWriteException,
};
inline constexpr size_t kSimFaultCount = 8;

struct FaultSettings
{
    double loss = 0.0;   // share of replies lost, 0 to 1
    double badCrc = 0.0; // share of replies sent with a wrong CRC, 0 to 1
    int delayMs = 0;     // delay of every reply
    bool silent = false;
};

// The failure of every read, or every write, that touches one of the chosen registers.
struct TargetedFailure
{
    struct Range
    {
        uint16_t first;
        uint16_t last;
    };
    bool onWrite = false;             // writes (functions 06, 16) instead of reads (03, 04)
    std::vector<Range> registers;     // the chosen registers
    std::optional<uint8_t> exception; // the exception code answered; nothing: no reply

    bool Covers(const RequestRecord& request) const;
};

// "read|write LIST noreply" or "read|write LIST exception CODE", LIST being addresses and ranges
// joined by commas (101,110-120) and CODE 0 to 255; numbers are decimal or 0x hexadecimal. Nothing,
// with the reason in `error`, for any other text.
std::optional<TargetedFailure> ParseTargetedFailure(const QString& text, QString& error);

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

    // Targeted failures; the newest that covers a request decides its fate.
    void AddFailure(TargetedFailure failure) { m_failures.push_back(std::move(failure)); }
    void ClearFailures() { m_failures.clear(); }
    // The failure that the request suffers, counted; nothing when it is not covered.
    const TargetedFailure* FailureFor(const RequestRecord& request);

    uint64_t Count(SimFault fault) const { return m_counts[static_cast<size_t>(fault)]; }

private:
    FaultSettings m_settings;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_share{0.0, 1.0};
    std::array<uint64_t, kSimFaultCount> m_counts{};
    std::vector<TargetedFailure> m_failures;
};

// Flips the CRC of a frame so that no master can take it for a valid one.
void CorruptCrc(std::vector<uint8_t>& frame);
