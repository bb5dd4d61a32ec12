/*
 * Reads oscilloscope captures out of the drive inside a job. RunCapture picks a legacy, triggered
 * or block capture from the protocol and the trigger settings. Each kind may start the capture,
 * polls a status register until it is done, reads the sample memory and posts the result to the
 * submitter through the CaptureOutput callbacks. Block and legacy captures repeat while sampling
 * is untriggered and cyclic and the job is not cancelled. Block and current-loop captures report a
 * failed read through readFailed, but only when the job was not cancelled. CurrentLoopCapture
 * never writes a start itself.
 */
#include "CaptureJobs.h"

#include "DriveRegisters.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Status registers are polled every 100 ms. A completion wait gets the sampling time plus a 5 s
// grace, and a trigger wait gets 20 s. Legacy waits assume 5 s of sampling, and the grace is added
// on top of that too.
constexpr auto kPollInterval = 100ms;
constexpr auto kCompletionGrace = 5000ms;
constexpr auto kTriggerLimit = 20000ms;
constexpr auto kLegacyAllowance = 5000ms;
// Below protocol 300 the drive captures 200 samples of each of the first two channels.
constexpr int kLegacySamplesPerChannel = 200;
constexpr int kLegacyChannels = 2;

// How reading a capture out of the drive ended.
enum class Readout
{
    Complete,
    Ended,  // the job was stopped, or a reply of another length came: nothing to show, nothing to say
    Failed, // a read failed: the failure is to be shown
};

// Runs the output's function on the submitter's thread, when it has one.
template <typename... Arguments>
void Tell(JobContext& job, const std::function<void(Arguments...)>& function,
          std::decay_t<Arguments>... arguments)
{
    // An unset callback posts nothing. The lambda captures the function and the arguments by copy,
    // so they outlive this stack frame.
    if (function)
        job.Post([function, arguments...] { function(arguments...); });
}

bool WaitForStatus(JobContext& job, uint16_t address, uint16_t wanted, CaptureWait wait,
                   const CaptureOutput& output)
{
    // The deadline is fixed once, so the limit bounds the whole wait however long each read takes.
    const SessionClock::TimePoint deadline = job.Now() + wait.limit;
    // The loop ends at the deadline or when the job is stopped. A stop returns false without
    // gaveUp, because nothing timed out.
    while (job.Now() < deadline && job.Stopped().Ok()) {
        // watch lets the caller abort the wait early. Returning false here skips the gaveUp
        // notice.
        if (output.watch && !output.watch(job))
            return false;
        // The remaining time is rounded up while time is left, so 0.3 ms left shows as 1 ms. Only
        // the gaveUp notice carries zero.
        wait.remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - job.Now());
        Tell(job, output.waiting, wait);
        const RegisterRead read = job.Read(address);
        // A failed read counts as not done yet, and polling goes on until the deadline.
        if (read.Ok() && read.value == wanted)
            return true;
        job.Sleep(kPollInterval);
    }
    if (job.Stopped().Ok()) {
        wait.remaining = {};
        Tell(job, output.gaveUp, wait);
    }
    return false;
}

// Checks a block read of `count` samples; on success the caller stores its words.
Readout CheckReply(const JobContext& job, const BlockRead& read, int count, LinkStatus& failure)
{
    if (!read.Ok()) {
        if (job.IsCancelled())
            return Readout::Ended; // stopped, not failed
        failure = read.status;
        return Readout::Failed;
    }
    // failure is written only on the Failed path, so callers check it to decide whether to report.
    return read.WordCount() == size_t(count) ? Readout::Complete : Readout::Ended;
}

