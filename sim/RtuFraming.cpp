#include "RtuFraming.h"

namespace {

// What the first bytes of a buffered request tell about its length.
struct ExpectedLength
{
    enum Kind
    {
        NeedMoreBytes,
        Known,
        UnknownFunction
    } kind;
    size_t length = 0;
};

ExpectedLength RequestLength(const std::vector<uint8_t>& buffer, size_t offset)
{
    const size_t available = buffer.size() - offset;
    if (available < 2)
        return {ExpectedLength::NeedMoreBytes};
    switch (buffer[offset + 1]) {
    case 0x01: // read coils
    case 0x02: // read discrete inputs
    case 0x03: // read holding registers
    case 0x04: // read input registers
    case 0x05: // write single coil
    case 0x06: // write single register
        return {ExpectedLength::Known, 8};
    case 0x0F: // write multiple coils
    case 0x10: // write multiple registers: the byte count stands at offset 6
        if (available < 7)
            return {ExpectedLength::NeedMoreBytes};
        return {ExpectedLength::Known, size_t{9} + buffer[offset + 6]};
    default:
        return {ExpectedLength::UnknownFunction};
    }
}

} // namespace

RtuFrameAssembler::RtuFrameAssembler(std::chrono::microseconds gap) : m_gap(gap) {}

std::vector<RtuFrame> RtuFrameAssembler::Feed(const uint8_t* data, size_t length, RtuClock::time_point now)
{
    std::vector<RtuFrame> frames;
    if (!m_buffer.empty() && now - m_lastByte >= m_gap)
        Extract(true, frames);
    m_buffer.insert(m_buffer.end(), data, data + length);
    m_lastByte = now;
    Extract(false, frames);
    // A line that never falls silent and carries no frame must not grow the buffer without end.
    if (m_buffer.size() > 2 * kMaxFrameLength)
        Drop(m_buffer.size() - kMaxFrameLength);
    return frames;
}

std::vector<RtuFrame> RtuFrameAssembler::Expire(RtuClock::time_point now)
{
    std::vector<RtuFrame> frames;
    if (!m_buffer.empty() && now - m_lastByte >= m_gap)
        Extract(true, frames);
    return frames;
}

std::optional<RtuClock::time_point> RtuFrameAssembler::GapDeadline() const
{
    if (m_buffer.empty())
        return std::nullopt;
    return m_lastByte + m_gap;
}

void RtuFrameAssembler::Clear()
{
    m_buffer.clear();
}

void RtuFrameAssembler::Extract(bool lineSilent, std::vector<RtuFrame>& frames)
{
    while (!m_buffer.empty()) {
        const ExpectedLength expected = RequestLength(m_buffer, 0);
        if (expected.kind == ExpectedLength::Known && m_buffer.size() >= expected.length) {
            if (HasValidCrc(m_buffer.data(), expected.length)) {
                frames.emplace_back(m_buffer.begin(), m_buffer.begin() + expected.length);
                m_buffer.erase(m_buffer.begin(), m_buffer.begin() + expected.length);
            } else {
                Drop(1);
            }
            continue;
        }
        if (expected.kind == ExpectedLength::UnknownFunction) {
            // Only silence ends a frame of unknown length; but when a known frame lines up further
            // on, the bytes before it were garbage.
            if (lineSilent && HasValidCrc(m_buffer.data(), m_buffer.size())) {
                frames.push_back(std::move(m_buffer));
                m_buffer.clear();
                continue;
            }
            if (lineSilent)
                Drop(1);
            else if (!SkipToNextKnownFrame())
                return;
            continue;
        }
        // The frame is still incomplete: wait for more bytes, or after a silence give up its first
        // byte and look for a frame behind it.
        if (!lineSilent)
            return;
        Drop(1);
    }
}

bool RtuFrameAssembler::SkipToNextKnownFrame()
{
    for (size_t offset = 1; offset < m_buffer.size(); ++offset) {
        const ExpectedLength expected = RequestLength(m_buffer, offset);
        if (expected.kind == ExpectedLength::Known && m_buffer.size() - offset >= expected.length &&
            HasValidCrc(m_buffer.data() + offset, expected.length)) {
            Drop(offset);
            return true;
        }
    }
    return false;
}

void RtuFrameAssembler::Drop(size_t count)
{
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(count));
    m_dropped += count;
}
