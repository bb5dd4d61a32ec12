/*
 * Serves one line: Receive and Advance hand bytes and elapsed time to the frame assembler, and
 * each frame it yields gets a record, a reply from Respond, the fault injector's fate for that
 * reply and a due time in a queue. TakeDueOutput hands the queued bytes out once they are due,
 * NextDeadline says when to call again, and Reset empties the assembler and the queue but keeps
 * the records.
 */
#include "RtuServer.h"

#include <algorithm>

// Example: 15 bytes at 38400 bit/s take 150 bits, and 150e9 / 38400 gives 3906250 ns; the division
// truncates. Answer calls it only with a positive rate.
std::chrono::nanoseconds WireTime(size_t bytes, int bitsPerSecond)
{
    return std::chrono::nanoseconds(int64_t{10} * static_cast<int64_t>(bytes) * 1'000'000'000 /
                                    bitsPerSecond);
}

RtuServer::RtuServer(RtuSlave& slave, FaultInjector& faults, std::chrono::microseconds gap,
                     RtuClock::time_point start)
    : m_slave(slave), m_faults(faults), m_assembler(gap), m_start(start)
{}

void RtuServer::Receive(const uint8_t* data, size_t length, RtuClock::time_point now)
{
    Answer(m_assembler.Feed(data, length, now), now);
}

void RtuServer::Advance(RtuClock::time_point now)
{
    Answer(m_assembler.Expire(now), now);
}

void RtuServer::Answer(const std::vector<RtuFrame>& frames, RtuClock::time_point now)
{
    for (const RtuFrame& frame : frames) {
        RequestRecord record = DescribeRequest(frame);
        record.timeUs = std::chrono::duration_cast<std::chrono::microseconds>(now - m_start).count();
        std::vector<uint8_t> reply = Respond(frame, record);
        // A fate is drawn only for a reply that exists, so requests answered with nothing do not
        // use up the injector's fates.
        const ReplyFate fate = reply.empty() ? ReplyFate{} : m_faults.NextReply();
        if (fate.lost)
            reply.clear();
        if (fate.badCrc)
            CorruptCrc(reply);
        // The record notes the reply as it is after the faults, so a lost reply logs as none.
        NoteReply(record, reply, fate.badCrc);
        if (m_recording)
            m_records.push_back(std::move(record));
        if (reply.empty())
            continue;
        // The due time counts from `now`, the call that delivered the frame; because of the max
        // below, the queue's due times never decrease, and TakeDueOutput relies on that.
        RtuClock::time_point due = now + fate.delay;
        if (m_pacingBaud > 0)
            due += WireTime(frame.size() + reply.size(), m_pacingBaud) + kTurnaround;
        // One line: a late reply holds back the ones behind it.
        if (!m_pending.empty())
            due = std::max(due, m_pending.back().due);
        m_pending.push_back({due, std::move(reply)});
    }
}

std::vector<uint8_t> RtuServer::Respond(const RtuFrame& frame, const RequestRecord& request)
{
    // Silence is checked before the slave sees the frame, so while it lasts not even writes are
    // carried out.
    if (m_faults.Settings().silent) {
        m_faults.CountSilenced();
        return {};
    }
    const bool broadcast = request.station == RtuSlave::kBroadcast;
    if (request.station == m_slave.Station() || broadcast) {
        // A failure applies only to a request for this station or a broadcast. When one matches,
        // the slave never sees the frame, so a failed write changes nothing.
        if (const TargetedFailure* failure = m_faults.FailureFor(request)) {
            if (!failure->exception || broadcast)
                return {};
            return ExceptionReply(m_slave.Station(), request.function, *failure->exception);
        }
    }
    return m_slave.HandleFrame(frame);
}

std::vector<uint8_t> RtuServer::TakeDueOutput(RtuClock::time_point now)
{
    std::vector<uint8_t> out;
    while (!m_pending.empty() && m_pending.front().due <= now) {
        const std::vector<uint8_t>& bytes = m_pending.front().bytes;
        out.insert(out.end(), bytes.begin(), bytes.end());
        m_pending.pop_front();
    }
    return out;
}

std::optional<RtuClock::time_point> RtuServer::NextDeadline() const
{
    std::optional<RtuClock::time_point> deadline = m_assembler.GapDeadline();
    if (!m_pending.empty() && (!deadline || m_pending.front().due < *deadline))
        deadline = m_pending.front().due;
    return deadline;
}

void RtuServer::Reset()
{
    m_assembler.Clear();
    m_pending.clear();
}

void RtuServer::SetRecording(bool on)
{
    m_recording = on;
    if (!on)
        m_records.clear();
}
