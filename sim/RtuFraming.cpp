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

ExpectedLength RequestLength(const std::vector<uint8_t>& buffer)
{
    if (buffer.size() < 2)
        return {ExpectedLength::NeedMoreBytes};
    switch (buffer[1]) {
    case 0x01: // read coils
    case 0x02: // read discrete inputs
    case 0x03: // read holding registers
    case 0x04: // read input registers
    case 0x05: // write single coil
    case 0x06: // write single register
        return {ExpectedLength::Known, 8};
    case 0x0F: // write multiple coils
    case 0x10: // write multiple registers: the byte count stands at offset 6
        if (buffer.size() < 7)
            return {ExpectedLength::NeedMoreBytes};
        return {ExpectedLength::Known, size_t{9} + buffer[6]};
    default:
        return {ExpectedLength::UnknownFunction};
    }
}

} // namespace

RtuFrameAssembler::RtuFrameAssembler(std::chrono::microseconds gap) : m_gap(gap) {}

std::vector<RtuFrame> RtuFrameAssembler::Feed(const uint8_t* data, size_t length, RtuClock::time_point now)
{
    std::vector<RtuFrame> frames;
    if (now - m_lastByte >= m_gap)
        Settle(frames);
    m_lastByte = now;
    if (m_discarding) {
        m_dropped += length;
        return frames;
    }
    m_buffer.insert(m_buffer.end(), data, data + length);
    Extract(frames);
    return frames;
}

std::vector<RtuFrame> RtuFrameAssembler::Expire(RtuClock::time_point now)
{
    std::vector<RtuFrame> frames;
    if (now - m_lastByte >= m_gap)
        Settle(frames);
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
    m_discarding = false;
}

void RtuFrameAssembler::Settle(std::vector<RtuFrame>& frames)
{
    m_discarding = false;
    if (m_buffer.empty())
        return;
    // Frames of known length have been taken as they completed; what is left is either a frame that
    // only silence ends or an incomplete one.
    const bool endsAtSilence = RequestLength(m_buffer).kind == ExpectedLength::UnknownFunction;
    if (endsAtSilence && HasValidCrc(m_buffer.data(), m_buffer.size()))
        frames.push_back(std::move(m_buffer));
    else
        m_dropped += m_buffer.size();
    m_buffer.clear();
}

void RtuFrameAssembler::Extract(std::vector<RtuFrame>& frames)
{
    while (!m_buffer.empty()) {
        const ExpectedLength expected = RequestLength(m_buffer);
        if (expected.kind == ExpectedLength::NeedMoreBytes)
            return;
        if (expected.kind == ExpectedLength::UnknownFunction) {
            // A line that never falls silent must not grow the buffer without end.
            if (m_buffer.size() > kMaxFrameLength)
                Reject();
            return;
        }
        if (m_buffer.size() < expected.length)
            return;
        if (!HasValidCrc(m_buffer.data(), expected.length)) {
            Reject();
            return;
        }
        const auto end = m_buffer.begin() + static_cast<std::ptrdiff_t>(expected.length);
        frames.emplace_back(m_buffer.begin(), end);
        m_buffer.erase(m_buffer.begin(), end);
    }
}

void RtuFrameAssembler::Reject()
{
    m_dropped += m_buffer.size();
    m_buffer.clear();
    m_discarding = true;
}
