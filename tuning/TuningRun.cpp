/*
 * Runs one tuning session against a drive as a single job. It backs up and snapshots the
 * registers, tightens the protections and identifies the plant from test moves. It then tunes the
 * speed or position loop by proposing gains and verifying them with measured moves, and finally
 * puts the session registers back. Tuner holds the whole run: m_drive mirrors what the drive holds
 * after each confirmed write, and m_runner counts moves against the envelope's budget. A stage
 * that cannot go on records the outcome and reason through Fail and returns false, which stops the
 * chain in Run. Text, predictions and measurements reach the caller through TuningEvents, handed
 * to the job's Post.
 */
#include "TuningRun.h"

#include "CLanguageManager.h"
#include "DriveRegisters.h"
#include "DriveSnapshot.h"
#include "PlantFit.h"
#include "StepMoves.h"
#include "TestRuns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace DriveRegister;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// The largest value a signed 16-bit acceleration register holds; the first probe move runs at it.
constexpr int kRegisterAccelMaximum = 32767;
// Test moves never run faster than this, even when the envelope allows more.
constexpr int kTestSpeedCeilingRpm = 600;
// The number of plant fits needed for identification. An unsaturated probe already counts as the
// first of them.
constexpr int kIdentificationCaptures = 3;
constexpr int kVerificationCaptures = 3;
// A probe whose current came this close to the limit was not free to accelerate as commanded.
constexpr double kSaturatedShare = 0.9;
// Of the current left beside friction, the test moves' acceleration asks this much.
constexpr double kAccelerationShare = 0.7;
// A measured overshoot this many points above the predicted one calls for backing off.
constexpr double kOvershootAllowancePoints = 5;
// Each stage raises the crossover by at most this factor over the last one verified.
constexpr double kStageFactor = 4;
// The crossover scale applied after an overshoot or ringing. An alarm backs off harder, with
// kAlarmBackOffFactor.
constexpr double kBackOffFactor = 0.8;
constexpr double kAlarmBackOffFactor = 0.6;
// Below this open-loop gain at its frequency, a ringing is the machine's, not the loop's.
constexpr double kResonanceLoopGain = 0.5;
// The design looks at a window this long at least.
constexpr double kDesignWindowS = 0.4;

QString Number(double value, int decimals = 0)
{
    return QString::number(value, 'f', decimals);
}

// A register missing from the map reads as `fallback`, so callers pass defaults such as 100 for
// the base period or 1000 for encoder lines.
double Value(const RegisterValues& values, uint16_t address, double fallback = 0)
{
    const auto found = values.find(address);
    return found == values.end() ? fallback : double(found->second);
}

// Only these three alarms are treated as protections that tripped, which the run clears and backs
// off from. Any other alarm ends the run.
bool IsProtectionAlarm(uint16_t alarm)
{
    return alarm == DriveAlarm::OverCurrent || alarm == DriveAlarm::FollowingError ||
           alarm == DriveAlarm::OverSpeed;
}

// The speed command of a trapezoidal move from rest, up at `accelCenti` to `speedRpm`, rad/s.
TestMoveCommand CommandOf(int speedRpm, int accelCenti, double periodS, int samples)
{
    // For example, 600 rpm with accelCenti 1000 gives top = 62.83 rad/s and accel = 10 rev/s² =
    // 62.83 rad/s². The command ramps linearly, reaches top after 1 s and then stays flat for the
    // remaining samples.
    TestMoveCommand command;
    command.periodS = periodS;
    const double top = speedRpm * kTwoPi / 60;
    const double accel = accelCenti / 100.0 * kTwoPi;
    for (int i = 0; i < samples; ++i)
        command.speed.push_back(std::min(top, accel * i * periodS));
    return command;
}

std::vector<double> ToRpm(const std::vector<double>& radS)
{
    std::vector<double> rpm;
    for (double v : radS)
        rpm.push_back(v * 60 / kTwoPi);
    return rpm;
}

class Tuner
{
public:
    // The envelope and loop are copied into the result at once, so a run that fails in Prepare
    // still reports them.
    Tuner(JobContext& job, const TuningRequest& request, const TuningEvents& events)
        : m_job(job), m_request(request), m_events(events), m_started(job.Now())
    {
        m_result.envelope = request.envelope;
        m_result.loop = request.envelope.loop;
    }

    TuningResult Run();

private:
    bool Prepare();
    bool TightenProtections();
    bool Identify();
    bool ProbeAcceleration();
    // How a verification of proposed gains came out.
    struct Verification
    {
        enum Result
        {
            Good,
            Overshoot, // more than predicted by kOvershootAllowancePoints
            Ringing,   // the current rings at a resonance the notch does not take
            Alarm,     // a protection tripped: the last good gains are back
            Ended,     // the run must end
        };
        // Defaults to Ended, so a verification returned early without setting its result ends the
        // run.
        Result result = Ended;
        StepFigures median;
        double settlingSpreadMs = 0; // between the repeats: the noise of the figure
        double ringingHz = 0;
    };
    // A proposal paired with how it verified; ChooseVerified picks among these.
    struct Verified
    {
        SpeedProposal proposal;
        Verification verification;
    };
    bool TuneSpeed();
    Verification Verify(const SpeedProposal& proposal, const PlantEstimate& plant, int repeats);
    // What an oscillation or ringing found in a verification means for the plant and the next cap.
    void LearnFrom(const Verification& verification, const SpeedProposal& proposal, PlantEstimate& plant,
                   std::optional<double>& failureCap);
    bool ChooseVerified(const std::vector<Verified>& verified);
    bool TunePosition();
    bool FinishSession();

