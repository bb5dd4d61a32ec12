// One entry of the bus monitor: a frame as it went over the line (a request the link sent, a reply it
// received), a request that got no reply in time, or a mark the user set. Entries are plain values of
// one fixed size, so that a ring of them holds its memory from the start and never allocates again.
#pragma once

#include <array>
#include <cstdint>
#include <span>

enum class FrameKind : uint8_t
{
    Request, // sent by the link
    Reply,   // received by the link (also a reply with a wrong checksum)
    Timeout, // no complete reply to the request before it within the receive timeout
    Mark,    // set by the user between frames
};

struct BusFrame
{
    // The longest Modbus RTU frame: station, function, 252 bytes of data, CRC.
    static constexpr size_t MaxLength = 256;

    uint64_t sequence = 0; // 1 for the monitor's first entry; never reused, also not after Clear
    int64_t timeUs = 0;    // monotonic, µs: when the request left or the reply (or the timeout) was complete
    int64_t gapUs = 0;     // since the entry before, µs; 0 for the first
    int64_t latencyUs = 0; // reply and timeout: since their request, µs
    FrameKind kind = FrameKind::Request;
    // Reply and timeout: the request they answer, as far as a reply cannot tell it itself (a read's
    // reply names neither the first register nor the count).
    uint8_t requestStation = 0;
    uint8_t requestFunction = 0;
    uint16_t requestAddress = 0;
    uint16_t requestCount = 0; // a read's register count; a write's value
    uint16_t length = 0;       // bytes of the frame, CRC included; 0 for a timeout and a mark
    std::array<uint8_t, MaxLength> bytes{};

    std::span<const uint8_t> Bytes() const { return {bytes.data(), length}; }
    bool IsFrame() const { return kind == FrameKind::Request || kind == FrameKind::Reply; }
};
