// One serial line served by the slave: framing of received bytes, the slave's answers, and the faults
// injected into them, with no file descriptor in sight. The program feeds it what it reads and writes
// what it hands out, so the same line logic runs in the program and in tests.
#pragma once

#include "FaultInjector.h"
#include "RtuFraming.h"
#include "RtuSlave.h"

#include <deque>
#include <optional>
#include <vector>

class RtuServer
{
public:
    RtuServer(RtuSlave& slave, FaultInjector& faults, std::chrono::microseconds gap);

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

private:
    void Answer(const std::vector<RtuFrame>& frames, RtuClock::time_point now);

    struct PendingReply
    {
        RtuClock::time_point due;
        std::vector<uint8_t> bytes;
    };

    RtuSlave& m_slave;
    FaultInjector& m_faults;
    RtuFrameAssembler m_assembler;
    std::deque<PendingReply> m_pending;
};
