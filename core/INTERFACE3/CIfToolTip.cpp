/*
 * Shows and hides a tooltip from timer passes. OnTimer reads the pointer, PointerOver tests it
 * against the area and the owner, and StepHover keeps the start of the wait in m_hoverStart; once
 * the wait is over, the window is placed near the pointer and shown. HiddenFlag has to change
 * before Update is called, since Update reads the visual state from it.
 */
#include "core/INTERFACE3/CIfToolTip.h"

#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/ToolkitHooks.h"

namespace
{

bool g_hoverTesting = false;

} // namespace

bool CIfToolTip::IsHoverTesting()
{
    return g_hoverTesting;
}

int32_t CIfToolTip::Enable(int32_t enable)
{
    if (enable != 0)
        m_flags &= ~DisabledFlag;
    else
    {
        m_flags |= DisabledFlag;
        if ((m_flags & HiddenFlag) == 0)
        {
            m_flags |= HiddenFlag;
            Update();
        }
    }
    m_hoverStart = NoHover;
    return 1;
}

int32_t CIfToolTip::RemoveFromDesktop()
{
    m_flags &= ~OpenFlag;
    CIfDesktop::RemoveWindow(this);
    return 1;
}

uint32_t CIfToolTip::GetCaptionFormat()
{
    const uint32_t tags = (m_flags & TagsFlag) != 0 ? CaptionFormat::Tags : 0;
    if ((m_flags & CentreFlag) != 0)
        return tags;
    return ((m_flags & RightFlag) != 0 ? CaptionFormat::AlignRight : CaptionFormat::AlignLeft) | tags;
}

bool CIfToolTip::PointerOver(int32_t x, int32_t y)
{
    if ((m_flags & DisabledFlag) != 0)
        return false;
    if (x < m_hoverArea.left || x >= m_hoverArea.right || y < m_hoverArea.top || y >= m_hoverArea.bottom)
        return false;
    if (m_owner == nullptr)
        return true;
    // The earlier value is put back rather than false, so a nested test does not end the outer one
    // early.
    const bool outer = g_hoverTesting;
    g_hoverTesting = true;
    const bool over = CIfDesktop::WindowFromPoint(x, y, 1) == m_owner;
    g_hoverTesting = outer;
    return over;
}

CIfToolTip::HoverStep CIfToolTip::StepHover(bool over, int32_t x, int32_t y, uint32_t tick, int32_t delay)
{
    if (!over)
    {
        if (m_hoverStart == NoHover)
            return HoverStep::Away;
        m_hoverStart = NoHover;
        if ((m_flags & HiddenFlag) != 0)
            return HoverStep::Away;
        m_flags |= HiddenFlag;
        Update();
        return HoverStep::Hidden;
    }
    if (m_hoverStart == NoHover)
    {
        m_hoverStart = tick;
        m_lastX = x;
        m_lastY = y;
        return HoverStep::Waiting;
    }
    // With a delay of 0 and a start at 1000, tick 1000 still waits and 1001 is due. The sum is
    // made in 64 bits so that it cannot wrap. Standing before the movement check, this keeps a
    // finished wait from restarting when the pointer moves.
    if (static_cast<int64_t>(m_hoverStart) + delay < static_cast<int64_t>(tick))
        return HoverStep::Due;
    if (x != m_lastX || y != m_lastY)
    {
        m_hoverStart = tick;
        m_lastX = x;
        m_lastY = y;
    }
    return HoverStep::Waiting;
}

int32_t CIfToolTip::OnTimer(uint32_t tick)
{
    const int32_t x = GetMouseX();
    const int32_t y = GetMouseY();
    if (StepHover(PointerOver(x, y), x, y, tick, 0) != HoverStep::Due || (m_flags & HiddenFlag) == 0)
        return 1;
    m_flags &= ~HiddenFlag;
    const auto offset = static_cast<int32_t>(InterfaceStyleData().unitY * PointerGap);
    const int32_t width = m_rect.Width();
    const int32_t height = m_rect.Height();
    int32_t top = y + offset;
    // With the pointer at 740, an offset of 24 and a height of 40, the bottom would be 804; on a
    // screen 768 high the window goes above the pointer, from 700 to 740.
    if (top + height > InterfaceScreenHeight())
        top = y - height;
    int32_t left = x;
    if (left + width > InterfaceScreenWidth())
        left = InterfaceScreenWidth() - width;
    MoveBy(left - m_rect.left, top - m_rect.top);
    Update();
    return 1;
}
