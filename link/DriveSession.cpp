/*
 * Runs every exchange with the drive on one worker thread. A submitter builds a JobState and hands
 * it to Worker::Enqueue. Loop takes shared jobs before exclusive ones, and while an exclusive job
 * runs, each of its exchanges and pauses calls Pump, so queued shared jobs and a due link-watch
 * tick run in between. Each job reaches the drive through a Run, which checks cancellation and
 * counts consecutive timeouts before touching the line. Results, progress and context changes go
 * back through a Poster: OwnerPoster queues them onto the session's thread, and WaitingPoster lets
 * the blocking "Now" calls run them while they wait.
 */
#include "DriveSession.h"

#include "CADO.h"
#include "Database.h"
#include "SerialPorts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace detail {

// Where a job's callbacks and posted actions run: the submitter's thread.
class Poster
{
public:
    virtual ~Poster() = default;
    // Called on the session's thread; the implementation decides which thread later runs `action`.
    virtual void Post(std::function<void()> action) = 0;
    // The job has ended and posts nothing more.
    virtual void Finish() {}
};

// Shared by the DriveJob handles, the queue and the running Run. The two flags are atomic because
// Cancel and IsPending use them from the submitter's thread while the session's thread runs the
// job.
struct JobState
{
    JobKind kind = JobKind::Shared;
    JobFunction work;
    JobCallbacks callbacks;
    std::shared_ptr<Poster> poster;
    std::function<void()> wakeSession; // so that a cancellation ends a pause at once
    std::atomic<bool> cancelled{false};
    // Set by RunJob once the work has returned, before the finished callback is posted.
    std::atomic<bool> finished{false};
};

} // namespace detail

using detail::JobState;
using detail::Poster;

// A default-constructed handle or a finished job is left alone. Otherwise the flag is set, and
// Run::Stopped reports it at the job's next exchange; the wake lets a Pause that is waiting on the
// clock see it at once.
void DriveJob::Cancel() const
{
    if (!m_state || m_state->finished)
        return;
    m_state->cancelled = true;
    if (m_state->wakeSession)
        m_state->wakeSession();
}

bool DriveJob::IsPending() const
{
    // True both while the job is queued and while it runs.
    return m_state && !m_state->finished;
}

namespace {

LinkStatus CancelledStatus()
{
    return LinkStatus::Failure(LinkError::Cancelled,
                               QString::fromLatin1(LinkErrorText(LinkError::Cancelled)));
}

LinkStatus NoAnswerStatus()
{
    return LinkStatus::Failure(LinkError::NoAnswer, QString::fromLatin1(LinkErrorText(LinkError::NoAnswer)));
}

// Used right after a failed call on the link; if the link recorded no error, success is reported.
LinkStatus LastStatus(const CVXCOM& link)
{
    if (link.LastError() == LinkError::None)
        return LinkStatus::Success();
    return LinkStatus::Failure(link.LastError(), QString::fromStdString(link.LastErrorText()),
                               link.LastExceptionCode());
}

// Posts to the session's owner thread; an action whose receiver is gone by then is dropped.
class OwnerPoster final : public Poster
{
public:
    // m_hasReceiver tells a null receiver, whose actions always run, apart from a receiver
    // destroyed before an action is delivered, whose actions are dropped.
    OwnerPoster(DriveSession& session, QObject* receiver)
        : m_session(session), m_receiver(receiver), m_hasReceiver(receiver != nullptr)
    {}

    void Post(std::function<void()> action) override
    {
        // The QPointer copy becomes null if the receiver is destroyed before the queued call runs.
        QPointer<QObject> receiver = m_receiver;
        const bool hasReceiver = m_hasReceiver;
        // The queued call runs on the thread of the DriveSession object, in the order the actions
        // were posted.
        QMetaObject::invokeMethod(
            &m_session,
            [receiver, hasReceiver, action = std::move(action)] {
                if (!hasReceiver || receiver)
                    action();
            },
            Qt::QueuedConnection);
    }

private:
    DriveSession& m_session;
    QPointer<QObject> m_receiver;
    bool m_hasReceiver;
};

// Collects a blocking caller's actions, which it runs on its own thread while it waits for the job.
class WaitingPoster final : public Poster
{
public:
    void Post(std::function<void()> action) override
    {
        std::lock_guard guard(m_lock);
        // Called on the session's thread; the notify wakes Wait on the blocking caller's thread.
        m_actions.push_back(std::move(action));
        m_wake.notify_all();
    }