// Reads the first `channels` channels that carry a code, block by block and channel by channel within
// a block, each block at its own address: the drive tells the channels apart by it.
Readout ReadSampleMemory(JobContext& job, int channels, CapturedSamples& capture, LinkStatus& failure)
{
    const int n = capture.samplesPerChannel;
    const std::vector<SampleBlock> blocks = SplitIntoBlocks(n);
    for (size_t b = 0; b < blocks.size(); ++b) {
        for (int k = 0; k < channels; ++k) {
            // Channels without a code are skipped and keep the zeros of the freshly sized buffer.
            if (capture.block.channelCodes[size_t(k)] == 0)
                continue;
            const BlockRead read =
                job.ReadBlock(SampleMemory::BlockAddress(k, int(b)), uint16_t(blocks[b].count));
            if (const Readout outcome = CheckReply(job, read, blocks[b].count, failure);
                outcome != Readout::Complete)
                return outcome;
            // Samples are stored channel by channel: the block of channel k lands at k*n + first,
            // so each channel's n samples are contiguous.
            int16_t* target = capture.samples.data() + size_t(k) * size_t(n) + size_t(blocks[b].first);
            for (int i = 0; i < blocks[b].count; ++i)
                target[i] = int16_t(read.Word(size_t(i)));
        }
    }
    return Readout::Complete;
}

// One read of channels 1 and 2 (those with a code) from `address`, each channel's 200 samples into its
// own place. The channels the drive does not capture lose their codes, so nothing shows them.
Readout ReadLegacy(JobContext& job, uint16_t address, CapturedSamples& capture, LinkStatus& failure)
{
    capture.samplesPerChannel = kLegacySamplesPerChannel;
    std::fill(capture.block.channelCodes.begin() + kLegacyChannels, capture.block.channelCodes.end(), 0);
    std::vector<int> active;
    for (int k = 0; k < kLegacyChannels; ++k) {
        if (capture.block.channelCodes[size_t(k)] != 0)
            active.push_back(k);
    }
    // With neither channel coded nothing is read, and the capture still counts as complete.
    if (active.empty())
        return Readout::Complete;
    // One request carries all active channels back to back, so two active channels ask for 400
    // words.
    const int count = kLegacySamplesPerChannel * int(active.size());
    const BlockRead read = job.ReadBlock(address, uint16_t(count));
    if (const Readout outcome = CheckReply(job, read, count, failure); outcome != Readout::Complete)
        return outcome;
    for (size_t j = 0; j < active.size(); ++j) {
        // Reply word j*200+i goes to the active channel's own slot. A lone channel 2 therefore
        // lands at offset 200, even though its data came first in the reply.
        int16_t* target = capture.samples.data() + size_t(active[j]) * kLegacySamplesPerChannel;
        for (int i = 0; i < kLegacySamplesPerChannel; ++i)
            target[i] = int16_t(read.Word(j * kLegacySamplesPerChannel + size_t(i)));
    }
    return Readout::Complete;
}

CapturedSamples NewCapture(const SamplingBlock& block, int samplesPerChannel)
{
    CapturedSamples capture;
    capture.block = block;
    capture.samplesPerChannel = samplesPerChannel;
    // The buffer always spans SampleMemory::Channels channels, even when fewer are read, so
    // channel k starts at k*samplesPerChannel.
    capture.samples.resize(size_t(SampleMemory::Channels) * size_t(samplesPerChannel));
    return capture;
}

void HandOver(JobContext& job, const CaptureOutput& output, CapturedSamples capture)
{
    // The capture is moved into the posted lambda, which is mutable so it can move the capture on
    // to the receiver.
    if (output.captured)
        job.Post([captured = output.captured, capture = std::move(capture)]() mutable {
            captured(std::move(capture));
        });
}

void ReportFailure(JobContext& job, const CaptureOutput& output, const LinkStatus& failure)
{
    Tell(job, output.readFailed, failure);
}

void TellReading(JobContext& job, const CaptureOutput& output)
{
    if (output.reading)
        job.Post(output.reading);
}

bool RepeatsCapture(const JobContext& job, const SamplingBlock& block)
{
    // Only untriggered cyclic sampling repeats. A cancel stops the loop after the current
    // hand-over.
    return block.triggerType == 0 && block.cyclic && !job.IsCancelled();
}

