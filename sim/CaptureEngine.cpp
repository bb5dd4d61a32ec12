#include "CaptureEngine.h"

#include <algorithm>

namespace {

// How far back an armed trigger looks when nobody asked for a long time: longer than any master waits.
constexpr int64_t kLongestTriggerScanUs = 30'000'000;

bool Crosses(const TriggerSettings& trigger, int16_t before, int16_t after)
{
    return trigger.falling ? before > trigger.level && after <= trigger.level
                           : before < trigger.level && after >= trigger.level;
}

} // namespace

void CaptureEngine::Start(const CaptureSettings& capture, const TriggerSettings& trigger, int64_t nowUs)
{
    m_settings = capture;
    m_settings.points = std::clamp(capture.points, 1, kMaxPoints);
    m_settings.periodUs = std::max<int64_t>(capture.periodUs, 1);
    if (trigger.source != 0) {
        m_trigger = TriggerStatus::Armed;
        m_status = Status::Idle;
        m_scannedUntilUs = nowUs;
        return;
    }
    m_trigger = TriggerStatus::Off;
    m_status = Status::Running;
    m_startUs = nowUs;
}

void CaptureEngine::CaptureImmediately(const CaptureSettings& capture, int64_t startUs)
{
    m_settings = capture;
    m_settings.points = std::clamp(capture.points, 1, kMaxPoints);
    m_settings.periodUs = std::max<int64_t>(capture.periodUs, 1);
    m_trigger = TriggerStatus::Off;
    Record(startUs);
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

void CaptureEngine::Update(const TriggerSettings& trigger, int64_t nowUs)
{
    if (m_trigger == TriggerStatus::Armed && ScanForTrigger(trigger, nowUs)) {
        m_trigger = TriggerStatus::Triggered;
        m_status = Status::Running;
    }
    if (m_status == Status::Running && nowUs >= m_startUs + m_settings.points * m_settings.periodUs)
        Record(m_startUs);
}

bool CaptureEngine::ScanForTrigger(const TriggerSettings& trigger, int64_t nowUs)
{
    if (trigger.source == 0)
        return false;
    const int64_t period = m_settings.periodUs;
    int64_t t = std::max(m_scannedUntilUs, nowUs - kLongestTriggerScanUs);
    int16_t before = m_motor.Sample(trigger.source, t);
    for (t += period; t <= nowUs; t += period) {
        const int16_t after = m_motor.Sample(trigger.source, t);
        if (Crosses(trigger, before, after)) {
            m_startUs = t;
            return true;
        }
        before = after;
    }
    m_scannedUntilUs = t - period;
    return false;
}

void CaptureEngine::Record(int64_t startUs)
{
    m_points = m_settings.points;
    m_recordedCodes = m_settings.channels;
    for (size_t channel = 0; channel < m_samples.size(); ++channel) {
        std::vector<int16_t>& samples = m_samples[channel];
        samples.assign(static_cast<size_t>(m_points), 0);
        const uint16_t code = m_settings.channels[channel];
        if (code == 0)
            continue;
        for (int i = 0; i < m_points; ++i)
            samples[static_cast<size_t>(i)] = m_motor.Sample(code, startUs + i * m_settings.periodUs);
    }
    m_status = Status::Complete;
}
