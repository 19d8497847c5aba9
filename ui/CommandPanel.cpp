#include "ui/CommandPanel.h"

#include "app/state/CGame.h"
#include "core/CRefCountedPtr.h"
#include "core/Translation.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ui/CGameInterface.h"
#include "ui/CTextWindow.h"
#include "ui/FitTextToWidth.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceWindows.h"
#include "ui/KeyBindingTable.h"
#include "ui/LayoutFiles.h"
#include "ui/PortraitOptions.h"
#include "ui/ShortcutText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr uint32_t ButtonStyle = 0x90000000u;
constexpr uint32_t HiddenStyle = 0x80000000u;
constexpr uint32_t CountTextStyle = 0x90800002u;
constexpr int32_t NoId = 0xFFFF;
constexpr int32_t GridStyleSet = 100;
constexpr int32_t PageBackStyleSet = 30;
constexpr int32_t PageForwardStyleSet = 29;
constexpr int32_t SeparatorStyleSet = 50;
constexpr int32_t CountStyleSet = 39;
constexpr int32_t TooltipStyleSet = 19;
constexpr int32_t LastMagicCommand = 195;
constexpr int32_t DisabledLook = 1;
constexpr int32_t ActivatedEvent = 0;
constexpr int32_t InitEvent = 1;
constexpr int32_t ClosedEvent = 2;

CommandPanelHooks g_panelHooks;

CLocalPlayer* Local()
{
    return CGame::GetLocalController();
}

std::vector<CGeneric*> LiveSelection()
{
    CLocalPlayer* local = Local();
    const CPlayer* player = local != nullptr ? local->GetPlayer() : nullptr;
    return player != nullptr ? local->GetSelection(player->GetWorldIndex()) : std::vector<CGeneric*>{};
}

bool StyleSetExists(int32_t number)
{
    return number >= 0 && number < GetStyleSetCount() && GetStyleSet(number) != nullptr;
}

bool HasDisabledLook(int32_t styleSet)
{
    const CIfStyleSet* set = StyleSetExists(styleSet) ? GetStyleSet(styleSet) : nullptr;
    return set != nullptr && set->GetState(DisabledLook) != nullptr;
}

float PanelScale()
{
    const int32_t width = GetInterfaceScreenWidth();
    return width > 0 ? static_cast<float>(width) / 640.0f : 1.0f;
}

SIfRect Offset(SIfRect rect, int32_t dx, int32_t dy)
{
    rect.left -= dx;
    rect.right -= dx;
    rect.top -= dy;
    rect.bottom -= dy;
    return rect;
}

SIfRect LayoutItem(const PanelLayout& layout, int32_t item)
{
    return item >= 0 && static_cast<size_t>(item) < layout.items.size() ? layout.items[static_cast<size_t>(item)]
                                                                         : SIfRect{};
}

// Shortcut text of a command's binding (empty when unbound), with the usual or a given prefix.
CWStr ShortcutLine(int32_t command, const char* prefixKey)
{
    const int32_t row = ShortcutIndex(command);
    if (row < 0 || row >= KeyBindingCount)
        return CWStr();
    const KeyBinding& binding = GetKeyBindingTable()[row];
    if (binding.key == 0)
        return CWStr();
    CWStr text;
    if (prefixKey == nullptr)
    {
        FormatShortcutKey(row, binding.key, binding.modifier, text, true);
        return text;
    }
    TranslateToStr(text, prefixKey);
    CWStr key;
    FormatShortcutKey(row, binding.key, binding.modifier, key, false);
    text += key;
    return text;
}

} // namespace

void SetCommandPanelHooks(const CommandPanelHooks& hooks)
{
    g_panelHooks = hooks;
}

int32_t& PanelTooltipsSwitch()
{
    return PortraitOptions().panelTooltips;
}

int32_t& ShortcutLinesSwitch()
{
    return PortraitOptions().shortcutLines;
}

CCommandPanel& GetCommandPanel()
{
    static CCommandPanel panel;
    return panel;
}

const CCommandButtonArray* CCommandPanel::List() const
{
    if (g_panelHooks.commandList != nullptr)
        return g_panelHooks.commandList();
    const CLocalPlayer* local = Local();
    return local != nullptr ? &local->GetCommandButtons() : nullptr;
}

