// The parameter transfers against simulated DVS-258 drives (117 rows) over pseudo-terminals:
//   (a) a read of the whole table through the drive session from a drive that paces its replies like a
//       line at 115200 baud, beside the sum of its block exchanges' wire times and turnarounds (goal: at
//       most 1.15 times that sum), and beside raw libmodbus making the same block reads of a drive
//       paced alike, timed in turns in the same run (goal: at most 1.03 times);
//   (b) the same read from a drive that does not pace, beside raw libmodbus making the same block reads
//       of a drive that does not pace either (goal: at most 1.25 times);
//   (c) the longest gap of the UI event loop while the page reads the table, downloads it and has the
//       drive store it (goal: at most 20 ms).
// The page's read posts every row to the UI thread, so the reads here do too.
#include "CADO.h"
#include "CParameterManage.h"
#include "DesktopBenchmarks.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "GapMeter.h"
#include "ParameterTransfers.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <modbus.h>
#include <set>
#include <stdexcept>

namespace {

constexpr int DriveCode = 258;
constexpr double TurnaroundMs = 1.0; // the simulated drive's pause before a paced reply
constexpr int RequestBytes = 8;      // station, 03, address, count, CRC
constexpr int ReplyHeaderBytes = 5;  // station, 03, byte count, CRC; two bytes a register besides

// A block read: its first register and how many.
struct Block
{
    uint16_t first = 0;
    uint16_t count = 0;
};

// The table's registers as the read takes them: runs of contiguous addresses, at most MaxBlockRegisters
// each.
std::vector<Block> BlocksOf(const std::vector<TransferRow>& rows)
{
    std::set<uint16_t> addresses;
    for (const TransferRow& row : rows)
        addresses.insert(*row.address);
    std::vector<Block> blocks;
    for (const uint16_t address : addresses) {
        if (!blocks.empty() && blocks.back().first + blocks.back().count == address &&
            blocks.back().count < MaxBlockRegisters)
            ++blocks.back().count;
        else
            blocks.push_back({address, 1});
    }
    return blocks;
}

SimDriveOptions Dvs258(bool paced)
{
    SimDriveOptions options;
    options.driveCode = DriveCode;
    if (paced)
        options.extraArgs = {QStringLiteral("--pace")};
    return options;
}

// A simulated DVS-258, its session connected and the drive identified, and its table's rows.
struct TableDrive
{
    explicit TableDrive(bool paced, const QString& baud) : sim(Dvs258(paced)), session(WithDatabase())
    {
        if (!sim.Command(QStringLiteral("log off")).startsWith(QLatin1String("OK")))
            throw std::runtime_error("the simulated drive kept its request log");
        const ConnectResult connected = session.ConnectNow({.port = sim.Port(), .baud = baud});
        if (!connected.Connected())
            throw std::runtime_error("the simulated drive was not identified");
        const DriveContext& drive = connected.identification->context;
        std::vector<ParameterListRow> table;
        LoadListRows(BenchmarkDatabase(), drive.paramTableName, std::nullopt, table);
        rows = TransferRowsOf(table, CatalogueFlagNames(), ParameterLimits(table, CatalogueFlagNames()));
    }

    static DriveSessionOptions WithDatabase()
    {
        DriveSessionOptions options;
        options.database = &BenchmarkDatabase(); // used by the session only while this thread waits
        return options;
    }

    // One read of the table, every row's result posted to this thread as the page's are.
    TransferOutcome ReadTable()
    {
        TransferOutcome outcome;
        std::vector<RegisterRead> shown(rows.size());
        session.RunNow(JobKind::Exclusive, [&](JobContext& job) {
            outcome = ReadRows(job, rows, [&](const std::vector<int>& read, const RegisterRead& value) {
                job.Post([&shown, read, value] {
                    for (const int row : read)
                        shown[size_t(row)] = value;
                });
            });
        });
        return outcome;
    }

    SimDrive sim;
    DriveSession session;
    std::vector<TransferRow> rows;
};

void CheckRead(benchmark::State& state, const TransferOutcome& outcome)
{
    if (!outcome.Complete() || !outcome.failures.empty())
        state.SkipWithError("a register of the table could not be read");
}

// Runs the read in every iteration and reports its mean time, and its fastest, beside `referenceMs`:
// the mean carries the scheduling delays of a busy machine, the fastest pass shows what the path
// itself costs.
template <typename Read> void MeasureAgainst(benchmark::State& state, double referenceMs, Read read)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    Clock::duration fastest = Clock::duration::max();
    int64_t passes = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        CheckRead(state, read());
        const Clock::duration took = Clock::now() - start;
        total += took;
        fastest = std::min(fastest, took);
        ++passes;
    }
    using Ms = std::chrono::duration<double, std::milli>;
    state.counters["ratio"] = Ms(total).count() / double(std::max<int64_t>(passes, 1)) / referenceMs;
    state.counters["best_ratio"] = Ms(fastest).count() / referenceMs;
}

// At 115200 baud a byte takes 10 bits on the line; the drive answers 1 ms after a request has arrived.
double PacedExpectedMs(const std::vector<Block>& blocks)
{
    double ms = 0;
    for (const Block& block : blocks) {
        const int bytes = RequestBytes + ReplyHeaderBytes + 2 * block.count;
        ms += 10.0 * bytes / 115200 * 1000 + TurnaroundMs;
    }
    return ms;
}

