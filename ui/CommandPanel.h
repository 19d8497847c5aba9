#pragma once

#include "core/CWStr.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "objects/CShortcutList.h"
#include "ui/CommandPanelLayout.h"

#include <cstdint>
#include <vector>

class CGeneric;
class CIfAnimButton;
class CIfButton;
class CIfDialog;
class CIfStatic;
class CIfTexture;
class CProgressText;
class CTextWindow;

// Control ids of the command panel.
namespace PanelId
{
inline constexpr int32_t Portrait = 24576;
inline constexpr int32_t PageBack = 24588;
inline constexpr int32_t PageForward = 24589;
inline constexpr int32_t FirstButton = 24960;
inline constexpr int32_t FirstSeparator = 25088;
inline constexpr int32_t Production = 1675;
inline constexpr int32_t ProgressText = 26752;
} // namespace PanelId

// What the panel asks of the game: the local player's command list and selection, and the press of a button. Null
// members take the local player's own.
struct CommandPanelHooks
{
    const CCommandButtonArray* (*commandList)() = nullptr;
    // The live objects selected in the current world, whether the first is the local player's, and whether it is
    // a building.
    int32_t (*selectionCount)() = nullptr;
    bool (*selectionIsOwn)() = nullptr;
    bool (*selectionIsBuilding)() = nullptr;
    // An identity of the first selected object (equal while the same object stays selected; 0 for none).
    uintptr_t (*selectedObject)() = nullptr;
    bool (*simpleMode)() = nullptr;
    // The shown unit's last magic (-1: none; the units keep no last magic yet).
    int32_t (*lastMagic)() = nullptr;
    // Presses the button of a record; answers what the press answered.
    int32_t (*press)(int32_t record) = nullptr;
    // The first live selected object (the portrait's); null when the selection hooks above stand alone.
    CGeneric* (*firstObject)() = nullptr;
    // Centres the current view on the selection (a click on the portrait).
    void (*centerOnSelection)() = nullptr;
};
void SetCommandPanelHooks(const CommandPanelHooks& hooks);

// The command panel inside the command panel window: command buttons for what the selection can do, laid out by
// their positions in columns with paging by column, tooltips with name, description and shortcut, use counts, the
// buttons kept in step with their records every tick. Main thread (the per-tick refresh also on the game thread
// under the frame semaphore).
class CCommandPanel
{
public:
    // Computes the areas and the grid in the owner (the command panel window) and creates the page buttons; then the
    // panel shows the current selection.
    void Build(CIfDialog* owner);
    // Ends with the owner: every control released, the shown object forgotten.
    void Detach();
    // Builds the panel again for the current selection; with force also when the same single object stays. 1.
    int32_t UpdateFromSelection(int32_t force);
    // Every button against its record: availability, highlight, style set; tooltips again when a text changed.
    void RefreshButtons();
    // Once per interface tick while the panel is visible: a new selection (or a new list for the same one) builds
    // the panel again, then the buttons follow their records.
    void Step();
    // The panel's own visibility, which its window's showing and hiding set. The panel may be visible in a window
    // that is out (the interface shown with the panels out): it goes on following the selection, so the command
    // shortcuts find the records of the present selection, and it is in step when the panels come back. While it is
    // not visible (the interface hidden) it stands still and catches up at its next visible step.
    void SetVisible(int32_t visible) { m_visible = visible != 0; }
    int32_t IsVisible() const { return m_visible ? 1 : 0; }
    // The window's events: 1 when handled.
    int32_t OnEvent(int32_t event, int32_t id, int32_t argument);
    // Presses the button of a record (nothing outside the list); answers the press's answer.
    int32_t ExecuteRecord(int32_t record);
    void PageBack();
    void PageForward();
    // A right- or middle-button drag pages by column each third of a cell height moved sideways; 2 while dragging,
    // -1 otherwise. The pointer is held where the drag began (its place is written to *heldX, *heldY when given).
    int32_t OnDragPage(int32_t x, int32_t y, uint32_t keyFlags, int32_t* heldX = nullptr, int32_t* heldY = nullptr);
    void ClearButtons();
    void Reset();
    // The buttons' tooltips made again from the kept texts (all), then the portrait's unit tooltip when it is on.
    void RecreateTooltips(int32_t all);
    // A shown building's upgrade: the production button follows whether there is one.
    void RefreshProduction();

