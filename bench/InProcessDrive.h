// The simulated drive's model in this process, reached through the same JobContext a drive-session job
// gets, on a clock of its own that a pause moves on at once: the tuning benchmark runs the assistant
// and the grid search against it faster than real time. It can be told to cancel the job, fall silent
// or raise an alarm after so many test moves, as a user or a machine would.
#pragma once

#include "DriveJob.h"
#include "DriveModel.h"

#include <memory>
#include <optional>

class InProcessDrive final : public JobContext
{
public:
    InProcessDrive(const PlantSettings& plant, uint32_t seed);

    RegisterRead Read(uint16_t address) override;
    LinkStatus Write(uint16_t address, uint16_t value) override;
    BlockRead ReadBlock(uint16_t first, uint16_t count) override;
    void Sleep(std::chrono::milliseconds duration) override;
    SessionClock::TimePoint Now() const override { return m_now; }
    bool IsCancelled() const override { return m_cancelled; }
    LinkStatus Stopped() const override;
    const DriveContext& Drive() const override { return m_context; }
    void Progress(int, int) override {}
    void Post(std::function<void()> action) override { action(); }

    // What happens once this many test moves have started (1 written to register 9).
    void CancelAfterMoves(int moves) { m_cancelAfter = moves; }
    void SilenceAfterMoves(int moves) { m_silenceAfter = moves; }
    void AlarmAfterMoves(int moves, uint16_t code)
    {
        m_alarmAfter = moves;
        m_alarmCode = code;
    }
    // The line answers again, as after a reconnection.
    void Speak() { m_silent = false; }
    void ClearCancel() { m_cancelled = false; }

    // The register as the drive holds it, read past every fault.
    uint16_t Peek(uint16_t address) { return m_model->Peek(address).value_or(0); }
    int MovesStarted() const { return m_moves; }
    // Time in the model since the drive was made, s.
    double ElapsedS() const;

private:
    LinkStatus Check();
    void MoveStarted();

    SessionClock::TimePoint m_now{std::chrono::hours(1)};
    SessionClock::TimePoint m_epoch = m_now;
    std::unique_ptr<DriveModel> m_model;
    DriveContext m_context;
    int m_moves = 0;
    std::optional<int> m_cancelAfter;
    std::optional<int> m_silenceAfter;
    std::optional<int> m_alarmAfter;
    uint16_t m_alarmCode = 0;
    bool m_cancelled = false;
    bool m_silent = false;
};
