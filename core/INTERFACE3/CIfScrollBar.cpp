/*
 * Converts between the slider's fraction of 0 to 1 and whole positions in a range. OnChange and
 * PageStep store a new position and then call Notify, which sends it to the parent as a message.
 * SetRange and SetPos work the other way, from a position to a fraction, and make no Notify call
 * themselves.
 */
#include "core/INTERFACE3/CIfScrollBar.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/StyleSetNumbers.h"

#include <algorithm>

namespace
{

// Fractions become positions by adding a half and truncating.
int32_t PositionOfFraction(float fraction, int32_t min, int32_t max)
{
    // In a range of 0 to 10, 0.26 gives 2.6, then 3.1 with the half, and so position 3.
    return min + static_cast<int32_t>(fraction * static_cast<float>(max - min) + 0.5f);
}

} // namespace

int32_t CIfScrollBar::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id,
                             CIfStyleSet* styleSet)
{
    const bool vertical = (style & VerticalStyle) != 0;
    uint32_t flags = StyleToFlags(style);
    uint32_t createFlags = StyleToCreateFlags(style);
    if (vertical)
    {
        flags |= VerticalFlag;
        if (styleSet == nullptr)
            styleSet = ::GetStyleSet(StyleSets::VerticalScrollBar);
        createFlags |= ((style & KeepStartStyle) != 0 ? 1u : 0u) | ((style & KeepEndStyle) != 0 ? 2u : 0u);
    }
    else
    {
        styleSet = ::GetStyleSet(StyleSets::HorizontalScrollBar);
        createFlags |= ((style & KeepStartStyle) != 0 ? 4u : 0u) | ((style & KeepEndStyle) != 0 ? 8u : 0u);
    }
    return CIfSlider::Create(flags, rect, parent, id, createFlags, styleSet, PartStyleSet(styleSet, 0));
}

float CIfScrollBar::FractionOf(int32_t pos) const
{
    const int32_t min = RangeMin();
    const int32_t max = RangeMax();
    if (max <= min)
        return 0.0f;
    const float fraction = static_cast<float>(pos - min) / static_cast<float>(max - min);
    return std::clamp(fraction, 0.0f, 1.0f);
}

void CIfScrollBar::SetRange(int32_t min, int32_t max, int32_t redraw)
{
    m_nMin = min;
    m_nMax = max;
    // An empty range keeps the old position and redraws whatever the redraw argument says; the bar
    // is hidden unless it is disabled.
    if (min >= max)
    {
        if ((m_flags & (DisabledFlag | HiddenFlag)) == 0)
            m_flags |= HiddenFlag;
        Update();
        return;
    }
    m_nPos = std::clamp(m_nPos, min, max);
    SetFraction(FractionOf(m_nPos));
    if (redraw != 0)
        Update();
}

int32_t CIfScrollBar::SetPos(int32_t pos, int32_t redraw)
{
    // A position outside the range is refused, not clamped, and the old one stays.
    if (pos < m_nMin || pos > m_nMax)
        return 0;
    if (pos == m_nPos)
        return 1;
    m_nPos = pos;
    SetFraction(FractionOf(pos));
    if (redraw != 0)
        Update();
    return 1;
}

float CIfScrollBar::Snap(float fraction, int32_t direction)
{
    const int32_t min = RangeMin();
    const int32_t max = RangeMax();
    if (max <= min)
        return 0.0f;
    // The direction moves the rounded position one step back, within the range: in 0 to 10,
    // fraction 0.5 with direction 1 becomes 4 and returns 0.4.
    int32_t pos = PositionOfFraction(fraction, min, max);
    if (direction == 1)
        pos = std::max(pos - 1, min);
    else if (direction == -1)
        pos = std::min(pos + 1, max);
    return static_cast<float>(pos - min) / static_cast<float>(max - min);
}

int32_t CIfScrollBar::OnChange(float fraction, int32_t final)
{
    const int32_t min = RangeMin();
    const int32_t max = RangeMax();
    StorePosition(max > min ? PositionOfFraction(fraction, min, max) : min);
    return Notify(Position(), final);
}

int32_t CIfScrollBar::Notify(int32_t pos, int32_t final)
{
    if (m_id == -1 || m_parent == nullptr)
        return 0;
    return m_parent->SendMessage(final != 0 ? IfNotifyPositionSettled : IfNotifyPositionChanging, m_id, pos);
}

int32_t CIfScrollBar::PageStep(int32_t zone)
{
    if (m_nPage == 0)
        return 0;
    // Notify runs the parent's code, which may drop its reference to the bar; this one keeps the
    // object alive until the return.
    CRefCountedPtr<CIfScrollBar> hold(this);
    const int32_t step = zone == ZoneAfterThumb ? m_nPage : -m_nPage;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. From 95 with a page of 10 in 0 to 100, the result is 100.
    const int32_t pos = std::clamp(Position() + step, RangeMin(), std::max(RangeMin(), RangeMax()));
    StorePosition(pos);
    SetFraction(FractionOf(pos));
    Notify(pos, 1);
    return 1;
}
