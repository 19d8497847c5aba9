/*
 * Keeps two parallel vectors, one of tab headers and one of pages, where the same index means the
 * same tab, and m_selection names the visible pair or is -1. Inserting, deleting and clicking all
 * end in SetCurSel when the selection has to move. Mouse and key input that is not a press on a
 * tab goes to the selected page. Handlers called on the way can change or release the control, so
 * many methods hold a reference to it or to the page while they run.
 */
#include "core/INTERFACE3/CIfTabControl.h"

#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTabHeader.h"
#include "core/INTERFACE3/CIfTabPage.h"
#include "core/INTERFACE3/ControlStyleSets.h"
#include "core/INTERFACE3/StyleSetNumbers.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/INTERFACE3/ToolkitHooks.h"

CIfTabControl::~CIfTabControl()
{
    // A page can outlive the control if someone else holds it, so its uncounted back pointer is
    // cleared before the reference goes.
    for (CIfTabPage* page : m_pages)
    {
        page->SetTabControl(nullptr);
        page->Release();
    }
    for (CIfTabHeader* tab : m_tabs)
        tab->Release();
    if (m_extra != nullptr)
        m_extra->Release();
}

CIfStyleSet* CIfTabControl::TabStyleSet() const
{
    return PartStyleSet(m_styleSet, TabPart);
}

int32_t CIfTabControl::TopFrameHeight() const
{
    return m_styleSet != nullptr ? m_styleSet->FrameTop() : 0;
}

int32_t CIfTabControl::GetTabHeight() const
{
    const CIfStyleSet* set = TabStyleSet();
    return set != nullptr ? set->FixedHeight() : 0;
}

int32_t CIfTabControl::Create(uint32_t style, const SIfRect& rectIn, CIfDialog* parent, int32_t id,
                              CIfStyleSet* styleSet)
{
    if (styleSet == nullptr)
        styleSet = ::GetStyleSet(StyleSets::TabControl);
    // Set before the rectangle is worked out, because GetTabHeight and TopFrameHeight read it.
    m_styleSet = styleSet;
    SIfRect rect = ToPixels(rectIn, parent, StyleToCreateFlags(style));
    // The row of tabs fills the top of the rectangle and overlaps the control's top frame piece.
    rect.top += GetTabHeight() - TopFrameHeight();
    CIfControl::Create(StyleToFlags(style), rect, styleSet, parent, id, PixelRect);
    return (m_state & CreatedBit) != 0 ? 1 : 0;
}

CIfTabPage* CIfTabControl::GetPage(int32_t index) const
{
    return index >= 0 && index < GetItemCount() ? m_pages[index] : nullptr;
}

CIfTabHeader* CIfTabControl::GetHeader(int32_t index) const
{
    return index >= 0 && index < GetItemCount() ? m_tabs[index] : nullptr;
}

// The new tab takes the left edge of the tab now at index, or the right edge of the last one when
// appended. Inserting a tab 30 wide before one at 50..110 puts it at 50..80 and moves the other to
// 80..140.
int32_t CIfTabControl::InsertItem(int32_t index, CIfTabPage* page, const char16_t* text, CIfStyleSet* styleSet)
{
    const int32_t count = GetItemCount();
    if (index < 0 || index > count || page == nullptr)
        return 0;
    CRefCountedPtr<CIfTabControl> hold(this);
    CIfStyleSet* tabSet = styleSet != nullptr ? styleSet : TabStyleSet();
    const CWStr caption = text != nullptr ? CWStr(text) : page->GetTitle();
    const int32_t frames = tabSet != nullptr ? tabSet->FrameLeft() + tabSet->FrameRight() : 0;
    const int32_t fixedWidth = tabSet != nullptr ? tabSet->FixedWidth() : 0;
    int32_t width = frames;
    // Without a text the width is the fixed width, even though the caption is then the page's
    // title. A given text is measured: frames of 6 + 6 and a text of 40 give 52. An empty one uses
    // the fixed width only if that exceeds the frames.
    if (text == nullptr || (caption.IsEmpty() && fixedWidth > frames))
        width = fixedWidth;
    else
    {
        CIfFont* font = tabSet != nullptr ? GetStateFont(tabSet->GetState(0)) : nullptr;
        width += TextSizeWidth(MeasureMarkupText(caption.c_str(), 0, font, 0));
    }
    const int32_t bottom = m_rect.top + TopFrameHeight();
    const int32_t height = tabSet != nullptr ? tabSet->FixedHeight() : 0;
    SIfRect client;
    GetClientRect(client);
    int32_t left = client.left;
    if (index < count)
        left = m_tabs[index]->GetRect().left;
    else if (count > 0)
        left = m_tabs[count - 1]->GetRect().right;
    auto* tab = new CIfTabHeader;
    if (tab->Create(caption, {left, bottom - height, left + width, bottom}, tabSet, this) == 0)
    {
        tab->Release();
        return 0;
    }
    // The page is referenced only once the header exists, so a failed insert leaves the page
    // untouched.
    page->AddRef();
    m_tabs.insert(m_tabs.begin() + index, tab);
    m_pages.insert(m_pages.begin() + index, page);
    page->SetTabControl(this);
    const SIfRect& pageRect = page->GetRect();
    // Only the page's position changes, to the client area's corner; its size stays.
    page->MoveBy(client.left - pageRect.left, client.top - pageRect.top);
    for (int32_t i = index + 1; i < GetItemCount(); ++i)
        m_tabs[i]->MoveBy(width, 0);
    // Keeps the selection on the same page after the shift, so SetCurSel hides the right one: with
    // 1 selected and an insert at 0, it becomes 2 and page 2 is hidden.
    if (m_selection >= index)
        ++m_selection;
    SetCurSel(index);
    if ((m_flags & HiddenFlag) == 0)
        tab->Update();
    return 1;
}

