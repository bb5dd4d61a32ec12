/*
 * Records link traffic into a fixed ring of BusFrame values under one mutex. RecordRequest,
 * RecordReceived and Mark each build an entry and hand it to Record. Record stamps the entry and
 * drops it while paused or frozen; otherwise it fills gap, latency and sequence, overwrites the
 * oldest slot once the ring is full, and feeds the freeze countdown. RecordRequest also keeps the
 * request's header in m_request for the reply or timeout that follows. Readers find the oldest
 * kept entry through OldestSlot and rely on sequence numbers rising by one from there.
 */
#include "BusMonitor.h"

#include "DriveRegisters.h"
#include "FrameDecoder.h"
#include "RtuFrame.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

int64_t SteadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t WallMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void CopyBytes(BusFrame& frame, std::span<const uint8_t> bytes)
{
    frame.length = uint16_t(std::min(bytes.size(), BusFrame::MaxLength));
    std::memcpy(frame.bytes.data(), bytes.data(), frame.length);
}

} // namespace

BusMonitor::BusMonitor(size_t capacity, Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(SteadyMicroseconds)), m_slots(std::max<size_t>(capacity, 1))
{
    // The offset is fixed at construction; later changes of the wall clock are not followed.
    m_wallOffsetUs = WallMicroseconds() - m_clock();
}

void BusMonitor::RecordRequest(std::span<const uint8_t> withoutCrc)
{
    BusFrame entry;
    entry.kind = FrameKind::Request;
    // At most 254 bytes are copied, leaving room for the two CRC bytes, which go low byte first.
    CopyBytes(entry, withoutCrc.first(std::min(withoutCrc.size(), BusFrame::MaxLength - 2)));
    const uint16_t crc = ModbusCrc16(entry.bytes.data(), entry.length);
    entry.bytes[entry.length++] = uint8_t(crc & 0xFF);
    entry.bytes[entry.length++] = uint8_t(crc >> 8);
    std::lock_guard lock(m_lock);
    Record(entry);
    // A reply or a timeout names the request it answers, paused or not.
    m_request.timeUs = entry.timeUs;
    // Example: the request 01 03 00 10 00 02 gives station 1, function 3, address 16 and count 2.
    m_request.requestStation = entry.length > 0 ? entry.bytes[0] : 0;
    m_request.requestFunction = entry.length > 1 ? entry.bytes[1] : 0;
    m_request.requestAddress = entry.length > 3 ? uint16_t(entry.bytes[2] << 8 | entry.bytes[3]) : 0;
    m_request.requestCount = entry.length > 5 ? uint16_t(entry.bytes[4] << 8 | entry.bytes[5]) : 0;
}

void BusMonitor::RecordReceived(const uint8_t* reply, int length, bool timedOut, bool badCrc)
{
    BusFrame entry;
    if (timedOut) {
        entry.kind = FrameKind::Timeout;
    } else if (length >= 0 || badCrc) {
        entry.kind = FrameKind::Reply;
        // With a negative length and a failed checksum, the length is taken from the reply's
        // header through ExpectedReplyLength. CopyBytes caps it at 256 either way.
        CopyBytes(entry, {reply, length >= 0 ? size_t(length) : ExpectedReplyLength(reply)});
    } else {
        return; // the device failed: nothing came over the line
    }
    std::lock_guard lock(m_lock);
    entry.requestStation = m_request.requestStation;
    entry.requestFunction = m_request.requestFunction;
    entry.requestAddress = m_request.requestAddress;
    entry.requestCount = m_request.requestCount;
    Record(entry);
}

void BusMonitor::Mark()
{
    BusFrame entry;
    entry.kind = FrameKind::Mark;
    std::lock_guard lock(m_lock);
    Record(entry);
}

// Stamps and keeps the entry unless the ring is paused or frozen. Called with the lock held.
void BusMonitor::Record(BusFrame& frame)
{
    // The stamp comes before the pause check, so RecordRequest has a time for m_request even when
    // the entry itself is dropped.
    frame.timeUs = m_clock();
    if (m_paused || m_frozen)
        return;
    if (frame.kind == FrameKind::Reply || frame.kind == FrameKind::Timeout)
        frame.latencyUs = frame.timeUs - m_request.timeUs;
    if (frame.kind != FrameKind::Mark) {
        // Marks get no gap and do not move m_lastFrameUs, so the gap runs from frame to frame
        // across them. After construction or Clear, the first gap is 0.
        frame.gapUs = m_lastFrameUs < 0 ? 0 : frame.timeUs - m_lastFrameUs;
        m_lastFrameUs = frame.timeUs;
    }
    // Only kept entries take a sequence number. With capacity 3, the fourth entry goes into slot
    // 0, leaving m_next at 1 and m_size at 3, and sequence 1 is lost.
    frame.sequence = ++m_sequence;
    m_slots[m_next] = frame;
    m_next = (m_next + 1) % m_slots.size();
    m_size = std::min(m_size + 1, m_slots.size());
    // The count happens after the entry is stored, so the entry that ends the countdown is itself
    // kept.
    CountTowardsFreeze(frame);
}

