/*
 * Joins an edit field, a list and a drop-down button into one control that the dialog sees as a
 * single child. Create cuts the parts out of the rectangle and takes them off the dialog, after
 * which the combo box finds, draws and feeds them itself. Mouse and key input goes to
 * m_pFocusChild, the part chosen by the last press or by opening the list. The parts report back
 * through their Notify overrides, and the combo box copies the chosen line into the field and
 * tells the root dialog. Whether the control is disabled is kept in the edit field, not in the
 * combo box's own flags.
 */
#include "core/INTERFACE3/CIfComboBox.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/InterfaceStyle.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"

#include <algorithm>

namespace
{

constexpr uint32_t ComboVisibleStyle = 0x10000000;
constexpr uint32_t ComboDisabledStyle = 0x08000000;
// On the combo box this bit marks a rectangle that is already in pixels. The parts are created
// with it too, because their rectangles are cut from the converted one.
constexpr uint32_t ComboPopupStyle = 0x80000000;
constexpr uint32_t ComboNeverBarsStyle = 0x30;

} // namespace

CIfWindow* CIfComboEdit::GetParent()
{
    // The part is created with the dialog as parent but answers with the combo box, so that walks
    // up the window tree pass through it.
    return m_owner != nullptr ? static_cast<CIfWindow*>(m_owner) : CIfEdit::GetParent();
}

int32_t CIfComboEdit::Notify(int32_t code, int32_t value)
{
    return m_owner != nullptr ? m_owner->OnEditNotify(code, value) : 0;
}

int32_t CIfComboEdit::OnLButtonClick(int32_t x, int32_t y, uint32_t)
{
    // Packs y into the high and x into the low 16 bits: x 5 and y 3 give 0x30005. The mask keeps a
    // negative x from spilling into y.
    Notify(IfEditClicked, static_cast<int32_t>(static_cast<uint32_t>(y) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu)));
    return 1;
}

// Focus is asked of the combo box, which records the part and then claims the dialog's focus for
// itself. The dialog no longer holds the part, so it could not route input to it.
int32_t CIfComboEdit::SetFocus(int32_t capture)
{
    if (m_owner == nullptr)
        return CIfEdit::SetFocus(capture);
    m_owner->SetFocusChild(this, capture);
    return 1;
}

int32_t CIfComboList::SetFocus(int32_t capture)
{
    if (m_owner == nullptr)
        return CIfListBox::SetFocus(capture);
    m_owner->SetFocusChild(this, capture);
    return 1;
}

int32_t CIfComboButton::SetFocus(int32_t capture)
{
    if (m_owner == nullptr)
        return CIfButton::SetFocus(capture);
    m_owner->SetFocusChild(this, capture);
    return 1;
}

CIfWindow* CIfComboList::GetParent()
{
    return m_owner != nullptr ? static_cast<CIfWindow*>(m_owner) : CIfListBox::GetParent();
}

int32_t CIfComboList::Notify(int32_t code, int32_t param)
{
    if (m_owner == nullptr)
        return 0;
    if (code == IfNotifySelectionChanged && m_byKey)
        param = ~param;
    return m_owner->OnListNotify(code, param);
}

int32_t CIfComboList::OnKeyDown(uint32_t key, uint32_t flags)
{
    // Set only around the base call, so that a selection change sent from inside it counts as made
    // by key, and one from the mouse does not.
    m_byKey = true;
    const int32_t answer = CIfListBox::OnKeyDown(key, flags);
    m_byKey = false;
    return answer;
}

CIfWindow* CIfComboButton::GetParent()
{
    return m_owner != nullptr ? static_cast<CIfWindow*>(m_owner) : CIfButton::GetParent();
}

int32_t CIfComboButton::Notify(int32_t code, int32_t)
{
    // Code 0 is the click. Other codes stop here, and the dialog never hears from the button
    // itself.
    if (m_owner != nullptr && code == 0)
        m_owner->ToggleDropDown(0);
    return 1;
}

