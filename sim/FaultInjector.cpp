/*
 * Decides what happens to each simulated reply: a seeded generator draws whether it is lost or
 * gets a bad CRC, and a fixed delay may be added. Targeted failures are matched against a
 * request's registers and direction, and the most recently added one that matches applies. Every
 * fault applied is tallied in m_counts under its SimFault kind. The text form of a targeted
 * failure is parsed here, and CorruptCrc spoils a finished frame.
 */
#include "FaultInjector.h"

#include "TextConvert.h"

#include <QStringList>
#include <algorithm>
#include <vector>

FaultInjector::FaultInjector(uint32_t seed) : m_random(seed) {}

void FaultInjector::SetSettings(const FaultSettings& settings)
{
    // Shares are clamped to 0..1 and the delay to zero or more, so out-of-range settings cannot
    // break the comparisons in NextReply.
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
    // Loss wins: a lost reply returns before its CRC or delay is applied or counted, even when
    // crcDraw would also hit.
    if (lossDraw < m_settings.loss) {
        fate.lost = true;
        ++m_counts[static_cast<size_t>(SimFault::FailReplyLost)];
        return fate;
    }
    if (crcDraw < m_settings.badCrc) {
        fate.badCrc = true;
        ++m_counts[static_cast<size_t>(SimFault::FailBadCrc)];
    }
    // Every reply that is not lost is delayed and counted, including one that also has a bad CRC.
    if (m_settings.delayMs > 0) {
        fate.delay = std::chrono::milliseconds(m_settings.delayMs);
        ++m_counts[static_cast<size_t>(SimFault::FailDelayed)];
    }
    return fate;
}

const TargetedFailure* FaultInjector::FailureFor(const RequestRecord& request)
{
    // Searching from the back makes the most recently added covering failure win, and only that
    // one is counted.
    const auto failure = std::find_if(m_failures.rbegin(), m_failures.rend(),
                                      [&request](const TargetedFailure& f) { return f.Covers(request); });
    if (failure == m_failures.rend())
        return nullptr;
    const SimFault fault =
        failure->onWrite ? (failure->exception ? SimFault::FailWriteException : SimFault::FailWriteNoReply)
                         : (failure->exception ? SimFault::FailReadException : SimFault::FailReadNoReply);
    ++m_counts[static_cast<size_t>(fault)];
    return &*failure;
}

bool TargetedFailure::Covers(const RequestRecord& request) const
{
    // A request with no address, or in the other direction, never matches.
    if (!request.address || (onWrite ? !request.IsWrite() : !request.IsRead()))
        return false;
    const uint32_t first = *request.address;
    // The request spans first to end, end excluded, computed in 32 bits so it cannot wrap.
    // Example: 10 registers at 100 give end 110, so a range 110-120 misses and 105-105 hits.
    const uint32_t end = first + request.RegisterCount();
    return std::any_of(registers.begin(), registers.end(),
                       [&](const Range& range) { return range.first < end && first <= range.last; });
}

std::optional<TargetedFailure> ParseTargetedFailure(const QString& text, QString& error)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    const auto refuse = [&error, &text]() -> std::optional<TargetedFailure> {
        error = QStringLiteral("wants read|write ADDRESSES noreply|exception CODE (ADDRESSES such as "
                               "101,110-120; CODE 0..255): %1")
                    .arg(text);
        return std::nullopt;
    };
    TargetedFailure failure;
    if (words.size() < 3 || (words[0] != u"read" && words[0] != u"write"))
        return refuse();
    failure.onWrite = words[0] == u"write";
    for (const QString& item : words[1].split(u',')) {
        const std::optional<int64_t> first = ParseWholeNumber(item.section(u'-', 0, 0), 0, UINT16_MAX);
        const std::optional<int64_t> last =
            item.contains(u'-') ? ParseWholeNumber(item.section(u'-', 1), 0, UINT16_MAX) : first;
        if (!first || !last || *last < *first)
            return refuse();
        failure.registers.push_back({static_cast<uint16_t>(*first), static_cast<uint16_t>(*last)});
    }
    // Only exactly three words ending in noreply, or four ending in exception CODE, are accepted.
    if (words.size() == 3 && words[2] == u"noreply")
        return failure;
    if (words.size() == 4 && words[2] == u"exception") {
        if (const std::optional<int64_t> code = ParseWholeNumber(words[3], 0, UINT8_MAX)) {
            failure.exception = static_cast<uint8_t>(*code);
            return failure;
        }
    }
    return refuse();
}

void CorruptCrc(std::vector<uint8_t>& frame)
{
    // RTU frames end in the two CRC bytes. Inverting both guarantees the check fails, and a
    // shorter frame is left as it is.
    if (frame.size() >= 2) {
        frame[frame.size() - 2] ^= 0xFF;
        frame[frame.size() - 1] ^= 0xFF;
    }
}
