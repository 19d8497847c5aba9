/*
 * Gives a dialog's controls their common behaviour: placement, a flag word, a tooltip and default
 * input handling. Create stores parent, id and flags before the window is made and joins the
 * dialog last; Destroy undoes this, leaving the dialog as its final step. The flag word is the
 * shared state: visibility, enabling and openness are bits in it, and hiding the control pulls its
 * tooltip back too. Input that reaches these default handlers goes through SendToRoot to the root
 * dialog, tagged with the control's id.
 */
#include "core/INTERFACE3/CIfControl.h"

#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfToolTip.h"

#include <cwctype>

CIfControl::~CIfControl()
{
    DropToolTip();
}

void CIfControl::SetToolTip(CIfToolTip* tooltip)
{
    if (tooltip == m_tooltip)
        return;
    // The new tooltip is referenced before the old one is released, so the member never points at
    // an object this control does not hold.
    if (tooltip != nullptr)
        tooltip->AddRef();
    CIfToolTip* old = m_tooltip;
    m_tooltip = tooltip;
    if (old != nullptr)
        old->Release();
}

void CIfControl::DropToolTip()
{
    CIfToolTip* tooltip = m_tooltip;
    if (tooltip == nullptr)
        return;
    // The member is cleared first, so a call back into this control while the tooltip leaves the
    // desktop finds none and cannot release it twice. The reference itself is given up last, after
    // the final use of the pointer.
    m_tooltip = nullptr;
    if (tooltip->IsOpen() != 0)
        tooltip->RemoveFromDesktop();
    tooltip->Release();
}

void CIfControl::HideToolTip()
{
    if (m_tooltip == nullptr)
        return;
    // A negative visual state means the tooltip is not on view, so there is nothing to hide or
    // redraw and setting DisabledFlag is enough.
    if (m_tooltip->GetVisualState() >= 0)
    {
        m_tooltip->ModifyFlags(CIfToolTip::HiddenFlag | CIfToolTip::DisabledFlag, 1);
        m_tooltip->Update();
    }
    else
        m_tooltip->ModifyFlags(CIfToolTip::DisabledFlag, 1);
    m_tooltip->ResetHover();
}

// The casts cut fractions towards zero. With unitX 1.5 and a client left of 100, a left of 11
// becomes 16 and then 116. With PixelRect neither the scaling nor the client offset is applied, so
// the caller must pass final coordinates.
SIfRect CIfControl::ToPixels(const SIfRect& rectIn, CIfDialog* parent, uint32_t createFlags)
{
    SIfRect rect = rectIn;
    if ((createFlags & PixelRect) != 0)
        return rect;
    const SIfStyleData& style = InterfaceStyleData();
    rect.left = static_cast<int32_t>(static_cast<float>(rect.left) * style.unitX);
    rect.right = static_cast<int32_t>(static_cast<float>(rect.right) * style.unitX);
    rect.top = static_cast<int32_t>(static_cast<float>(rect.top) * style.unitY);
    rect.bottom = static_cast<int32_t>(static_cast<float>(rect.bottom) * style.unitY);
    if (parent != nullptr)
    {
        SIfRect client;
        parent->GetClientRect(client);
        rect.left += client.left;
        rect.right += client.left;
        rect.top += client.top;
        rect.bottom += client.top;
    }
    return rect;
}

int32_t CIfControl::Create(uint32_t flags, const SIfRect& rectIn, CIfStyleSet* styleSet, CIfDialog* parent, int32_t id,
                           uint32_t createFlags)
{
    m_parent = parent;
    m_id = id;
    // This overwrites the whole flag word, so OpenFlag has to be set afterwards, once the window
    // exists.
    m_flags = flags;
    SIfRect rect = ToPixels(rectIn, parent, createFlags);
    AlignRect(rect, styleSet, createFlags & 0x1F);
    CIfWindow::Create(rect, styleSet);
    m_flags |= OpenFlag;
    if (parent != nullptr)
        parent->AddControl(this);
    if ((m_flags & HiddenFlag) == 0)
        Update();
    return 1;
}

int32_t CIfControl::Close()
{
    m_flags &= ~OpenFlag;
    return 1;
}

CIfWindow* CIfControl::GetParent()
{
    return m_parent;
}

// Hidden wins over the other bits: flags 0x8001 (open, disabled) answer 1, while 0xC001 (also
// hidden) answers -1. Callers test for a negative value to skip hidden windows.
int32_t CIfControl::GetVisualState()
{
    return (m_flags & HiddenFlag) != 0 ? -1 : static_cast<int32_t>(m_flags & VisualStateMask);
}

CIfWindow* CIfControl::ChildFromPoint(int32_t x, int32_t y, uint32_t /*flags*/)
{
    return HitTest(x, y) != 0 && (m_flags & HiddenFlag) == 0 ? this : nullptr;
}

int32_t CIfControl::SendToRoot(int32_t message, int32_t wParam, int32_t lParam)
{
    CIfWindow* root = GetRootWindow(m_parent);
    // The IsDialog test must come before the cast below; a control without a dialog at its root
    // gets 0, meaning unhandled.
    if (root == nullptr || root->IsDialog() == 0)
        return 0;
    return static_cast<CIfDialog*>(root)->SendMessage(message, wParam, lParam);
}