CIfComboBox::~CIfComboBox()
{
    if (m_pEdit != nullptr)
    {
        // Disown comes before Release because a part that something else still holds may outlive
        // the combo box. The overrides of the parts test m_owner before they use it.
        m_pEdit->Disown();
        m_pEdit->Release();
    }
    if (m_pList != nullptr)
    {
        m_pList->Disown();
        m_pList->Release();
    }
    if (m_pButton != nullptr)
    {
        m_pButton->Disown();
        m_pButton->Release();
    }
}

// The parts are made first and the combo box itself last. With a rectangle of 100 by 80 and a line
// height of 16, a drop-down gets a field from 0 to 84, a button from 84 to 100, both 16 high, and
// a list from 16 to 80 over the full width. A simple one has no button, and its field takes the
// full width.
int32_t CIfComboBox::Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet)
{
    uint32_t flags = StyleToFlags(style);
    if ((style & MarkupStyle) != 0)
        flags |= MarkupFlag;
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(StyleSets::ComboBox);
    const SIfRect full = ToPixels(rect, parent, (style & ComboPopupStyle) != 0 ? PixelRect : 0);
    // Set ahead of the base Create at the end, so that it is in place while the parts are being
    // created.
    m_parent = parent;
    CIfFont* font = styleSet != nullptr ? GetStateFont(styleSet->GetState(0)) : nullptr;
    // At least 1, so that a missing font still leaves the field and the button a height.
    const int32_t h = std::max(font != nullptr ? FontLineHeight(font) : 0, 1);
    const uint32_t childStyle = ComboVisibleStyle | ComboPopupStyle |
                                ((flags & DisabledFlag) != 0 ? ComboDisabledStyle : 0) |
                                ((flags & MarkupFlag) != 0 ? CIfEdit::BorderStyle : 0);
    const uint32_t kind = style & 3;
    // The list needs at least one line below the field. With less room none is made, m_pList stays
    // null and no kind flag is set.
    const bool roomForList = full.Height() - h >= h;
    if (kind == SimpleStyle)
    {
        m_pEdit = new CIfComboEdit(this);
        m_pEdit->Create(childStyle, {full.left, full.top, full.right, full.top + h}, parent, id, styleSet);
        if (roomForList)
        {
            m_pList = new CIfComboList(this);
            m_pList->Create(ComboVisibleStyle | ComboPopupStyle | (style & ComboNeverBarsStyle),
                            {full.left, full.top + h, full.right, full.bottom}, parent, id,
                            PartStyleSetOr(styleSet, ListPart, StyleSets::ListBox));
            flags |= SimpleKind;
        }
    }
    else if (kind == DropDownStyle || kind == DropDownListStyle)
    {
        m_pButton = new CIfComboButton(this);
        m_pButton->Create(CWStr(), ComboVisibleStyle | ComboPopupStyle | (childStyle & ComboDisabledStyle),
                          {full.right - h, full.top, full.right, full.top + h}, parent, id,
                          PartStyleSetOr(styleSet, ButtonPart, StyleSets::ComboButton));
        m_pEdit = new CIfComboEdit(this);
        // A drop-down list differs from a drop-down only in its read-only field and its kind flag;
        // the text then comes from the list.
        m_pEdit->Create(childStyle | (kind == DropDownListStyle ? CIfEdit::ReadOnlyStyle : 0),
                        {full.left, full.top, full.right - h, full.top + h}, parent, id, styleSet);
        if (roomForList)
        {
            m_pList = new CIfComboList(this);
            // Left without the visible bit, so the list starts closed. The list of a simple combo
            // box above gets that bit.
            m_pList->Create(ComboPopupStyle | (style & ComboNeverBarsStyle),
                            {full.left, full.top + h, full.right, full.bottom}, parent, id,
                            PartStyleSetOr(styleSet, ListPart, StyleSets::ListBox));
            flags |= kind == DropDownStyle ? DropDownKind : DropListKind;
        }
    }
    // Only the combo box holds, routes and draws its children.
    if (parent != nullptr)
    {
        for (CIfControl* child : {static_cast<CIfControl*>(m_pEdit), static_cast<CIfControl*>(m_pList),
                                  static_cast<CIfControl*>(m_pButton)})
        {
            if (child != nullptr)
                parent->RemoveControl(child);
        }
    }
    // DisabledFlag is taken out because the edit field carries that state; HitTest, OnFocus,
    // ToggleDropDown and Enable read it there.
    const int32_t created =
        CIfControl::Create(flags & ~DisabledFlag, full, ::GetStyleSet(StyleSets::ComboFrame), parent, id, PixelRect);
    // A combo box made hidden hides its parts with it.
    if ((m_flags & HiddenFlag) != 0)
        ShowParts(0);
    return created;
}