    // One test move whose capture spans windowS at least, counted and shown; false when the run must
    // end (failure, refusal, cancellation, budget).
    bool Move(MoveResult& result, double windowS);
    // The time to reach test speed is rev/s divided by rev/s². For example, 600 rpm at 1000 centi
    // gives 10 / 10 = 1 s.
    double RampS() const { return m_speedRpm / 60.0 / (m_accelCenti / 100.0); }
    bool BudgetLeft(int moves = 1) const
    {
        // Counts the moves already made plus those asked for. With a budget of 10 and 8 moves
        // made, BudgetLeft(3) is false.
        return m_runner->Moves() + moves <= m_request.envelope.moveBudget;
    }
    bool Apply(const RegisterValues& values);
    bool ClearAlarm(uint16_t alarm);
    void Predict(const std::vector<double>& predicted, const TestMoveCommand& command);
    MovePlan PlanFor(double windowS) const;
    TestMoveCommand DesignCommand() const;
    RegisterValues TunedNow() const;
    LoopSettings LoopNow() const { return LoopSettings::FromRegisters(m_drive); }
    QString GainsLabel() const;
    bool Fail(const QString& reason, TuningResult::Outcome outcome = TuningResult::Outcome::Failed);
    bool FailLink(const LinkStatus& failure);
    void Say(const QString& text);

    JobContext& m_job;
    // Held by reference: the request and events must outlive the Tuner, which RunTuning ensures by
    // building and running it in one expression.
    const TuningRequest& m_request;
    const TuningEvents& m_events;
    SessionClock::TimePoint m_started;
    TuningResult m_result;
    RegisterValues m_drive; // what the drive holds now of the snapshot's and the input registers
    // Empty until Prepare has read the drive. Run then reports 0 moves.
    std::optional<MoveRunner> m_runner;
    std::vector<PlantEstimate> m_fits;
    std::vector<StepFigures> m_identified;
    int m_speedRpm = kTestSpeedCeilingRpm;
    // Starts at the register's highest acceleration, which ProbeAcceleration may lower.
    int m_accelCenti = kRegisterAccelMaximum;
    // Defaults used until Prepare reads the drive's base period and samples per channel.
    int m_basePeriodUs = 100;
    int m_samples = 200;
};

void Tuner::Say(const QString& text)
{
    // Handed to the job's Post rather than called here. Nothing is sent when no handler is set.
    if (m_events.said)
        m_job.Post([said = m_events.said, text] { said(text); });
}

bool Tuner::Fail(const QString& reason, TuningResult::Outcome outcome)
{
    // Records the outcome and reason and returns false, so callers can write `return Fail(...)`.
    // The outcome is Failed unless a caller passes another.
    m_result.outcome = outcome;
    m_result.reason = reason;
    return false;
}

bool Tuner::FailLink(const LinkStatus& failure)
{
    // A cancelled link is reported as a cancellation, not as a link failure.
    if (failure.error == LinkError::Cancelled)
        return Fail(GetLangText(TextId::TuningCancelled));
    return Fail(FormatLangText(TextId::TuningLinkFailed, failure.text));
}

TuningResult Tuner::Run()
{
    // The stages run in order, and && stops at the first one that returns false, leaving its
    // outcome and reason in m_result. Tuned is set only when all four succeed.
    const bool tuned = Prepare() && Identify() &&
                       (m_request.envelope.loop == TunedLoop::Speed ? TuneSpeed() : TunePosition()) &&
                       FinishSession();
    if (tuned)
        m_result.outcome = TuningResult::Outcome::Tuned;
    // The move count and elapsed time are filled on every path, including a failure before the
    // runner exists.
    m_result.moves = m_runner ? m_runner->Moves() : 0;
    m_result.elapsedS = std::chrono::duration<double>(m_job.Now() - m_started).count();
    return m_result;
}

