/*
 * Turns mouse input on a track into a fraction from 0 to 1 and keeps a thumb window at the
 * matching pixel. Create fixes the geometry, and later calls move the thumb only by an offset from
 * the track's start. A press is sorted into a zone that decides whether it drags, steps or pages,
 * and that zone stays in force until the release. New fractions pass through Snap, then
 * SetFraction, then OnChange, so a derived control can round them and learn the result.
 */
#include "core/INTERFACE3/CIfSlider.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/ToolkitHooks.h"

#include <algorithm>

CIfSlider::~CIfSlider()
{
    if (m_pThumb != nullptr)
        m_pThumb->Release();
}

int32_t CIfSlider::Create(uint32_t flags, const SIfRect& rect, CIfDialog* parent, int32_t id, uint32_t createFlags,
                          CIfStyleSet* styleSet, CIfStyleSet* thumbStyleSet)
{
    CIfControl::Create(flags, rect, styleSet, parent, id, createFlags);
    if ((m_state & CreatedBit) == 0)
        return 0;
    const bool vertical = IsVertical() != 0;
    const int32_t before = styleSet == nullptr ? 0 : (vertical ? styleSet->FrameTop() : styleSet->FrameLeft());
    const int32_t after = styleSet == nullptr ? 0 : (vertical ? styleSet->FrameBottom() : styleSet->FrameRight());
    m_nTrackStart = (vertical ? m_rect.top : m_rect.left) + before;
    const int32_t trackEnd = (vertical ? m_rect.bottom : m_rect.right) - after;
    // The thumb is as long as the first piece of its look; a look without one gives a square thumb.
    const int32_t cross = vertical ? m_rect.Width() : m_rect.Height();
    // The length comes from the first piece of state 0, then from the look's fixed size, then from
    // the width across the axis.
    int32_t length = 0;
    if (thumbStyleSet != nullptr)
    {
        if (const CIfStyleState* state = thumbStyleSet->GetState(0))
        {
            const SIfRect& piece = state->pieces[0].destination;
            length = vertical ? piece.Height() : piece.Width();
        }
        if (length <= 0)
            length = vertical ? thumbStyleSet->FixedHeight() : thumbStyleSet->FixedWidth();
    }
    if (length <= 0)
        length = cross;
    // The track length is the thumb's free travel, without the thumb itself. A track from 10 to 90
    // with a thumb of 16 gives 64. If only 10 pixels are available, the thumb shrinks to 10 and
    // the travel is 0.
    m_nThumbLen = std::min(length, std::max(trackEnd - m_nTrackStart, 0));
    m_nTrackLen = std::max(trackEnd - m_nTrackStart - m_nThumbLen, 0);
    m_nThumbOffset = 0;
    SIfRect thumbRect = vertical ? SIfRect{m_rect.left, m_nTrackStart, m_rect.right, m_nTrackStart + m_nThumbLen}
                                 : SIfRect{m_nTrackStart, m_rect.top, m_nTrackStart + m_nThumbLen, m_rect.bottom};
    if (thumbStyleSet != nullptr && (thumbStyleSet->FixedWidth() > 0 || thumbStyleSet->FixedHeight() > 0))
        AlignRect(thumbRect, thumbStyleSet, 0);
    auto* thumb = new CIfCompanionWindow(this);
    thumb->Create(thumbRect, thumbStyleSet);
    m_pThumb = thumb;
    if ((m_flags & HiddenFlag) == 0)
        Update();
    return 1;
}

// The stored fraction starts at -1, so the first call is never skipped as unchanged. The pixel
// offset is cut to a whole number, and the thumb moves by the difference: 0.5 of a travel of 64
// puts it at 32. The caller keeps the fraction within 0 to 1.
void CIfSlider::SetFraction(float fraction)
{
    if (fraction == m_fPos)
        return;
    m_fPos = fraction;
    const int32_t offset = static_cast<int32_t>(fraction * static_cast<float>(m_nTrackLen));
    const int32_t delta = offset - m_nThumbOffset;
    m_nThumbOffset = offset;
    if (delta != 0 && m_pThumb != nullptr)
        m_pThumb->MoveBy(IsVertical() != 0 ? 0 : delta, IsVertical() != 0 ? delta : 0);
}

// Positive zones lie toward the start and negative ones toward the end. With the track at 10, a
// thumb of 16, a travel of 64 and an offset of 32, 10 to 41 is before the thumb, 42 to 57 on it
// and 58 to 89 after it.
int32_t CIfSlider::HitZone(int32_t x, int32_t y) const
{
    const int32_t along = Along(x, y);
    const int32_t thumbStart = GetThumbStart();
    int32_t zone = ZoneAfterTrack;
    if (along < m_nTrackStart)
        zone = ZoneBeforeTrack;
    else if (along < thumbStart)
        zone = ZoneBeforeThumb;
    else if (along < thumbStart + m_nThumbLen)
        zone = ZoneThumb;
    else if (along < m_nTrackStart + m_nThumbLen + m_nTrackLen)
        zone = ZoneAfterThumb;
    // Halving maps 2 to 1 and -2 to -1, so the areas beside the thumb act as the arrow zone on
    // their side.
    if ((m_flags & PageZonesAreArrowsFlag) != 0 && (zone == ZoneBeforeThumb || zone == ZoneAfterThumb))
        zone /= 2;
    return zone;
}

