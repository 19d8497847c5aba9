/*
 * Keeps an integer range and position for a slider and turns them into the fraction that places
 * the thumb.
 */
#include "core/INTERFACE3/CIfTrackBar.h"

#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/StyleSetNumbers.h"

#include <algorithm>

int32_t CIfTrackBar::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                            CIfStyleSet* styleSet)
{
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(StyleSets::TrackBar);
    return CIfSlider::Create(StyleToFlags(style), rect, parent, id, StyleToCreateFlags(style), styleSet,
                             PartStyleSet(styleSet, 0));
}

void CIfTrackBar::SetRange(int32_t min, int32_t max, int32_t redraw)
{
    // std::clamp needs min not above max, so a reversed range is stored without touching the
    // position. A position of 150 becomes 100 in the range 0 to 100.
    if (min <= max)
        m_nTrackPos = std::clamp(m_nTrackPos, min, max);
    m_nTrackMin = min;
    m_nTrackMax = max;
    if (redraw != 0)
        SetFraction(FractionOf(m_nTrackPos));
}

void CIfTrackBar::SetPos(int32_t pos)
{
    m_nTrackPos = pos;
    SetFraction(FractionOf(pos));
}