bool Tuner::Prepare()
{
    // The backup must succeed before anything is read or written. Its path is kept even when the
    // guard fails.
    const GuardOutcome guard = GuardChange(m_job, m_request.backup);
    m_result.backupPath = guard.backup.path;
    if (!guard.Ok())
        return Fail(GetLangText(TextId::TuningBackupFailed), TuningResult::Outcome::Refused);
    // Both reads happen before either is checked, and a snapshot failure is reported first.
    const RegisterReads snapshot = ReadRegisters(m_job, SnapshotRegisters());
    const RegisterReads inputs = ReadRegisters(m_job, InputRegisters());
    if (!snapshot.Ok() || !inputs.Ok())
        return FailLink(snapshot.Ok() ? inputs.failure : snapshot.failure);
    m_result.snapshot = snapshot.values;
    m_drive = snapshot.values;
    // Standard map insert keeps an address that is already present, so where the snapshot and the
    // inputs share an address, the snapshot's value stays.
    m_drive.insert(inputs.values.begin(), inputs.values.end());
    // The drive code and firmware come from the mirror and read 0 when absent.
    m_result.driveCode = uint16_t(Value(m_drive, DriverCode));
    m_result.firmware = uint16_t(Value(m_drive, FirmwareVersion));
    const RegisterRead alarm = m_job.Read(Alarm);
    if (!alarm.Ok())
        return FailLink(alarm.status);
    // A standing alarm refuses the run before anything is changed.
    if (alarm.value != 0)
        return Fail(FormatLangText(TextId::TuningAlarmStands, int(alarm.value)),
                    TuningResult::Outcome::Refused);
    // A missing or non-positive base period falls back to 100.
    m_basePeriodUs = int(Value(m_drive, BasePeriod, 100)) > 0 ? int(Value(m_drive, BasePeriod, 100)) : 100;
    const int points = int(Value(m_drive, SamplesPerChannel, 200));
    // Only counts above 200, up to the sample memory's maximum, are used; anything else gives 200.
    // So 150 gives 200, while 500 stays 500 if the memory allows it.
    m_samples = points <= 200 || points > SampleMemory::MaxSamplesPerChannel ? 200 : points;
    double pulses = Value(m_drive, PulsesPerRevolution);
    // Without a pulses-per-revolution value, the count is four times the encoder lines, scaled by
    // the gear ratio: 2500 lines with gear 1/1 gives 10000. Gear terms below 1 are raised to 1.
    if (pulses <= 0)
        pulses = 4 * Value(m_drive, EncoderLines, 1000) * std::max(Value(m_drive, GearDenominator, 1), 1.0) /
                 std::max(Value(m_drive, GearNumerator, 1), 1.0);
    m_runner.emplace(m_job, m_request.envelope.travelRevolutions, pulses, m_samples, m_basePeriodUs);
    // MarkStart must succeed before any move is run.
    if (const LinkStatus marked = m_runner->MarkStart(); !marked.Ok())
        return FailLink(marked);
    // The test speed is the envelope's limit, capped at 600 rpm.
    m_speedRpm = std::min(m_request.envelope.maxSpeedRpm, kTestSpeedCeilingRpm);
    if (!TightenProtections())
        return false;
    // The speed loop alone: no position gain, the whole speed fed forward.
    return Apply({{PositionKp, 0}, {SpeedFeedForward, 100}});
}

bool Tuner::TightenProtections()
{
    const SafetyEnvelope& envelope = m_request.envelope;
    // A missing rated current reads as 1000.
    const double rated = Value(m_drive, RatedCurrent, 1000);
    // The envelope's current as a percentage of rated: 1500 mA against 3000 rated gives 50. An
    // envelope without a current limit gives 100.
    const double ratedShare = envelope.maxCurrentMa > 0 ? envelope.maxCurrentMa / rated * 100 : 100;
    // A register already stricter than the envelope keeps its value, and a zero register takes the
    // envelope's value. A drive at 800 against an envelope of 750 gets 750.
    const auto limit = [this](uint16_t address, double envelopeValue) {
        const double current = Value(m_drive, address);
        return uint16_t(std::lround(current > 0 ? std::min(current, envelopeValue) : envelopeValue));
    };
    // Over-speed leaves a margin above the envelope: 25 % or 100 rpm, whichever is larger. So 300
    // rpm gives max(375, 400) = 400, and 1000 rpm gives 1250.
    const double speedLimit = std::max(1.25 * envelope.maxSpeedRpm, envelope.maxSpeedRpm + 100.0);
    // The following-error limit is the travel in encoder counts (lines times four), capped at
    // 30000. Two revolutions at 2500 lines gives 20000.
    const double pulses = m_request.envelope.travelRevolutions * 4 * Value(m_drive, EncoderLines, 1000);
    // The current limit takes the lower of the drive's value and the envelope share rounded up,
    // kept within 10 to 100. A share of 50 against a drive at 80 gives 50, and a share of 3 gives
    // 10.
    const RegisterValues tightened{
        {OverSpeedLimit, limit(OverSpeedLimit, speedLimit)},
        {FollowingErrorLimit, limit(FollowingErrorLimit, std::min(pulses, 30000.0))},
        {CurrentLimit,
         uint16_t(std::clamp(std::lround(std::min(Value(m_drive, CurrentLimit, 100), std::ceil(ratedShare))),
                             10L, 100L))},
    };
    Say(FormatLangText(TextId::TuningProtectionsTightened, int(tightened.at(OverSpeedLimit)),
                       int(tightened.at(FollowingErrorLimit)), int(tightened.at(CurrentLimit))));
    return Apply(tightened);
}

bool Tuner::Apply(const RegisterValues& values)
{
    // WriteConfirmed reads each value back. A failure is either a link failure or a register that
    // read back differently, which is reported with its address and the value read.
    const ConfirmedWrite written = WriteConfirmed(m_job, values);
    if (!written.Ok()) {
        if (!written.failure.Ok())
            return FailLink(written.failure);
        return Fail(
            FormatLangText(TextId::TuningWriteNotTaken, int(*written.failedAddress), int(*written.readBack)));
    }
    // The mirror changes only after a confirmed write, so it holds no value the drive refused
    // here.
    for (const auto& [address, value] : values)
        m_drive[address] = value;
    return true;
}

