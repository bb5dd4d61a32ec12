/*
 * Supports the capture tests by reading the simulator's own samples back through its text command,
 * collecting a capture job's results into a CaptureOutcome, and filtering a logged request list
 * into reads, writes and a confirmed stop. CaptureNow joins Collect and RunCapture: the callbacks
 * refer to the local outcome, so the job has to end before the outcome is returned, and RunNow's
 * wait provides that. The log filters look only at a request's first address and, for writes, its
 * first value.
 */
#include "CaptureTestSupport.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

std::vector<int16_t> SimSamples(SimDrive& sim, int channel)
{
    // The reply is split on spaces and its first word skipped; each later word becomes one sample,
    // its toInt result cut to int16_t. A reply of four words therefore yields three samples.
    const QString reply = sim.Command(QStringLiteral("samples %1").arg(channel));
    std::vector<int16_t> samples;
    const QStringList words = reply.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < words.size(); ++i)
        samples.push_back(int16_t(words[i].toInt()));
    return samples;
}

CaptureOutput Collect(CaptureOutcome& outcome)
{
    // Both callbacks capture `outcome` by reference, so the returned CaptureOutput must not be
    // used after `outcome` is gone.
    return {[&outcome](CapturedSamples capture) { outcome.captures.push_back(std::move(capture)); },
            [&outcome](const LinkStatus& failure) { outcome.failures.push_back(failure); }};
}

CaptureOutcome CaptureNow(DriveSession& session, const SamplingBlock& block, int samplesPerChannel)
{
    CaptureOutcome outcome;
    const CaptureOutput output = Collect(outcome);
    // The job's lambda refers to the local `output` and `outcome` by reference; they stay valid
    // because RunNow returns only once the job has ended.
    session.RunNow(JobKind::Exclusive,
                   [&](JobContext& job) { RunCapture(job, block, samplesPerChannel, output); });
    return outcome;
}

std::vector<RequestRecord> ReadsIn(const std::vector<RequestRecord>& requests, uint16_t first, uint16_t end)
{
    std::vector<RequestRecord> reads;
    for (const RequestRecord& request : requests) {
        // Requests without an address are skipped. Because `end` is exclusive, first == end
        // matches nothing.
        if (request.IsRead() && request.address && *request.address >= first && *request.address < end)
            reads.push_back(request);
    }
    return reads;
}

std::vector<std::pair<uint16_t, uint16_t>> Writes(const std::vector<RequestRecord>& requests)
{
    std::vector<std::pair<uint16_t, uint16_t>> writes;
    for (const RequestRecord& request : requests) {
        // Only the first value of a multi-register write is kept, paired with its starting
        // address.
        if (request.IsWrite() && request.address && !request.values.empty())
            writes.emplace_back(*request.address, request.values.front());
    }
    return writes;
}

std::vector<int16_t> ChannelOf(const CapturedSamples& capture, int k)
{
    // Channel k's samples are read as samplesPerChannel consecutive values starting at Channel(k).
    const int16_t* first = capture.Channel(k);
    return std::vector<int16_t>(first, first + capture.samplesPerChannel);
}

std::optional<size_t> ConfirmedStop(const std::vector<RequestRecord>& requests, uint16_t stopRegister)
{
    bool written = false;
    for (size_t i = 0; i < requests.size(); ++i) {
        const RequestRecord& request = requests[i];
        // An empty optional address compares unequal to stopRegister, so requests without an
        // address are skipped along with other registers and any reply other than Ok.
        if (request.address != stopRegister || request.reply != ReplyKind::Ok)
            continue;
        if (request.IsWrite())
            written = request.values == std::vector<uint16_t>{0};
        else if (written && request.IsRead())
            return i;
    }
    return std::nullopt;
}

size_t WritesOf(const std::vector<RequestRecord>& requests, uint16_t address, uint16_t value)
{
    return size_t(std::count_if(requests.begin(), requests.end(), [&](const RequestRecord& request) {
        // A write of several values never counts here, even when its first value matches.
        return request.IsWrite() && request.address == address &&
               request.values == std::vector<uint16_t>{value};
    }));
}
