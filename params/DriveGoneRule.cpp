#include "DriveGoneRule.h"

namespace {

// Nothing came back: the drive may be gone. A refusal, a bad CRC or a malformed reply is an answer.
bool WithoutAnswer(const LinkStatus& status)
{
    switch (status.error) {
    case LinkError::Timeout:
    case LinkError::NotOpen:
    case LinkError::IoError:
        return true;
    default:
        return false;
    }
}

} // namespace

bool DriveGoneRule::Note(uint16_t first, uint16_t count, const LinkStatus& status)
{
    if (!WithoutAnswer(status)) {
        m_failures = 0;
        m_lastFailed.reset();
        return false;
    }
    const Span span{first, uint32_t(first) + count};
    const bool sameRegisters =
        m_lastFailed && span.first >= m_lastFailed->first && span.end <= m_lastFailed->end;
    if (!sameRegisters)
        ++m_failures;
    m_lastFailed = span;
    return DriveGone();
}

LinkStatus DriveGoneRule::GoneStatus()
{
    return LinkStatus::Failure(LinkError::NoAnswer, QString::fromLatin1(LinkErrorText(LinkError::NoAnswer)));
}
