// The tuning assistant over a table of simulated machines: inertia ratio 1, 5 and 20, each rigid and on
// a coupling resonating between 150 and 400 Hz, each with low and high friction. From the factory
// gains, each is tuned by the assistant (RunTuning, in process on the model's own clock, so faster
// than real time) and, for the same machine and the same test move, searched by brute force over a
// 16 × 16 grid of speed KP and KI spaced logarithmically over each register's range for the soonest
// settling with at most 5 % overshoot. The goals: after tuning at most 10 % overshoot on every machine,
// settling within 1.3 times the grid's best, at most 15 moves; and after a cancel, an alarm or a lost
// drive, no machine left with other gains than its snapshot's once the snapshot is restored.
//
//     drovaext-bench-tuning [--benchmark_filter=...]     prints the table after the benchmarks
#include "BenchmarkDatabase.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "DriveRegisters.h"
#include "DriveSnapshot.h"
#include "InProcessDrive.h"
#include "StepMoves.h"
#include "TuningRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

using namespace DriveRegister;

namespace {

constexpr uint32_t kSeed = 11;
constexpr int kGridSize = 16;
constexpr double kGridOvershootPct = 5;
constexpr int kRegisterMaximum = 30000;

struct Machine
{
    const char* name;
    double inertiaRatio;
    double resonanceHz;
    double friction;

