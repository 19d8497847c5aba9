#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/resources/MenuTemplateView.h"

#include <cstdint>
#include <functional>
#include <vector>

class CIfMenu;
class CIfStyleSet;

// Messages a menu sends its owner: dismissed without a choice, and an item chosen (wParam the command).
inline constexpr int32_t IfMenuDismissed = 16;
inline constexpr int32_t IfMenuCommand = 273;

// One entry of an engine-drawn popup menu. While its menu is open each item is a top-level window of the desktop;
// its visual state is its flags' low 14 bits, so a style set gives disabled, highlighted, checked and
// separator-neighbour looks.
class CIfMenuItem : public CIfWindow
{
public:
    inline static constexpr uint32_t DisabledFlag = 0x1;
    inline static constexpr uint32_t HighlightFlag = 0x2;
    inline static constexpr uint32_t CheckItemFlag = 0x4;
    inline static constexpr uint32_t CheckedFlag = 0x8;
    inline static constexpr uint32_t TopEdgeFlag = 0x10;
    inline static constexpr uint32_t BottomEdgeFlag = 0x20;
    inline static constexpr uint32_t HiddenFlag = 0x4000;
    inline static constexpr uint32_t OpenFlag = 0x8000;
    inline static constexpr uint32_t SubmenuFlag = 0x10000;
    inline static constexpr uint32_t SeparatorFlag = 0x20000;
    inline static constexpr int32_t DefaultStyleSet = 1;

    // Stores parent and command, translates the text (a translation key) into the caption, keeps the flags.
    void Init(CIfMenu* parent, uint32_t flags, int32_t command, const char16_t* text);

    int32_t Close() override;
    void Draw(uint32_t flags) override;
    int32_t GetVisualState() override;
    const CWStr* GetCaption() override { return &m_caption; }
    uint32_t GetCaptionFormat() override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnFocus(int32_t gained) override;

    // Takes an open item off the desktop and drops one reference.
    virtual void Destroy();
    // An open item leaves the desktop: 1, or 0 when it was not open.
    virtual int32_t CloseWindow();
    // Opens the item's window over `rect` (style set 1 when none is given) taking the edge and hidden bits of
    // `flags`: 1, or 0 when the window cannot be made.
    virtual int32_t Open(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet);
    // Highlights the item and every menu on the way to it.
    virtual void Highlight(CIfMenuItem* item);
    virtual void Unhighlight(CIfMenuItem* item);
    // 5 shows the item, any other value hides it; answers cmd.
    virtual int32_t ShowCommand(int32_t cmd);

    // The menu without a parent at the top of this item's chain.
    CIfMenu* Root();

    uint32_t GetFlags() const { return m_flags; }
    int32_t GetCommand() const { return m_command; }
    CIfMenu* GetParentMenu() const { return m_parent; }
    // The item is open (its open mark is set); named apart from the window's own IsOpen.
    bool IsItemOpen() const { return (m_flags & OpenFlag) != 0; }
    bool IsShown() const { return (m_flags & (OpenFlag | HiddenFlag | SeparatorFlag)) == OpenFlag; }

protected:
    friend class CIfMenu;
    // Sets or clears flag bits and refreshes the window's look when they changed.
    void SetFlags(uint32_t set, uint32_t clear);
    // What the item under the pointer does when the pointer moves over it.
    void TrackPointer();

    uint32_t m_flags = 0;
    CWStr m_caption;
    int32_t m_command = 0;
    CIfMenu* m_parent = nullptr; // not counted: the parent holds this item
};

// A menu: an item whose own items are laid out as a bar or in columns beside it. The root menu tracks the pointer
// and tells its owner what was chosen.
class CIfMenu : public CIfMenuItem
{
public:
    using Callback = std::function<void(CIfMenu* root, int32_t message, int32_t wParam, int32_t lParam)>;

    // Open flags: bars end at the rectangle's right edge (columns go left), bars above its bottom (columns go up),
    // a root opened with ColumnsFlag is laid out in columns instead of a bar.
    inline static constexpr uint32_t OpenLeftFlag = 0x1;
    inline static constexpr uint32_t OpenUpFlag = 0x2;
    inline static constexpr uint32_t ColumnsFlag = 0x8;

    CIfMenu() = default;
    // An empty root filled from a menu's item tree.
    explicit CIfMenu(const std::vector<SMenuItem>& items);
    ~CIfMenu() override;

    // A new root of a menu resource of the program (one reference for the caller), or null when there is none.
    static CIfMenu* FromResource(uint32_t number);

    // Drops the present items and builds them from an item tree: separators, submenus, checked, disabled and
    // check items. Answers 1.
    int32_t FillFromMenuItems(const std::vector<SMenuItem>& items);
    // Index -1 (or the count) appends; an index beyond the count answers 0. With `submenu` set it is stored as the
    // item (taking the caller's reference); otherwise a new item of `command` is made. Answers 1.
    int32_t InsertItem(int32_t index, uint32_t flags, int32_t command, CIfMenu* submenu, const char16_t* text);

    void Destroy() override;
    int32_t CloseWindow() override;
    int32_t Open(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet) override;
    void Highlight(CIfMenuItem* item) override;
    void Unhighlight(CIfMenuItem* item) override;
    int32_t ShowCommand(int32_t cmd) override;
    int32_t OnMouseMove(int32_t x, int32_t y, uint32_t flags) override;
    int32_t OnLButtonDown(int32_t x, int32_t y, uint32_t flags) override;

    // Opens the root and gives it the desktop focus with capture, so that the next press chooses or dismisses.
    int32_t Popup(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet = nullptr);
    // The first open, shown item (not a separator) under a point, searching submenus too; null when none.
    CIfMenuItem* ItemFromPoint(int32_t x, int32_t y);
    // Hides the items of every submenu (the root's own items stay visible).
    void HideSubmenus();
    // Ends tracking: submenus hidden, highlight gone, no active item, the desktop focus released when the menu
    // held it; with `dismissed` the owner hears message 16.
    void CloseMenu(bool dismissed);

    void SetCallback(Callback callback) { m_callback = std::move(callback); }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }
    CIfMenuItem* GetItem(int32_t index) const
    {
        return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)] : nullptr;
    }
    CIfMenuItem* GetActiveItem() const { return m_active; }

protected:
    friend class CIfMenuItem;
    void Notify(int32_t message, int32_t wParam, int32_t lParam);
    void SetActive(CIfMenuItem* item);
    void ClearHighlights();
    void ShowItems(bool show);
    int32_t OpenBar(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet);
    int32_t OpenColumns(const SIfRect& anchor, uint32_t flags, CIfStyleSet* styleSet, bool hidden);

    std::vector<CIfMenuItem*> m_items; // one reference each
    Callback m_callback;
    CIfMenuItem* m_active = nullptr; // one reference, root only
};
