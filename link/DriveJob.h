// Work for the drive session: a job is a function that runs on the session's thread and reaches the
// drive only through its JobContext. The logic libraries write their transfers, captures and window
// sequences as such functions, so that the desktop pages submit them and the command-line tool runs
// them blocking, over the same code.
#pragma once

#include "DriveContext.h"
#include "LinkStatus.h"
#include "SessionClock.h"

#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QObject;

// After this many timeouts in a row a job gives up: every further exchange of it fails at once with
// LinkError::NoAnswer instead of waiting out another receive timeout.
inline constexpr int ConsecutiveTimeoutLimit = 3;

class JobContext : public RegisterReader
{
public:
    // One exchange each, at the drive's station. After a cancellation they fail with Cancelled, after
    // the consecutive-timeout limit with NoAnswer, without touching the line.
    RegisterRead Read(uint16_t address) override = 0;
    virtual LinkStatus Write(uint16_t address, uint16_t value) = 0;
    virtual BlockRead ReadBlock(uint16_t first, uint16_t count) = 0;

    // A pause on the session's thread (other work of the session may run meanwhile); it ends early
    // when the job is cancelled.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    virtual SessionClock::TimePoint Now() const = 0;

    virtual bool IsCancelled() const = 0;
    // The job's first failure that ends it: Cancelled or NoAnswer; Success while it may go on.
    virtual LinkStatus Stopped() const = 0;
    // Off: the consecutive-timeout limit no longer ends the job, for a job with a rule of its own for a
    // drive that is gone (a parameter transfer gives up when different registers fail in a row, not when
    // one register never answers). Cancelling still ends it. Turned on again, the count starts afresh.
    virtual void EnforceTimeoutLimit(bool enforce) = 0;

    // The drive as identified when the job started.
    virtual const DriveContext& Drive() const = 0;

    // Reports progress to the submitter (done of total items).
    virtual void Progress(int done, int total) = 0;
    // Runs `action` on the submitter's thread (the UI thread for a page), once, unless the submitter's
    // receiver is gone by then.
    virtual void Post(std::function<void()> action) = 0;

protected:
    ~JobContext() = default;
};

using JobFunction = std::function<void(JobContext&)>;

enum class JobKind
{
    // Short requests (a read, a window access, a probe): run in submission order, also between the
    // exchanges and during the pauses of an exclusive job.
    Shared,
    // Transfers and runs: one at a time, in submission order.
    Exclusive,
};

// What the submitter hears of a job, on its own thread.
struct JobCallbacks
{
    std::function<void(int done, int total)> progress;
    // The job's end: Success, or why it stopped (Cancelled, NoAnswer).
    std::function<void(const LinkStatus& outcome)> finished;
};

namespace detail {
struct JobState;
}

// A handle of a submitted job; copies share the job.
class DriveJob
{
public:
    DriveJob() = default;
    explicit DriveJob(std::shared_ptr<detail::JobState> state) : m_state(std::move(state)) {}

    // Asks the job to stop: its next exchange fails with Cancelled, a pause ends at once.
    void Cancel() const;
    // Submitted and not finished yet.
    bool IsPending() const;

private:
    std::shared_ptr<detail::JobState> m_state;
};
