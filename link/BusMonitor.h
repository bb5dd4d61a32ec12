// The bus monitor: every frame the link sends and receives, each request that got no reply, and the
// user's marks, kept in a ring of a fixed number of entries (the oldest give way), with a monotonic
// time in µs. The ring holds its memory from the start: recording never allocates.
//
// The link records from the session's thread; views and the saved traces read from any thread. The
// ring can stop by itself a chosen number of entries after an event (a reply with a wrong checksum, an
// exception, a timeout, an alarm read from the drive), so that the frames around a fault are kept.
#pragma once

#include "BusFrame.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

// What stops the ring: any of these entries, then `framesAfter` more.
struct FreezeRule
{
    enum Trigger : unsigned
    {
        None = 0,
        CrcError = 1,  // a reply with a wrong checksum
        Exception = 2, // a reply with an exception code
        Timeout = 4,   // a request without a reply
        Alarm = 8,     // a reply that reads a non-zero current alarm (register 16)
    };
    unsigned triggers = None;
    int framesAfter = 20;
};

class BusMonitor
{
public:
    static constexpr size_t DefaultCapacity = 10000;
    // Monotonic µs; tests pass a clock of their own.
    using Clock = std::function<int64_t()>;

    explicit BusMonitor(size_t capacity = DefaultCapacity, Clock clock = {});
    BusMonitor(const BusMonitor&) = delete;
    BusMonitor& operator=(const BusMonitor&) = delete;

    // --- Recording: the link calls these around each request, in order. ---
    // A request as the link hands it over for sending: without its CRC, which goes with it on the wire
    // and is recorded with it.
    void RecordRequest(std::span<const uint8_t> withoutCrc);
    // What came back for the last request: a reply of `length` bytes, or after a timeout nothing, or a
    // reply whose checksum failed (its length then follows from its header).
    void RecordReceived(const uint8_t* reply, int length, bool timedOut, bool badCrc);
    // A mark of the user's between frames.
    void Mark();

    // --- Control ---
    // While paused, nothing is recorded.
    void SetPaused(bool paused);
    bool IsPaused() const;
    // Arms the rule; a frozen ring records again.
    void SetFreezeRule(const FreezeRule& rule);
    FreezeRule CurrentFreezeRule() const;
    // The ring has stopped after an event of the freeze rule; nothing is recorded until Resume.
    bool IsFrozen() const;
    // The sequence number of the entry that froze the ring (or is counting down to it).
    std::optional<uint64_t> FreezeEvent() const;
    // Records again, with the freeze rule armed anew.
    void Resume();
    // Empties the ring; sequence numbers go on.
    void Clear();

    // --- Reading ---
    size_t Capacity() const { return m_slots.size(); }
    size_t Size() const;
    // Every entry recorded since the monitor was made, kept or not.
    uint64_t Recorded() const;
    // The kept entries with a sequence number above `after`, oldest first, appended to `out`.
    void CopySince(uint64_t after, std::vector<BusFrame>& out) const;
    std::vector<BusFrame> Entries() const;
    // The kept entry of that sequence number.
    std::optional<BusFrame> EntryOf(uint64_t sequence) const;
    // µs to add to a monitor time to get the time since the Unix epoch.
    int64_t WallClockOffsetUs() const { return m_wallOffsetUs; }

private:
    size_t OldestSlot() const;
    void Record(BusFrame& frame);
    bool IsFreezeEvent(const BusFrame& frame) const;
    void CountTowardsFreeze(const BusFrame& frame);

    Clock m_clock;
    int64_t m_wallOffsetUs = 0;

    mutable std::mutex m_lock;
    std::vector<BusFrame> m_slots; // the ring; m_size entries end before m_next
    size_t m_next = 0;
    size_t m_size = 0;
    uint64_t m_sequence = 0; // of the last entry recorded
    int64_t m_lastFrameUs = -1;
    BusFrame m_request; // the last request, which a reply or a timeout answers
    bool m_paused = false;
    FreezeRule m_rule;
    std::optional<uint64_t> m_freezeEvent;
    int m_framesToFreeze = 0;
    bool m_frozen = false;
};
