// Modbus RTU request framing for a slave: turns the bytes of a serial line into request frames.
//
// A frame ends when its expected length is reached (known from the function code: 8 bytes for
// functions 01 to 06, 9 + byte count for 15 and 16) and its CRC holds, or, for a function whose length
// is unknown, when the line falls silent for the gap time. Bytes that form no frame with a valid CRC
// are dropped one at a time until a frame lines up again, so garbage never blocks the line for long.
// Frames for every station are delivered; the slave decides which to answer.
#pragma once

#include "RtuFrame.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

using RtuClock = std::chrono::steady_clock;
using RtuFrame = std::vector<uint8_t>; // station, function, data, CRC low byte, CRC high byte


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
    void Extract(bool lineSilent, std::vector<RtuFrame>& frames);
    bool SkipToNextKnownFrame();
    void Drop(size_t count);

    std::chrono::microseconds m_gap;
    std::vector<uint8_t> m_buffer;
    RtuClock::time_point m_lastByte{};
    size_t m_dropped = 0;
};