SCommandChoice CCommandPanel::Choice() const
{
    SCommandChoice choice;
    choice.mode = m_mode;
    if (g_panelHooks.simpleMode != nullptr)
        choice.simple = g_panelHooks.simpleMode();
    else if (const CLocalPlayer* local = Local())
        choice.simple = local->GetAdvancedMode() == 0;
    choice.styleSetExists = &StyleSetExists;
    return choice;
}

void CCommandPanel::Build(CIfDialog* owner)
{
    Detach();
    m_owner = owner;
    if (owner == nullptr)
        return;
    const PanelLayout& layout = GetPanelLayout(1);
    const bool noTab = (GetMissionInterfaceOptions() & InterfaceOption::NoUnitsTab) != 0;
    const SIfRect i1 = LayoutItem(layout, 1);
    const SIfRect i2 = LayoutItem(layout, noTab ? 11 : 2);
    const SIfRect i3 = LayoutItem(layout, noTab ? 12 : 3);
    const int32_t originX = std::min({i1.left, i2.left, i3.left});
    const int32_t originY = std::min({i1.top, i2.top, i3.top});
    m_areaA = Offset(i2, originX, originY);
    m_areaB = Offset(i3, originX, originY);
    SIfRect client;
    owner->GetClientRect(client);

    // The page buttons: the frame plus a whole number of pictures, at the right end of area A.
    const CIfStyleSet* pageSet = StyleSetExists(PageBackStyleSet) ? GetStyleSet(PageBackStyleSet) : nullptr;
    const int32_t c = pageSet != nullptr ? std::abs(pageSet->heightWord) : 0;
    const CIfStyleState* pageState = pageSet != nullptr ? pageSet->GetState(0) : nullptr;
    const int32_t p = pageState != nullptr ? pageState->pieces[0].source.Height() : 0;
    const int32_t h = p > 0 ? c + p * ((client.Height() / 2 - c) / p) : client.Height() / 2;
    const int32_t w = pageSet != nullptr ? std::abs(pageSet->widthWord) : 0;
    const int32_t middle = (m_areaA.top + m_areaA.bottom) / 2;
    const SIfRect forward{m_areaA.right - w, middle - h, m_areaA.right, middle};
    const SIfRect back{m_areaA.right - w, middle, m_areaA.right, middle + h};
    const auto pageButton = [&](const SIfRect& rect, int32_t id, int32_t set)
    {
        auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
        const int32_t made =
            button->CreateEx(CWStr(), HiddenStyle, 0, rect, owner, id, StyleSetExists(set) ? GetStyleSet(set) : nullptr);
        return made != 0 ? button.Get() : nullptr;
    };
    m_pageForward = pageButton(forward, PanelId::PageForward, PageForwardStyleSet);
    m_pageBack = pageButton(back, PanelId::PageBack, PageBackStyleSet);
    m_areaA.right -= w;
    m_areaB.right -= w;

    // The grid: style set 100 gives the cell, else 16 by 16 (scaled) in two rows.
    const float scale = PanelScale();
    const int32_t areaHeight = m_areaA.Height();
    const CIfStyleSet* grid = GetStyleSetCount() > GridStyleSet ? GetStyleSet(GridStyleSet) : nullptr;
    if (grid != nullptr && grid->widthWord != 0)
    {
        m_grid.cellWidth = std::abs(grid->widthWord);
        m_grid.cellHeight = std::max(std::abs(grid->heightWord), 1);
        m_grid.rows = std::max(areaHeight / m_grid.cellHeight, 1);
        m_grid.gap = m_grid.rows < 2 ? static_cast<int32_t>(2 * scale)
                                     : std::max((areaHeight - m_grid.cellHeight * m_grid.rows) / (m_grid.rows - 1), 0);
    }
    else if (grid != nullptr)
    {
        m_grid.cellHeight = (areaHeight - static_cast<int32_t>(2 * scale)) / 2;
        m_grid.rows = 2;
        const CIfStyleState* state = grid->GetState(0);
        const SIfRect picture = state != nullptr ? state->pieces[0].source : SIfRect{};
        m_grid.cellWidth = picture.Height() > 0 ? picture.Width() * m_grid.cellHeight / picture.Height() : 0;
        m_grid.gap = static_cast<int32_t>(2 * scale);
    }
    else
    {
        m_grid.cellWidth = static_cast<int32_t>(16 * scale);
        m_grid.cellHeight = static_cast<int32_t>(16 * scale);
        m_grid.rows = 2;
        m_grid.gap = 0;
    }
    m_tooltipWidth = grid != nullptr ? 10 * std::abs(m_grid.cellWidth) : static_cast<int32_t>(50 * scale);
    const CIfStyleSet* separator = GetStyleSetCount() > SeparatorStyleSet ? GetStyleSet(SeparatorStyleSet) : nullptr;
    m_grid.separatorWidth = separator != nullptr ? std::abs(separator->widthWord) : 0;
    if (List() != nullptr)
        UpdateFromSelection(0);
}

