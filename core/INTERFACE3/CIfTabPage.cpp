/*
 * Makes a dialog behave as a child of a tab control: focus changes are recorded here and passed up
 * through the control, and messages go to the outer dialog. Without a control, messages are
 * handled as in any dialog.
 */
#include "core/INTERFACE3/CIfTabPage.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfTabControl.h"
#include "core/INTERFACE3/StyleSetNumbers.h"

int32_t CIfTabPage::Create(uint32_t style, const SIfRect& rect, CIfStyleSet* styleSet)
{
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(StyleSets::TabPage);
    return CIfDialog::Create(style, rect, styleSet);
}

CIfWindow* CIfTabPage::GetParent()
{
    return m_tabControl;
}

// A child that is not a control clears the focus. The new control is stored and referenced before
// the old one hears OnFocus(0), so handlers see the new state. Focusing the same control again
// only passes the capture on.
void CIfTabPage::SetFocusChild(CIfWindow* child, int32_t capture)
{
    CRefCountedPtr<CIfTabPage> hold(this);
    auto* control = dynamic_cast<CIfControl*>(child);
    ModifyDialogState(CaptureState, control != nullptr ? capture : 0);
    if (control == m_focusControl)
    {
        if (m_tabControl != nullptr)
            m_tabControl->SetFocusChild(control != nullptr ? this : nullptr, capture);
        return;
    }
    CRefCountedPtr<CIfControl> old(m_focusControl);
    if (control != nullptr)
        control->AddRef();
    m_focusControl = control;
    if (old)
        old->Release(); // the page's reference; `old` still holds its own
    if (old)
        old->OnFocus(0);
    if (m_tabControl != nullptr)
        m_tabControl->SetFocusChild(control != nullptr ? this : nullptr, capture);
    if (control != nullptr)
        control->OnFocus(1);
}

int32_t CIfTabPage::Show(int32_t show)
{
    if ((m_state & CreatedBit) == 0)
        return 0;
    const uint32_t before = m_dialogState;
    ModifyDialogState(HiddenState, show != 0 ? 0 : 1);
    if (m_dialogState != before)
        Update();
    return (m_dialogState & HiddenState) != 0 ? 1 : 0;
}

int32_t CIfTabPage::SendMessage(int32_t message, int32_t wParam, int32_t lParam)
{
    if (m_tabControl == nullptr)
        return CIfDialog::SendMessage(message, wParam, lParam);
    // Climbs from the control's parent to the root. No dialog there, or this page itself, answers
    // 0, which avoids endless recursion.
    CIfWindow* root = GetRootWindow(m_tabControl->GetParent());
    if (root == nullptr || root->IsDialog() == 0 || root == this)
        return 0;
    return static_cast<CIfDialog*>(root)->SendMessage(message, wParam, lParam);
}
