// Exchange time of the drive link against the simulated drive over a pseudo-terminal, which carries
// bytes without the pacing of a baud rate: what is measured is the software's share of an exchange.
// "Time" is the round trip (the link, the kernel and the simulator); "CPU" is the link's own work in
// this process. The counters give the wire time the same exchange needs on a real line, for comparison.
//
// The same exchanges are measured directly on CVXCOM and through the drive session from this thread
// (which hands each request to the session's thread and waits for its result), and once against a
// simulated drive that paces its replies like a real line at 38400 baud; beside it, the same kind of
// paced round trip over a bare pseudo-terminal, which no software of ours can beat.
#include "CVXCOM.h"
#include "DriveRegisters.h"
#include "DriveSession.h"
#include "SimDrive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uint8_t Station = 1;
constexpr uint16_t DriveCodeRegister = DriveRegister::DriverCode;
constexpr uint16_t MoveSpeedRegister = DriveRegister::MoveSpeed;
constexpr uint16_t SampleMemory = SampleMemory::Base;
// A reply may come 1 ms after the request's and the reply's bytes have crossed the line.
constexpr double TurnaroundUs = 1000;

// Starts a simulated drive without its request log, which benchmarks do not read.
void QuietLog(SimDrive& sim)
{
    if (!sim.Command(QStringLiteral("log off")).startsWith(QLatin1String("OK")))
        throw std::runtime_error("the simulated drive refused to stop its request log");
}

// One simulated drive and one open link for the whole run.
struct Session
{
    SimDrive sim;
    CVXCOM link;

    Session()
    {
        QuietLog(sim);
        link.ConfigCom(sim.Port().toLocal8Bit().constData(), "38400", "8", "NONE", "1");
        link.SetReceiveTimeOut(500);
        if (!link.OpenCom())
            throw std::runtime_error(link.LastErrorText());
        FillSampleMemory(); // also the first exchange, which waits for a quiet line
    }

    // Sample memory answers once a capture has completed: channel 1 in use, start, wait.
    void FillSampleMemory()
    {
        link.WriteAddressValue(Station, DriveRegister::ChannelCode1, 1);
        link.WriteAddressValue(Station, DriveRegister::Capture, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (link.ReadAddressValue(Station, DriveRegister::CaptureStatus) !=
               DriveRegister::CaptureComplete) {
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

// The drive session over a simulated drive of its own.
struct SessionOverSim
{
    SimDrive sim;
    DriveSession session;

    explicit SessionOverSim(const QStringList& simArguments = {})
        : sim(SimDriveOptions{.extraArgs = simArguments})
    {
        QuietLog(sim);
        const ConnectResult result = session.ConnectNow({.port = sim.Port(), .identify = false});
        if (!result.Opened())
            throw std::runtime_error(result.openFailure.text.toStdString());
        // The first exchange waits until the line has been quiet for a receive timeout; not measured.
        session.ReadNow(DriveCodeRegister);
    }
};

SessionOverSim& SharedSession()
{
    static SessionOverSim session;
    return session;
}

// One single read through the session, handed over from this thread: compare with SingleRead.
void SessionSingleRead(benchmark::State& state)
{
    DriveSession& session = SharedSession().session;
    for (auto _ : state) {
        const RegisterRead read = session.ReadNow(DriveCodeRegister);
        if (!read.Ok()) {
            state.SkipWithError(read.status.text.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(read.value);
    }
    ReportWireTime(state, 8, 5 + 2);
}
BENCHMARK(SessionSingleRead);

// A single read against a drive whose replies take the time of the line at 38400 baud: 15 bytes of
// 10 bits, 3.906 ms, and the 1 ms turnaround.
void PacedSingleRead38400(benchmark::State& state)
{
    static SessionOverSim paced({QStringLiteral("--pace")});
    for (auto _ : state) {
        const RegisterRead read = paced.session.ReadNow(DriveCodeRegister);
        if (!read.Ok()) {
            state.SkipWithError(read.status.text.toStdString().c_str());
            break;
        }
    }
    const double wireUs = 10.0 * (8 + 7) / 38400 * 1e6;
    state.counters["expected_ms"] = (wireUs + TurnaroundUs) / 1000;
}
BENCHMARK(PacedSingleRead38400)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the host adds to any paced exchange: a pseudo-terminal in raw mode whose far end, a thread of
// this process, answers each 8-byte request with 7 bytes exactly one paced exchange later (a single
// read at 115200: 1.302 ms of wire and the turnaround), sleeping until shortly before and waiting out
// the rest awake as the simulated drive does. Neither Modbus nor the link takes part: "overhead_us" is
// the pseudo-terminal's two crossings and the wake-ups of two idle threads.
void BarePacedPtyRoundTrip(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto delay = std::chrono::microseconds(1302) + std::chrono::microseconds(int(TurnaroundUs));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(terminal, &raw);
    cfmakeraw(&raw);
    tcsetattr(terminal, TCSANOW, &raw);

    std::thread drive([&] {
        char request[64];
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            poll(&ready, 1, -1);
            const Clock::time_point due = Clock::now() + delay;
            if (read(master, request, sizeof request) <= 0 || request[0] == 'q')
                return;
            std::this_thread::sleep_until(due - std::chrono::microseconds(150));
            while (Clock::now() < due) {
            }
            if (write(master, request, 7) != 7)
                return;
        }
    });
    char reply[64];
    double overheadUs = 0;
    for (auto _ : state) {
        const Clock::time_point sent = Clock::now();
        if (write(terminal, "12345678", 8) != 8)
            break;
        for (ssize_t received = 0; received < 7;) {
            pollfd ready{terminal, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                break;
            received += std::max<ssize_t>(read(terminal, reply, sizeof reply), 0);
        }
        overheadUs += std::chrono::duration<double, std::micro>(Clock::now() - sent - delay).count();
    }
    [[maybe_unused]] const ssize_t quit = write(terminal, "q", 1);
    drive.join();
    close(terminal);
    close(master);
    state.counters["expected_ms"] = std::chrono::duration<double, std::milli>(delay).count();
    state.counters["overhead_us"] = overheadUs / double(state.iterations());
}
BENCHMARK(BarePacedPtyRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
