#pragma once

#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>

// A progress bar: a position within a range (its drawing comes with the bar's own look).
class CIfProgress : public CIfControl
{
public:
    void SetRange(int32_t low, int32_t high)
    {
        m_low = low;
        m_high = high;
        SetPos(m_pos);
    }
    // 1 when the position changed (it is kept within the range).
    int32_t SetPos(int32_t pos);
    int32_t GetPos() const { return m_pos; }

private:
    int32_t m_low = 0;
    int32_t m_high = 100;
    int32_t m_pos = 0;
};