    void Finish() override
    {
        std::lock_guard guard(m_lock);
        // RunJob posts the finished callback before calling Finish, and Wait empties the queue
        // before it looks at this flag, so the callback runs before Wait returns.
        m_finished = true;
        m_wake.notify_all();
    }

    // Runs the posted actions as they come until the job has finished and nothing is left.
    void Wait()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            while (!m_actions.empty()) {
                std::function<void()> action = std::move(m_actions.front());
                m_actions.pop_front();
                // The lock is released while the action runs, so the session's thread can keep
                // posting without waiting for it.
                lock.unlock();
                action();
                lock.lock();
            }
            if (m_finished)
                return;
            m_wake.wait(lock);
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_actions;
    bool m_finished = false;
};

} // namespace

// The session's thread and everything only it touches: the link, its own database connection for
// DriverTable, the drive context as the jobs see it, the queues and the link watch.
class DriveSession::Worker final : public LinkSupervisor::Link
{
public:
    Worker(DriveSession& session, DriveSessionOptions options);
    ~Worker();

    void Enqueue(const std::shared_ptr<JobState>& job);
    void Stop();

    bool IsOpen() override { return m_link.GetConnectStatus() != 0; }
    // A direct read: it bypasses the cancellation and timeout counting of a Run.
    RegisterRead ProbeDriveCode() override { return ReadDirect(DriveRegister::DriverCode); }
    void Close() override { m_link.CloseCom(); }
    bool Reopen(const QString& port) override;
    QString PortName() const { return QString::fromStdString(m_link.PortName()); }
    QString Port() override { return PortName(); }
    LinkStatistics Statistics() const { return m_link.Statistics(); }

    // Jobs of the session itself, run on this thread.
    ConnectResult Connect(const ConnectRequest& request, JobContext& job);
    Identification GoOffline();

    RegisterRead ReadDirect(uint16_t address);
    LinkStatus WriteDirect(uint16_t address, uint16_t value);
    BlockRead ReadBlockDirect(uint16_t first, uint16_t count);

    // Runs queued shared jobs and a due tick of the link watch: between the exchanges and during the
    // pauses of an exclusive job.
    void Pump();
    // Waits until `deadline` on the session's clock, running other work meanwhile when `pump` is set;
    // ends early when `cancelled` becomes true.
    void Pause(SessionClock::TimePoint deadline, const std::atomic<bool>& cancelled, bool pump);
    SessionClock::TimePoint Now() const { return m_clock->Now(); }

    const DriveContext& Context() const { return m_context; }
    bool IsStopping() const { return m_stopping; }
    // Atomic because DriveSession::LinkWatchState reads it on the owner's thread while
    // TickLinkWatch writes it on the session's thread.
    std::atomic<int> watchState{int(LinkSupervisor::State::Idle)};
    void StartLinkWatch();

private:
    class Run;

    void Loop();
    void RunJob(const std::shared_ptr<JobState>& job);
    std::shared_ptr<JobState> TakeShared();
    bool LinkWatchDue();
    void TickLinkWatch();
    void SetContext(const DriveContext& context);
    CADO& Database();

    DriveSession& m_session;
    DriveSessionOptions m_options;
    std::shared_ptr<SessionClock> m_clock;
    CVXCOM m_link;
    std::unique_ptr<CADO> m_database;
    // The session thread's copy; the owner's copy is updated by the queued call that SetContext
    // posts.
    DriveContext m_context;
    LinkSupervisor m_supervisor;