// A drop-down's list is closed together with the box but not opened with it, since only
// ToggleDropDown opens it. The list of a simple combo box follows the field.
void CIfComboBox::ShowParts(int32_t show)
{
    if (show == 0)
        HideList();
    for (CIfControl* part : {static_cast<CIfControl*>(m_pEdit), static_cast<CIfControl*>(m_pButton)})
    {
        if (part != nullptr)
            part->Show(show);
    }
    if (m_pList != nullptr && !IsDropDown())
        m_pList->Show(show);
}

int32_t CIfComboBox::Show(int32_t show)
{
    CRefCountedPtr<CIfComboBox> hold(this);
    const int32_t answer = CIfControl::Show(show);
    ShowParts(show);
    return answer;
}

bool CIfComboBox::IsListShown() const
{
    // The list's own HiddenFlag is the only record of whether it is open.
    return m_pList != nullptr && (m_pList->GetFlags() & HiddenFlag) == 0;
}

int32_t CIfComboBox::GetCurSel() const
{
    // A list that allows several selections has no single current line, so it answers -1 like a
    // missing list.
    if (m_pList == nullptr || m_pList->GetSelectionMode() != CIfListBox::SingleSelection)
        return -1;
    return m_pList->GetCurSel();
}

int32_t CIfComboBox::SelectItem(int32_t index)
{
    // The sign is tested after SetCurSel, so a negative index still reaches the list. The answer
    // is then -1 and the field keeps its text.
    if (m_pList == nullptr || m_pList->SetCurSel(index) < 0 || index < 0)
        return -1;
    CWStr text;
    m_pList->GetText(index, &text);
    if (m_pEdit != nullptr)
        m_pEdit->SetText(text);
    return index;
}

int32_t CIfComboBox::OnListNotify(int32_t code, int32_t index)
{
    if (code != IfNotifySelectionChanged)
        return 1;
    CRefCountedPtr<CIfComboBox> hold(this);
    const int32_t line = index < 0 ? ~index : index;
    CWStr text;
    if (m_pList != nullptr && m_pList->GetText(line, &text) >= 0 && m_pEdit != nullptr)
        m_pEdit->SetText(text);
    // Done before the dialog is told, so that its handler finds the list already closed.
    if (index >= 0)
        LoseFocus();
    SendToRoot(IfComboChanged, m_id, index);
    return 1;
}

int32_t CIfComboBox::OnEditNotify(int32_t code, int32_t)
{
    CRefCountedPtr<CIfComboBox> hold(this);
    // A click in the field works like the drop-down button. Other codes go on to the dialog under
    // the combo box's id, each followed by IfComboChanged with 0.
    if (code == IfEditClicked)
    {
        ToggleDropDown(0);
        return 1;
    }
    SendToRoot(code, m_id, 0);
    SendToRoot(IfComboChanged, m_id, 0);
    return 1;
}

int32_t CIfComboBox::ToggleDropDown(int32_t keep)
{
    // A nonzero keep, a simple combo box, a missing part or a disabled field leaves everything as
    // it is, still with the answer 1.
    if (keep != 0 || !IsDropDown() || m_pList == nullptr || m_pEdit == nullptr ||
        (m_pEdit->GetFlags() & DisabledFlag) != 0)
        return 1;
    CRefCountedPtr<CIfComboBox> hold(this);
    const bool show = !IsListShown();
    m_pList->Show(show ? 1 : 0);
    if (show)
    {
        SetFocusChild(m_pList, 0);
        if (m_pList->GetCount() > 0 &&
            (m_pList->GetSelectionMode() != CIfListBox::SingleSelection || m_pList->GetCurSel() < 0))
            SelectItem(0);
    }
    return 1;
}

const CWStr& CIfComboBox::GetText() const
{
    return m_pEdit != nullptr ? m_pEdit->GetText() : CIfControl::GetText();
}

