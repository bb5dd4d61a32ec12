// Modbus RTU request framing for a slave: turns the bytes of a serial line into request frames.
//
// A frame starts after a silence of at least the gap. It ends when its expected length is reached
// (known from the function code: 8 bytes for functions 01 to 06, 9 + byte count for 15 and 16), or,
// for a function whose length is unknown, when the line falls silent again. A frame whose CRC fails
// is discarded whole, and so is everything after it until the next silence: bytes inside or right
// behind a rejected frame are never searched for another frame, as a valid-looking frame hidden in
// the data of a damaged one must not be carried out. Frames for every station are delivered; the
// slave decides which to answer.
#pragma once

#include "RtuFrame.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using RtuClock = std::chrono::steady_clock;
using RtuFrame = std::vector<uint8_t>; // station, function, data, CRC low byte, CRC high byte

// The 16-bit word at the offset of a frame, high byte first.
inline uint16_t WordAt(const RtuFrame& frame, size_t offset)
{
    return static_cast<uint16_t>(frame[offset] << 8 | frame[offset + 1]);
}

class RtuFrameAssembler
{
public:
    // The longest request frame: function 16 with 255 data bytes.
    static constexpr size_t kMaxFrameLength = 9 + 255;

    explicit RtuFrameAssembler(std::chrono::microseconds gap);

    // Adds bytes received at `now` and returns the frames they complete. Bytes left over from before
    // a silence of at least the gap are settled first, as Expire would.
    std::vector<RtuFrame> Feed(const uint8_t* data, size_t length, RtuClock::time_point now);
    // Settles the buffered bytes once the line has been silent for the gap: a frame of unknown length
    // ends here; incomplete frames are dropped.
    std::vector<RtuFrame> Expire(RtuClock::time_point now);
    // When Expire has something to settle; nothing while the buffer is empty.
    std::optional<RtuClock::time_point> GapDeadline() const;
    // Drops everything buffered (the line was closed).
    void Clear();

    size_t DroppedBytes() const { return m_dropped; }

private:
    void Settle(std::vector<RtuFrame>& frames);
    void Extract(std::vector<RtuFrame>& frames);
    void Reject();

    std::chrono::microseconds m_gap;
    std::vector<uint8_t> m_buffer;
    RtuClock::time_point m_lastByte{};
    bool m_discarding = false; // a frame was rejected: every byte up to the next silence goes with it
    size_t m_dropped = 0;
};