    PlantSettings Plant() const
    {
        PlantSettings plant;
        plant.load.inertiaRatio = inertiaRatio;
        plant.load.resonanceHz = resonanceHz;
        plant.load.resonanceDamping = 0.05;
        plant.load.friction = friction;
        return plant;
    }
};

const Machine kMachines[] = {
    {"J1 rigid low", 1, 0, 0.5},    {"J1 rigid high", 1, 0, 3},       {"J1 400 Hz low", 1, 400, 0.5},
    {"J1 400 Hz high", 1, 400, 3},  {"J5 rigid low", 5, 0, 0.5},      {"J5 rigid high", 5, 0, 3},
    {"J5 250 Hz low", 5, 250, 0.5}, {"J5 250 Hz high", 5, 250, 3},    {"J20 rigid low", 20, 0, 0.5},
    {"J20 rigid high", 20, 0, 3},   {"J20 150 Hz low", 20, 150, 0.5}, {"J20 150 Hz high", 20, 150, 3},
};

// A step as the assistant's verification runs it: the speed loop alone, one move, measured like the
// scope's readout.
StepFigures StandardStep(InProcessDrive& drive, const RegisterValues& gains, const MovePlan& plan)
{
    for (const auto& [address, value] : gains)
        drive.Write(address, value);
    drive.Write(PositionKp, 0);
    drive.Write(SpeedFeedForward, 100);
    MoveRunner runner(drive, 1000, 4000, 500, 100);
    runner.MarkStart();
    const MoveResult result = runner.Run(plan);
    StepFigures figures = result.figures;
    if (result.alarm != 0 || !result.failure.Ok())
        figures.settlingMs.reset();
    return figures;
}

MovePlan PlanOf(const TuningResult& result)
{
    MovePlan plan;
    plan.speedRpm = result.testMove.speedRpm;
    plan.accelCenti = result.testMove.accelCenti;
    plan.interval = 8; // 400 ms, long enough for every machine's best
    plan.strokeRevolutions = int(std::ceil(plan.speedRpm / 60.0 * 0.5)) + 1;
    return plan;
}

QString Figure(const std::optional<double>& value, int decimals = 1)
{
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("—");
}

struct GridPoint
{
    std::optional<double> settlingMs;
    int kp = 0;
    int ki = 0;
    LoopMargins margins; // as the assistant's model of the machine has them
};

struct GridBest
{
    GridPoint any;           // the soonest settling with at most 5 % overshoot
    GridPoint withinMargins; // the same among the gains whose margins the assistant would accept
};

GridBest SearchGrid(const Machine& machine, const MovePlan& plan, const TuningResult& tuned)
{
    GridBest best;
    RegisterValues loopRegisters = tuned.snapshot;
    loopRegisters[RatedCurrent] = 3000;
    loopRegisters[SpeedFeedbackFilter] = 5;
    for (int i = 0; i < kGridSize; ++i) {
        for (int j = 0; j < kGridSize; ++j) {
            const auto kp = int(std::lround(std::pow(double(kRegisterMaximum), double(i) / (kGridSize - 1))));
            const auto ki = int(std::lround(std::pow(double(kRegisterMaximum), double(j) / (kGridSize - 1))));
            InProcessDrive drive(machine.Plant(), kSeed);
            const StepFigures figures =
                StandardStep(drive, {{SpeedKp, uint16_t(kp)}, {SpeedKi, uint16_t(ki)}}, plan);
            if (!figures.settlingMs || !figures.overshootPct || *figures.overshootPct > kGridOvershootPct)
                continue;
            loopRegisters[SpeedKp] = uint16_t(kp);
            loopRegisters[SpeedKi] = uint16_t(ki);
            const GridPoint point{figures.settlingMs, kp, ki,
                                  SpeedLoopMargins(tuned.plant, LoopSettings::FromRegisters(loopRegisters))};
            if (!best.any.settlingMs || *figures.settlingMs < *best.any.settlingMs)
                best.any = point;
            const bool accepted = MeetsRequiredMargins(point.margins);
            if (accepted &&
                (!best.withinMargins.settlingMs || *figures.settlingMs < *best.withinMargins.settlingMs))
                best.withinMargins = point;
        }
    }
    return best;
}

struct Row
{
    TuningResult result;
    StepFigures before;
    StepFigures after;
    GridBest grid;
    double wallS = 0;
};

TuningRequest Request(const QString& folder)
{
    TuningRequest request;
    request.backup.folder = folder;
    request.backup.time = QDateTime::currentDateTime();
    return request;
}

Row TuneMachine(const Machine& machine, const QString& folder)
{
    Row row;
    InProcessDrive drive(machine.Plant(), kSeed);
    const auto started = std::chrono::steady_clock::now();
    row.result = RunTuning(drive, Request(folder), {});
    row.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (qEnvironmentVariableIsSet("TUNING_TRACE")) {
        for (const TuningStep& step : row.result.steps) {
            std::printf("  %s KP %d KI %d notch %d: predicted os %s settle %s;", qPrintable(step.what),
                        step.gains.count(SpeedKp) ? step.gains.at(SpeedKp) : 0,
                        step.gains.count(SpeedKi) ? step.gains.at(SpeedKi) : 0,
                        step.gains.count(NotchFrequency) ? step.gains.at(NotchFrequency) : 0,
                        step.predicted ? qPrintable(Figure(step.predicted->overshootPct)) : "-",
                        step.predicted ? qPrintable(Figure(step.predicted->settlingMs)) : "-");
            for (const StepFigures& m : step.measured)
                std::printf(" [os %s st %s]", qPrintable(Figure(m.overshootPct)),
                            qPrintable(Figure(m.settlingMs)));
            std::printf(" %s\n", qPrintable(step.outcome));
        }
        for (const ProposedValue& v : row.result.proposal)
            std::printf("    %d=%d %s | %s\n", v.address, v.value, qPrintable(v.rule), qPrintable(v.figure));
    }
    if (row.result.outcome != TuningResult::Outcome::Tuned)
        return row;
    const MovePlan plan = PlanOf(row.result);
    InProcessDrive factory(machine.Plant(), kSeed);
    RegisterValues factoryGains;
    for (const uint16_t address : TunedRegisters())
        factoryGains[address] = row.result.snapshot.at(address);
    factoryGains.erase(PositionKp);
    row.before = StandardStep(factory, factoryGains, plan);
    InProcessDrive tuned(machine.Plant(), kSeed);
    RegisterValues tunedGains = row.result.tuned;
    tunedGains.erase(PositionKp);
    row.after = StandardStep(tuned, tunedGains, plan);
    row.grid = SearchGrid(machine, plan, row.result);
    return row;
}

// A run that is cancelled, meets an alarm it did not cause, or loses the drive after `afterMoves`
// moves; the snapshot then restored (after the drive answers again). True when every register of the
// snapshot holds its value.
bool RestoredAfter(const Machine& machine, const QString& folder, const char* fault, int afterMoves)
{
    InProcessDrive drive(machine.Plant(), kSeed);
    if (QLatin1String(fault) == QLatin1String("cancel"))
        drive.CancelAfterMoves(afterMoves);
    else if (QLatin1String(fault) == QLatin1String("alarm"))
        drive.AlarmAfterMoves(afterMoves, 9);
    else
        drive.SilenceAfterMoves(afterMoves);
    const TuningResult result = RunTuning(drive, Request(folder), {});
    if (result.outcome == TuningResult::Outcome::Tuned || result.snapshot.empty())
        return false;
    drive.ClearCancel();
    drive.Speak();
    if (!RestoreSnapshot(drive, result.snapshot).Ok())
        return false;
    for (const auto& [address, value] : result.snapshot) {
        if (drive.Peek(address) != value)
            return false;
    }
    return true;
}

std::map<int, Row> g_rows;

void BM_TuneMachine(benchmark::State& state)
{
    const Machine& machine = kMachines[state.range(0)];
    QTemporaryDir folder;
    for (auto _ : state)
        g_rows[int(state.range(0))] = TuneMachine(machine, folder.path());
    const Row& row = g_rows[int(state.range(0))];
    state.SetLabel(machine.name);
    state.counters["moves"] = row.result.moves;
    state.counters["overshoot_after_pct"] = row.after.overshootPct.value_or(-1);
    state.counters["settling_after_ms"] = row.after.settlingMs.value_or(-1);
    state.counters["grid_best_ms"] = row.grid.any.settlingMs.value_or(-1);
}
BENCHMARK(BM_TuneMachine)
    ->DenseRange(0, int(std::size(kMachines)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void PrintTable()
{
    std::printf("\n| Machine | Overshoot before → after (%%) | Settling before → after (ms) | Tuned KP/KI | "
                "Grid best (ms), KP/KI, its phase margin | Grid best within the margins (ms), KP/KI | "
                "After / grid best | After / grid within margins | Moves | Drive time (s) | Wall time (s) | "
                "Outcome |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    const auto ratio = [](const std::optional<double>& a, const std::optional<double>& b) {
        return a && b ? QString::number(*a / *b, 'f', 2) : QStringLiteral("—");
    };
    for (const auto& [index, row] : g_rows) {
        const auto tuned = [&row](uint16_t address) {
            return row.result.tuned.count(address) ? int(row.result.tuned.at(address)) : 0;
        };
        const GridPoint& any = row.grid.any;
        const GridPoint& within = row.grid.withinMargins;
        std::printf("| %s | %s → %s | %s → %s | %d/%d | %s, %d/%d, %.0f° | %s, %d/%d | %s | %s | %d | %.1f | "
                    "%.2f | %s |\n",
                    kMachines[index].name, qPrintable(Figure(row.before.overshootPct)),
                    qPrintable(Figure(row.after.overshootPct)), qPrintable(Figure(row.before.settlingMs)),
                    qPrintable(Figure(row.after.settlingMs)), tuned(SpeedKp), tuned(SpeedKi),
                    qPrintable(Figure(any.settlingMs)), any.kp, any.ki, any.margins.phaseMarginDeg,
                    qPrintable(Figure(within.settlingMs)), within.kp, within.ki,
                    qPrintable(ratio(row.after.settlingMs, any.settlingMs)),
                    qPrintable(ratio(row.after.settlingMs, within.settlingMs)), row.result.moves,
                    row.result.elapsedS, row.wallS,
                    row.result.outcome == TuningResult::Outcome::Tuned ? "tuned"
                                                                       : qPrintable(row.result.reason));
    }
    QTemporaryDir folder;
    int restored = 0;
    int runs = 0;
    for (const Machine& machine : kMachines) {
        for (const char* fault : {"cancel", "alarm", "lost"}) {
            ++runs;
            restored += RestoredAfter(machine, folder.path(), fault, 5) ? 1 : 0;
        }
    }
    std::printf("\nSnapshot restored after a cancel, an alarm or a lost drive (after the fifth move): %d of "
                "%d runs\n",
                restored, runs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The catalogue gives the run's reasons their words.
    OpenDatabase(BenchmarkDatabase());
    CLanguageManager::ChooseLangCode(9);
    GetLangCode();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