int32_t CIfComboBox::SetText(const CWStr& text)
{
    return m_pEdit != nullptr ? m_pEdit->SetText(text) : 0;
}

void CIfComboBox::HideList()
{
    if (IsDropDown() && IsListShown())
    {
        m_pList->Show(0);
        // The focus is dropped by hand, without OnFocus, so that no more input goes to a hidden
        // list. The capture belonged to it and goes too.
        if (m_pFocusChild == m_pList)
        {
            m_pFocusChild = nullptr;
            m_flags &= ~CaptureFlag;
        }
    }
}

void CIfComboBox::LoseFocus()
{
    // If the parent has this box as its focus control, the parent must drop it, or its record
    // would go stale. Otherwise the box only clears its own state.
    if (m_parent != nullptr && m_parent->GetFocusControl() == this)
        m_parent->SetFocusChild(nullptr, 0);
    else
        OnFocus(0);
}

int32_t CIfComboBox::Enable(int32_t enable)
{
    CRefCountedPtr<CIfComboBox> hold(this);
    if (enable == 0)
        HideList();
    // Read before the change, because the answer is the earlier state: 1 if the field was
    // disabled. Without a field it is 0.
    const int32_t before = m_pEdit != nullptr ? ((m_pEdit->GetFlags() & DisabledFlag) != 0 ? 1 : 0) : 0;
    if (m_pEdit != nullptr)
        m_pEdit->Enable(enable);
    if (m_pButton != nullptr)
        m_pButton->Enable(enable);
    if (m_pList != nullptr)
        m_pList->Enable(enable);
    return before;
}

int32_t CIfComboBox::HitTest(int32_t x, int32_t y)
{
    if (m_pEdit == nullptr || (m_pEdit->GetFlags() & DisabledFlag) != 0)
        return 0;
    if (!IsListShown() && m_pEdit != nullptr)
    {
        // A closed list takes no room.
        const SIfRect& field = m_pEdit->GetRect();
        // The rectangle includes the room for the open list. With a field ending at 16 in a box 80
        // high, a point at y 40 hits only while the list is shown; otherwise it is left to
        // whatever lies below.
        if (y >= field.bottom)
            return 0;
    }
    return CIfWindow::HitTest(x, y);
}

// Returns a part or null, never the combo box itself, so a point between the parts finds nothing.
CIfWindow* CIfComboBox::ChildFromPoint(int32_t x, int32_t y, uint32_t flags)
{
    if ((m_flags & HiddenFlag) != 0)
        return nullptr;
    for (CIfControl* child :
         {static_cast<CIfControl*>(m_pButton), static_cast<CIfControl*>(m_pEdit), static_cast<CIfControl*>(m_pList)})
    {
        if (child == nullptr)
            continue;
        if (CIfWindow* found = child->ChildFromPoint(x, y, flags))
            return found;
    }
    return nullptr;
}

CIfWindow* CIfComboBox::GetChild(int32_t index)
{
    if (index == 0)
        return m_pEdit;
    // Without a button the list moves up to index 1, so that the numbering has no gap before it.
    if (index == 1)
        return m_pButton != nullptr ? static_cast<CIfWindow*>(m_pButton) : m_pList;
    if (index == 2 && m_pButton != nullptr)
        return m_pList;
    return nullptr;
}

CIfWindow* CIfComboBox::GetFocusChild(int32_t& capture)
{
    capture = (m_flags & CaptureFlag) != 0 ? 1 : 0;
    return m_pFocusChild;
}

void CIfComboBox::SetFocusChild(CIfWindow* child, int32_t capture)
{
    CRefCountedPtr<CIfComboBox> hold(this);
    if (child != m_pFocusChild)
    {
        // The old part hears of its loss while it is still recorded, and the new one only after it
        // is, so a call back from either finds a matching pointer. Setting the same part again
        // sends neither.
        if (m_pFocusChild != nullptr)
            m_pFocusChild->OnFocus(0);
        m_pFocusChild = child;
        if (child != nullptr)
            child->OnFocus(1);
    }
    // Updated even when the part stays the same, so a later call can add or end the capture.
    if (capture != 0)
        m_flags |= CaptureFlag;
    else
        m_flags &= ~CaptureFlag;
    // Asks the parent only if it does not have this box yet; otherwise the two would keep calling
    // each other.
    if (m_parent != nullptr && m_parent->GetFocusControl() != this)
        m_parent->SetFocusChild(this, capture);
}