    int32_t GetMode() const { return m_mode; }
    int32_t GetFirstRecord() const { return m_firstRecord; }
    int32_t GetLastRecord() const { return m_lastRecord; }
    const SCommandGrid& GetGrid() const { return m_grid; }
    // The button of a record, or null.
    CIfButton* GetRecordButton(int32_t record) const;
    int32_t GetButtonCount() const { return static_cast<int32_t>(m_buttons.size()); }
    CIfButton* GetButton(int32_t slot) const;
    const CWStr& GetTooltipText(int32_t slot) const;
    CIfStatic* GetCountText(int32_t slot) const;
    int32_t GetSeparatorCount() const { return static_cast<int32_t>(m_separators.size()); }
    CIfButton* GetPageButton(int32_t id) const;
    CIfAnimButton* GetPortrait() const { return m_portrait; }
    CIfTexture* GetSelectionPicture(int32_t index) const
    {
        return index == 0 || index == 1 ? m_selectionPictures[index] : nullptr;
    }
    CTextWindow* GetPortraitTooltip() const { return m_portraitTooltip; }
    CIfAnimButton* GetProductionButton() const { return m_production; }
    CProgressText* GetProgressText() const { return m_progressText; }
    // The object the panel shows while it is still selected, else null.
    CGeneric* GetShownObject() const;

private:
    struct SSlot
    {
        CIfButton* button = nullptr;
        CIfStatic* count = nullptr;
        int32_t record = 0;
        int32_t styleSet = -1;
        bool unavailable = false;
        bool highlight = false;
        CWStr tooltip;
    };

    const CCommandButtonArray* List() const;
    SCommandChoice Choice() const;
    void LayoutButtons(int32_t first);
    void SetPageButtonStates();
    void ShowPageButtons(int32_t show);
    CIfButton* MakeButton(const SIfRect& rect, int32_t slot, int32_t styleSet, const CCommandButton& record);
    CWStr TooltipText(const CCommandButton& record) const;
    void AttachTooltip(SSlot& slot);
    void ApplyState(SSlot& slot, const CCommandButton& record);
    // The command, parameter and use count of a record whose tooltip was showing before a rebuild.
    struct STooltipTriple
    {
        bool set = false;
        int32_t command = 0;
        int32_t parameter = 0;
        int32_t useCount = 0;
    };
    STooltipTriple OpenTooltipTriple() const;
    // Shows the tooltip of the new button of that record at once when the pointer still rests on it.
    void ReopenTooltip(const STooltipTriple& triple);
    CGeneric* FirstObject() const;
    // Controls are made in screen pixels: a rectangle of the window's own coordinates at its present place.
    SIfRect ToScreen(const SIfRect& rect) const;
    void HoldShown(CGeneric* object);
    void ShowPortrait(int32_t show);
    void ReleasePortraitTooltip();
    void SetPortrait(CGeneric* object);
    void SetPortraitTooltip();
    // The upgrade's separator, production button, tooltip and progress text from x on.
    void LayoutProduction(int32_t x);
    void ClearProduction();

    CIfDialog* m_owner = nullptr;
    SCommandGrid m_grid;
    SIfRect m_areaA;
    SIfRect m_areaB;
    int32_t m_tooltipWidth = 0;
    CIfButton* m_pageBack = nullptr;
    CIfButton* m_pageForward = nullptr;
    CIfAnimButton* m_portrait = nullptr;
    // The portrait's own look, taken back when a type's picture gave it another.
    CIfStyleSet* m_portraitLook = nullptr;
    CIfTexture* m_selectionPictures[2] = {nullptr, nullptr};
    CTextWindow* m_portraitTooltip = nullptr;
    CIfAnimButton* m_production = nullptr;
    CProgressText* m_progressText = nullptr;
    CIfStatic* m_productionSeparator = nullptr;
    int32_t m_productionValue = 0;
    // The object the panel shows. No reference is held: reference counts are game state, which the interface of
    // one machine must not change; GetShownObject answers it only while the selection still holds it.
    CGeneric* m_shownRef = nullptr;
    std::vector<SSlot> m_slots;
    std::vector<CIfButton*> m_buttons;
    std::vector<CIfStatic*> m_separators;
    int32_t m_mode = PanelMode::Nothing;
    bool m_visible = true;
    int32_t m_firstRecord = 0;
    int32_t m_lastRecord = -1;
    uintptr_t m_shownObject = 0;
    bool m_own = false;
    // What the last step saw: selection count, first object, list length, simple mode.
    struct SSeen
    {
        int32_t count = -1;
        uintptr_t object = 0;
        int32_t records = -1;
        bool simple = false;
        bool operator==(const SSeen&) const = default;
    } m_seen;
    struct SDrag
    {
        bool active = false;
        bool dragging = false;
        int32_t startX = 0;
        int32_t startY = 0;
        int32_t sum = 0;
    } m_drag;
};

// The command panel of the command panel window (one for the program).
CCommandPanel& GetCommandPanel();

// The panel's console switches: tooltips on its buttons, and shortcut lines in them (both on at start).
int32_t& PanelTooltipsSwitch();
int32_t& ShortcutLinesSwitch();
