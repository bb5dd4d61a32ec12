// How long the user interface's event loop goes without running while the diagnostic pages read
// continuously: both read areas of the object-dictionary page and the register tool at once, every
// 300 ms each, for 10 s,
//   (a) from a drive that answers at the pace of a 38400-baud line,
//   (b) from a drive that has fallen silent (every read waits out its timeout).
// The two pages are real ones (offscreen), shown side by side over one drive session on the steady
// clock, against a simulated drive on a pseudo-terminal. Besides the longest gap, each run reports the
// reads that reached the drive per window.
#include "CObjDictionary.h"
#include "CRegisterMonitor.h"
#include "DesktopBenchmarks.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "GapMeter.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

constexpr auto kReadingTime = std::chrono::seconds(10);

struct DiagnosticPages
{
    explicit DiagnosticPages(const QString& port)
        : objects(session, settings.Read()), registers(session, settings.Read())
    {
        const ConnectResult connection = session.ConnectNow({.port = port});
        if (!connection.Connected())
            throw std::runtime_error("the simulated drive did not answer the connection");
        objects.move(0, 0);
        registers.move(0, 450);
        for (QWidget* page : {static_cast<QWidget*>(&objects), static_cast<QWidget*>(&registers)}) {
            page->resize(900, 400);
            page->show();
            if (!QTest::qWaitForWindowExposed(page))
                throw std::runtime_error("a page was never shown");
        }
        QTest::qWait(200);
    }

    // Every area reads continuously: the identity's drive code and vendor, and the register window's
    // view of the drive code.
    void StartReading()
    {
        Start(objects.ReadArea(1), {QStringLiteral("1018"), QStringLiteral("2")});
        Start(objects.ReadArea(2), {QStringLiteral("1018"), QStringLiteral("1")});
        Start(registers.ReadArea(), {QStringLiteral("FD")});
    }

    static void Start(CDiagnosticArea& area, const QStringList& address)
    {
        for (int i = 0; i < address.size(); ++i)
            area.AddressBox(i).setText(address[i]);
        area.findChild<QCheckBox*>(QStringLiteral("continuousBox"))->setChecked(true);
        area.Button().click();
    }

    TestSettings settings;
    MessageRecorder messages;
    DriveSession session;
    CObjDictionary objects;
    CRegisterMonitor registers;
};

// Reads of the value registers that reached the drive: object channel 1, channel 2, register window.
void CountReads(benchmark::State& state, SimDrive& drive)
{
    int channel1 = 0, channel2 = 0, window = 0;
    for (const RequestRecord& request : drive.Requests()) {
        if (!request.IsRead() || !request.address)
            continue;
        channel1 += *request.address == DriveRegister::ObjectRead1 + DriveRegister::ObjectValueLowOffset;
        channel2 += *request.address == DriveRegister::ObjectRead2 + DriveRegister::ObjectValueLowOffset;
        window += *request.address == DriveRegister::RegisterWindowValue;
    }
    state.counters["object_reads_1"] = channel1;
    state.counters["object_reads_2"] = channel2;
    state.counters["register_reads"] = window;
}

void ReadThreeWindowsFromAPacedDrive(benchmark::State& state)
{
    for (auto _ : state) {
        SimDrive drive(SimDriveOptions{.extraArgs = {QStringLiteral("--pace")}});
        DiagnosticPages pages(drive.Port());
        GapMeter meter;
        pages.StartReading();
        meter.RunUntil([] { return false; }, kReadingTime);
        state.counters["longest_gap_ms"] = meter.LongestMs();
        CountReads(state, drive);
    }
}
BENCHMARK(ReadThreeWindowsFromAPacedDrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadThreeWindowsFromASilentDrive(benchmark::State& state)
{
    for (auto _ : state) {
        SimDrive drive;
        DiagnosticPages pages(drive.Port());
        GapMeter meter;
        meter.Beside([&] { return drive.Command(QStringLiteral("silent on")); });
        pages.StartReading();
        meter.RunUntil([] { return false; }, kReadingTime);
        state.counters["longest_gap_ms"] = meter.LongestMs();
        state.counters["messages"] = double(pages.messages.Messages().size());
    }
}
BENCHMARK(ReadThreeWindowsFromASilentDrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunDesktopBenchmarks(argc, argv);
}
