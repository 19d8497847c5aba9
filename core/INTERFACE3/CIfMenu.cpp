/*
 * Builds a tree of menu items, places their windows on the desktop and follows the pointer through
 * them. Menus are items too, so one top menu, found by climbing m_parent, speaks for the tree: it
 * keeps the active item, and mouse and focus handling goes through it. Opening creates the windows
 * of nested submenus ahead of time with HiddenFlag set; tracking the pointer then only flips flags
 * to reveal or hide them. Releasing the button on an enabled plain item closes the menu and then
 * reports its command, while a press off the items or a loss of focus reports a dismissal.
 */
#include "core/INTERFACE3/CIfMenu.h"

#include "core/CRefCountedPtr.h"
#include "core/CStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "core/INTERFACE3/resources/ResourceFormat.h"
#include "core/Translation.h"

#include <algorithm>
#include <cmath>

namespace
{

// Item sizes in dialog units of the interface style.
constexpr int32_t ItemHeightUnits = 16;
constexpr int32_t BarItemWidthUnits = 100;
constexpr int32_t BarItemStepUnits = 200;

int32_t Scaled(int32_t units, float factor)
{
    return static_cast<int32_t>(std::lround(static_cast<float>(units) * factor));
}

CIfStyleSet* StyleOrDefault(CIfStyleSet* styleSet)
{
    // The result can still be null when the default set is not there, so callers test it again
    // before use.
    return styleSet != nullptr ? styleSet : GetStyleSet(CIfMenuItem::DefaultStyleSet);
}

} // namespace

// --- CIfMenuItem ---

void CIfMenuItem::Init(CIfMenu* parent, uint32_t flags, int32_t command, const char16_t* text)
{
    m_parent = parent;
    m_command = command;
    // Replaces the whole flag word, so whatever the item had set before, OpenFlag included, is
    // gone unless passed in.
    m_flags = flags;
    m_caption.Empty();
    if (text != nullptr && text[0] != 0)
    {
        // The text serves as the lookup key for the translation, in its narrow form. Null or empty
        // text skips the lookup and leaves the caption empty.
        const CStr key = CWStr(text).ToStr();
        TranslateHook(m_caption, key.c_str());
    }
}

// Drops only the blocks and the open state; CloseWindow is the one that also takes the item off
// the desktop.
int32_t CIfMenuItem::Close()
{
    ReleaseBlocks();
    m_flags &= ~OpenFlag;
    return 0;
}

void CIfMenuItem::Draw(uint32_t /*flags*/)
{
    CIfWindow::Draw(0);
}

int32_t CIfMenuItem::GetVisualState()
{
    // A separator never has a look of its own; it shows only through the edges OpenColumns gives
    // to its neighbours.
    if ((m_flags & (HiddenFlag | SeparatorFlag)) != 0)
        return -1;
    return static_cast<int32_t>(m_flags & 0x3FFF);
}

uint32_t CIfMenuItem::GetCaptionFormat()
{
    return CaptionFormat::AlignLeft | CaptionFormat::NoLineBreaks;
}

void CIfMenuItem::Destroy()
{
    if (IsItemOpen())
    {
        m_flags &= ~OpenFlag;
        CIfDesktop::RemoveWindow(this);
    }
    // Gives up the reference the owning menu held. The item may be gone after this, so nothing may
    // touch it here.
    Release();
}

int32_t CIfMenuItem::CloseWindow()
{
    if (!IsItemOpen())
        return 0;
    m_flags &= ~OpenFlag;
    ReleaseBlocks();
    CIfDesktop::RemoveWindow(this);
    return 1;
}

