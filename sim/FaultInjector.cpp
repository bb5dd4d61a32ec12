#include "FaultInjector.h"

#include <algorithm>
#include <vector>

FaultInjector::FaultInjector(uint32_t seed) : m_random(seed) {}

void FaultInjector::SetSettings(const FaultSettings& settings)
{
    m_settings.loss = std::clamp(settings.loss, 0.0, 1.0);
    m_settings.badCrc = std::clamp(settings.badCrc, 0.0, 1.0);
    m_settings.delayMs = std::max(settings.delayMs, 0);
    m_settings.silent = settings.silent;
}

ReplyFate FaultInjector::NextReply()
{
    ReplyFate fate;
    // Both draws are made for every reply, so a given seed gives the same pattern whatever the shares.
    const double lossDraw = m_share(m_random);
    const double crcDraw = m_share(m_random);
    if (lossDraw < m_settings.loss) {
        fate.lost = true;
        ++m_counts[static_cast<size_t>(SimFault::FailReplyLost)];
        return fate;
    }
    if (crcDraw < m_settings.badCrc) {
        fate.badCrc = true;
        ++m_counts[static_cast<size_t>(SimFault::FailBadCrc)];
    }
    if (m_settings.delayMs > 0) {
        fate.delay = std::chrono::milliseconds(m_settings.delayMs);
        ++m_counts[static_cast<size_t>(SimFault::FailDelayed)];
    }
    return fate;
}

void CorruptCrc(std::vector<uint8_t>& frame)
{
    if (frame.size() >= 2) {
        frame[frame.size() - 2] ^= 0xFF;
        frame[frame.size() - 1] ^= 0xFF;
    }
}