// libmodbus alone on a line of its own to a simulated drive like the benchmark's, making the same block
// reads from this thread: the reference for what the session and the transfer add.
class RawBlockReads
{
public:
    RawBlockReads(bool paced, int baud) : m_sim(Dvs258(paced))
    {
        m_sim.Command(QStringLiteral("log off"));
        m_context = modbus_new_rtu(m_sim.Port().toLocal8Bit().constData(), baud, 'N', 8, 1);
        if (!m_context || modbus_set_slave(m_context, 1) != 0 || modbus_connect(m_context) != 0)
            throw std::runtime_error("libmodbus could not open the simulated drive's line");
        modbus_set_response_timeout(m_context, 0, 500000);
    }
    ~RawBlockReads()
    {
        modbus_close(m_context);
        modbus_free(m_context);
    }
    RawBlockReads(const RawBlockReads&) = delete;
    RawBlockReads& operator=(const RawBlockReads&) = delete;

    // One pass over the blocks, in ms.
    double ReadMs(const std::vector<Block>& blocks)
    {
        std::array<uint16_t, MaxBlockRegisters> words{};
        const auto start = std::chrono::steady_clock::now();
        for (const Block& block : blocks) {
            if (modbus_read_registers(m_context, block.first, block.count, words.data()) != block.count)
                throw std::runtime_error(modbus_strerror(errno));
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

private:
    SimDrive m_sim;
    modbus_t* m_context = nullptr;
};

// The session's read and libmodbus's in turns, so that both see the machine's load alike.
void ReadTablePaced115200(benchmark::State& state)
{
    TableDrive drive(true, QStringLiteral("115200"));
    drive.ReadTable(); // the first exchange after opening waits for a quiet line
    const std::vector<Block> blocks = BlocksOf(drive.rows);
    RawBlockReads raw(true, 115200);
    raw.ReadMs(blocks);
    const double expectedMs = PacedExpectedMs(blocks);
    double sessionMs = 0;
    double rawMs = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CheckRead(state, drive.ReadTable());
        sessionMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        rawMs += raw.ReadMs(blocks);
        state.ResumeTiming();
        ++passes;
    }
    const double passCount = double(std::max<int64_t>(passes, 1));
    state.counters["ratio"] = sessionMs / passCount / expectedMs;
    state.counters["vs_libmodbus"] = sessionMs / rawMs;
    state.counters["rows"] = double(drive.rows.size());
    state.counters["exchanges"] = double(blocks.size());
    state.counters["expected_ms"] = expectedMs;
    state.counters["libmodbus_ms"] = rawMs / passCount;
}
BENCHMARK(ReadTablePaced115200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The same without posting the rows: what the posting to the UI thread costs.
void ReadTablePaced115200WithoutPosting(benchmark::State& state)
{
    TableDrive drive(true, QStringLiteral("115200"));
    drive.ReadTable();
    MeasureAgainst(state, PacedExpectedMs(BlocksOf(drive.rows)), [&] {
        TransferOutcome outcome;
        drive.session.RunNow(JobKind::Exclusive,
                             [&](JobContext& job) { outcome = ReadRows(job, drive.rows); });
        return outcome;
    });
}
BENCHMARK(ReadTablePaced115200WithoutPosting)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void ReadTableUnpaced(benchmark::State& state)
{
    TableDrive drive(false, QStringLiteral("38400"));
    drive.ReadTable();
    const std::vector<Block> blocks = BlocksOf(drive.rows);
    RawBlockReads raw(false, 38400);
    raw.ReadMs(blocks);
    constexpr int Passes = 30;
    double rawMs = 0;
    for (int pass = 0; pass < Passes; ++pass)
        rawMs += raw.ReadMs(blocks) / Passes;
    MeasureAgainst(state, rawMs, [&] { return drive.ReadTable(); });
    state.counters["libmodbus_ms"] = rawMs;
}
BENCHMARK(ReadTableUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The page shown over a session on the steady clock, connected to a drive that paces its replies at
// 38400 baud; backups go to a folder of the benchmark.
struct PageOnScreen
{
    PageOnScreen() : sim(Dvs258(true)), page(session, BenchmarkDatabase(), settings.Read())
    {
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        sim.Command(QStringLiteral("log off"));
        sim.Command(QStringLiteral("store busy 1000"));
        page.resize(1100, 600);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            throw std::runtime_error("the page was never shown");
        if (!session.ConnectNow({.port = sim.Port()}).Connected())
            throw std::runtime_error("the simulated drive was not identified");
        QTest::qWait(200);
    }

    // Presses the button and measures the event loop until the page is no longer busy.
    double Press(const char* button)
    {
        GapMeter meter;
        page.findChild<QPushButton*>(QLatin1String(button))->click();
        meter.RunUntil([this] { return !page.IsBusy(); }, std::chrono::seconds(60));
        if (page.IsBusy())
            throw std::runtime_error("the page's work never ended");
        return meter.LongestMs();
    }

    QTemporaryDir dataHome;
    TestSettings settings;
    MessageRecorder messages;
    SimDrive sim;
    DriveSession session;
    CParameterManage page;
};

void ReadDownloadAndStoreOnThePage(benchmark::State& state)
{
    for (auto _ : state) {
        PageOnScreen screen;
        state.counters["read_gap_ms"] = screen.Press("readButton");
        state.counters["download_gap_ms"] = screen.Press("downloadButton");
        state.counters["store_gap_ms"] = screen.Press("storeButton");
        if (screen.messages.Messages().size() != 1 || screen.messages.Messages()[0].icon != MessageIcon::None)
            state.SkipWithError("the transfers did not all succeed");
    }
}
BENCHMARK(ReadDownloadAndStoreOnThePage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunDesktopBenchmarks(argc, argv);
}
