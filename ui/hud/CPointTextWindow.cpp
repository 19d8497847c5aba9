/*
 * Turns a point and a mode into a window position. CreateAt makes the text window first, because
 * the position depends on its size, and then moves it into place; MoveTo does the placing again
 * for a window that already exists. Both clamp the corner through KeepOnScreen unless the window
 * is anchored.
 */
#include "ui/hud/CPointTextWindow.h"

#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/ToolkitHooks.h"

#include <algorithm>

void CPointTextWindow::KeepOnScreen(int32_t& x, int32_t& y) const
{
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow; a
    // window wider than the screen starts at the left edge. On a screen 1024 wide, a window 200
    // wide gets an x of at most 824.
    x = std::clamp(x, 0, std::max(0, InterfaceScreenWidth() - m_rect.Width()));
    y = std::clamp(y, 0, std::max(0, InterfaceScreenHeight() - m_rect.Height()));
}

int32_t CPointTextWindow::CreateAt(const CWStr& text, CIfStyleSet* styleSet, int32_t x, int32_t y, int32_t mode,
                                   int32_t visible, int32_t widthLimit, int32_t anchored)
{
    if (x == AtMouse)
    {
        x = GetMouseX();
        y = GetMouseY();
    }
    const SIfRect square{x, y, x + 10, y + 10};
    if (CreateText(text, square, visible, MarkupFlag, styleSet, nullptr, nullptr, widthLimit, anchored, mode) == 0)
        return 0;
    // A fixed width leaves the height to the layout: without it the window would be its frame alone.
    if (m_fixedWidth != 0)
        SetText(m_text);
    m_mode = mode;
    if (mode == BelowPoint)
        PlaceAt(x, y, 1);
    else
    {
        // The bottom edge rests on the point: at y 300 a window 80 high starts at 220.
        y -= m_rect.Height();
        if (mode == AboveLeft)
            x -= m_rect.Width();
    }
    if (anchored == 0)
        KeepOnScreen(x, y);
    MoveBy(x - m_rect.left, y - m_rect.top);
    Update();
    return 1;
}

void CPointTextWindow::MoveTo(int32_t x, int32_t y, int32_t mode, int32_t force)
{
    if (mode == -1)
        mode = m_mode;
    const int32_t width = m_rect.Width();
    const int32_t height = m_rect.Height();
    switch (mode)
    {
        case BelowPoint:
            y -= height + static_cast<int32_t>(static_cast<float>(GetCursorOffset()) * InterfaceStyleData().unitY);
            x -= (width - FrameWidth(m_styleSet)) / 2;
            break;
        case AboveRight:
            y -= height;
            break;
        case AboveLeft:
            y -= height;
            x -= width;
            break;
        default:
            break;
    }
    if (m_anchored == 0)
        KeepOnScreen(x, y);
    if (force != 0 || x != m_rect.left || y != m_rect.top)
        MoveBy(x - m_rect.left, y - m_rect.top);
}
