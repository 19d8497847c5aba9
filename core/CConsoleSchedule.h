#pragma once

#include "core/ArrayTypes.h"
#include "core/CConsoleTimedCommand.h"

#include <cstdint>

// The queue of scheduled console lines, sorted by tick (equal ticks keep their queueing order), and the console
// clock. The console runs the lines; this class keeps the order.
class CConsoleSchedule
{
public:
    uint32_t GetNow() const { return m_now; }
    void SetNow(uint32_t now) { m_now = now; }
    uint32_t GetLast() const { return m_last; }

    // Inserts after every line whose tick is not above the new one and makes it the last queued line.
    void Insert(const CConsoleTimedCommand& line);
    int32_t GetCount() const { return m_lines.GetSize(); }
    const CConsoleTimedCommand& Get(int32_t index) const { return m_lines[index]; }
    // Removes every line whose tick lies in from..to.
    void RemoveRange(uint32_t from, uint32_t to);
    // Removes the lines at the front whose tick is not above now; answers how many.
    int32_t RemoveDue();
    // Moves the lines from index on whose tick is now to the next tick; answers how many moved.
    int32_t PostponeDue(int32_t fromIndex);
    void Clear() { m_lines.RemoveAll(); }

private:
    CRecordArray<CConsoleTimedCommand> m_lines;
    uint32_t m_now = 0;
    uint32_t m_last = 0;
};