int32_t CIfMenuItem::Open(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet)
{
    // Keeps the item alive while its window is taken off the desktop and put back.
    CRefCountedPtr<CIfMenuItem> hold(this);
    // An item that is already open leaves the desktop first, so that opening it again moves it to
    // the top instead of adding it twice.
    if (IsItemOpen())
    {
        m_flags &= ~OpenFlag;
        CIfDesktop::RemoveWindow(this);
    }
    styleSet = StyleOrDefault(styleSet);
    // Only these bits come from the caller; the others survive reopening. A plain item keeps its
    // own CheckedFlag, which is its check mark, while for a submenu the bit is set by the way its
    // parent is laid out: on in columns, off in a bar.
    uint32_t taken = TopEdgeFlag | BottomEdgeFlag | HiddenFlag;
    if ((m_flags & SubmenuFlag) != 0)
        taken |= CheckedFlag;
    m_flags = (m_flags & ~taken) | (flags & taken);
    SIfRect fitted = rect;
    if (styleSet != nullptr)
        AlignRect(fitted, styleSet, 0);
    if (Create(fitted, styleSet) == 0)
        return 0;
    CIfDesktop::AddWindowAtTop(this);
    m_flags |= OpenFlag;
    Update();
    return 1;
}

void CIfMenuItem::Highlight(CIfMenuItem* item)
{
    // The call climbs to the top before any flag is set, so the item and each submenu on the way
    // to it end up highlighted together.
    if (m_parent != nullptr)
        m_parent->Highlight(item);
    SetFlags(HighlightFlag, 0);
}

void CIfMenuItem::Unhighlight(CIfMenuItem* item)
{
    SetFlags(0, HighlightFlag);
    if (m_parent != nullptr)
        m_parent->Unhighlight(item);
}

int32_t CIfMenuItem::ShowCommand(int32_t cmd)
{
    // Only 5 reveals the item; any other value hides it.
    if (cmd == 5)
        SetFlags(0, HiddenFlag);
    else
        SetFlags(HiddenFlag, 0);
    return cmd;
}

CIfMenu* CIfMenuItem::Root()
{
    CIfMenuItem* item = this;
    while (item->m_parent != nullptr)
        item = item->m_parent;
    // The cast gives null when the topmost item is not a menu, as for an item detached from its
    // parent, so the handlers test the result.
    return dynamic_cast<CIfMenu*>(item);
}

void CIfMenuItem::SetFlags(uint32_t set, uint32_t clear)
{
    // Bits are cleared before others are set, so a bit given in both arguments ends up set.
    // OnLButtonUp relies on this to toggle a check mark.
    const uint32_t flags = (m_flags & ~clear) | set;
    if (flags == m_flags)
        return;
    m_flags = flags;
    if (IsItemOpen())
        Update();
}

// Makes this item the active one: highlights the way to it, shows the items of the submenus on
// that way and hides those of all others.
void CIfMenuItem::TrackPointer()
{
    CIfMenu* root = Root();
    if (root == nullptr)
        return;
    root->ClearHighlights();
    // Every submenu off the way to this item closes; the one under the pointer opens.
    std::vector<CIfMenu*> path;
    // A submenu counts as part of its own path, which is what opens it under the pointer. For an
    // item in submenu B of submenu A the path is B, A and the root.
    for (CIfMenu* menu = (m_flags & SubmenuFlag) != 0 ? static_cast<CIfMenu*>(this) : m_parent; menu != nullptr;
         menu = menu->m_parent)
        path.push_back(menu);
    std::vector<CIfMenu*> pending{root};
    while (!pending.empty())
    {
        CIfMenu* menu = pending.back();
        pending.pop_back();
        const bool onPath = std::find(path.begin(), path.end(), menu) != path.end();
        // The root's own items stay as they are, since they are shown as long as the menu is open.
        if (menu != root)
            menu->ShowItems(onPath);
        for (CIfMenuItem* item : menu->m_items)
            if ((item->m_flags & SubmenuFlag) != 0)
                pending.push_back(static_cast<CIfMenu*>(item));
    }
    Highlight(this);
    root->SetActive(this);
}

