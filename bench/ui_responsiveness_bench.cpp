// How long the main window's event loop goes without running while the link waits: the longest gap
// between two turns of the loop, measured by a 1 ms timer, during
//   (a) Connect to a drive that does not answer,
//   (b) 30 s of link watch on a connected drive that falls silent,
//   (c) a reconnection search that finds a silent drive on another path.
// The window is the real one (offscreen), the drives are simulated drives on pseudo-terminals, and the
// session runs on the steady clock: every wait is a real one.
#include "CADO.h"
#include "CMainDlg.h"
#include "DesktopBenchmarks.h"
#include "DesktopTest.h"
#include "DriveSession.h"
#include "GapMeter.h"
#include "Settings.h"
#include "SimDrive.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

struct Desktop
{
    // The window is shown and painted before anything is measured: its first paint is no wait on the link.
    Desktop() : window(session, BenchmarkDatabase(), settings.Read())
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            throw std::runtime_error("the main window was never shown");
        QTest::qWait(200);
    }

    void Connect(const QString& port)
    {
        window.Connection().findChild<QComboBox*>(QStringLiteral("portBox"))->setEditText(port);
        window.Connection().findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    }

    // Connects and waits until the information page shows the drive; not measured.
    void ConnectAndSettle(const QString& port)
    {
        Connect(port);
        GapMeter settle;
        settle.RunUntil([this] { return window.CurrentPage() == CMainDlg::InformationPage; },
                        std::chrono::seconds(10));
    }

    TestSettings settings;
    MessageRecorder messages;
    DriveSession session;
    CMainDlg window;
};

SimDriveOptions Published()
{
    SimDriveOptions options;
    options.publish = true;
    return options;
}

void Report(benchmark::State& state, const GapMeter& meter)
{
    state.counters["longest_gap_ms"] = meter.LongestMs();
}

void ConnectToASilentDrive(benchmark::State& state)
{
    for (auto _ : state) {
        Desktop desktop;
        SimDrive drive;
        drive.Command(QStringLiteral("silent on"));
        GapMeter meter;
        desktop.Connect(drive.Port());
        meter.RunUntil([&] { return !desktop.messages.Messages().empty(); }, std::chrono::seconds(15));
        if (desktop.messages.Messages().empty())
            state.SkipWithError("the connection never ended");
        Report(state, meter);
    }
}
BENCHMARK(ConnectToASilentDrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void WatchASilentDriveFor30Seconds(benchmark::State& state)
{
    for (auto _ : state) {
        Desktop desktop;
        SimDrive drive(Published());
        desktop.ConnectAndSettle(drive.Port());
        GapMeter meter;
        meter.Beside([&] { return drive.Command(QStringLiteral("silent on")); });
        meter.RunUntil([] { return false; }, std::chrono::seconds(30));
        Report(state, meter);
    }
}
BENCHMARK(WatchASilentDriveFor30Seconds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchPastASilentDrive(benchmark::State& state)
{
    for (auto _ : state) {
        Desktop desktop;
        SimDrive drive(Published());
        desktop.ConnectAndSettle(drive.Port());
        GapMeter meter;
        meter.Beside([&] { return drive.Command(QStringLiteral("vanish")); });
        meter.RunUntil([&] { return !desktop.session.IsLinkOpen(); }, std::chrono::seconds(10));
        // A device appears on another path and answers nothing: the search opens and probes it
        // every 500 ms.
        std::unique_ptr<SimDrive> silent = meter.Beside([] {
            auto drive = std::make_unique<SimDrive>(Published());
            drive->Command(QStringLiteral("silent on"));
            return drive;
        });
        meter.RunUntil([] { return false; }, std::chrono::seconds(10));
        Report(state, meter);
    }
}
BENCHMARK(SearchPastASilentDrive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunDesktopBenchmarks(argc, argv);
}
