#include "core/CConsoleSchedule.h"

void CConsoleSchedule::Insert(const CConsoleTimedCommand& line)
{
    size_t low = 0;
    size_t high = m_lines.size();
    while (low < high)
    {
        size_t middle = (low + high) / 2;
        if (line.tick >= m_lines[middle].tick)
            low = middle + 1;
        else
            high = middle;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(low), line);
    m_last = line.tick;
}

void CConsoleSchedule::RemoveRange(uint32_t from, uint32_t to)
{
    for (size_t i = m_lines.size(); i > 0; --i)
    {
        uint32_t tick = m_lines[i - 1].tick;
        if (tick >= from && tick <= to)
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
}

int32_t CConsoleSchedule::RemoveDue()
{
    size_t count = 0;
    while (count < m_lines.size() && m_lines[count].tick <= m_now)
        ++count;
    m_lines.erase(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int32_t>(count);
}