void CCommandPanel::Detach()
{
    ClearButtons();
    for (CIfButton** page : {&m_pageBack, &m_pageForward})
    {
        if (*page != nullptr && m_owner != nullptr)
            (*page)->Destroy();
        *page = nullptr;
    }
    m_owner = nullptr;
    m_mode = PanelMode::Nothing;
    m_shownObject = 0;
    m_firstRecord = 0;
    m_lastRecord = -1;
    m_drag = SDrag{};
    m_seen = SSeen{};
}

void CCommandPanel::Reset()
{
    m_mode = PanelMode::Nothing;
    m_shownObject = 0;
}

int32_t CCommandPanel::UpdateFromSelection(int32_t force)
{
    if (m_owner == nullptr)
        return 1;
    const std::vector<CGeneric*> selection =
        g_panelHooks.selectionCount != nullptr ? std::vector<CGeneric*>{} : LiveSelection();
    const int32_t count =
        g_panelHooks.selectionCount != nullptr ? g_panelHooks.selectionCount() : static_cast<int32_t>(selection.size());
    if (count <= 0)
    {
        m_shownObject = 0;
        m_mode = PanelMode::Nothing;
        ShowPageButtons(0);
        ClearButtons();
        return 1;
    }
    CGeneric* first = selection.empty() ? nullptr : selection.front();
    const uintptr_t object = g_panelHooks.selectedObject != nullptr ? g_panelHooks.selectedObject()
                                                                    : reinterpret_cast<uintptr_t>(first);
    bool own = false;
    if (g_panelHooks.selectionIsOwn != nullptr)
        own = g_panelHooks.selectionIsOwn();
    else if (first != nullptr && Local() != nullptr)
        own = first->GetPlayer() != nullptr && first->GetPlayer() == Local()->GetPlayer();
    bool building = false;
    if (g_panelHooks.selectionIsBuilding != nullptr)
        building = g_panelHooks.selectionIsBuilding();
    else if (first != nullptr)
        building = (first->GetClassId() & ClassIds::Building) == ClassIds::Building;

    if (count == 1)
    {
        if (object == m_shownObject && m_mode != PanelMode::Group && force == 0)
            return 1;
        m_mode = building ? PanelMode::Building : PanelMode::Single;
    }
    else
        m_mode = PanelMode::Group;
    m_own = own;
    m_shownObject = object;
    if (!own)
    {
        ShowPageButtons(0);
        ClearButtons();
        return 1;
    }
    LayoutButtons(0);
    SetPageButtonStates();
    return 1;
}

void CCommandPanel::ClearButtons()
{
    for (SSlot& slot : m_slots)
    {
        if (slot.count != nullptr)
            slot.count->Destroy();
        if (slot.button != nullptr)
            slot.button->Destroy();
    }
    for (CIfStatic* separator : m_separators)
        separator->Destroy();
    m_slots.clear();
    m_buttons.clear();
    m_separators.clear();
}