MovePlan Tuner::PlanFor(double windowS) const
{
    MovePlan plan;
    plan.speedRpm = m_speedRpm;
    plan.accelCenti = m_accelCenti;
    // Seconds covered by one capture at interval 1: 200 samples at 100 µs is 0.02 s.
    const double perCapture = m_samples * m_basePeriodUs / 1e6;
    const double revolutionsPerS = m_speedRpm / 60.0;
    // No longer than the travel window lets a move at speed last.
    const double longest =
        (m_request.envelope.travelRevolutions - revolutionsPerS * revolutionsPerS / (m_accelCenti / 100.0)) /
        revolutionsPerS;
    // The interval stretches one capture over the window, within 1 to 1000. A 0.4 s window at 0.02
    // s per capture gives 20.
    plan.interval = std::clamp(int(std::ceil(std::min(windowS, longest) / perCapture)), 1, 1000);
    // Rounding up may pass `longest`, so one step back keeps the capture inside the travel, unless
    // the interval is already 1.
    if (plan.interval * perCapture > longest && plan.interval > 1)
        --plan.interval;
    const double window = plan.interval * perCapture;
    // The whole window at speed and the stop after it, so that the move's end stays out of the capture.
    plan.strokeRevolutions =
        std::max(1, int(std::ceil(revolutionsPerS * window +
                                  revolutionsPerS * revolutionsPerS / (m_accelCenti / 100.0))));
    return plan;
}

TestMoveCommand Tuner::DesignCommand() const
{
    // The design horizon is at least 0.4 s and eight ramp times, and its sample period is the
    // plan's interval times the base period.
    const MovePlan plan = PlanFor(std::max(kDesignWindowS, 8 * RampS()));
    return CommandOf(m_speedRpm, m_accelCenti, plan.interval * m_basePeriodUs / 1e6, m_samples);
}

RegisterValues Tuner::TunedNow() const
{
    RegisterValues tuned;
    // Only the tuned registers, taken from the mirror; a register the mirror lacks reads as 0.
    for (const uint16_t address : TunedRegisters())
        tuned[address] = uint16_t(Value(m_drive, address));
    return tuned;
}

QString Tuner::GainsLabel() const
{
    return FormatLangText(TextId::CaptureGainsLabel, int(int16_t(Value(m_drive, SpeedKp))),
                          int(int16_t(Value(m_drive, SpeedKi))), int(int16_t(Value(m_drive, PositionKp))));
}

bool Tuner::Move(MoveResult& result, double windowS)
{
    // Move refuses once another move would pass moveBudget.
    if (!BudgetLeft())
        return Fail(GetLangText(TextId::TuningBudgetSpent));
    result = m_runner->Run(PlanFor(windowS));
    // The checks run in order: a refusal from the runner, then a link failure, then a missing
    // capture. Each one ends the run.
    if (!result.refusal.isEmpty())
        return Fail(result.refusal, TuningResult::Outcome::Refused);
    if (!result.failure.Ok())
        return FailLink(result.failure);
    if (!result.capture)
        return Fail(GetLangText(TextId::TuningNoCapture));
    // Only when a measurement handler is set is the capture converted and sent.
    if (m_events.measured) {
        TuningMeasurement measurement;
        measurement.capture = *result.capture;
        measurement.figures = result.figures;
        measurement.gains = GainsLabel();
        measurement.capture.label = measurement.gains;
        const SpeedStepSamples samples = SpeedStepFrom(*result.capture, m_basePeriodUs);
        // A move back towards the start runs the other way: it is drawn in the prediction's direction.
        const double direction = !samples.command.empty() && samples.command.back() < 0 ? -1 : 1;
        for (const auto& [from, to] : {std::pair{&samples.command, &measurement.command},
                                       std::pair{&samples.feedback, &measurement.measured}}) {
            for (const double rpm : ToRpm(*from))
                to->push_back(direction * rpm);
        }
        measurement.periodMs = samples.periodS * 1000;
        m_job.Post(
            [measured = m_events.measured, measurement = std::move(measurement)] { measured(measurement); });
    }
    return true;
}

void Tuner::Predict(const std::vector<double>& predicted, const TestMoveCommand& command)
{
    // Without a handler, nothing is computed.
    if (!m_events.predicted)
        return;
    TuningPrediction prediction;
    prediction.command = ToRpm(command.speed);
    prediction.predicted = ToRpm(predicted);
    prediction.periodMs = command.periodS * 1000;
    // The figures stay empty when the predicted response yields none.
    if (const std::optional<StepResponse> figures = PredictedFigures(predicted, command)) {
        prediction.figures.overshootPct = figures->overshoot;
        prediction.figures.riseMs = figures->riseTime;
        prediction.figures.settlingMs = figures->settlingTime;
    }
    prediction.gains = GainsLabel();
    m_job.Post([predictedEvent = m_events.predicted, prediction] { predictedEvent(prediction); });
}

