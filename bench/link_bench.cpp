// Exchange time of the drive link against the simulated drive over a pseudo-terminal, which carries
// bytes without the pacing of a baud rate: what is measured is the software's share of an exchange.
// "Time" is the round trip (the link, the kernel and the simulator); "CPU" is the link's own work in
// this process. The counters give the wire time the same exchange needs on a real line, for comparison.
#include "CVXCOM.h"
#include "SimDrive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

constexpr uint8_t Station = 1;
constexpr uint16_t DriveCodeRegister = 253;
constexpr uint16_t MoveSpeedRegister = 22;
constexpr uint16_t SampleMemory = 4096;

// One simulated drive and one open link for the whole run.
struct Session
{
    SimDrive sim;
    CVXCOM link;

    Session()
    {
        link.ConfigCom(sim.Port().toLocal8Bit().constData(), "38400", "8", "NONE", "1");
        link.SetReceiveTimeOut(500);
        if (!link.OpenCom())
            throw std::runtime_error(link.LastErrorText());
        FillSampleMemory();
    }

    // Sample memory answers once a capture has completed: channel 1 in use, start, wait.
    void FillSampleMemory()
    {
        link.WriteAddressValue(Station, 65, 1);
        link.WriteAddressValue(Station, 20, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (link.ReadAddressValue(Station, 218) != 2) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the simulated drive never completed its capture");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

Session& Shared()
{
    static Session session;
    return session;
}

// Bytes of request and reply on the wire, 10 bits each (start, 8 data, stop).
void ReportWireTime(benchmark::State& state, int requestBytes, int replyBytes)
{
    const double bits = 10.0 * (requestBytes + replyBytes);
    state.counters["wire_us_38400"] = bits / 38400 * 1e6;
    state.counters["wire_us_115200"] = bits / 115200 * 1e6;
}

void SingleRead(benchmark::State& state)
{
    Session& session = Shared();
    for (auto _ : state) {
        uint16_t value = 0;
        if (!session.link.ReadRegister(Station, DriveCodeRegister, value)) {
            state.SkipWithError(session.link.LastErrorText().c_str());
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    ReportWireTime(state, 8, 5 + 2);
}
BENCHMARK(SingleRead);

void SingleWrite(benchmark::State& state)
{
    Session& session = Shared();
    int16_t speed = 300;
    for (auto _ : state) {
        if (!session.link.WriteAddressValue(Station, MoveSpeedRegister, speed)) {
            state.SkipWithError(session.link.LastErrorText().c_str());
            break;
        }
        speed = speed == 300 ? 301 : 300;
    }
    ReportWireTime(state, 8, 8);
}
BENCHMARK(SingleWrite);

void BlockRead50(benchmark::State& state)
{
    Session& session = Shared();
    for (auto _ : state) {
        const std::vector<uint8_t> frame = session.link.ReadBigData(Station, SampleMemory, 50);
        if (frame.empty()) {
            state.SkipWithError(session.link.LastErrorText().c_str());
            break;
        }
        benchmark::DoNotOptimize(frame.data());
    }
    ReportWireTime(state, 8, 5 + 2 * 50);
}
BENCHMARK(BlockRead50);

} // namespace

BENCHMARK_MAIN();
