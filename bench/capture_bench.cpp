// The upload of a capture of 4 channels × 2048 samples from the simulated drive: 164 block reads of up
// to 50 samples, channel by channel within each block.
//   (a) Against a drive that paces its replies like a line at 115200 baud: the upload through the drive
//       session beside the sum of the wire times of its exchanges (request and reply at 10 bits a byte,
//       and the 1 ms the drive takes to turn round); the goal is at most 1.05 times that sum.
//   (b) Without pacing: the upload through the session beside the same 164 block reads made directly
//       on the link, as the link benchmark makes them; the goal is at most 1.25 times those.
//   In both, the direct reads go to a second simulated drive with the same capture, in turns with the
//   uploads, so that both meet the same load of the machine.
//   (c) The longest stall of the UI's event loop while the run-test page starts a capture of that size
//       on the paced drive and shows it; the goal is at most 20 ms. The same with the bus monitor
//       window open beside the page, taking in every frame of the upload.
#include "CADO.h"
#include "CBusMonitor.h"
#include "CRunTest.h"
#include "CVXCOM.h"
#include "CaptureJobs.h"
#include "DesktopBenchmarks.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "GapMeter.h"
#include "Quantities.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <thread>

namespace {

using namespace DriveRegister;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 2048;
constexpr int kBaud = 115200;
constexpr double kTurnaroundMs = 1.0;
const std::array<uint16_t, 4> kChannels{Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage,
                                        Quantity::QCurrent};

SimDriveOptions DriveOptions(bool paced)
{
    QStringList arguments{QStringLiteral("--points"), QString::number(kPoints)};
    if (paced)
        arguments << QStringLiteral("--pace");
    return {.extraArgs = arguments};
}

SamplingBlock FourChannels()
{
    SamplingBlock block;
    block.channelCodes = kChannels;
    return block;
}

// Takes one capture of the four channels on the drive, so that its sample memory can be read.
void FillSampleMemory(DriveSession& session)
{
    for (uint16_t k = 0; k < 4; ++k)
        session.WriteNow(ChannelCode1 + k, kChannels[k]);
    session.WriteNow(Capture, 1);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (session.ReadNow(CaptureStatus).value != CaptureComplete) {
        if (Clock::now() > deadline)
            throw std::runtime_error("the simulated drive never completed its capture");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The wire time of the upload's exchanges at the baud rate, turnarounds included.
double WireMs(int baud)
{
    double ms = 0;
    for (const SampleBlock& block : SplitIntoBlocks(kPoints)) {
        const int bytes = 8 + 5 + 2 * block.count;
        ms += 4 * (10.0 * bytes / baud * 1000 + kTurnaroundMs);
    }
    return ms;
}

struct ConnectedSession
{
    explicit ConnectedSession(bool paced) : sim(DriveOptions(paced))
    {
        if (!sim.Command(QStringLiteral("log off")).startsWith(QLatin1String("OK")))
            throw std::runtime_error("the simulated drive refused to stop its request log");
        const ConnectResult result = session.ConnectNow({.port = sim.Port(), .baud = QString::number(kBaud)});
        if (!result.Opened())
            throw std::runtime_error(result.openFailure.text.toStdString());
        FillSampleMemory(session);
    }

    // One upload through the session, ms.
    double Upload()
    {
        const SamplingBlock block = FourChannels();
        LinkStatus failure;
        std::optional<CapturedSamples> capture;
        const Clock::time_point start = Clock::now();
        session.RunNow(JobKind::Exclusive,
                       [&](JobContext& job) { capture = ReadCapture(job, block, kPoints, failure); });
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!capture)
            throw std::runtime_error("the upload failed: " + failure.text.toStdString());
        benchmark::DoNotOptimize(capture->samples.data());
        return ms;
    }

    SimDrive sim;
    DriveSession session;
};

// The same block reads made directly on the link, as the link benchmark makes them, to a drive of
// its own with the same capture.
struct DirectLink
{
    explicit DirectLink(bool paced) : drive(paced)
    {
        drive.session.DisconnectNow();
        link.ConfigCom(drive.sim.Port().toLocal8Bit().constData(), "115200", "8", "NONE", "1");
        link.SetReceiveTimeOut(500);
        if (!link.OpenCom())
            throw std::runtime_error(link.LastErrorText());
        link.ReadBigData(1, SampleMemory::Base, 1); // the first exchange waits for a quiet line
    }

    // The 164 block reads of an upload, ms.
    double Exchanges()
    {
        const std::vector<SampleBlock> blocks = SplitIntoBlocks(kPoints);
        const Clock::time_point start = Clock::now();
        for (size_t b = 0; b < blocks.size(); ++b) {
            for (int k = 0; k < 4; ++k) {
                if (link.ReadBigData(1, SampleMemory::BlockAddress(k, int(b)), uint16_t(blocks[b].count))
                        .empty())
                    throw std::runtime_error(link.LastErrorText());
            }
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    ConnectedSession drive;
    CVXCOM link;
};

struct UploadTimes
{
    double upload = 0; // through the session, ms
    double raw = 0;    // the same exchanges directly on the link, ms
};

// The mean upload and the mean of the same exchanges made directly on the link, taken in turns so
// that both meet the same load of the machine.
UploadTimes MeasureUploads(benchmark::State& state, bool paced)
{
    ConnectedSession session(paced);
    DirectLink direct(paced);
    UploadTimes times;
    for (auto _ : state) {
        times.raw += direct.Exchanges();
        times.upload += session.Upload();
    }
    times.raw /= double(state.iterations());
    times.upload /= double(state.iterations());
    return times;
}

// Beside the wire time; also the same exchanges made directly on the link, which show what the paced
// line and the simulator cost beside the wire time, whatever the session does.
void UploadPaced115200(benchmark::State& state)
{
    const UploadTimes times = MeasureUploads(state, true);
    state.counters["upload_ms"] = times.upload;
    state.counters["wire_ms"] = WireMs(kBaud);
    state.counters["ratio"] = times.upload / WireMs(kBaud);
    state.counters["raw_ms"] = times.raw;
    state.counters["raw_ratio"] = times.raw / WireMs(kBaud);
}
BENCHMARK(UploadPaced115200)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void UploadUnpacedBesideRawExchanges(benchmark::State& state)
{
    const UploadTimes times = MeasureUploads(state, false);
    state.counters["upload_ms"] = times.upload;
    state.counters["raw_ms"] = times.raw;
    state.counters["ratio"] = times.upload / times.raw;
}
BENCHMARK(UploadUnpacedBesideRawExchanges)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run-test page in a window, over a session connected to the paced drive, showing waveform
// sampling of four channels.
struct PageOnDrive
{
    PageOnDrive() : drive(true), page(drive.session, BenchmarkDatabase(), settings.Read())
    {
        page.resize(1000, 560);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            throw std::runtime_error("the run-test page was never shown");
        page.RefreshFromDrive();
        QTest::qWait(500);
        page.findChild<QPushButton*>(QStringLiteral("waveformButton"))->click();
        QTest::qWait(500);
        for (int k = 0; k < 4; ++k) {
            auto* list = page.findChild<QComboBox*>(QStringLiteral("channelList%1").arg(k + 1));
            list->setCurrentText(QuantityName(kChannels[size_t(k)]));
        }
    }

    TestSettings settings;
    MessageRecorder messages;
    ConnectedSession drive;
    CRunTest page;
};

// The longest gap of the event loop from the start of the capture until it is shown, with the bus
// monitor window open beside the page when `withMonitor`.
void MeasureUiDuringAPacedUpload(benchmark::State& state, bool withMonitor)
{
    for (auto _ : state) {
        PageOnDrive desktop;
        std::optional<CBusMonitor> monitor;
        if (withMonitor) {
            monitor.emplace(desktop.drive.session, BenchmarkDatabase());
            monitor->show();
            if (!QTest::qWaitForWindowExposed(&*monitor))
                throw std::runtime_error("the bus monitor was never shown");
        }
        GapMeter meter;
        desktop.page.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
        meter.RunUntil([&] { return desktop.page.Scope().Channels().Samples(4).size() == kPoints; },
                       std::chrono::seconds(30));
        if (desktop.page.Scope().Channels().Samples(4).size() != kPoints)
            state.SkipWithError("the capture never arrived");
        state.counters["longest_gap_ms"] = meter.LongestMs();
        if (monitor)
            state.counters["monitor_rows"] = monitor->Table().model()->rowCount();
        desktop.page.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
        meter.RunUntil([&] { return !desktop.page.IsBusy(); }, std::chrono::seconds(10));
    }
}

void UiDuringAPacedUpload(benchmark::State& state)
{
    MeasureUiDuringAPacedUpload(state, false);
}
BENCHMARK(UiDuringAPacedUpload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void UiDuringAPacedUploadWithTheMonitorOpen(benchmark::State& state)
{
    MeasureUiDuringAPacedUpload(state, true);
}
BENCHMARK(UiDuringAPacedUploadWithTheMonitorOpen)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunDesktopBenchmarks(argc, argv);
}