int32_t CIfTabControl::DeleteItem(int32_t index)
{
    const int32_t count = GetItemCount();
    if (index < 0 || index >= count)
        return 0;
    CRefCountedPtr<CIfTabControl> hold(this);
    // The gap to close is the distance between left edges, measured before the erase. The last tab
    // has nothing after it, hence 0.
    const int32_t width = index + 1 < count ? m_tabs[index + 1]->GetRect().left - m_tabs[index]->GetRect().left : 0;
    CIfTabPage* page = m_pages[index];
    CIfTabHeader* tab = m_tabs[index];
    // Both entries leave the vectors before the references are dropped, so code run by a release
    // finds the two lists in step.
    m_pages.erase(m_pages.begin() + index);
    m_tabs.erase(m_tabs.begin() + index);
    page->SetTabControl(nullptr);
    page->Release();
    tab->Release();
    for (int32_t i = index; i < GetItemCount(); ++i)
        m_tabs[i]->MoveBy(-width, 0);
    if (index == m_selection)
    {
        // Cleared first, or SetCurSel would take the page that slid into this index for the
        // previous one. The left neighbour is selected next: deleting 2 selects 1, and deleting 0
        // selects the former tab 1.
        m_selection = -1;
        if (!m_pages.empty())
            SetCurSel(index > 0 ? index - 1 : 0);
    }
    else if (index < m_selection)
        --m_selection;
    return 1;
}

int32_t CIfTabControl::SetCurSel(int32_t index)
{
    CRefCountedPtr<CIfTabControl> hold(this);
    const int32_t previous = m_selection;
    CIfTabHeader* oldTab = GetHeader(previous);
    CIfTabPage* oldPage = GetPage(previous);
    // Must change before the updates, since a header picks its look by comparing itself with the
    // owner's selected header. Reselecting the same index hides and then shows its page, so it
    // ends up visible.
    m_selection = index;
    if (oldTab != nullptr)
        oldTab->Update();
    if (oldPage != nullptr)
        oldPage->Show(0);
    if (CIfTabHeader* tab = GetHeader(index))
        tab->Update();
    if (CIfTabPage* page = GetPage(index))
        page->Show(1);
    return previous;
}

// Tabs and pages alternate: 0 is tab 0, 1 is page 0, 2 is tab 1, 3 is page 1. Null marks the end.
CIfWindow* CIfTabControl::GetChild(int32_t index)
{
    if (index < 0 || index / 2 >= GetItemCount())
        return nullptr;
    return index % 2 == 0 ? static_cast<CIfWindow*>(m_tabs[index / 2]) : m_pages[index / 2];
}

CIfWindow* CIfTabControl::ChildFromPoint(int32_t x, int32_t y, uint32_t flags)
{
    if ((m_flags & HiddenFlag) != 0)
        return nullptr;
    const bool inside = x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
    if (inside && m_selection >= 0)
    {
        if (CIfWindow* found = m_pages[m_selection]->ChildFromPoint(x, y, flags))
            return found;
    }
    // Tested outside the rectangle check because the row lies mostly above m_rect. A hit answers
    // the control, not the header, so that the press arrives at OnLButtonDown.
    for (CIfTabHeader* tab : m_tabs)
    {
        if (tab->HitTest(x, y) != 0)
            return this;
    }
    return nullptr;
}

// Tries the last tab first. The dialog is asked even about the tab already selected, but the sound
// plays only on a change. A refused tab is passed over, and if no other tab takes the press, it
// goes to the page.
int32_t CIfTabControl::OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    CRefCountedPtr<CIfTabControl> hold(this);
    for (int32_t i = GetItemCount(); i-- > 0;)
    {
        // The count is read again because the dialog's answer to the event may have removed tabs.
        if (i >= GetItemCount() || m_tabs[i]->HitTest(x, y) == 0)
            continue;
        if (m_parent != nullptr && m_parent->SendMessage(IfEventTabSelecting, m_id, i) == 0)
            continue;
        if (i != m_selection)
        {
            const CIfStyleSet* set = m_tabs[i]->GetStyleSetPtr();
            const CIfStyleState* selectedLook = set != nullptr ? set->GetState(1) : nullptr;
            // The sound comes from the tab's selected look, state 1; the word 0xFFFFFFFF reads as
            // -1 and plays nothing.
            if (selectedLook != nullptr && selectedLook->GetSound() >= 0)
                GetToolkitHooks().playInterfaceSound(selectedLook->GetSound());
        }
        SetCurSel(i);
        return 1;
    }
    return ToPage(IfLButtonDown, x, y, flags, 0);
}

