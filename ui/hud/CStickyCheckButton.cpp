/*
 * Swallows a left press while the button is checked, and the release too unless the button is in
 * its pressed state.
 */
#include "ui/hud/CStickyCheckButton.h"

int32_t CStickyCheckButton::OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    if (GetCheck() != 0)
        return 1;
    return CIfButton::OnLButtonDown(x, y, flags);
}

int32_t CStickyCheckButton::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    if (GetCheck() != 0 && (GetFlags() & PressedFlag) == 0)
        return 1;
    return CIfButton::OnLButtonUp(x, y, flags);
}
