#pragma once

#include "core/INTERFACE3/CIfScrollBar.h"

#include <cstdint>

// A track bar: a horizontal slider with its own integer range and position.
class CIfTrackBar : public CIfScrollBar
{
public:
    CIfTrackBar() = default;

    // Always horizontal, whatever the template style says; 1, or 0 when the control cannot be created.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    using CIfScrollBar::Create;

    // Clamps the position into the range and stores it; with redraw the thumb follows.
    void SetRange(int32_t min, int32_t max, int32_t redraw);
    // Stores the position as given (no clamping) and moves the thumb, which stays on the track.
    void SetPos(int32_t pos);
    int32_t GetPos() const { return m_nTrackPos; }
    int32_t GetMin() const { return m_nTrackMin; }
    int32_t GetMax() const { return m_nTrackMax; }

protected:
    int32_t RangeMin() const override { return m_nTrackMin; }
    int32_t RangeMax() const override { return m_nTrackMax; }
    int32_t Position() const override { return m_nTrackPos; }
    void StorePosition(int32_t pos) override { m_nTrackPos = pos; }

private:
    int32_t m_nTrackMin = 0;
    int32_t m_nTrackMax = 100;
    int32_t m_nTrackPos = 0;
};