    // Guards the two queues and m_watchRestart. m_wake is notified on each enqueue, cancellation,
    // watch restart, stop and clock wake.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<JobState>> m_shared;
    std::deque<std::shared_ptr<JobState>> m_exclusive;
    // Atomic so that IsStopping can read it without taking m_lock.
    std::atomic<bool> m_stopping{false};
    bool m_watchRestart = false;
    std::thread m_thread;
};

// The context of one running job: its exchanges, counted for the consecutive-timeout limit.
class DriveSession::Worker::Run final : public JobContext
{
public:
    // m_drive copies the context when the job starts, so Drive() keeps that value even if a
    // reconnection changes the worker's context mid-job. Only exclusive jobs pump, so a shared job
    // run from Pump never starts further jobs from inside itself.
    Run(Worker& worker, const std::shared_ptr<JobState>& job)
        : m_worker(worker), m_job(job), m_drive(worker.Context()), m_pump(job->kind == JobKind::Exclusive)
    {}

    RegisterRead Read(uint16_t address) override
    {
        // Once stopped, the read returns value 0 with the stopping status, and nothing is sent on
        // the line.
        if (LinkStatus stopped = Stopped(); !stopped.Ok())
            return {0, stopped};
        return Counted(m_worker.ReadDirect(address));
    }

    LinkStatus Write(uint16_t address, uint16_t value) override
    {
        if (LinkStatus stopped = Stopped(); !stopped.Ok())
            return stopped;
        // The write is wrapped as a read of 0 so that it goes through the same timeout counting
        // and pumping.
        RegisterRead counted = Counted(RegisterRead{0, m_worker.WriteDirect(address, value)});
        return counted.status;
    }

    BlockRead ReadBlock(uint16_t first, uint16_t count) override
    {
        if (LinkStatus stopped = Stopped(); !stopped.Ok())
            return {{}, stopped};
        BlockRead block = m_worker.ReadBlockDirect(first, count);
        // Block-read timeouts count toward the same limit as single reads and writes.
        Count(block.status);
        if (m_pump)
            m_worker.Pump();
        return block;
    }

    void Sleep(std::chrono::milliseconds duration) override
    {
        // With m_pump set, the pause also runs shared jobs and the link watch; a shared job's
        // sleep only waits.
        m_worker.Pause(m_worker.Now() + duration, m_job->cancelled, m_pump);
    }

    SessionClock::TimePoint Now() const override { return m_worker.Now(); }
    bool IsCancelled() const override { return m_job->cancelled; }

    LinkStatus Stopped() const override
    {
        // Cancellation, whether from the handle or from a stopping session, takes precedence over
        // NoAnswer.
        if (m_job->cancelled || m_worker.IsStopping())
            return CancelledStatus();
        // Example: three timeouts in a row reach ConsecutiveTimeoutLimit (3), and every later
        // exchange returns NoAnswer at once.
        if (m_enforceTimeoutLimit && m_timeoutsInARow >= ConsecutiveTimeoutLimit)
            return NoAnswerStatus();
        return LinkStatus::Success();
    }

    void EnforceTimeoutLimit(bool enforce) override
    {
        m_enforceTimeoutLimit = enforce;
        // The count restarts whichever way the limit is switched.
        m_timeoutsInARow = 0;
    }

    const DriveContext& Drive() const override { return m_drive; }

    void Progress(int done, int total) override
    {
        if (m_job->callbacks.progress)
            m_job->poster->Post(
                [progress = m_job->callbacks.progress, done, total] { progress(done, total); });
    }

    void Post(std::function<void()> action) override { m_job->poster->Post(std::move(action)); }

private:
    RegisterRead Counted(RegisterRead read)
    {
        Count(read.status);
        if (m_pump)
            m_worker.Pump();
        return read;
    }

    // Example: timeout, timeout, success leaves 0; three timeouts leave 3. Any status other than a
    // timeout, failures included, resets the count.
    void Count(const LinkStatus& status) { m_timeoutsInARow = status.IsTimeout() ? m_timeoutsInARow + 1 : 0; }