CWStr CCommandPanel::TooltipText(const CCommandButton& record) const
{
    if (PanelTooltipsSwitch() == 0 || InterfaceOptions().interfaceTooltips == 0)
        return CWStr();
    CWStr text = record.Alternative() && !record.Description().IsEmpty() ? record.Description() : record.Name();
    if (text.IsEmpty())
        return text;
    FitTextToWidth(text, m_tooltipWidth, TooltipStyleSet, -1, 1);
    if (record.HasShortcut() && ShortcutLinesSwitch() != 0)
    {
        const CWStr line = ShortcutLine(record.Command(), nullptr);
        if (!line.IsEmpty())
        {
            text += u"\n";
            text += line;
        }
    }
    const int32_t command = record.Command();
    if (command >= 50 && command <= 74)
    {
        const int32_t lastMagic = g_panelHooks.lastMagic != nullptr ? g_panelHooks.lastMagic() : -1;
        if (lastMagic >= 0 && command == lastMagic + 49)
        {
            const CWStr line = ShortcutLine(LastMagicCommand, "translateLastMagicCommandPrefix");
            if (!line.IsEmpty())
            {
                text += u"\n";
                text += line;
            }
        }
    }
    return text;
}

void CCommandPanel::AttachTooltip(SSlot& slot)
{
    if (slot.button == nullptr || slot.tooltip.IsEmpty())
        return;
    auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    tip->Create(slot.tooltip, slot.button, CTextWindow::MarkupFlag, nullptr, nullptr);
}

void CCommandPanel::ApplyState(SSlot& slot, const CCommandButton& record)
{
    if (slot.button == nullptr)
        return;
    if (record.Unavailable() && HasDisabledLook(slot.styleSet))
        slot.button->Enable(0);
    else if (record.Highlight())
        slot.button->SetCheck(1);
}

CIfButton* CCommandPanel::MakeButton(const SIfRect& rect, int32_t slot, int32_t styleSet, const CCommandButton& record)
{
    (void)record;
    auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
    const int32_t made =
        button->CreateEx(CWStr(), ButtonStyle, 0, rect, m_owner, PanelId::FirstButton + slot, GetStyleSet(styleSet));
    return made != 0 ? button.Get() : nullptr;
}

void CCommandPanel::LayoutButtons(int32_t first)
{
    m_firstRecord = first;
    ClearButtons();
    const CCommandButtonArray* list = List();
    if (list == nullptr || m_owner == nullptr)
    {
        m_lastRecord = -1;
        return;
    }
    SCommandGrid grid = m_grid;
    grid.area = m_mode == PanelMode::Group ? m_areaB : m_areaA;
    const SCommandPage page = LayoutCommandPage(*list, first, grid, Choice());
    for (const SPlacedCommand& placed : page.buttons)
    {
        const CCommandButton& record = (*list)[placed.record];
        SSlot slot;
        slot.record = placed.record;
        slot.styleSet = placed.styleSet;
        slot.unavailable = record.Unavailable();
        slot.highlight = record.Highlight();
        slot.button = MakeButton(placed.rect, static_cast<int32_t>(m_slots.size()), placed.styleSet, record);
        ApplyState(slot, record);
        const int32_t command = record.Command();
        if ((command == 29 || command == 30 || command == 36) && record.UseCount() > 1)
        {
            // The count sits in the button's bottom right corner, inset by a 1024th of the screen's width.
            const float inset = static_cast<float>(GetInterfaceScreenWidth()) / 1024.0f;
            const auto near = static_cast<int32_t>(std::lround(inset));
            const auto far = static_cast<int32_t>(std::ceil(inset - 0.5f));
            const CIfStyleSet* countSet = StyleSetExists(CountStyleSet) ? GetStyleSet(CountStyleSet) : nullptr;
            const int32_t textHeight =
                FontLineHeight(countSet != nullptr ? GetStateFont(countSet->GetState(0)) : nullptr);
            SIfRect rect{placed.rect.left + near, 0, placed.rect.right - far, placed.rect.bottom - far};
            rect.top = rect.bottom - textHeight;
            CWStr format;
            TranslateOrEmpty(format, "translateRPGUseCountFormat");
            std::u16string pattern = format.IsEmpty() ? std::u16string(u"%d") : std::u16string(format.c_str());
            const std::string number = std::to_string(record.UseCount());
            const size_t at = pattern.find(u"%d");
            const std::u16string digits(number.begin(), number.end());
            if (at != std::u16string::npos)
                pattern.replace(at, 2, digits);
            else
                pattern += digits;
            auto text = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
            if (text->Create(CWStr(pattern.c_str()), CountTextStyle, rect, m_owner, NoId,
                             countSet != nullptr ? GetStyleSet(CountStyleSet) : nullptr) != 0)
                slot.count = text.Get();
        }
        slot.tooltip = TooltipText(record);
        AttachTooltip(slot);
        m_buttons.push_back(slot.button);
        m_slots.push_back(std::move(slot));
    }
    for (const SIfRect& rect : page.separators)
    {
        auto separator = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        if (separator->Create(CWStr(), ButtonStyle, rect, m_owner,
                              PanelId::FirstSeparator + static_cast<int32_t>(m_separators.size()),
                              GetStyleSet(SeparatorStyleSet)) != 0)
            m_separators.push_back(separator.Get());
    }
    m_lastRecord = page.lastRecord;
}

