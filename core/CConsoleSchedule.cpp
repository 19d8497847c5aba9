/*
 * Keeps timed lines sorted by tick, so that the due ones form a run at the front that can be
 * postponed or removed without looking at the rest.
 */
#include "core/CConsoleSchedule.h"

void CConsoleSchedule::Insert(const CConsoleTimedCommand& line)
{
    int32_t low = 0;
    int32_t high = m_lines.GetSize();
    while (low < high)
    {
        int32_t middle = (low + high) / 2;
        // Going right on equal ticks puts the new line behind its equals: 5 inserted into 3, 5, 5,
        // 8 lands at index 3.
        if (line.tick >= m_lines[middle].tick)
            low = middle + 1;
        else
            high = middle;
    }
    m_lines.InsertAt(low, line);
    m_last = line.tick;
}

void CConsoleSchedule::RemoveRange(uint32_t from, uint32_t to)
{
    // Runs backwards so that a removal does not shift lines still to be checked.
    for (int32_t i = m_lines.GetSize() - 1; i >= 0; --i)
    {
        uint32_t tick = m_lines[i].tick;
        if (tick >= from && tick <= to)
            m_lines.RemoveAt(i);
    }
}

int32_t CConsoleSchedule::PostponeDue(int32_t fromIndex)
{
    int32_t moved = 0;
    for (int32_t i = fromIndex < 0 ? 0 : fromIndex; i < m_lines.GetSize() && m_lines[i].tick <= m_now; ++i)
    {
        if (m_lines[i].tick == m_now)
        {
            m_lines[i].tick = m_now + 1;
            ++moved;
        }
    }
    return moved;
}

int32_t CConsoleSchedule::RemoveDue()
{
    int32_t count = 0;
    while (count < m_lines.GetSize() && m_lines[count].tick <= m_now)
        ++count;
    m_lines.RemoveAt(0, count);
    return count;
}
