// The drive's capture memory: up to four channels of samples of the motor's quantities, taken at a
// fixed period while the motor model steps, started at once or by a trigger on one quantity crossing a
// level.
#pragma once

#include "MotorModel.h"

#include <array>
#include <cstdint>
#include <vector>

struct CaptureSettings
{
    std::array<uint16_t, 4> channels{}; // quantity codes; 0 = channel not used
    int points = 0;                     // samples per channel
    int64_t periodUs = 100;             // a multiple of the motor model's step
};

struct TriggerSettings
{
    uint16_t source = 0; // quantity code; 0 = no trigger
    bool falling = false;
    int16_t level = 0;
};

class CaptureEngine
{
public:
    static constexpr int kMaxPoints = 2048;

    enum class Status : uint16_t
    {
        Idle = 0,
        Running = 1,
        Complete = 2
    };
    enum class TriggerStatus : uint16_t
    {
        Off = 0,
        Armed = 1,
        Triggered = 2
    };

    explicit CaptureEngine(const MotorModel& motor) : m_motor(motor) {}

    // Starts a capture at the motor's time with its first sample, or arms the trigger when one is set:
    // the capture then starts at the first sample period in which the source crosses the level.
    void Start(const CaptureSettings& capture, const TriggerSettings& trigger);
    void Stop();
    // Stops waiting for a trigger; a capture already running goes on.
    void Disarm();
    // Called after every step of the motor model: takes the samples that are due and watches an armed
    // trigger. The trigger's mode and level are taken as they stand now, so they may be written after
    // the source.
    void Observe(const TriggerSettings& trigger, int64_t tUs);
    // The motor model skipped an idle gap: an armed trigger watches its source from the model's time
    // on rather than catching up one look per step.
    void SkipToModelTime();

    Status CaptureStatus() const { return m_status; }
    TriggerStatus Trigger() const { return m_trigger; }
    bool IsActive() const { return m_status == Status::Running || m_trigger == TriggerStatus::Armed; }

    // The samples of the last complete capture; a running capture fills buffers of its own.
    int Points() const { return m_points; }
    const std::vector<int16_t>& Channel(int index) const { return m_samples[static_cast<size_t>(index)]; }
    uint16_t ChannelCode(int index) const { return m_recordedCodes[static_cast<size_t>(index)]; }

private:
    void Begin(int64_t tUs);
    void TakeSample();
    bool Triggers(const TriggerSettings& trigger);

    const MotorModel& m_motor;
    CaptureSettings m_settings;
    Status m_status = Status::Idle;
    TriggerStatus m_trigger = TriggerStatus::Off;
    int64_t m_startUs = 0;
    int64_t m_nextUs = 0; // the next sample, or the next look at the trigger's source
    int16_t m_lastSource = 0;
    std::array<std::vector<int16_t>, 4> m_recording;

    int m_points = 0;
    std::array<uint16_t, 4> m_recordedCodes{};
    std::array<std::vector<int16_t>, 4> m_samples;
};