bool Tuner::Identify()
{
    if (!ProbeAcceleration())
        return false;
    // Moves continue until three fits exist. With the probe included, identification takes three
    // moves when the probe was unsaturated and four when it was saturated.
    while (m_fits.size() < size_t(kIdentificationCaptures)) {
        Say(FormatLangText(TextId::TuningIdentifying, m_runner->Moves() + 1));
        MoveResult move;
        // The window is four ramp times, at least 30 ms.
        if (!Move(move, std::max(4 * RampS(), 0.03)))
            return false;
        m_fits.push_back(FitPlant(SpeedStepFrom(*move.capture, m_basePeriodUs), LoopNow()));
        m_identified.push_back(move.figures);
    }
    const PlantEstimate plant = MedianPlant(m_fits);
    // Written as !(gain > 0), so a NaN gain also counts as not identified.
    if (!(plant.gain > 0))
        return Fail(GetLangText(TextId::TuningNotIdentified));
    m_result.plant = plant;
    m_result.testMove = {m_speedRpm, m_accelCenti};
    // The before figures are the median of the identification moves, made with the speed-loop-only
    // settings that Prepare applied.
    m_result.before = MedianFigures(m_identified);
    m_result.steps.push_back(
        {QStringLiteral("identify"), TunedNow(), std::nullopt, m_identified,
         QStringLiteral("plant: gain %1 rad/s² per A, friction %2 A, delay %3 ms%4")
             .arg(Number(plant.gain))
             .arg(Number(plant.coulombA, 3))
             .arg(Number(plant.delayS * 1000, 1))
             .arg(plant.resonanceHz > 0 ? QStringLiteral(", resonance %1 Hz").arg(Number(plant.resonanceHz))
                                        : QString())});
    Say(FormatLangText(TextId::TuningPlantFound, Number(plant.gain), Number(plant.coulombA, 2),
                       Number(plant.delayS * 1000, 1)));
    return true;
}

// The first move goes at the register's highest acceleration. When its current reached the limit, the
// plant it shows sets the acceleration of the moves after it, and it does not count among the
// identification's captures.
bool Tuner::ProbeAcceleration()
{
    Say(FormatLangText(TextId::TuningIdentifying, m_runner->Moves() + 1));
    MoveResult probe;
    if (!Move(probe, std::max(4 * RampS(), 0.03)))
        return false;
    const SpeedStepSamples samples = SpeedStepFrom(*probe.capture, m_basePeriodUs);
    const PlantEstimate fit = FitPlant(samples, LoopNow());
    double peak = 0;
    for (double current : samples.current)
        peak = std::max(peak, std::fabs(current));
    const double limit = LoopNow().currentLimitA;
    // Saturation means a peak current of 90 % of the limit or more, with a usable fit. The
    // acceleration then becomes 70 % of what the current left above friction gives, keeping at
    // least 10 % of the limit. Gain 200, limit 3 A and friction 0.5 A give 0.7·200·2.5 = 350
    // rad/s², which is 55.7 rev/s², or 5570 centi.
    if (fit.gain > 0 && peak >= kSaturatedShare * limit) {
        const double accel = kAccelerationShare * fit.gain * std::max(limit - fit.coulombA, 0.1 * limit);
        m_accelCenti = std::clamp(int(accel / kTwoPi * 100), 100, kRegisterAccelMaximum);
        Say(FormatLangText(TextId::TuningAccelerationChosen, Number(m_accelCenti / 100.0, 1)));
        return true;
    }
    m_fits.push_back(fit);
    m_identified.push_back(probe.figures);
    return true;
}

bool Tuner::ClearAlarm(uint16_t alarm)
{
    Say(FormatLangText(TextId::TuningAlarmBackOff, int(alarm)));
    // If the clear goes out but does not read back, the alarm is taken as still standing. A link
    // failure is reported as such.
    const ConfirmedWrite cleared = WriteConfirmed(m_job, {{Alarm, ClearCurrentAlarm}});
    if (!cleared.Ok())
        return cleared.failure.Ok() ? Fail(FormatLangText(TextId::TuningAlarmStands, int(alarm)))
                                    : FailLink(cleared.failure);
    return true;
}

