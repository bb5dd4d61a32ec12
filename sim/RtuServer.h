// One serial line served by the slave: framing of received bytes, the slave's answers, the faults
// injected into them and the record of every request, with no file descriptor in sight. The program
// feeds it what it reads and writes what it hands out, so the same line logic runs in the program and
// in tests.
#pragma once

#include "FaultInjector.h"
#include "RequestLog.h"
#include "RtuFraming.h"
#include "RtuSlave.h"

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// The time bytes take on a serial line: 10 bits each (start, 8 data, stop) at the rate in bit/s.
std::chrono::nanoseconds WireTime(size_t bytes, int bitsPerSecond);

class RtuServer
{
public:
    // With pacing, the pause between a request's last byte and the drive's first byte of reply.
    static constexpr std::chrono::milliseconds kTurnaround{1};

    // Request times are counted from `start`.
    RtuServer(RtuSlave& slave, FaultInjector& faults, std::chrono::microseconds gap,
              RtuClock::time_point start = {});

    // Bytes read from the line at `now`.
    void Receive(const uint8_t* data, size_t length, RtuClock::time_point now);
    // Lets time pass: frames ended by silence are answered.
    void Advance(RtuClock::time_point now);
    // The reply bytes due by `now`, in order; empty when none is due.
    std::vector<uint8_t> TakeDueOutput(RtuClock::time_point now);
    // The next moment at which Advance or TakeDueOutput has work; nothing when idle.
    std::optional<RtuClock::time_point> NextDeadline() const;
    // Forgets buffered input and pending replies (the line was closed).
    void Reset();

    // Pacing at a baud rate (0: none): a reply leaves no sooner than the request's and the reply's
    // bytes take on the line at that rate plus the turnaround, counted from the request's arrival,
    // as a master on a real line would see it. Set before the bytes of a request are received.
    void SetPacingBaud(int bitsPerSecond) { m_pacingBaud = bitsPerSecond; }

    // While recording, every request frame received leaves a record, taken in order by TakeRequests.
    void SetRecording(bool on);
    bool IsRecording() const { return m_recording; }
    std::vector<RequestRecord> TakeRequests() { return std::exchange(m_records, {}); }

private:
    void Answer(const std::vector<RtuFrame>& frames, RtuClock::time_point now);
    // The drive's reply before the line's random faults: none while silent, a targeted failure's, or
    // the slave's.
    std::vector<uint8_t> Respond(const RtuFrame& frame, const RequestRecord& request);

    struct PendingReply
    {
        RtuClock::time_point due;
        std::vector<uint8_t> bytes;
    };

    RtuSlave& m_slave;
    FaultInjector& m_faults;
    RtuFrameAssembler m_assembler;
    RtuClock::time_point m_start;
    std::deque<PendingReply> m_pending;
    int m_pacingBaud = 0;
    bool m_recording = false;
    std::vector<RequestRecord> m_records;
};