int32_t CIfTabControl::ToPage(int32_t message, int32_t x, int32_t y, uint32_t flags, int32_t none)
{
    CIfTabPage* page = GetPage(m_selection);
    if (page == nullptr)
        return none;
    // Keeps the page alive if its handler deletes the tab.
    CRefCountedPtr<CIfTabPage> hold(page);
    if (message == IfMouseMove)
        return page->OnMouseMove(x, y, flags);
    return page->OnMouseButton(message, x, y, flags);
}

int32_t CIfTabControl::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    // Without a page the answer is -1, the same as a static that does not notify, while the button
    // events answer 0.
    return ToPage(IfMouseMove, x, y, flags, -1);
}

int32_t CIfTabControl::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags)
{
    CIfTabPage* page = GetPage(m_selection);
    if (page == nullptr)
        return 0;
    CRefCountedPtr<CIfTabPage> hold(page);
    return page->OnMouseWheel(x, y, delta, flags);
}

int32_t CIfTabControl::OnLButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfLButtonUp, x, y, flags, 0);
}
int32_t CIfTabControl::OnRButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfRButtonDown, x, y, flags, 0);
}
int32_t CIfTabControl::OnRButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfRButtonUp, x, y, flags, 0);
}
int32_t CIfTabControl::OnMButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfMButtonDown, x, y, flags, 0);
}
int32_t CIfTabControl::OnMButtonUp(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfMButtonUp, x, y, flags, 0);
}
int32_t CIfTabControl::OnLButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfLButtonClick, x, y, flags, 0);
}
int32_t CIfTabControl::OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfLButtonDblClk, x, y, flags, 0);
}
int32_t CIfTabControl::OnRButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfRButtonClick, x, y, flags, 0);
}
int32_t CIfTabControl::OnRButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfRButtonDblClk, x, y, flags, 0);
}
int32_t CIfTabControl::OnMButtonClick(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfMButtonClick, x, y, flags, 0);
}
int32_t CIfTabControl::OnMButtonDblClk(int32_t x, int32_t y, uint32_t flags)
{
    return ToPage(IfMButtonDblClk, x, y, flags, 0);
}

int32_t CIfTabControl::OnKeyDown(uint32_t key, uint32_t flags)
{
    CIfTabPage* page = GetPage(m_selection);
    if (page == nullptr)
        return 0;
    CRefCountedPtr<CIfTabPage> hold(page);
    return page->OnKeyDown(key, flags);
}

int32_t CIfTabControl::OnKeyUp(uint32_t key, uint32_t flags)
{
    CIfTabPage* page = GetPage(m_selection);
    if (page == nullptr)
        return 0;
    CRefCountedPtr<CIfTabPage> hold(page);
    return page->OnKeyUp(key, flags);
}

// The visible page's controls get the character before the tabs do, so they win when both use the
// same one. Each header is held because pressing it runs the dialog's handlers.
int32_t CIfTabControl::OnAccelerator(char16_t character)
{
    CRefCountedPtr<CIfTabControl> hold(this);
    if ((m_flags & HiddenFlag) == 0)
    {
        if (CIfTabPage* page = GetPage(m_selection))
        {
            CRefCountedPtr<CIfTabPage> held(page);
            if (page->OnAccelerator(character) != 0)
                return 1;
        }
    }
    for (int32_t i = 0; i < GetItemCount(); ++i)
    {
        CRefCountedPtr<CIfTabHeader> tab(m_tabs[i]);
        if (tab->OnAccelerator(character) != 0)
            return 1;
    }
    return 0;
}

// Searches hidden pages too, in tab order, after the control's own id.
CIfControl* CIfTabControl::FindById(int32_t id)
{
    if (id == m_id)
        return this;
    for (CIfTabPage* page : m_pages)
    {
        if (CIfControl* found = page->GetControl(id))
            return found;
    }
    return nullptr;
}

void CIfTabControl::SetFocusChild(CIfWindow* child, int32_t capture)
{
    if (m_parent == nullptr)
        return;
    // The dialog sees the tab control as its focus child; the page itself remembers which inner
    // control has the focus.
    if (child != nullptr)
        m_parent->SetFocusChild(this, capture);
    else
        m_parent->SetFocusChild(nullptr, 0);
}

void CIfTabControl::Draw(uint32_t flags)
{
    if ((m_flags & HiddenFlag) != 0)
        return;
    if ((m_state & HiddenBit) == 0 && !m_blocks.empty())
        DrawItems(flags);
    for (int32_t i = 0; i < GetItemCount(); ++i)
    {
        // Bit 0x2 reaches the control's own items but is cleared for tabs and page. The page is
        // drawn straight after its tab, so later tabs are drawn over it.
        m_tabs[i]->Draw(flags & ~0x2u);
        if (i == m_selection)
            m_pages[i]->Draw(flags & ~0x2u);
    }
}