    Worker& m_worker;
    std::shared_ptr<JobState> m_job;
    DriveContext m_drive;
    bool m_pump;
    int m_timeoutsInARow = 0;
    bool m_enforceTimeoutLimit = true;
};

// Without an injected clock a steady clock is used, and without a scanner ScanPorts.
DriveSession::Worker::Worker(DriveSession& session, DriveSessionOptions options)
    : m_session(session), m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : std::make_shared<SteadySessionClock>()),
      m_supervisor(*this, m_options.scanPorts ? m_options.scanPorts : LinkSupervisor::PortScanner(ScanPorts),
                   m_options.portIdentity)
{
    m_link.SetMonitor(&session.Monitor());
    // The waker lets the clock end a WaitUntil early when its time moves.
    m_clock->SetWaker([this] {
        std::lock_guard guard(m_lock);
        m_wake.notify_all();
    });
    // The thread starts last, after every member Loop uses has been initialised.
    m_thread = std::thread([this] { Loop(); });
}

DriveSession::Worker::~Worker()
{
    // The thread is joined before the waker is cleared, so the waker is no longer in use when it
    // is removed.
    Stop();
    m_clock->SetWaker({});
}

void DriveSession::Worker::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        // Queued jobs are flagged so that Loop's tail runs them without their work and they finish
        // as Cancelled. A running job sees m_stopping through Stopped at its next exchange.
        for (auto* queue : {&m_shared, &m_exclusive})
            for (const std::shared_ptr<JobState>& job : *queue)
                job->cancelled = true;
        m_wake.notify_all();
    }
    // The join waits for Loop to finish the leftover jobs and close the link.
    if (m_thread.joinable())
        m_thread.join();
}

void DriveSession::Worker::Enqueue(const std::shared_ptr<JobState>& job)
{
    // wakeSession is set before the job becomes visible in a queue, so a Cancel from then on can
    // wake the session.
    job->wakeSession = [this] {
        std::lock_guard guard(m_lock);
        m_wake.notify_all();
    };
    std::lock_guard guard(m_lock);
    (job->kind == JobKind::Exclusive ? m_exclusive : m_shared).push_back(job);
    m_wake.notify_all();
}

void DriveSession::Worker::StartLinkWatch()
{
    std::lock_guard guard(m_lock);
    m_watchRestart = true;
    m_wake.notify_all();
}

void DriveSession::Worker::Loop()
{
    // Each pass does one thing, in this order: a shared job, otherwise an exclusive job, otherwise
    // a due watch tick, otherwise a wait. The lock is released while a job or tick runs, so other
    // threads can keep enqueueing.
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        std::shared_ptr<JobState> job;
        if (!m_shared.empty()) {
            job = std::move(m_shared.front());
            m_shared.pop_front();
        } else if (!m_exclusive.empty()) {
            job = std::move(m_exclusive.front());
            m_exclusive.pop_front();
        }
        if (job) {
            lock.unlock();
            RunJob(job);
            lock.lock();
            continue;
        }
        if (m_watchRestart || (m_supervisor.Deadline() && m_clock->Now() >= *m_supervisor.Deadline())) {
            lock.unlock();
            TickLinkWatch();
            lock.lock();
            continue;
        }
        // With a watch deadline the wait ends at that deadline or on a wake; without one, only a
        // wake ends it.
        if (const std::optional<SessionClock::TimePoint> deadline = m_supervisor.Deadline())
            m_clock->WaitUntil(lock, m_wake, *deadline, false);
        else
            m_wake.wait(lock);
    }
    // What is still queued ends as cancelled, so that no blocking caller waits for it.
    std::deque<std::shared_ptr<JobState>> left;
    // Leftovers run shared first, then exclusive. Each one is already flagged cancelled and
    // m_stopping is set, so each finishes as Cancelled.
    left.swap(m_shared);
    left.insert(left.end(), m_exclusive.begin(), m_exclusive.end());
    m_exclusive.clear();
    lock.unlock();
    for (const std::shared_ptr<JobState>& job : left)
        RunJob(job);
    m_link.CloseCom();
}