int32_t CIfMenuItem::OnMouseMove(int32_t x, int32_t y, uint32_t /*flags*/)
{
    CRefCountedPtr<CIfMenu> root(Root());
    // Until a press or the focus has made the menu active, moving over it changes nothing.
    if (!root || root->m_active == nullptr)
        return -1;
    if (CIfMenuItem* item = root->ItemFromPoint(x, y))
    {
        item->TrackPointer();
        return -1;
    }
    // Off the items the highlights go, but open submenus stay, and the root becomes the active
    // item so that the menu goes on tracking.
    root->ClearHighlights();
    root->SetActive(root.Get());
    return -1;
}

int32_t CIfMenuItem::OnLButtonDown(int32_t x, int32_t y, uint32_t /*flags*/)
{
    CRefCountedPtr<CIfMenu> root(Root());
    if (!root)
        return 0;
    // The first press only activates the menu. The active item is set before the focus moves,
    // because OnFocus would otherwise put the root in its place.
    if (root->m_active == nullptr)
    {
        root->SetActive(this);
        CIfDesktop::SetFocusWindow(this, 1);
        return 1;
    }
    CIfMenuItem* item = root->ItemFromPoint(x, y);
    if (item == nullptr)
    {
        root->CloseMenu(true);
        return 1;
    }
    item->TrackPointer();
    return 1;
}

int32_t CIfMenuItem::OnLButtonUp(int32_t x, int32_t y, uint32_t /*flags*/)
{
    // The root and the item are held until the end, because closing drops the active reference and
    // the callback may let go of the menu.
    CRefCountedPtr<CIfMenu> root(Root());
    if (!root || root->m_active == nullptr)
        return 1;
    CRefCountedPtr<CIfMenuItem> item(root->ItemFromPoint(x, y));
    // Releasing over a submenu, a disabled item or no item leaves the menu open.
    if (!item || (item->m_flags & (SubmenuFlag | DisabledFlag)) != 0)
        return item ? 0 : 1;
    root->CloseMenu(false);
    // CheckItemFlag marks items that toggle. The new state is in place before the callback runs,
    // so it can read the result.
    if ((item->m_flags & CheckItemFlag) != 0)
        item->SetFlags(item->m_flags & CheckedFlag ? 0 : CheckedFlag, CheckedFlag);
    root->Notify(IfMenuCommand, item->m_command, 0);
    return 1;
}

int32_t CIfMenuItem::OnFocus(int32_t gained)
{
    CRefCountedPtr<CIfMenu> root(Root());
    if (!root)
        return 0;
    if (gained != 0)
    {
        // With nothing active yet, the root itself stands in as the active item, which is enough
        // to switch tracking on.
        if (root->m_active == nullptr)
            root->SetActive(root.Get());
        return 1;
    }
    // CloseMenu clears the active item before it gives up the focus, so a menu closed by a command
    // is not also reported as dismissed here.
    if (root->m_active != nullptr)
        root->CloseMenu(true);
    return 1;
}

// --- CIfMenu ---

CIfMenu::CIfMenu(const std::vector<SMenuItem>& items)
{
    FillFromMenuItems(items);
}

CIfMenu::~CIfMenu()
{
    SetActive(nullptr);
    for (CIfMenuItem* item : m_items)
    {
        // Detaching comes first, so an item that someone else still holds does not climb to a
        // destroyed parent.
        item->m_parent = nullptr;
        item->Destroy();
    }
    m_items.clear();
}

// Returns null when the resource cannot be loaded; otherwise the caller owns the new menu.
CIfMenu* CIfMenu::FromResource(uint32_t number)
{
    const auto items = ResourceModule::LoadMenu(number);
    if (!items)
        return nullptr;
    return new CIfMenu(*items);
}