bool BusMonitor::IsFreezeEvent(const BusFrame& frame) const
{
    if (frame.kind == FrameKind::Timeout)
        return m_rule.triggers & FreezeRule::Timeout;
    if (frame.kind != FrameKind::Reply)
        return false;
    const DecodedFrame decoded = DecodeFrame(frame);
    switch (decoded.verdict) {
    case FrameVerdict::BadCrc:
        return m_rule.triggers & FreezeRule::CrcError;
    case FrameVerdict::Exception:
        return m_rule.triggers & FreezeRule::Exception;
    case FrameVerdict::Ok: {
        const std::optional<uint16_t> alarm = CarriedValue(decoded, DriveRegister::Alarm);
        // Alarm fires only for a valid read-holding-registers reply whose decoded values carry the
        // alarm register with a non-zero value.
        return (m_rule.triggers & FreezeRule::Alarm) &&
               decoded.function == ModbusFunction::ReadHoldingRegisters && alarm && *alarm != 0;
    }
    default:
        return false;
    }
}

// Marks do not count: they are no traffic.
void BusMonitor::CountTowardsFreeze(const BusFrame& frame)
{
    if (frame.kind == FrameKind::Mark)
        return;
    // Once an event is held, later entries only count down. No new event is looked for until
    // SetFreezeRule or Resume clears it.
    if (m_freezeEvent) {
        --m_framesToFreeze;
    } else if (m_rule.triggers != FreezeRule::None && IsFreezeEvent(frame)) {
        m_freezeEvent = frame.sequence;
        m_framesToFreeze = std::max(m_rule.framesAfter, 0);
    } else {
        return;
    }
    // Example: framesAfter 20 freezes on the twentieth frame after the event; framesAfter 0 or a
    // negative value freezes on the event itself.
    m_frozen = m_framesToFreeze <= 0;
}

void BusMonitor::SetPaused(bool paused)
{
    std::lock_guard lock(m_lock);
    m_paused = paused;
}

bool BusMonitor::IsPaused() const
{
    std::lock_guard lock(m_lock);
    return m_paused;
}

void BusMonitor::SetFreezeRule(const FreezeRule& rule)
{
    std::lock_guard lock(m_lock);
    m_rule = rule;
    m_freezeEvent.reset();
    m_frozen = false;
}

FreezeRule BusMonitor::CurrentFreezeRule() const
{
    std::lock_guard lock(m_lock);
    return m_rule;
}

bool BusMonitor::IsFrozen() const
{
    std::lock_guard lock(m_lock);
    return m_frozen;
}

std::optional<uint64_t> BusMonitor::FreezeEvent() const
{
    std::lock_guard lock(m_lock);
    return m_freezeEvent;
}

void BusMonitor::Resume()
{
    std::lock_guard lock(m_lock);
    m_freezeEvent.reset();
    m_frozen = false;
}

void BusMonitor::Clear()
{
    std::lock_guard lock(m_lock);
    m_size = 0;
    m_next = 0;
    // This keeps the first frame after Clear from measuring its gap against an entry no longer
    // kept. The freeze state and m_sequence are left alone.
    m_lastFrameUs = -1;
}

size_t BusMonitor::Size() const
{
    std::lock_guard lock(m_lock);
    return m_size;
}

uint64_t BusMonitor::Recorded() const
{
    std::lock_guard lock(m_lock);
    return m_sequence;
}

// Sequence numbers rise by one from the oldest kept entry to the newest. Called with the lock held.
size_t BusMonitor::OldestSlot() const
{
    // Example: capacity 3 with m_next 1 and m_size 3 puts the oldest entry in slot 1.
    return (m_next + m_slots.size() - m_size) % m_slots.size();
}

void BusMonitor::CopySince(uint64_t after, std::vector<BusFrame>& out) const
{
    std::lock_guard lock(m_lock);
    const size_t oldest = OldestSlot();
    // For an empty ring, the oldest sequence is one past the last, so nothing is skipped and
    // nothing is copied.
    const uint64_t oldestSequence = m_size == 0 ? m_sequence + 1 : m_slots[oldest].sequence;
    const size_t skip =
        after < oldestSequence ? 0 : size_t(std::min<uint64_t>(after - oldestSequence + 1, m_size));
    out.reserve(out.size() + m_size - skip);
    for (size_t i = skip; i < m_size; ++i)
        out.push_back(m_slots[(oldest + i) % m_slots.size()]);
}

std::optional<BusFrame> BusMonitor::EntryOf(uint64_t sequence) const
{
    std::lock_guard lock(m_lock);
    if (m_size == 0)
        return std::nullopt;
    const size_t oldest = OldestSlot();
    const uint64_t oldestSequence = m_slots[oldest].sequence;
    if (sequence < oldestSequence || sequence > m_sequence)
        return std::nullopt;
    return m_slots[(oldest + size_t(sequence - oldestSequence)) % m_slots.size()];
}

std::vector<BusFrame> BusMonitor::Entries() const
{
    std::vector<BusFrame> entries;
    // Sequence numbers start at 1, so after 0 copies every kept entry.
    CopySince(0, entries);
    return entries;
}