// Packs the position into one value, y in the high 16 bits and x in the low: x 10, y 20 gives
// 0x0014000A. The masks stop a negative x from spilling its sign bits into y, so a receiver must
// sign-extend each half.
int32_t CIfControl::SendButton(int32_t message, int32_t x, int32_t y)
{
    const uint32_t position = (static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu);
    return SendToRoot(message, m_id, static_cast<int32_t>(position));
}

int32_t CIfControl::OnLButtonDown(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfLButtonDown, x, y);
}
int32_t CIfControl::OnLButtonUp(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfLButtonUp, x, y);
}
int32_t CIfControl::OnRButtonDown(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfRButtonDown, x, y);
}
int32_t CIfControl::OnRButtonUp(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfRButtonUp, x, y);
}
int32_t CIfControl::OnMButtonDown(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfMButtonDown, x, y);
}
int32_t CIfControl::OnMButtonUp(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfMButtonUp, x, y);
}
int32_t CIfControl::OnLButtonClick(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfLButtonClick, x, y);
}
int32_t CIfControl::OnLButtonDblClk(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfLButtonDblClk, x, y);
}
int32_t CIfControl::OnRButtonClick(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfRButtonClick, x, y);
}
int32_t CIfControl::OnRButtonDblClk(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfRButtonDblClk, x, y);
}
int32_t CIfControl::OnMButtonClick(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfMButtonClick, x, y);
}
int32_t CIfControl::OnMButtonDblClk(int32_t x, int32_t y, uint32_t)
{
    return SendButton(IfMButtonDblClk, x, y);
}

int32_t CIfControl::OnKeyDown(uint32_t key, uint32_t)
{
    return SendToRoot(256, m_id, static_cast<int32_t>(key));
}

int32_t CIfControl::OnKeyUp(uint32_t key, uint32_t)
{
    return SendToRoot(257, m_id, static_cast<int32_t>(key));
}

// Focus is given up while the dialog still lists the control. RemoveControl comes last because the
// dialog holds the control, and leaving its list may drop the last reference.
void CIfControl::Destroy()
{
    m_flags &= ~OpenFlag;
    DropToolTip();
    CIfDialog* parent = m_parent;
    if (parent == nullptr)
        return;
    int32_t capture = 0;
    if (parent->GetFocusChild(capture) == this)
        parent->SetFocusChild(nullptr, 0);
    parent->RemoveControl(this);
}

const CWStr& CIfControl::GetText() const
{
    // The function returns a reference, so the empty text has to outlive the call.
    static const CWStr empty;
    return empty;
}

int32_t CIfControl::Show(int32_t show)
{
    if (m_state == 0xFFFFFFFFu)
        return 0;
    const bool visible = (m_flags & HiddenFlag) == 0;
    // Nothing changes here, so no redraw is made and the present visibility is also the earlier
    // one.
    if ((show != 0) == visible)
        return visible ? 1 : 0;
    if (show != 0)
    {
        m_flags &= ~HiddenFlag;
        if (m_tooltip != nullptr)
            m_tooltip->ModifyFlags(CIfToolTip::DisabledFlag, 0);
    }
    else
    {
        m_flags |= HiddenFlag;
        HideToolTip();
    }
    Update();
    // The flag has just been flipped, so being hidden now means the control was visible before,
    // and the answer is 1.
    return (m_flags & HiddenFlag) != 0 ? 1 : 0;
}

// Answers 1 when the control was disabled before the call, not whether the call succeeded:
// enabling a disabled control gives 1, enabling an enabled one gives 0.
int32_t CIfControl::Enable(int32_t enable)
{
    const uint32_t before = m_flags & DisabledFlag;
    ModifyFlags(DisabledFlag, enable == 0 ? 1 : 0);
    return before != 0 ? 1 : 0;
}

int32_t CIfControl::SetFocus(int32_t capture)
{
    if (m_parent != nullptr)
        m_parent->SetFocusChild(this, capture);
    return 1;
}

// Sets or clears the given bits together and redraws only on a real change, so repeated calls cost
// nothing. The tooltip check looks at the resulting word, so it also runs when another bit changes
// on a hidden control.
void CIfControl::ModifyFlags(uint32_t bits, int32_t set)
{
    const uint32_t next = set != 0 ? m_flags | bits : m_flags & ~bits;
    if (next == m_flags)
        return;
    m_flags = next;
    Update();
    if ((m_flags & HiddenFlag) != 0)
        HideToolTip();
}

int32_t CIfControl::SetTextA(const char* text)
{
    CStr narrow(text != nullptr ? text : "");
    return SetText(narrow.ToWStr());
}

int32_t CIfControl::FindAccelerator(const CWStr& text)
{
    const int32_t length = text.GetLength();
    // The bound keeps i + 1 inside the text, so a trailing "&" counts as no accelerator: "Save
    // &As" gives 'a', "Save&" gives -1.
    for (int32_t i = 0; i + 1 < length; ++i)
    {
        if (text.c_str()[i] == u'&')
            return static_cast<int32_t>(std::towlower(static_cast<wint_t>(text.c_str()[i + 1])));
    }
    return -1;
}

uint32_t CIfControl::StyleToFlags(uint32_t style)
{
    uint32_t flags = 0;
    // The visibility bit is inverted: style 0 yields HiddenFlag, while 0x18000000 yields
    // DisabledFlag alone.
    if ((style & 0x10000000u) == 0)
        flags |= HiddenFlag;
    if ((style & 0x8000000u) != 0)
        flags |= DisabledFlag;
    if ((style & 0x20000u) != 0)
        flags |= GroupFlag;
    return flags;
}