int32_t CIfMenu::FillFromMenuItems(const std::vector<SMenuItem>& items)
{
    for (CIfMenuItem* item : m_items)
    {
        item->m_parent = nullptr;
        item->Destroy();
    }
    m_items.clear();
    m_flags &= ~OpenFlag;
    for (const SMenuItem& source : items)
    {
        uint32_t flags = 0;
        if ((source.type & MenuTypeSeparator) != 0)
            flags |= SeparatorFlag;
        if ((source.state & MenuStateChecked) != 0)
            flags |= CheckedFlag;
        if ((source.state & MenuStateGrayed) != 0)
            flags |= DisabledFlag;
        // The menu bar break bit of the resource is used here to mark an item whose check mark
        // toggles when it is chosen.
        if ((source.type & MenuTypeMenuBarBreak) != 0)
            flags |= CheckItemFlag;
        CIfMenu* submenu = nullptr;
        if (source.popup)
        {
            // The constructor fills the submenu through this same method, so nested popups are
            // built to any depth.
            submenu = new CIfMenu(source.submenu);
            flags |= SubmenuFlag;
        }
        InsertItem(-1, flags, submenu != nullptr ? -1 : static_cast<int32_t>(source.id), submenu,
                   source.text.c_str());
    }
    return 1;
}

// Inserts before index, or at the end for -1; with three items 0 to 3 are valid. The menu takes
// over the caller's reference to the submenu, which is why a bad index releases it.
int32_t CIfMenu::InsertItem(int32_t index, uint32_t flags, int32_t command, CIfMenu* submenu, const char16_t* text)
{
    const int32_t count = GetItemCount();
    if (index == -1)
        index = count;
    if (index < 0 || index > count)
    {
        if (submenu != nullptr)
            submenu->Release();
        return 0;
    }
    CIfMenuItem* item = submenu;
    if (submenu != nullptr)
    {
        submenu->Init(this, flags | SubmenuFlag | CheckedFlag, -1, text);
    }
    else
    {
        item = new CIfMenuItem;
        item->Init(this, flags, command, text);
    }
    m_items.insert(m_items.begin() + index, item);
    return 1;
}

void CIfMenu::Destroy()
{
    // The active reference and the items go first, because the base call at the end may delete the
    // menu.
    SetActive(nullptr);
    for (CIfMenuItem* item : m_items)
    {
        item->m_parent = nullptr;
        item->Destroy();
    }
    m_items.clear();
    CIfMenuItem::Destroy();
}

int32_t CIfMenu::CloseWindow()
{
    // Removing windows can drop references, so the menu holds itself until its items and its own
    // window are closed.
    CRefCountedPtr<CIfMenu> hold(this);
    for (CIfMenuItem* item : m_items)
        item->CloseWindow();
    return CIfMenuItem::CloseWindow();
}

int32_t CIfMenu::Open(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet)
{
    CRefCountedPtr<CIfMenu> hold(this);
    styleSet = StyleOrDefault(styleSet);
    // A top menu opens as a bar unless ColumnsFlag asks for a popup; it gets no window of its own,
    // only its items do.
    if (m_parent == nullptr && (flags & ColumnsFlag) == 0)
        return OpenBar(rect, flags, styleSet);
    if (m_parent == nullptr)
        return OpenColumns(rect, flags, styleSet, false);
    // A submenu lays its items out first, so that a menu that fits nowhere shows nothing; they stay hidden until
    // the pointer reaches the submenu.
    if (CIfMenuItem::Open(rect, flags, styleSet) == 0)
        return 0;
    // The items go beside the submenu's own row. Opening an item that is itself a submenu comes
    // back here, so the deeper levels are laid out in the same pass, and a failure there fails
    // this level too.
    if (OpenColumns(GetRect(), flags & ~ColumnsFlag, styleSet, true) == 0)
    {
        CIfMenuItem::CloseWindow();
        return 0;
    }
    return 1;
}