void CCommandPanel::ShowPageButtons(int32_t show)
{
    for (CIfButton* page : {m_pageBack, m_pageForward})
    {
        if (page != nullptr)
            page->Show(show);
    }
}

void CCommandPanel::SetPageButtonStates()
{
    const CCommandButtonArray* list = List();
    const int32_t count = list != nullptr ? list->GetSize() : 0;
    const bool before = m_firstRecord > 0;
    const bool after = m_lastRecord < count - 1;
    ShowPageButtons(before || after ? 1 : 0);
    if (m_pageBack != nullptr)
        m_pageBack->Enable(before ? 1 : 0);
    if (m_pageForward != nullptr)
        m_pageForward->Enable(after ? 1 : 0);
}

void CCommandPanel::RefreshButtons()
{
    const CCommandButtonArray* list = List();
    if (list == nullptr || m_owner == nullptr)
        return;
    bool texts = false;
    const auto slots = static_cast<int32_t>(m_slots.size());
    for (int32_t k = 0; k < slots; ++k)
    {
        SSlot& slot = m_slots[static_cast<size_t>(k)];
        if (slot.styleSet < 0 || slot.record >= list->GetSize() || slot.button == nullptr)
            continue;
        const CCommandButton& record = (*list)[slot.record];
        if (record.Unavailable() != slot.unavailable)
        {
            slot.unavailable = record.Unavailable();
            if (HasDisabledLook(slot.styleSet))
            {
                if (slot.unavailable)
                    slot.button->SetCheck(0);
                slot.button->Enable(slot.unavailable ? 0 : 1);
            }
        }
        if (record.Highlight() != slot.highlight)
        {
            slot.highlight = record.Highlight();
            if (!slot.highlight || !record.Unavailable())
                slot.button->SetCheck(slot.highlight ? 1 : 0);
        }
        const int32_t wanted = CommandRecordStyleSet(record, Choice());
        if (wanted >= 0 && wanted != slot.styleSet)
        {
            const SIfRect rect = slot.button->GetRect();
            slot.button->Destroy();
            slot.styleSet = wanted;
            slot.button = MakeButton(rect, k, wanted, record);
            m_buttons[static_cast<size_t>(k)] = slot.button;
            ApplyState(slot, record);
            slot.tooltip = TooltipText(record);
            texts = true;
        }
    }
    if (texts)
    {
        for (SSlot& slot : m_slots)
        {
            if (slot.button != nullptr && slot.button->GetToolTip() == nullptr)
                AttachTooltip(slot);
        }
    }
}

void CCommandPanel::Step()
{
    if (m_owner == nullptr)
        return;
    SSeen seen;
    if (g_panelHooks.selectionCount != nullptr)
        seen.count = g_panelHooks.selectionCount();
    const std::vector<CGeneric*> selection =
        g_panelHooks.selectionCount != nullptr ? std::vector<CGeneric*>{} : LiveSelection();
    if (g_panelHooks.selectionCount == nullptr)
        seen.count = static_cast<int32_t>(selection.size());
    seen.object = g_panelHooks.selectedObject != nullptr
                      ? g_panelHooks.selectedObject()
                      : reinterpret_cast<uintptr_t>(selection.empty() ? nullptr : selection.front());
    const CCommandButtonArray* list = List();
    seen.records = list != nullptr ? list->GetSize() : -1;
    seen.simple = Choice().simple;
    if (!(seen == m_seen))
    {
        // The same object with another list or mode is built anew too.
        const bool sameObject = seen.count == m_seen.count && seen.object == m_seen.object;
        m_seen = seen;
        UpdateFromSelection(sameObject ? 1 : 0);
    }
    RefreshButtons();
}

