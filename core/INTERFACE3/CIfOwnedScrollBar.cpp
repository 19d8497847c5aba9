#include "core/INTERFACE3/CIfOwnedScrollBar.h"

#include "core/INTERFACE3/CIfScrollText.h"

CIfWindow* CIfOwnedScrollBar::GetParent()
{
    return m_owner;
}

int32_t CIfOwnedScrollBar::Notify(int32_t pos, int32_t final)
{
    return m_owner != nullptr ? m_owner->OnScroll(this, pos, final) : 0;
}

void CIfOwnedScrollBar::CaptureMouse(int32_t capture)
{
    // While captured the owner routes the mouse to the bar; afterwards the owner keeps the focus itself.
    if (m_owner != nullptr)
        m_owner->SetFocusChild(capture != 0 ? this : nullptr, capture);
}