// Places the items in one row. With a factor of 1 and a left edge of 0 they cover 0 to 100, then
// 200 to 300. Separators are skipped and take no room.
int32_t CIfMenu::OpenBar(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet)
{
    const SIfStyleData& style = InterfaceStyleData();
    const int32_t height = Scaled(ItemHeightUnits, style.unitY);
    const int32_t width = Scaled(BarItemWidthUnits, style.unitX);
    const int32_t step = Scaled(BarItemStepUnits, style.unitX);
    const bool leftwards = (flags & OpenLeftFlag) != 0;
    // Opening upwards puts the row at the bottom of the given rectangle, otherwise it goes at the
    // top.
    const int32_t top = (flags & OpenUpFlag) != 0 ? rect.bottom - height : rect.top;
    int32_t x = leftwards ? rect.right - width : rect.left;
    const int32_t count = GetItemCount();
    for (int32_t k = 0; k < count; ++k)
    {
        // Going leftwards the items are taken from last to first, so they still read in order from
        // left to right.
        CIfMenuItem* item = m_items[static_cast<size_t>(leftwards ? count - 1 - k : k)];
        if ((item->m_flags & SeparatorFlag) != 0)
            continue;
        const SIfRect place{x, top, x + width, top + height};
        if (item->Open(place, TopEdgeFlag | BottomEdgeFlag, styleSet) == 0)
            return 0;
        x += leftwards ? -step : step;
    }
    // The rectangle is trimmed to the items placed. By now x is one step too far: after two items
    // from 0 it is 400, and 400 - 200 + 100 gives the right edge, 300.
    m_rect = rect;
    if (leftwards)
        m_rect.left = x + step;
    else
        m_rect.right = x - step + width;
    m_flags |= OpenFlag;
    return 1;
}

