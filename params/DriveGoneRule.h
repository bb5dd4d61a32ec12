// When a parameter transfer takes the drive as gone: after failures without an answer (no reply, the
// port lost) of different registers in a row, never because one register fails again and again. A
// register that never answers thus costs its own rows and nothing more, and a read or download goes on
// past it. A failed block of registers counts as one failure; a retry inside it that fails too is the
// same failure, not a new one. Any exchange that brings an answer, a refusal included, starts the count
// afresh.
#pragma once

#include "DriveJob.h"
#include "LinkStatus.h"

#include <cstdint>
#include <optional>

class DriveGoneRule
{
public:
    // Failures of different registers in a row after which the drive is taken as gone.
    static constexpr int Limit = ConsecutiveTimeoutLimit;

    // The outcome of an exchange over `count` registers from `first`; true once the drive is gone.
    bool Note(uint16_t first, uint16_t count, const LinkStatus& status);
    bool DriveGone() const { return m_failures >= Limit; }

    // What a transfer that stopped for it reports as its end.
    static LinkStatus GoneStatus();

private:
    struct Span
    {
        uint32_t first = 0;
        uint32_t end = 0; // one past the last register
    };
    int m_failures = 0;
    std::optional<Span> m_lastFailed;
};

// For its lifetime the job leaves the session's consecutive-timeout limit off and applies the rule.
class OwnGoneRule
{
public:
    explicit OwnGoneRule(JobContext& job) : m_job(job) { m_job.EnforceTimeoutLimit(false); }
    ~OwnGoneRule() { m_job.EnforceTimeoutLimit(true); }
    OwnGoneRule(const OwnGoneRule&) = delete;
    OwnGoneRule& operator=(const OwnGoneRule&) = delete;

private:
    JobContext& m_job;
};