Tuner::Verification Tuner::Verify(const SpeedProposal& proposal, const PlantEstimate& plant, int repeats)
{
    Verification verification;
    RegisterValues tuned;
    // The candidate set takes the proposed values where the proposal has them and the drive's
    // current values elsewhere.
    for (const uint16_t address : TunedRegisters())
        tuned[address] = proposal.registers.count(address) ? proposal.registers.at(address)
                                                           : uint16_t(Value(m_drive, address));
    tuned[PositionKp] = uint16_t(Value(m_drive, PositionKp)); // the speed loop alone, still
    const TestMoveCommand design = DesignCommand();
    const std::optional<StepResponse> designed = PredictedFigures(proposal.predicted, design);
    // The predicted settling time of the design (ms to s) sets the window, or 0.4 s when none is
    // predicted. The window is then at least four ramp times and twice the settling, within 30 ms
    // to 2 s.
    const double settling =
        designed && designed->settlingTime ? *designed->settlingTime / 1000 : kDesignWindowS;
    const double window = std::clamp(std::max(4 * RampS(), 2 * settling), 0.03, 2.0);
    const TestMoveCommand command =
        CommandOf(m_speedRpm, m_accelCenti, PlanFor(window).interval * m_basePeriodUs / 1e6, m_samples);
    const std::vector<double> predicted =
        SimulateSpeed(plant, proposal.loop, command.speed, command.periodS, 1e-4);
    // A refused write returns the default verification, whose result is Ended.
    if (!Apply(tuned))
        return verification;
    Predict(predicted, command);
    const std::optional<StepResponse> expected = PredictedFigures(predicted, command);
    std::vector<StepFigures> measured;
    // Stops early when the budget runs out, and the figures then come from the moves already made.
    for (int r = 0; r < repeats && BudgetLeft(); ++r) {
        Say(FormatLangText(TextId::TuningVerifying, m_runner->Moves() + 1));
        MoveResult move;
        if (!Move(move, window))
            return verification;
        const SpeedStepSamples samples = SpeedStepFrom(*move.capture, m_basePeriodUs);
        // Each move overwrites the ringing frequency, so when every move passes, the last move's
        // value remains.
        verification.ringingHz = ResonanceOf(samples);
        measured.push_back(move.figures);
        if (move.alarm != 0) {
            // On an alarm, a limit cycle found in the current replaces the ringing frequency, for
            // LearnFrom to use.
            if (const double cycle = LimitCycleOf(samples, LoopNow().currentLimitA); cycle > 0)
                verification.ringingHz = cycle;
            if (!IsProtectionAlarm(move.alarm))
                return Fail(FormatLangText(TextId::TuningAlarmStands, int(move.alarm))), verification;
            m_result.steps.push_back({QStringLiteral("verify"), tuned, std::nullopt, measured,
                                      QStringLiteral("alarm %1").arg(move.alarm)});
            // A cleared protection alarm gives Alarm, which TuneSpeed answers by writing back the
            // last good gains. A failed clear gives Ended.
            verification.result = ClearAlarm(move.alarm) ? Verification::Alarm : Verification::Ended;
            return verification;
        }
        // Ringing within 20 % of the known resonance is left to the notch and does not stop the
        // verification. A 100 Hz resonance excuses anything between 80 and 120 Hz, exclusive.
        const bool notched = plant.resonanceHz > 0 &&
                             std::fabs(verification.ringingHz - plant.resonanceHz) < 0.2 * plant.resonanceHz;
        if (verification.ringingHz > 0 && !notched) {
            m_result.steps.push_back(
                {QStringLiteral("verify"), tuned, std::nullopt, measured,
                 QStringLiteral("ringing at %1 Hz").arg(Number(verification.ringingHz))});
            verification.result = Verification::Ringing;
            return verification;
        }
    }
    verification.median = MedianFigures(measured);
    // The spread of settling times between the moves is the figure's noise. Moves without a
    // settling time affect neither bound, and one move or none gives 0.
    double lowest = INFINITY, highest = 0;
    for (const StepFigures& f : measured) {
        lowest = std::min(lowest, f.settlingMs.value_or(INFINITY));
        highest = std::max(highest, f.settlingMs.value_or(0));
    }
    verification.settlingSpreadMs = measured.size() > 1 && highest >= lowest ? highest - lowest : 0;
    m_result.steps.push_back({QStringLiteral("verify"), tuned,
                              StepFigures{expected ? expected->overshoot : std::nullopt,
                                          expected ? expected->riseTime : std::nullopt,
                                          expected ? expected->settlingTime : std::nullopt, 0},
                              measured, QString()});
    // The allowed overshoot is the prediction's plus 5 points, so a prediction of 8 % allows 13 %,
    // and no prediction allows 5 %. A median without an overshoot counts as 0.
    const double allowed =
        (expected && expected->overshoot ? *expected->overshoot : 0) + kOvershootAllowancePoints;
    verification.result =
        verification.median.overshootPct.value_or(0) > allowed ? Verification::Overshoot : Verification::Good;
    m_result.steps.back().outcome = verification.result == Verification::Good
                                        ? QStringLiteral("verified")
                                        : QStringLiteral("overshoot %1 % over the predicted %2 %")
                                              .arg(Number(verification.median.overshootPct.value_or(0), 1))
                                              .arg(Number(allowed - kOvershootAllowancePoints, 1));
    return verification;
}

void Tuner::LearnFrom(const Verification& verification, const SpeedProposal& proposal, PlantEstimate& plant,
                      std::optional<double>& failureCap)
{
    const double crossover = proposal.margins.crossoverRadS;
    // The cap only ever shrinks, because it takes the smaller of the old and new values.
    const auto cap = [&failureCap](double value) {
        failureCap = failureCap ? std::min(*failureCap, value) : value;
    };
    const double ringing = verification.ringingHz;
    // A ringing where the loop as modelled has too little gain to oscillate is the machine's own
    // resonance: the notch takes it, and the gains are raised again only after.
    const bool resonance =
        ringing > 0 &&
        OpenLoopGain(plant, proposal.loop, 2 * std::numbers::pi * ringing) < kResonanceLoopGain &&
        !(plant.resonanceHz > 0 && std::fabs(ringing - plant.resonanceHz) < 0.2 * plant.resonanceHz);
    // A machine resonance is written into the plant, so the next proposal is made with it, and the
    // cap is left alone. Otherwise the cap moves to 80 % of this proposal's crossover, or 60 %
    // after an alarm: 500 rad/s after an alarm caps at 300.
    if (resonance) {
        plant.resonanceHz = ringing;
        Say(FormatLangText(TextId::TuningResonanceFound, int(std::lround(ringing))));
    } else if (verification.result == Verification::Alarm) {
        cap(kAlarmBackOffFactor * crossover);
    } else {
        cap(kBackOffFactor * crossover);
    }
    // The message shows the cap now in force.
    if (!resonance)
        Say(FormatLangText(TextId::TuningBackingOff, Number(failureCap.value_or(crossover))));
}

