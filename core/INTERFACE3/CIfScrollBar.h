#pragma once

#include "core/INTERFACE3/CIfSlider.h"

#include <cstdint>

// A scroll bar: an integer range and position with an optional page step, on a vertical or horizontal slider.
// Also the bar that the scrolling controls own (CIfOwnedScrollBar).
class CIfScrollBar : public CIfSlider
{
public:
    // Template style bits.
    inline static constexpr uint32_t VerticalStyle = 0x1;  // SBS_VERT
    inline static constexpr uint32_t KeepStartStyle = 0x2; // a bar of fixed size keeps its top (left) edge
    inline static constexpr uint32_t KeepEndStyle = 0x4;   // ... or its bottom (right) edge

    CIfScrollBar() = default;

    // 1, or 0 when the control cannot be created. A horizontal bar always takes the horizontal scroll bar look.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    using CIfSlider::Create;

    // Stores the range. An empty range (min >= max) hides the bar; otherwise the position is clamped into it and
    // the thumb follows.
    void SetRange(int32_t min, int32_t max, int32_t redraw);
    // 0 for a position outside the range; 1 otherwise (no notification).
    int32_t SetPos(int32_t pos, int32_t redraw);
    void SetPage(int32_t page) { m_nPage = page > 0 ? page : 0; }
    int32_t GetPos() const { return m_nPos; }
    int32_t GetMin() const { return m_nMin; }
    int32_t GetMax() const { return m_nMax; }
    int32_t GetPage() const { return m_nPage; }

    float Snap(float fraction, int32_t direction) override;
    int32_t OnChange(float fraction, int32_t final) override;
    // Tells the dialog that holds the bar of a position (276 while moving, 277 settled); nothing for id -1.
    virtual int32_t Notify(int32_t pos, int32_t final);

protected:
    int32_t PageStep(int32_t zone) override;
    // The range and position the slider works on (the track bar has its own).
    virtual int32_t RangeMin() const { return m_nMin; }
    virtual int32_t RangeMax() const { return m_nMax; }
    virtual int32_t Position() const { return m_nPos; }
    virtual void StorePosition(int32_t pos) { m_nPos = pos; }
    // The thumb's fraction of a position: 0 at an empty range, clamped to 0..1.
    float FractionOf(int32_t pos) const;

    int32_t m_nPos = 0;
    int32_t m_nMin = 0;
    int32_t m_nMax = 100;
    int32_t m_nPage = 0;
};
