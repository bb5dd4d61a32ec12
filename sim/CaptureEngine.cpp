/*
 * Runs the capture as a small state machine driven by Observe after each model step. Start either
 * begins recording at once or arms the trigger and schedules its first look one period later. Each
 * due Observe then tests the trigger edge or appends one sample per channel. Once points periods
 * have passed, the recording buffers are swapped into the read side, so readers see only whole
 * captures.
 */
#include "CaptureEngine.h"

#include <algorithm>

void CaptureEngine::Start(const CaptureSettings& capture, const TriggerSettings& trigger)
{
    m_settings = capture;
    // Points are kept in 1..2048 and the period at no less than one model step. E.g. 0 points
    // becomes 1 and 5000 becomes 2048.
    m_settings.points = std::clamp(capture.points, 1, kMaxPoints);
    m_settings.periodUs = std::max<int64_t>(capture.periodUs, MotorModel::kStepUs);
    if (trigger.source != 0) {
        m_trigger = TriggerStatus::Armed;
        m_status = Status::Idle;
        // The source's value at arming is the "before" of the first edge test, so a level that was
        // already crossed when arming does not trigger.
        m_lastSource = m_motor.Sample(trigger.source);
        m_nextUs = m_motor.NowUs() + m_settings.periodUs;
        return;
    }
    m_trigger = TriggerStatus::Off;
    Begin(m_motor.NowUs());
}

void CaptureEngine::Stop()
{
    if (m_status == Status::Running)
        m_status = Status::Idle;
    Disarm();
}

void CaptureEngine::Disarm()
{
    if (m_trigger == TriggerStatus::Armed)
        m_trigger = TriggerStatus::Off;
}

void CaptureEngine::SkipToModelTime()
{
    if (m_trigger == TriggerStatus::Armed && m_nextUs < m_motor.NowUs())
        m_nextUs = m_motor.NowUs() + m_settings.periodUs;
}

void CaptureEngine::Observe(const TriggerSettings& trigger, int64_t tUs)
{
    if (!IsActive() || tUs < m_nextUs)
        return;
    // The schedule advances by one period from the last due time, not from tUs.
    m_nextUs += m_settings.periodUs;
    if (m_trigger == TriggerStatus::Armed) {
        if (Triggers(trigger)) {
            m_trigger = TriggerStatus::Triggered;
            Begin(tUs);
        }
        return;
    }
    // Samples are due while tUs is before start + points × period, and Begin took the first one.
    // E.g. 3 points at 100 µs from t = 0 are sampled at 0, 100 and 200, and the capture completes
    // at the look at 300.
    if (tUs < m_startUs + m_settings.points * m_settings.periodUs) {
        TakeSample();
        return;
    }
    // The last period has passed: the capture is what a master reads from now on.
    m_points = m_settings.points;
    m_recordedCodes = m_settings.channels;
    // The swap hands the finished buffers to the readers and gives the old ones to the next Begin
    // to clear, without copying.
    std::swap(m_samples, m_recording);
    m_status = Status::Complete;
}

void CaptureEngine::Begin(int64_t tUs)
{
    m_status = Status::Running;
    m_startUs = tUs;
    m_nextUs = tUs + m_settings.periodUs;
    for (std::vector<int16_t>& samples : m_recording) {
        samples.clear();
        // Reserving the full length keeps the pushes in TakeSample from reallocating during the
        // capture.
        samples.reserve(static_cast<size_t>(m_settings.points));
    }
    TakeSample();
}

void CaptureEngine::TakeSample()
{
    for (size_t channel = 0; channel < m_recording.size(); ++channel) {
        const uint16_t code = m_settings.channels[channel];
        // An unused channel still gets a zero every period, so all four recordings have the same
        // length.
        m_recording[channel].push_back(code == 0 ? int16_t{0} : m_motor.Sample(code));
    }
}

bool CaptureEngine::Triggers(const TriggerSettings& trigger)
{
    if (trigger.source == 0)
        return false;
    const int16_t before = m_lastSource;
    const int16_t after = m_motor.Sample(trigger.source);
    m_lastSource = after;
    // A rising edge needs before below the level and after at or above it; falling is the mirror.
    // E.g. with level 100, 90 then 100 triggers, but 100 then 120 does not.
    return trigger.falling ? before > trigger.level && after <= trigger.level
                           : before < trigger.level && after >= trigger.level;
}
