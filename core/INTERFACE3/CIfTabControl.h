#pragma once

#include "core/INTERFACE3/CIfControl.h"

#include <cstdint>
#include <vector>

class CIfTabHeader;
class CIfTabPage;

// The event a tab control asks its dialog before it selects a tab (wParam the control's id, lParam the tab);
// an answer of 0 refuses the tab.
inline constexpr int32_t IfEventTabSelecting = -552;

// A row of tabs along the top with one page below, of which only the selected one shows. Each page is a dialog
// inside the control whose controls report to the dialog that holds the control.
class CIfTabControl : public CIfControl
{
public:
    // Entry of the part list of the control's look that draws the tabs.
    inline static constexpr int32_t TabPart = 0;

    CIfTabControl() = default;
    ~CIfTabControl() override;

    // The template rectangle holds the row of tabs and the page; 1, or 0 when the control cannot be created.
    int32_t Create(uint32_t style, const SIfRect& rect, CIfDialog* parent, int32_t id, CIfStyleSet* styleSet);
    using CIfControl::Create;

    // Inserts a tab with its page (text null: the page's title) and selects it; 0 for an index outside 0..count
    // or when the tab cannot be made.
    int32_t InsertItem(int32_t index, CIfTabPage* page, const char16_t* text, CIfStyleSet* styleSet);
    // 0 for an index outside 0..count-1.
    int32_t DeleteItem(int32_t index);
    // Shows the page of a tab and hides the previous one; answers the previous index. No event.
    int32_t SetCurSel(int32_t index);
    int32_t GetCurSel() const { return m_selection; }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_pages.size()); }
    CIfTabPage* GetPage(int32_t index) const;
    CIfTabHeader* GetHeader(int32_t index) const;
    CIfTabHeader* GetSelectedHeader() const { return GetHeader(m_selection); }
    int32_t GetTabHeight() const;

    CIfWindow* GetChild(int32_t index) override;
    CIfWindow* ChildFromPoint(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t flags) override;
    int32_t OnRButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDblClk(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnRButtonDblClk(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonClick(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnMButtonDblClk(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t OnAccelerator(char16_t character) override;
    CIfControl* FindById(int32_t id) override;
    void SetFocusChild(CIfWindow* child, int32_t capture) override;
    // Draws the control, its tabs and the selected page (nothing while hidden).
    void Draw(uint32_t flags) override;

private:
    CIfStyleSet* TabStyleSet() const;
    int32_t TopFrameHeight() const;
    // Passes a mouse event to the selected page; `none` without one.
    int32_t ToPage(int32_t message, int32_t x, int32_t y, uint32_t flags, int32_t none);

    std::vector<CIfTabPage*> m_pages;
    std::vector<CIfTabHeader*> m_tabs;
    int32_t m_selection = -1;
    CRefCounted* m_extra = nullptr;
};