void DriveSession::Worker::RunJob(const std::shared_ptr<JobState>& job)
{
    // The outcome is Stopped() after the work: Success unless the job was cancelled or hit the
    // timeout limit. A job whose exchanges failed for other reasons still finishes with Success.
    Run run(*this, job);
    if (!job->cancelled)
        job->work(run);
    const LinkStatus outcome = run.Stopped();
    job->finished = true;
    if (job->callbacks.finished)
        job->poster->Post([finished = job->callbacks.finished, outcome] { finished(outcome); });
    // Finish comes after the finished action is posted, so a WaitingPoster runs that action before
    // its Wait returns.
    job->poster->Finish();
}

std::shared_ptr<JobState> DriveSession::Worker::TakeShared()
{
    std::lock_guard guard(m_lock);
    if (m_shared.empty())
        return nullptr;
    std::shared_ptr<JobState> job = std::move(m_shared.front());
    m_shared.pop_front();
    return job;
}

void DriveSession::Worker::Pump()
{
    // This also runs shared jobs enqueued while earlier ones run, then at most one watch tick.
    while (std::shared_ptr<JobState> job = TakeShared())
        RunJob(job);
    if (LinkWatchDue())
        TickLinkWatch();
}

bool DriveSession::Worker::LinkWatchDue()
{
    std::lock_guard guard(m_lock);
    const std::optional<SessionClock::TimePoint> deadline = m_supervisor.Deadline();
    return m_watchRestart || (deadline && m_clock->Now() >= *deadline);
}

void DriveSession::Worker::Pause(SessionClock::TimePoint deadline, const std::atomic<bool>& cancelled,
                                 bool pump)
{
    for (;;) {
        if (pump)
            Pump();
        std::unique_lock lock(m_lock);
        // Checked under the lock after each pump, so a cancellation, a stop or a passed deadline
        // ends the pause before any further wait.
        if (cancelled || m_stopping || m_clock->Now() >= deadline)
            return;
        // Shared jobs arrived while pumping; they are pumped again instead of waiting.
        if (pump && !m_shared.empty())
            continue;
        SessionClock::TimePoint until = deadline;
        // When pumping, the wait ends no later than the watch deadline, so a tick is not held back
        // by a long sleep.
        if (const std::optional<SessionClock::TimePoint> watch = m_supervisor.Deadline(); pump && watch)
            until = std::min(until, *watch);
        m_clock->WaitUntil(lock, m_wake, until, true);
    }
}

void DriveSession::Worker::TickLinkWatch()
{
    {
        std::lock_guard guard(m_lock);
        // A requested restart is taken under the lock and cleared, so each StartLinkWatch restarts
        // the supervisor once.
        if (std::exchange(m_watchRestart, false))
            m_supervisor.Start(m_clock->Now());
    }
    const LinkSupervisor::Event event = m_supervisor.Tick(m_clock->Now());
    watchState = int(m_supervisor.CurrentState());
    switch (event.kind) {
    case LinkSupervisor::Event::None:
        return;
    case LinkSupervisor::Event::Lost:
        m_session.PostToOwner([session = &m_session] { emit session->LinkLost(); });
        return;
    case LinkSupervisor::Event::Back:
        break;
    }
    // Example: the drive with code 5 was lost; if code 5 answers, LinkBack reports the port. If
    // code 7 answers, the drive is identified below.
    if (event.driverCode == m_context.driverCode) {
        m_session.PostToOwner([session = &m_session, port = event.port] { emit session->LinkBack(port); });
        return;
    }
    // Another drive answers where the lost one was: it is identified anew, never taken for the old one.
    struct DirectReader final : RegisterReader
    {
        Worker& worker;
        explicit DirectReader(Worker& w) : worker(w) {}
        RegisterRead Read(uint16_t address) override { return worker.ReadDirect(address); }
    } reader(*this);
    // Identification starts from DefaultParamTableName, not the old table, so a drive without a
    // DriverTable row does not keep the lost drive's parameter table.
    const Identification identification =
        IdentifyDrive(reader, m_context.station, Database(), DefaultParamTableName);
    if (!identification.DriveAnswered()) {
        // A drive whose code cannot be read again is no drive to tell of: the search goes on.
        m_supervisor.ResumeSearch(m_clock->Now());
        watchState = int(m_supervisor.CurrentState());
        return;
    }
    SetContext(identification.context);
    m_session.PostToOwner(
        [session = &m_session, identification] { emit session->OtherDriveFound(identification); });
}