int32_t CCommandPanel::ExecuteRecord(int32_t record)
{
    const CCommandButtonArray* list = List();
    if (list == nullptr || record < 0 || record >= list->GetSize())
        return 0;
    if (g_panelHooks.press != nullptr)
        return g_panelHooks.press(record);
    CLocalPlayer* local = Local();
    return local != nullptr ? local->PressCommandButton((*list)[record], record, nullptr) : 0;
}

int32_t CCommandPanel::OnEvent(int32_t event, int32_t id, int32_t argument)
{
    (void)argument;
    if (event == InitEvent)
        return 1;
    if (event == ClosedEvent)
    {
        m_shownObject = 0;
        return 1;
    }
    if (event != ActivatedEvent)
        return 0;
    if (id == PanelId::PageBack)
    {
        PageBack();
        return 1;
    }
    if (id == PanelId::PageForward)
    {
        PageForward();
        return 1;
    }
    const int32_t slot = id - PanelId::FirstButton;
    if (slot >= 0 && slot < static_cast<int32_t>(m_slots.size()))
    {
        ExecuteRecord(m_slots[static_cast<size_t>(slot)].record);
        return 1;
    }
    return 0;
}

void CCommandPanel::PageBack()
{
    const CCommandButtonArray* list = List();
    if (list == nullptr || m_firstRecord <= 0)
        return;
    const int32_t first = PageBackFirst(*list, m_firstRecord, m_grid.rows, Choice());
    if (first == m_firstRecord)
        return;
    LayoutButtons(first);
    SetPageButtonStates();
}

void CCommandPanel::PageForward()
{
    const CCommandButtonArray* list = List();
    if (list == nullptr || m_lastRecord >= list->GetSize() - 1)
        return;
    LayoutButtons(PageForwardFirst(*list, m_firstRecord, m_grid.rows, Choice()));
    SetPageButtonStates();
}

int32_t CCommandPanel::OnDragPage(int32_t x, int32_t y, uint32_t keyFlags, int32_t* heldX, int32_t* heldY)
{
    if ((keyFlags & (0x02u | 0x10u)) == 0)
    {
        m_drag = SDrag{};
        return -1;
    }
    if (!m_drag.active)
    {
        m_drag.active = true;
        m_drag.startX = x;
        m_drag.startY = y;
        return -1;
    }
    const int32_t dx = x - m_drag.startX;
    if (!m_drag.dragging)
    {
        const int32_t ax = std::abs(dx);
        const int32_t ay = std::abs(y - m_drag.startY);
        if (std::max(ax, ay) + std::min(ax, ay) / 2 < static_cast<int32_t>(5 * PanelScale()))
            return -1;
        m_drag.dragging = true;
    }
    m_drag.sum += dx;
    const CCommandButtonArray* list = List();
    const int32_t count = list != nullptr ? list->GetSize() : 0;
    if (std::abs(m_drag.sum) >= std::max(m_grid.cellHeight / 3, 1))
    {
        const int32_t sum = m_drag.sum;
        m_drag.sum = 0;
        if (sum < 0 && m_lastRecord < count - 1)
            PageForward();
        else if (sum > 0 && m_firstRecord > 0)
            PageBack();
    }
    if (heldX != nullptr)
        *heldX = m_drag.startX;
    if (heldY != nullptr)
        *heldY = m_drag.startY;
    return 2;
}

CIfButton* CCommandPanel::GetRecordButton(int32_t record) const
{
    for (const SSlot& slot : m_slots)
    {
        if (slot.record == record)
            return slot.button;
    }
    return nullptr;
}

CIfButton* CCommandPanel::GetButton(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)].button
                                                                     : nullptr;
}

const CWStr& CCommandPanel::GetTooltipText(int32_t slot) const
{
    static const CWStr none;
    return slot >= 0 && slot < static_cast<int32_t>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)].tooltip
                                                                     : none;
}

CIfStatic* CCommandPanel::GetCountText(int32_t slot) const
{
    return slot >= 0 && slot < static_cast<int32_t>(m_slots.size()) ? m_slots[static_cast<size_t>(slot)].count
                                                                     : nullptr;
}

CIfButton* CCommandPanel::GetPageButton(int32_t id) const
{
    return id == PanelId::PageBack ? m_pageBack : id == PanelId::PageForward ? m_pageForward : nullptr;
}
