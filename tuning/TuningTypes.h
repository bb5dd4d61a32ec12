// What the tuning assistant is asked and what it reports: the safety envelope the user confirms, the
// figures of a step response, each decision with its gains and figures, and the result of a run.
#pragma once

#include "CaptureJobs.h"
#include "GainRules.h"
#include "LoopModel.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum class TunedLoop
{
    Speed,
    Position,
};

// Every test move stays inside it; the drive's protections are tightened to it for the session.
struct SafetyEnvelope
{
    double travelRevolutions = 10; // either way from where the axis stands at the start
    int maxSpeedRpm = 600;
    int maxCurrentMa = 0; // 0: the drive's rated current
    TunedLoop loop = TunedLoop::Speed;
    int moveBudget = 15; // test moves, the identification's included
};
inline constexpr int kDefaultMoveBudget = 15;

// Why the envelope cannot be used; empty when it can.
QString EnvelopeProblem(const SafetyEnvelope& envelope);

// The figures of a step response, as the scope's readout measures them (ms and % of the step).
struct StepFigures
{
    std::optional<double> overshootPct;
    std::optional<double> riseMs;
    std::optional<double> settlingMs;
    double followingErrorPulses = 0; // the largest position error of the move
};

// The median of each figure over several moves; the following error is the largest.
StepFigures MedianFigures(const std::vector<StepFigures>& figures);

// One decision of a run: the gains it ran with, what was predicted and what was measured.
struct TuningStep
{
    QString what;         // "identify", "verify", ...
    RegisterValues gains; // the tuned registers as the moves ran with them
    std::optional<StepFigures> predicted;
    std::vector<StepFigures> measured;
    QString outcome; // what came of it, in words
};

struct TuningResult
{
    enum class Outcome
    {
        Tuned,   // the drive runs the tuned gains, not stored: accept or roll back
        Refused, // nothing was tuned (the reason says why); the snapshot is to be restored
        Failed,  // a move or an exchange failed, or the run was cancelled: restore
    };
    Outcome outcome = Outcome::Failed;
    QString reason;
    TunedLoop loop = TunedLoop::Speed;
    SafetyEnvelope envelope;
    RegisterValues snapshot; // every register the run may change, as it found them
    QString backupPath;      // the backup of every parameter taken before the first change
    PlantEstimate plant;
    LoopMargins margins; // of the speed loop as the drive runs it at the end
    CrossoverLimit limit = CrossoverLimit::Margins;
    std::vector<ProposedValue> proposal;
    // The test move the figures were measured on.
    struct
    {
        int speedRpm = 0;
        int accelCenti = 0; // r/s² × 100
    } testMove;
    StepFigures before;
    StepFigures after;
    RegisterValues tuned; // the tuned registers at the end of the run
    std::vector<TuningStep> steps;
    int moves = 0;
    double elapsedS = 0;
    uint16_t driveCode = 0;
    uint16_t firmware = 0;
};

// A test move's response, for the assistant's view.
struct TuningMeasurement
{
    CapturedSamples capture;
    StepFigures figures;
    QString gains; // the label of the gains it ran with
    // The capture's speed command and feedback, rpm, one sample every periodMs.
    std::vector<double> command;
    std::vector<double> measured;
    double periodMs = 0;
};

// What the model predicts of the next move, before the axis moves.
struct TuningPrediction
{
    std::vector<double> command;   // rpm, one sample every periodMs
    std::vector<double> predicted; // rpm
    double periodMs = 0;
    StepFigures figures;
    QString gains;
};

// What a run tells its submitter, on the submitter's thread.
struct TuningEvents
{
    std::function<void(const QString&)> said;
    std::function<void(const TuningPrediction&)> predicted;
    std::function<void(const TuningMeasurement&)> measured;
};