// The gains are raised in stages of at most kStageFactor in crossover, each verified by one move, up to
// the proposal, which is verified by the median of kVerificationCaptures moves.
bool Tuner::TuneSpeed()
{
    // Works on a copy of the plant so that LearnFrom can add a resonance; the copy goes back into
    // the result at the end.
    PlantEstimate plant = m_result.plant;
    RegisterValues lastGood = TunedNow();
    // The first stage cap is four times the crossover of the current gains, at least 40 rad/s.
    double stageCap = kStageFactor * std::max(SpeedLoopMargins(plant, LoopNow()).crossoverRadS, 10.0);
    std::optional<double> failureCap;
    std::vector<Verified> verified;
    // Besides a full target verifying, the loop also ends when the budget is spent or the proposal
    // is Held. Whatever was verified by then is chosen from.
    while (BudgetLeft()) {
        const TestMoveCommand design = DesignCommand();
        const SpeedProposal target = ProposeSpeedLoop(plant, m_drive, design, failureCap);
        if (target.limit == CrossoverLimit::Held) {
            Say(FormatLangText(TextId::TuningHeld, target.Rule()));
            break;
        }
        // A target more than 5 % above the cap is approached through a stage. A stage is verified
        // by one move, the full target by three.
        const bool stage = target.margins.crossoverRadS > 1.05 * stageCap;
        const SpeedProposal proposal = stage ? StageOf(plant, target, design, stageCap) : target;
        const Verification verification = Verify(proposal, plant, stage ? 1 : kVerificationCaptures);
        if (verification.result == Verification::Ended)
            return false;
        if (verification.result == Verification::Good) {
            verified.push_back({proposal, verification});
            lastGood = TunedNow();
            // Verifying the full target ends the climb. A verified stage raises the cap fourfold,
            // and the loop proposes again.
            if (!stage)
                break;
            stageCap *= kStageFactor;
            continue;
        }
        LearnFrom(verification, proposal, plant, failureCap);
        // After an alarm, the last verified gains are written back before the next proposal.
        if (verification.result == Verification::Alarm && !Apply(lastGood))
            return false;
    }
    m_result.plant = plant;
    return ChooseVerified(verified);
}

// The verified gains that settled soonest; where a lower gain settled within the noise measured
// between the repeats, the lower gain wins.
bool Tuner::ChooseVerified(const std::vector<Verified>& verified)
{
    // With no verified gains, the run is refused.
    if (verified.empty())
        return Fail(GetLangText(TextId::TuningNothingVerified), TuningResult::Outcome::Refused);
    const Verified* chosen = &verified.front();
    // First the soonest median settling is chosen. A missing settling time counts as infinite, and
    // ties keep the earlier candidate.
    for (const Verified& candidate : verified) {
        if (candidate.verification.median.settlingMs.value_or(INFINITY) <
            chosen->verification.median.settlingMs.value_or(INFINITY))
            chosen = &candidate;
    }
    const double noise = chosen->verification.settlingSpreadMs;
    // Any candidate with a lower SpeedKp whose settling is less than the first choice's spread
    // slower then takes over. Chosen at 40 ms with a 6 ms spread gives way to a lower gain at 44
    // ms. The noise stays that of the first choice.
    for (const Verified& candidate : verified) {
        const bool lower = candidate.proposal.registers.at(SpeedKp) < chosen->proposal.registers.at(SpeedKp);
        const double difference = candidate.verification.median.settlingMs.value_or(INFINITY) -
                                  chosen->verification.median.settlingMs.value_or(INFINITY);
        if (lower && difference < noise)
            chosen = &candidate;
    }
    RegisterValues tuned;
    for (const uint16_t address : TunedRegisters())
        tuned[address] = chosen->proposal.registers.count(address) ? chosen->proposal.registers.at(address)
                                                                   : uint16_t(Value(m_drive, address));
    tuned[PositionKp] = uint16_t(Value(m_drive, PositionKp));
    // The chosen gains are written back, because later stages may have left other gains in the
    // drive.
    if (!Apply(tuned))
        return false;
    m_result.proposal = chosen->proposal.values;
    m_result.limit = chosen->proposal.limit;
    m_result.after = chosen->verification.median;
    return true;
}