int32_t CIfMenu::OpenColumns(const SIfRect& anchor, uint32_t flags, CIfStyleSet* styleSet, bool hidden)
{
    const SIfStyleData& style = InterfaceStyleData();
    // At least one pixel, because the height is a divisor below.
    const int32_t height = std::max(1, Scaled(ItemHeightUnits, style.unitY));
    // Holds positions in m_items rather than items, so that the neighbours can be tested for
    // separators later.
    std::vector<size_t> shown;
    for (size_t i = 0; i < m_items.size(); ++i)
        if ((m_items[i]->m_flags & SeparatorFlag) == 0)
            shown.push_back(i);
    const int32_t count = static_cast<int32_t>(shown.size());

    // The widest caption in the menus' font, inside the frame.
    CIfStyleSet* fontSet = GetStyleSet(DefaultStyleSet);
    if (fontSet == nullptr)
        fontSet = styleSet;
    CIfFont* font = fontSet != nullptr ? GetStateFont(fontSet->GetState(0)) : nullptr;
    int32_t width = 0;
    for (size_t i : shown)
    {
        const CWStr& caption = m_items[i]->m_caption;
        if (font != nullptr && !caption.IsEmpty())
            width = std::max(width, TextSizeWidth(MeasureTextLine(caption.c_str(),
                                                                  CaptionFormat::AlignLeft | CaptionFormat::AlignTop,
                                                                  font, nullptr, nullptr, nullptr, nullptr, nullptr)));
    }
    if (styleSet != nullptr)
        width += styleSet->FrameLeft() + styleSet->FrameRight();
    // Without a font or captions the width could be 0, and the items would then have no area.
    width = std::max(width, 1);

    // Downwards from the anchor's top or upwards from its bottom, flipping when the other way has more room.
    const int32_t screenWidth = InterfaceScreenWidth();
    const int32_t screenHeight = InterfaceScreenHeight();
    bool up = (flags & OpenUpFlag) != 0;
    const int32_t roomDown = screenHeight - anchor.top;
    const int32_t roomUp = anchor.bottom;
    // On a screen 600 high with an anchor from 500 to 524, ten items of 24 need 240 but have 100
    // below and 524 above, so the menu flips and starts at 524 - 240 = 284.
    if (count * height > (up ? roomUp : roomDown) && (up ? roomDown : roomUp) > (up ? roomUp : roomDown))
        up = !up;
    const int32_t perColumn = std::max(1, (up ? roomUp : roomDown) / height);
    // Rounds up: ten items at four per column make (10 + 3) / 4 = 3 columns, the last one holding
    // two.
    const int32_t columns = count == 0 ? 0 : (count + perColumn - 1) / perColumn;
    const int32_t rows = std::min(count, perColumn);

    // Beside the anchor: to the right unless asked for the left, else the other side, else nowhere.
    const int32_t total = columns * width;
    const bool rightFits = anchor.right + total <= screenWidth;
    const bool leftFits = anchor.left - total >= 0;
    bool left = (flags & OpenLeftFlag) != 0;
    if (left ? !leftFits : !rightFits)
        left = !left;
    // When neither side fits, the method gives up before any item has been opened, so there is
    // nothing to undo.
    if (left ? !leftFits : !rightFits)
        return 0;
    const int32_t x0 = left ? anchor.left - total : anchor.right;
    const int32_t y0 = up ? anchor.bottom - rows * height : anchor.top;

    for (int32_t k = 0; k < count; ++k)
    {
        const size_t index = shown[static_cast<size_t>(k)];
        const int32_t column = k / perColumn;
        const int32_t row = k % perColumn;
        // The last column may be short: with ten items at four per column it holds 10 - 8 = 2, so
        // its second row gets the bottom edge.
        const int32_t inColumn = std::min(perColumn, count - column * perColumn);
        uint32_t edges = 0;
        // A separator has no row. The items on either side of it get an edge there instead, as at
        // the ends of a column.
        if (row == 0 || (index > 0 && (m_items[index - 1]->m_flags & SeparatorFlag) != 0))
            edges |= TopEdgeFlag;
        if (row == inColumn - 1 ||
            (index + 1 < m_items.size() && (m_items[index + 1]->m_flags & SeparatorFlag) != 0))
            edges |= BottomEdgeFlag;
        const int32_t x = x0 + column * width;
        const int32_t y = y0 + row * height;
        // CheckedFlag reaches submenus only; CIfMenuItem::Open ignores it for plain items, so
        // their check marks are kept.
        const uint32_t itemFlags = edges | CheckedFlag | (hidden ? HiddenFlag : 0u);
        if (m_items[index]->Open({x, y, x + width, y + height}, itemFlags, styleSet) == 0)
            return 0;
    }
    // A submenu's m_rect must stay its row in the parent, since its items are anchored to it. Only
    // a top menu, which has no row, records the whole block.
    if (m_parent == nullptr)
    {
        m_rect = {x0, y0, x0 + total, y0 + rows * height};
        m_flags |= OpenFlag;
    }
    return 1;
}

void CIfMenu::Highlight(CIfMenuItem* item)
{
    // The climb ends at the top menu, which has no row to highlight.
    if (m_parent != nullptr)
    {
        m_parent->Highlight(item);
        SetFlags(HighlightFlag, 0);
    }
}

void CIfMenu::Unhighlight(CIfMenuItem* item)
{
    // A submenu given as the item itself keeps its highlight, while the menus above it still clear
    // theirs.
    if (item != this)
        SetFlags(0, HighlightFlag);
    if (m_parent != nullptr)
        m_parent->Unhighlight(item);
}

int32_t CIfMenu::ShowCommand(int32_t cmd)
{
    CRefCountedPtr<CIfMenu> hold(this);
    CIfMenu* root = Root();
    // An active menu is dismissed before any visibility changes, so submenus are already hidden
    // and the callback has run.
    if (root != nullptr && root->m_active != nullptr)
        root->CloseMenu(true);
    if (m_parent != nullptr)
        CIfMenuItem::ShowCommand(cmd);
    for (CIfMenuItem* item : m_items)
        if (cmd != 0 || (item->m_flags & SubmenuFlag) != 0)
            item->ShowCommand(cmd);
    return cmd;
}

