// The drive's alarms: the current alarm and the codes of earlier ones, newest first.
//
// Register 16 holds the current alarm (0 when none). A block read of registers 16..25 gives the
// current alarm followed by the nine most recent earlier alarms. A new alarm, or clearing the current
// one, moves the current alarm into the history; clearing the history keeps the current alarm.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

class AlarmLog
{
public:
    static constexpr std::size_t kBlockWords = 10;

    uint16_t Current() const { return m_current; }

    void Raise(uint16_t code)
    {
        Retire();
        m_current = code;
    }
    void ClearCurrent() { Retire(); }
    void ClearHistory() { m_history.clear(); }

    std::array<uint16_t, kBlockWords> Block() const
    {
        std::array<uint16_t, kBlockWords> block{};
        block[0] = m_current;
        for (std::size_t i = 0; i < m_history.size(); ++i)
            block[i + 1] = m_history[i];
        return block;
    }

private:
    void Retire()
    {
        if (m_current == 0)
            return;
        m_history.push_front(m_current);
        if (m_history.size() > kBlockWords - 1)
            m_history.pop_back();
        m_current = 0;
    }

    uint16_t m_current = 0;
    std::deque<uint16_t> m_history;
};