void DriveSession::Worker::SetContext(const DriveContext& context)
{
    // The worker's copy and the link's use mode change at once; the owner's copy changes when the
    // posted call runs on its thread.
    m_context = context;
    m_link.SetCurrentUseMode(context.useMode);
    m_session.PostToOwner([session = &m_session, context] { session->SetContext(context); });
}

CADO& DriveSession::Worker::Database()
{
    // An injected database is preferred. Otherwise one connection is created on first use and
    // reused afterwards.
    if (m_options.database)
        return *m_options.database;
    if (!m_database) {
        m_database = std::make_unique<CADO>();
        try {
            m_database->OpenConnection(m_options.databaseConnection.isEmpty() ? DatabaseConnectionString()
                                                                              : m_options.databaseConnection);
        } catch (const CDbError&) {
            // Left closed: every lookup then reports the database failure to its caller.
        }
    }
    return *m_database;
}

bool DriveSession::Worker::Reopen(const QString& port)
{
    // A reopen uses the fixed reconnection baud, not the baud of the original request.
    m_link.ConfigCom(port.toLocal8Bit().constData(), LinkSupervisor::ReconnectBaud, "8", "NONE", "1");
    return m_link.OpenCom() != 0;
}

ConnectResult DriveSession::Worker::Connect(const ConnectRequest& request, JobContext& job)
{
    ConnectResult result;
    m_link.ConfigCom(request.port.toLocal8Bit().constData(), request.baud.toLatin1().constData(), "8", "NONE",
                     "1");
    m_link.SetReceiveTimeOut(request.receiveTimeoutMs);
    m_link.SetOpeningDrainTime(request.openingDrainMs);
    // When the open fails, the result carries the failure and the port's ownership details, and
    // the context is left unchanged.
    if (!m_link.OpenCom()) {
        result.openFailure = LastStatus(m_link);
        result.ownerGroup = QString::fromStdString(m_link.PortOwnerGroup());
        result.onlyOwnerMayOpen = m_link.PortOnlyOwnerMayOpen();
        return result;
    }
    // The station is set first because every direct read and write addresses m_context.station.
    m_context.station = request.station;
    if (!request.identify) {
        // Without identification, the previous context is kept and only marked as connected.
        DriveContext context = m_context;
        context.useMode = 1;
        SetContext(context);
        return result;
    }
    // The reads go through the job's context, so cancellation and the timeout limit apply. The
    // previous parameter table is kept if DriverTable has no row.
    Identification identification = IdentifyDrive(job, request.station, Database(), m_context.paramTableName);
    SetContext(identification.context);
    // The context is set even when no drive answered, but the link is then closed.
    if (!identification.DriveAnswered())
        m_link.CloseCom();
    result.identification = std::move(identification);
    return result;
}

Identification DriveSession::Worker::GoOffline()
{
    Identification identification = IdentifyOffline(m_context, Database());
    SetContext(identification.context);
    return identification;
}

RegisterRead DriveSession::Worker::ReadDirect(uint16_t address)
{
    RegisterRead read;
    // The status is filled only on failure.
    if (!m_link.ReadRegister(m_context.station, address, read.value))
        read.status = LastStatus(m_link);
    return read;
}

LinkStatus DriveSession::Worker::WriteDirect(uint16_t address, uint16_t value)
{
    const bool written =
        m_link.WriteAddressValue(m_context.station, address, static_cast<int16_t>(value)) != 0;
    return written ? LinkStatus::Success() : LastStatus(m_link);
}