bool Tuner::TunePosition()
{
    const LoopMargins speed = SpeedLoopMargins(m_result.plant, LoopNow());
    // Position tuning needs the speed loop to meet the required margins already; otherwise it is
    // refused without any moves.
    if (!MeetsRequiredMargins(speed))
        return Fail(FormatLangText(TextId::TuningSpeedLoopNotTuned, Number(speed.phaseMarginDeg),
                                   Number(speed.sensitivityPeak, 2), Number(kRequiredPhaseMarginDeg),
                                   Number(kRequiredSensitivityPeak, 1)),
                    TuningResult::Outcome::Refused);
    // Speed feed-forward goes back to the snapshot's value, replacing the 100 that Prepare set.
    if (!Apply({{SpeedFeedForward, uint16_t(Value(m_result.snapshot, SpeedFeedForward))}}))
        return false;
    ProposedValue proposal = ProposePositionKp(speed.crossoverRadS);
    // The window is four ramp times or 48 divided by the speed crossover, whichever is larger,
    // within 30 ms to 2 s. A crossover of 200 rad/s gives 0.24 s.
    const double window = std::clamp(std::max(4 * RampS(), 12 / speed.crossoverRadS * 4), 0.03, 2.0);
    // Each attempt needs room for three moves; without it, the run is refused.
    while (BudgetLeft(kVerificationCaptures)) {
        if (!Apply({{PositionKp, proposal.value}}))
            return false;
        const TestMoveCommand command =
            CommandOf(m_speedRpm, m_accelCenti, PlanFor(window).interval * m_basePeriodUs / 1e6, m_samples);
        const std::vector<double> predicted =
            SimulateSpeed(m_result.plant, LoopNow(), command.speed, command.periodS, 1e-4);
        Predict(predicted, command);
        const std::optional<StepResponse> expected = PredictedFigures(predicted, command);
        std::vector<StepFigures> measured;
        bool tripped = false;
        for (int r = 0; r < kVerificationCaptures && !tripped; ++r) {
            Say(FormatLangText(TextId::TuningVerifying, m_runner->Moves() + 1));
            MoveResult move;
            if (!Move(move, window))
                return false;
            tripped = move.alarm != 0;
            // A non-protection alarm or a failed clear ends the run. Fail is called only when no
            // reason was set already.
            if (tripped && (!IsProtectionAlarm(move.alarm) || !ClearAlarm(move.alarm)))
                return m_result.reason.isEmpty()
                           ? Fail(FormatLangText(TextId::TuningAlarmStands, int(move.alarm)))
                           : false;
            measured.push_back(move.figures);
        }
        const StepFigures median = MedianFigures(measured);
        m_result.steps.push_back({QStringLiteral("verify"), TunedNow(),
                                  StepFigures{expected ? expected->overshoot : std::nullopt,
                                              expected ? expected->riseTime : std::nullopt,
                                              expected ? expected->settlingTime : std::nullopt, 0},
                                  measured, tripped ? QStringLiteral("alarm") : QStringLiteral("verified")});
        const double allowed =
            (expected && expected->overshoot ? *expected->overshoot : 0) + kOvershootAllowancePoints;
        // The first Kp with no alarm and an overshoot within the allowance is kept. Otherwise it
        // drops to 80 %, at least 1: 50, then 40, then 32.
        if (!tripped && median.overshootPct.value_or(0) <= allowed) {
            m_result.proposal = {proposal};
            m_result.after = median;
            return true;
        }
        proposal.value = uint16_t(std::max(1L, std::lround(proposal.value * kBackOffFactor)));
        proposal.rule += QStringLiteral(", backed off");
        Say(FormatLangText(TextId::TuningBackingOff, Number(proposal.value * LoopUnit::PositionKp)));
    }
    return Fail(GetLangText(TextId::TuningNothingVerified), TuningResult::Outcome::Refused);
}

bool Tuner::FinishSession()
{
    // The session registers go back to their snapshot values. For a speed run, PositionKp does
    // too, because the speed tuning held it at 0.
    RegisterValues back;
    for (const uint16_t address : SessionRegisters())
        back[address] = uint16_t(Value(m_result.snapshot, address));
    if (m_request.envelope.loop == TunedLoop::Speed)
        back[PositionKp] = uint16_t(Value(m_result.snapshot, PositionKp));
    if (!Apply(back))
        return false;
    // The tuned gains and margins in the result are taken after this write, from the mirror.
    m_result.tuned = TunedNow();
    m_result.margins = SpeedLoopMargins(m_result.plant, LoopNow());
    Say(FormatLangText(TextId::TuningDone, GainsLabel()));
    return true;
}

} // namespace

QString EnvelopeProblem(const SafetyEnvelope& envelope)
{
    // Written as a negated range check, so a NaN travel is rejected too.
    if (!(envelope.travelRevolutions >= 1 && envelope.travelRevolutions <= 1000))
        return GetLangText(TextId::TuningTravelOutOfRange);
    if (envelope.maxSpeedRpm < 10 || envelope.maxSpeedRpm > 6000)
        return GetLangText(TextId::TuningSpeedOutOfRange);
    if (envelope.maxCurrentMa < 0 || envelope.maxCurrentMa > 20000)
        return GetLangText(TextId::TuningCurrentOutOfRange);
    if (envelope.moveBudget < 4 || envelope.moveBudget > 100)
        return GetLangText(TextId::TuningBudgetOutOfRange);
    return QString();
}

StepFigures MedianFigures(const std::vector<StepFigures>& figures)
{
    // The median of a figure that most of the moves have; nothing otherwise.
    const auto median = [&figures](std::optional<double> StepFigures::*field) -> std::optional<double> {
        std::vector<double> values;
        for (const StepFigures& f : figures) {
            if (f.*field)
                values.push_back(*(f.*field));
        }
        // A figure present in half of the moves or fewer gives nothing: 2 of 4 is not enough,
        // while 2 of 3 is. Empty input gives nothing for every figure.
        if (2 * values.size() <= figures.size())
            return std::nullopt;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        // An even count averages the two middle values, so 10, 12, 20, 30 gives 16.
        return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    };
    StepFigures result;
    result.overshootPct = median(&StepFigures::overshootPct);
    result.riseMs = median(&StepFigures::riseMs);
    result.settlingMs = median(&StepFigures::settlingMs);
    // The following error takes the worst move, not the median.
    for (const StepFigures& f : figures)
        result.followingErrorPulses = std::max(result.followingErrorPulses, f.followingErrorPulses);
    return result;
}

TuningResult RunTuning(JobContext& job, const TuningRequest& request, const TuningEvents& events)
{
    // The Tuner lives only for this call, and its result is returned by value.
    return Tuner(job, request, events).Run();
}