int32_t CIfMenu::OnMouseMove(int32_t x, int32_t y, uint32_t flags)
{
    return CIfMenuItem::OnMouseMove(x, y, flags);
}

int32_t CIfMenu::OnLButtonDown(int32_t x, int32_t y, uint32_t flags)
{
    return CIfMenuItem::OnLButtonDown(x, y, flags);
}

int32_t CIfMenu::Popup(const SIfRect& rect, uint32_t flags, CIfStyleSet* styleSet)
{
    CRefCountedPtr<CIfMenu> hold(this);
    if (Open(rect, flags, styleSet) == 0)
        return 0;
    // Gaining the focus is what activates the menu, through OnFocus; without it the pointer would
    // not be tracked.
    CIfDesktop::SetFocusWindow(this, 1);
    return 1;
}

// Searches depth first and returns the first hit: an item's own row is tested before the items of
// its submenu. Null means the point is off the shown items.
CIfMenuItem* CIfMenu::ItemFromPoint(int32_t x, int32_t y)
{
    for (CIfMenuItem* item : m_items)
    {
        if (item->IsShown() && item->HitTest(x, y) != 0)
            return item;
        if ((item->m_flags & SubmenuFlag) != 0)
            if (CIfMenuItem* inner = static_cast<CIfMenu*>(item)->ItemFromPoint(x, y))
                return inner;
    }
    return nullptr;
}

// Hides the contents of the submenus at every depth. The items of the menu it is called on stay
// visible, so a bar remains after closing.
void CIfMenu::HideSubmenus()
{
    for (CIfMenuItem* item : m_items)
    {
        if ((item->m_flags & SubmenuFlag) == 0)
            continue;
        auto* submenu = static_cast<CIfMenu*>(item);
        submenu->ShowItems(false);
        submenu->HideSubmenus();
    }
}

void CIfMenu::CloseMenu(bool dismissed)
{
    CRefCountedPtr<CIfMenu> root(Root());
    root->HideSubmenus();
    root->ClearHighlights();
    // The active item is cleared before the callback and the focus change, so a focus loss caused
    // by either finds the menu inactive and does not close it again.
    root->SetActive(nullptr);
    if (dismissed)
        root->Notify(IfMenuDismissed, 0, 0);
    CIfWindow* focus = CIfDesktop::GetFocusWindow();
    if (focus != nullptr)
    {
        // The focus is dropped only if it is still inside this menu tree, so a window that the
        // callback has just focused keeps it.
        auto* item = dynamic_cast<CIfMenuItem*>(focus);
        if (item != nullptr && item->Root() == root.Get())
            CIfDesktop::SetFocusWindow(nullptr, 0);
    }
}

void CIfMenu::Notify(int32_t message, int32_t wParam, int32_t lParam)
{
    if (m_callback)
    {
        // Calls a copy, so the callback may replace or clear m_callback while it is running.
        const Callback callback = m_callback;
        callback(this, message, wParam, lParam);
    }
}

void CIfMenu::SetActive(CIfMenuItem* item)
{
    if (item == m_active)
        return;
    // The root's hold on itself is not counted: the owner holds the root.
    if (item != nullptr && item != this)
        item->AddRef();
    // The new item is referenced and stored before the old one is released, so m_active never
    // points to an item that the release destroys.
    CIfMenuItem* previous = m_active;
    m_active = item;
    if (previous != nullptr && previous != this)
        previous->Release();
}

void CIfMenu::ClearHighlights()
{
    for (CIfMenuItem* item : m_items)
    {
        item->SetFlags(0, HighlightFlag);
        if ((item->m_flags & SubmenuFlag) != 0)
            static_cast<CIfMenu*>(item)->ClearHighlights();
    }
}

void CIfMenu::ShowItems(bool show)
{
    for (CIfMenuItem* item : m_items)
        if ((item->m_flags & SeparatorFlag) == 0)
            item->SetFlags(show ? 0 : HiddenFlag, show ? HiddenFlag : 0);
}