BlockRead DriveSession::Worker::ReadBlockDirect(uint16_t first, uint16_t count)
{
    BlockRead block;
    block.frame = m_link.ReadBigData(m_context.station, first, count);
    // An empty frame is taken as the failure signal of a block read.
    if (block.frame.empty())
        block.status = LastStatus(m_link);
    return block;
}

// --- DriveSession ---------------------------------------------------------------------------------

DriveSession::DriveSession(DriveSessionOptions options, QObject* parent)
    : QObject(parent), m_monitor(options.monitorCapacity),
      m_worker(std::make_unique<Worker>(*this, std::move(options)))
{}

DriveSession::~DriveSession()
{
    // Resetting the worker first joins the session thread while the rest of the session, which the
    // worker refers to, still exists.
    m_worker.reset();
}

bool DriveSession::IsLinkOpen() const
{
    return m_worker->IsOpen();
}

QString DriveSession::PortName() const
{
    return m_worker->PortName();
}

LinkStatistics DriveSession::Statistics() const
{
    return m_worker->Statistics();
}

LinkSupervisor::State DriveSession::LinkWatchState() const
{
    return LinkSupervisor::State(m_worker->watchState.load());
}

void DriveSession::PostToOwner(std::function<void()> action)
{
    // Queued on this object, so the action runs on the thread that owns the session, in posting
    // order.
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

// The blocking facade returns with this thread's view of the drive current: the context changed by the
// call is set, and announced, before the caller goes on.
void DriveSession::DeliverPostedToOwner()
{
    // Only this object's queued meta-calls are delivered, such as the SetContext and signals the
    // worker posted.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DriveSession::SetContext(const DriveContext& context)
{
    m_context = context;
    emit ContextChanged(m_context);
}

DriveJob DriveSession::Enqueue(JobKind kind, JobFunction work, QObject* receiver, JobCallbacks callbacks)
{
    auto job = std::make_shared<JobState>();
    job->kind = kind;
    job->work = std::move(work);
    job->callbacks = std::move(callbacks);
    // Actions posted by this job run on the session's thread, and are dropped if `receiver` is
    // gone.
    job->poster = std::make_shared<OwnerPoster>(*this, receiver);
    m_worker->Enqueue(job);
    return DriveJob(job);
}

LinkStatus DriveSession::RunAndWait(JobKind kind, JobFunction work, JobCallbacks callbacks)
{
    auto waiting = std::make_shared<WaitingPoster>();
    auto job = std::make_shared<JobState>();
    job->kind = kind;
    job->work = std::move(work);
    LinkStatus outcome;
    job->callbacks.progress = std::move(callbacks.progress);
    // outcome is captured by reference. Wait returns only after the finished action, posted before
    // Finish, has run on this thread, so outcome is set when it is read.
    job->callbacks.finished = [&outcome, finished = std::move(callbacks.finished)](const LinkStatus& status) {
        outcome = status;
        if (finished)
            finished(status);
    };
    job->poster = waiting;
    m_worker->Enqueue(job);
    // Progress and finished callbacks run here on the caller's thread while it waits.
    waiting->Wait();
    return outcome;
}

DriveJob DriveSession::Submit(JobKind kind, JobFunction work, QObject* receiver, JobCallbacks callbacks)
{
    return Enqueue(kind, std::move(work), receiver, std::move(callbacks));
}

void DriveSession::Connect(const ConnectRequest& request, QObject* receiver,
                           std::function<void(const ConnectResult&)> done)
{
    Worker* worker = m_worker.get();
    Enqueue(JobKind::Shared,
            [worker, request, done = std::move(done)](JobContext& job) {
                // Connect runs on the session's thread; `done` runs on the owner's thread, unless
                // the receiver is gone by then.
                job.Post([result = worker->Connect(request, job), done] { done(result); });
            },
            receiver, {});
}

void DriveSession::Disconnect(QObject* receiver, std::function<void(bool closed)> done)
{
    Worker* worker = m_worker.get();
    Enqueue(JobKind::Shared,
            [this, worker, done = std::move(done)](JobContext& job) {
                worker->Close();
                const bool closed = !worker->IsOpen();
                // LinkClosed is posted whether or not the receiver still exists; only `done`
                // depends on the receiver.
                if (closed)
                    PostToOwner([this] { emit LinkClosed(); });
                job.Post([closed, done] { done(closed); });
            },
            receiver, {});
}

void DriveSession::GoOffline(QObject* receiver, std::function<void(const Identification&)> done)
{
    Worker* worker = m_worker.get();
    Enqueue(JobKind::Shared,
            [worker, done = std::move(done)](JobContext& job) {
                job.Post([identification = worker->GoOffline(), done] { done(identification); });
            },
            receiver, {});
}

void DriveSession::StartLinkWatch()
{
    m_worker->StartLinkWatch();
}

DriveJob DriveSession::Read(uint16_t address, QObject* receiver,
                            std::function<void(const RegisterRead&)> done)
{
    return Enqueue(JobKind::Shared,
                   [address, done = std::move(done)](JobContext& job) {
                       job.Post([read = job.Read(address), done] { done(read); });
                   },
                   receiver, {});
}

DriveJob DriveSession::Write(uint16_t address, uint16_t value, QObject* receiver,
                             std::function<void(const LinkStatus&)> done)
{
    return Enqueue(JobKind::Shared,
                   [address, value, done = std::move(done)](JobContext& job) {
                       job.Post([status = job.Write(address, value), done] { done(status); });
                   },
                   receiver, {});
}

DriveJob DriveSession::ReadBlock(uint16_t first, uint16_t count, QObject* receiver,
                                 std::function<void(const BlockRead&)> done)
{
    return Enqueue(JobKind::Shared,
                   [first, count, done = std::move(done)](JobContext& job) {
                       job.Post([block = job.ReadBlock(first, count), done] { done(block); });
                   },
                   receiver, {});
}

ConnectResult DriveSession::ConnectNow(const ConnectRequest& request)
{
    ConnectResult result;
    Worker* worker = m_worker.get();
    RunAndWait(JobKind::Shared, [&](JobContext& job) { result = worker->Connect(request, job); }, {});
    // The worker's SetContext posted a call to the owner; delivering it here makes this thread's
    // context current before the caller goes on.
    DeliverPostedToOwner();
    return result;
}

bool DriveSession::DisconnectNow()
{
    bool closed = false;
    Worker* worker = m_worker.get();
    RunAndWait(JobKind::Shared,
               [&](JobContext&) {
                   worker->Close();
                   closed = !worker->IsOpen();
               },
               {});
    // Emitted directly on the caller's thread, where Disconnect instead posts the signal.
    if (closed)
        emit LinkClosed();
    return closed;
}

Identification DriveSession::GoOfflineNow()
{
    Identification identification;
    Worker* worker = m_worker.get();
    RunAndWait(JobKind::Shared, [&](JobContext&) { identification = worker->GoOffline(); }, {});
    DeliverPostedToOwner();
    return identification;
}

LinkStatus DriveSession::RunNow(JobKind kind, JobFunction work, JobCallbacks callbacks)
{
    return RunAndWait(kind, std::move(work), std::move(callbacks));
}

RegisterRead DriveSession::ReadNow(uint16_t address)
{
    RegisterRead read;
    // The RunAndWait outcome is not used here; a failure shows in the read's own status.
    RunAndWait(JobKind::Shared, [&](JobContext& job) { read = job.Read(address); }, {});
    return read;
}

LinkStatus DriveSession::WriteNow(uint16_t address, uint16_t value)
{
    LinkStatus status;
    RunAndWait(JobKind::Shared, [&](JobContext& job) { status = job.Write(address, value); }, {});
    return status;
}

BlockRead DriveSession::ReadBlockNow(uint16_t first, uint16_t count)
{
    BlockRead block;
    RunAndWait(JobKind::Shared, [&](JobContext& job) { block = job.ReadBlock(first, count); }, {});
    return block;
}