// A capture without trigger is started by the master. False when the start did not reach the drive:
// its status register still tells of the capture before, which must not be read again as a new one.
bool StartCaptureUnlessTriggered(JobContext& job, const SamplingBlock& block, LinkStatus& failure)
{
    if (block.triggerType != 0)
        return true;
    const LinkStatus started = job.Write(DriveRegister::Capture, 1);
    // A write that failed because the job was cancelled leaves failure Ok, so the caller returns
    // without a report.
    if (!started.Ok() && !job.IsCancelled())
        failure = started;
    return started.Ok();
}

// The samples per channel a buffer holds at most.
int Bounded(int samplesPerChannel)
{
    // Negative counts become 0 and larger ones become MaxSamplesPerChannel, which keeps the buffer
    // and the block reads within the sample memory.
    return std::clamp(samplesPerChannel, 0, SampleMemory::MaxSamplesPerChannel);
}

} // namespace

std::vector<SampleBlock> SplitIntoBlocks(int samplesPerChannel)
{
    std::vector<SampleBlock> blocks;
    // The last block takes the remainder. If BlockSize is 256, 600 samples give blocks (0,256),
    // (256,256) and (512,88), and a count of zero or less gives none.
    for (int first = 0; first < samplesPerChannel; first += SampleMemory::BlockSize)
        blocks.push_back({first, std::min<int>(SampleMemory::BlockSize, samplesPerChannel - first)});
    return blocks;
}

std::optional<CapturedSamples> ReadCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                                           LinkStatus& failure)
{
    CapturedSamples capture = NewCapture(block, Bounded(samplesPerChannel));
    // All channels are requested, and ReadSampleMemory skips those without a code. An Ended
    // readout returns nullopt with failure still Ok.
    if (ReadSampleMemory(job, SampleMemory::Channels, capture, failure) != Readout::Complete)
        return std::nullopt;
    return capture;
}

std::chrono::milliseconds CompletionAllowance(const SamplingBlock& block, int samplesPerChannel)
{
    // The product is taken as microseconds. Interval 2, base period 62 and 1000 samples give
    // 124000 µs, rounded up to 124 ms. The 64-bit product guards against int overflow, and a
    // negative result becomes 0.
    const int64_t microseconds = int64_t{block.sampleInterval} * block.basePeriod * samplesPerChannel;
    return std::chrono::ceil<std::chrono::milliseconds>(
        std::chrono::microseconds(std::max<int64_t>(microseconds, 0)));
}

int64_t CaptureTimeSpanMs(const SamplingBlock& block, int samplesPerChannel, bool modernProtocol)
{
    if (!modernProtocol)
        return block.trackTime;
    // The same product is truncated here rather than rounded up, so 124500 µs gives 124 ms. The
    // older protocol reports its own trackTime instead.
    return int64_t{block.sampleInterval} * block.basePeriod * samplesPerChannel / 1000;
}

CaptureKind ChooseCapture(const DriveContext& drive, const SamplingBlock& block)
{
    if (!drive.IsModernProtocol())
        return CaptureKind::Legacy;
    // A triggered capture needs both the drive feature and a positive trigger type. Otherwise it
    // falls back to a block capture, which skips the start write whenever triggerType is nonzero.
    if (drive.HasFeature(DriveFeature::TriggerSampling) && block.triggerType > 0)
        return CaptureKind::Triggered;
    return CaptureKind::Block;
}

bool WaitCaptureDone(JobContext& job, std::chrono::milliseconds allowance, const CaptureOutput& output)
{
    // The wait allows the computed sampling time plus the grace, so 124 ms becomes 5124 ms.
    return WaitForStatus(job, DriveRegister::CaptureStatus, DriveRegister::CaptureComplete,
                         {CaptureWait::Completion, allowance + kCompletionGrace}, output);
}