int32_t CIfComboBox::OnFocus(int32_t gained)
{
    // A disabled field makes the whole box refuse the focus, and nothing changes.
    if (m_pEdit == nullptr || (m_pEdit->GetFlags() & DisabledFlag) != 0)
        return 0;
    CRefCountedPtr<CIfComboBox> hold(this);
    if (m_pFocusChild != nullptr)
        m_pFocusChild->OnFocus(gained);
    // Losing the focus closes a drop-down list and forgets the part, so a later gain does not wake
    // the old one.
    if (gained == 0)
    {
        HideList();
        m_pFocusChild = nullptr;
        m_flags &= ~CaptureFlag;
    }
    return 1;
}

int32_t CIfComboBox::OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    CRefCountedPtr<CIfComboBox> hold(this);
    CIfControl* child = nullptr;
    if ((m_flags & HiddenFlag) == 0)
    {
        for (CIfControl* candidate : {static_cast<CIfControl*>(m_pButton), static_cast<CIfControl*>(m_pEdit),
                                      static_cast<CIfControl*>(m_pList)})
        {
            if (candidate != nullptr && candidate->ChildFromPoint(x, y, 1) != nullptr)
            {
                child = candidate;
                break;
            }
        }
    }
    // The button and the list are given the capture, so that the moves and the release after the
    // press come back to them even from outside their rectangles.
    if (child != nullptr && child != m_pEdit)
    {
        SetFocusChild(child, 1);
        return child->OnLButtonDown(x, y, flags);
    }
    if (child != nullptr)
    {
        // The field takes the keys; its click then opens a drop-down list.
        SetFocusChild(child, 0);
        m_pEdit->OnLButtonDown(x, y, flags);
        return 1;
    }
    // A press that meets no part gives up the focus, which also closes an open list. The answer 0
    // leaves the press unused.
    LoseFocus();
    return 0;
}

int32_t CIfComboBox::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    // The release goes to the part that took the press, wherever the pointer is now, so that a
    // button let go outside still ends its pressed state.
    return m_pFocusChild != nullptr ? m_pFocusChild->OnLButtonUp(x, y, flags) : 0;
}

int32_t CIfComboBox::OnLButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return m_pFocusChild != nullptr ? m_pFocusChild->OnLButtonClick(x, y, flags) : 0;
}

int32_t CIfComboBox::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    // Without a focused part the answer is -1, the same value that CIfButton::OnMouseMove returns,
    // where the other handlers answer 0.
    return m_pFocusChild != nullptr ? m_pFocusChild->OnMouseMove(x, y, flags) : -1;
}

int32_t CIfComboBox::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags)
{
    return m_pFocusChild != nullptr ? m_pFocusChild->OnMouseWheel(x, y, delta, flags) : 0;
}

int32_t CIfComboBox::OnKeyDown(uint32_t key, uint32_t flags)
{
    // A key can change the selection and so run the dialog's handler, which may let go of the box.
    // The hold also keeps the list alive until CIfComboList::OnKeyDown has reset its mark.
    CRefCountedPtr<CIfComboBox> hold(this);
    return m_pFocusChild != nullptr ? m_pFocusChild->OnKeyDown(key, flags) : 0;
}

int32_t CIfComboBox::OnKeyUp(uint32_t key, uint32_t flags)
{
    return m_pFocusChild != nullptr ? m_pFocusChild->OnKeyUp(key, flags) : 0;
}

void CIfComboBox::Destroy()
{
    CRefCountedPtr<CIfComboBox> hold(this);
    // Cleared first, so that no input is routed to a part being destroyed. The parts are destroyed
    // but not released here; their references last until the destructor.
    m_pFocusChild = nullptr;
    for (CIfControl* child :
         {static_cast<CIfControl*>(m_pEdit), static_cast<CIfControl*>(m_pList), static_cast<CIfControl*>(m_pButton)})
    {
        if (child != nullptr)
            child->Destroy();
    }
    CIfControl::Destroy();
}