CIfWindow* CIfSlider::GetChild(int32_t index)
{
    return index == 0 ? m_pThumb : nullptr;
}

void CIfSlider::Update()
{
    CIfControl::Update();
    // The window's own update stops at a hidden window, which would leave the thumb as it was last drawn.
    if (GetVisualState() < 0 && m_pThumb != nullptr)
        m_pThumb->Update();
}

int32_t CIfSlider::OnMoved(int32_t dx, int32_t dy)
{
    // Only the track start is absolute. The thumb offset is relative to it and needs no change.
    m_nTrackStart += IsVertical() != 0 ? dy : dx;
    return 0;
}

void CIfSlider::CaptureMouse(int32_t capture)
{
    if (m_parent != nullptr)
        m_parent->SetFocusChild(this, capture);
}

float CIfSlider::FractionOfThumbStart(int32_t start) const
{
    // A thumb without travel would cause a division by zero, so it reports the start.
    if (m_nTrackLen <= 0)
        return 0.0f;
    const int32_t offset = std::clamp(start - m_nTrackStart, 0, m_nTrackLen);
    return static_cast<float>(offset) / static_cast<float>(m_nTrackLen);
}

void CIfSlider::StepArrow(int32_t zone)
{
    // A fraction below 0 means none has been set yet and counts as the start.
    const float fraction = Snap(m_fPos < 0.0f ? 0.0f : m_fPos, zone == ZoneBeforeTrack ? 1 : -1);
    m_nLastRepeat = static_cast<int32_t>(InterfaceTick());
    SetFraction(fraction);
    OnChange(fraction, 0);
}

int32_t CIfSlider::OnLButtonDown(int32_t x, int32_t y, uint32_t)
{
    if ((m_flags & DisabledFlag) != 0)
        return 1;
    // OnChange runs derived code that may release this control, so a reference is held to the end.
    CRefCountedPtr<CIfSlider> hold(this);
    const int32_t zone = HitZone(x, y);
    m_nPressZone = zone;
    if (zone == ZoneBeforeThumb || zone == ZoneAfterThumb)
    {
        if (PageStep(zone) != 0)
            return 1;
        // Without a page step the thumb jumps to centre on the pointer. For a track at 10, a thumb
        // of 16 and a travel of 64, a press at 66 gives start 58 and fraction 0.75. The mouse is
        // not captured, so the change is reported as settled at once.
        const int32_t middle = Along(x, y) - m_nThumbLen / 2;
        const float fraction = Snap(FractionOfThumbStart(middle), 0);
        SetFraction(fraction);
        OnChange(fraction, 1);
        return 1;
    }
    m_captured = true;
    CaptureMouse(1);
    // An arrow steps once at the press, then once per repeat interval while it is held.
    if (zone != ZoneThumb)
        StepArrow(zone);
    return 1;
}

int32_t CIfSlider::OnMouseMove(int32_t x, int32_t y, uint32_t)
{
    if (!m_captured)
        return -1;
    if (m_nPressZone == ZoneThumb)
    {
        const int32_t cross = IsVertical() != 0 ? m_rect.Width() : m_rect.Height();
        const int32_t start = Along(x, y) - cross / 2;
        float fraction = 0.0f;
        // Beyond either end the fraction is exactly 1 or 0, without going through Snap.
        if (start >= m_nTrackStart + m_nTrackLen && m_nTrackLen > 0)
            fraction = 1.0f;
        else if (start > m_nTrackStart)
            fraction = Snap(FractionOfThumbStart(start), 0);
        SetFraction(fraction);
        OnChange(fraction, 0);
        return -1;
    }
    // Repeats only while the pointer is in the pressed zone, at most one step per call. The
    // unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
    if (HitZone(x, y) == m_nPressZone &&
        static_cast<uint32_t>(InterfaceTick() - static_cast<uint32_t>(m_nLastRepeat)) >=
            static_cast<uint32_t>(m_nRepeat))
        StepArrow(m_nPressZone);
    return -1;
}

int32_t CIfSlider::OnLButtonUp(int32_t, int32_t, uint32_t)
{
    if (!m_captured)
        return 0;
    CRefCountedPtr<CIfSlider> hold(this);
    // Cleared before OnChange, so a mouse move arriving during the report no longer drags.
    m_captured = false;
    if (m_nPressZone == ZoneThumb)
    {
        // The settled fraction is taken from the pixel where the thumb stands, then snapped.
        const float fraction = Snap(FractionOfThumbStart(GetThumbStart()), 0);
        SetFraction(fraction);
        OnChange(fraction, 1);
    }
    else
        OnChange(m_fPos < 0.0f ? 0.0f : m_fPos, 1);
    CaptureMouse(0);
    return 1;
}