bool WaitTriggerFired(JobContext& job, const CaptureOutput& output)
{
    return WaitForStatus(job, DriveRegister::TriggerStatus, DriveRegister::TriggerFired,
                         {CaptureWait::Trigger, kTriggerLimit}, output);
}

void RunCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                const CaptureOutput& output)
{
    switch (ChooseCapture(job.Drive(), block)) {
    case CaptureKind::Legacy:
        LegacyCapture(job, block, output);
        return;
    case CaptureKind::Triggered:
        TriggeredCapture(job, block, samplesPerChannel, output);
        return;
    case CaptureKind::Block:
        BlockCapture(job, block, samplesPerChannel, output);
        return;
    }
}

void BlockCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                  const CaptureOutput& output)
{
    // n is clamped once so the allowance and the read agree on the sample count.
    const int n = Bounded(samplesPerChannel);
    const std::chrono::milliseconds allowance = CompletionAllowance(block, n);
    do {
        LinkStatus failure;
        if (!StartCaptureUnlessTriggered(job, block, failure)) {
            if (!failure.Ok())
                ReportFailure(job, output, failure);
            return;
        }
        if (!WaitCaptureDone(job, allowance, output))
            return;
        TellReading(job, output);
        std::optional<CapturedSamples> capture = ReadCapture(job, block, n, failure);
        // A read failure is reported even though the loop then ends. An Ended readout returns with
        // no report.
        if (!failure.Ok())
            ReportFailure(job, output, failure);
        // A capture read after cancellation is dropped rather than handed over.
        if (!capture || job.IsCancelled())
            return;
        HandOver(job, output, std::move(*capture));
    } while (RepeatsCapture(job, block));
}

void LegacyCapture(JobContext& job, const SamplingBlock& block, const CaptureOutput& output)
{
    do {
        LinkStatus failure;
        // Legacy rounds use the fixed 5 s allowance. A failed start or read ends the job without
        // posting readFailed.
        if (!StartCaptureUnlessTriggered(job, block, failure) ||
            !WaitCaptureDone(job, kLegacyAllowance, output))
            return;
        TellReading(job, output);
        CapturedSamples capture = NewCapture(block, kLegacySamplesPerChannel);
        if (ReadLegacy(job, DriveRegister::LegacyCaptureSamples, capture, failure) != Readout::Complete ||
            job.IsCancelled())
            return;
        HandOver(job, output, std::move(capture));
    } while (RepeatsCapture(job, block));
}

void TriggeredCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                      const CaptureOutput& output)
{
    // Once the trigger fires, the capture goes on as a block capture with no start write, because
    // triggerType is positive. It runs once, since repeats need triggerType 0.
    if (WaitTriggerFired(job, output))
        BlockCapture(job, block, samplesPerChannel, output);
}

void CurrentLoopCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                        const CaptureOutput& output)
{
    const bool modern = job.Drive().IsModernProtocol();
    const int n = Bounded(samplesPerChannel);
    // No start is written: the wait goes straight to the capture status register.
    if (!WaitCaptureDone(job, modern ? CompletionAllowance(block, n) : kLegacyAllowance, output))
        return;
    TellReading(job, output);
    CapturedSamples capture = NewCapture(block, n);
    LinkStatus failure;
    Readout outcome;
    if (modern) {
        // Only the first channel keeps its code, so only channel 0 is read and the others stay
        // empty.
        std::fill(capture.block.channelCodes.begin() + 1, capture.block.channelCodes.end(), 0);
        outcome = ReadSampleMemory(job, 1, capture, failure);
    } else {
        outcome = ReadLegacy(job, DriveRegister::LegacyCurrentSamples, capture, failure);
    }
    if (outcome == Readout::Failed)
        ReportFailure(job, output, failure);
    // The hand-over happens only for a complete read in a job still running. Ended and cancelled
    // outcomes end silently.
    if (outcome == Readout::Complete && !job.IsCancelled())
        HandOver(job, output, std::move(capture));
}
