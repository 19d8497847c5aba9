/*
 * Ties a tab to its owner, which decides whether it looks selected and handles its presses.
 */
#include "core/INTERFACE3/CIfTabHeader.h"

#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfTabControl.h"

int32_t CIfTabHeader::Create(const CWStr& text, const SIfRect& rect, CIfStyleSet* styleSet, CIfTabControl* owner)
{
    m_owner = owner;
    m_caption = text;
    m_accel = CIfControl::FindAccelerator(text);
    return CIfWindow::Create(rect, styleSet);
}

CIfWindow* CIfTabHeader::GetParent()
{
    return m_owner;
}

int32_t CIfTabHeader::GetVisualState()
{
    return m_owner != nullptr && m_owner->GetSelectedHeader() == this ? 1 : 0;
}

int32_t CIfTabHeader::OnAccelerator(char16_t character)
{
    if (m_owner == nullptr || m_accel < 0 || static_cast<int32_t>(character) != m_accel)
        return 0;
    // A simulated press at the centre, such as x 30 for 10..50, so the owner's selecting event and
    // sound apply as for the mouse.
    return m_owner->OnLButtonDown((m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2, 0);
}
