/*
 * Shows, hides, slides and places the command panel, status and units tab windows, and fits the
 * game views and compass around them. A show request starts the windows moving and records the
 * wanted state in the interface's flag word; the shown events then compare flags with windows and
 * start whatever is still missing. Timer events step the slides once a tick and lay the views out
 * again when a window has moved. The editor has its own variants, where the side dialog and the
 * command panel take turns. Camera suspension keeps the selected view in the same flag word.
 */
#include "ui/InterfacePanels.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ShellHooks.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/ToolkitHooks.h"
#include "editor/services/CEditorService.h"
#include "graphics/camera/CProjection.h"
#include "graphics/services/CRenderHooks.h"
#include "players/CLocalPlayer.h"
#include "ui/CGameInterface.h"
#include "ui/CommandPanel.h"
#include "ui/GameViews.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceWindows.h"
#include "ui/InterfaceOverlay.h"
#include "ui/LayoutFiles.h"
#include "world/CW.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace
{

constexpr int32_t PanelsEditorMode = InterfaceMode::Editor;
constexpr uint32_t SchemeVariantMask = 0x3u;
// The top two bits of the flag word hold the selected view plus one while the cameras are
// suspended.
constexpr int32_t SuspendedShift = 30;
constexpr uint32_t PanelInterfaceHidden = 1u << 12;
constexpr uint32_t SlidePhaseBits = 0xFF000000u;

// The interface tick of the last timer event that stepped the slides.
std::optional<uint32_t> g_lastSlideTick;

uint32_t& Flags()
{
    return GetInterfaceState().flags;
}

// With a mask of several bits, one set bit is enough for true; the camera suspension test relies
// on this, since its field holds a number.
bool FlagSet(uint32_t bit)
{
    return (Flags() & bit) != 0;
}

void SetFlag(uint32_t bit, bool on)
{
    Flags() = on ? Flags() | bit : Flags() & ~bit;
}

// A missing window counts as not sliding, so callers need no null check of their own.
bool Slides(const CIfDialog* window)
{
    return window != nullptr && window->GetSlidePhase() != 0;
}

void ShowIfPresent(CIfDialog* window, int32_t show)
{
    if (window != nullptr)
        window->Show(show);
}

// Drops the desktop's focus window when it is this one.
void DropFocus(CIfDialog* window)
{
    if (window != nullptr && CIfDesktop::GetFocusWindow() == window)
        CIfDesktop::SetFocusWindow(nullptr, 0);
}

// Called after shown events, when the panels may have changed place. Just the left and top edges
// are compared, so a window already in position is not moved again.
void PlaceSecondMessageWindow()
{
    CIfDialog* second = GetSecondMessageWindow();
    if (second == nullptr)
        return;
    const SIfRect place = GetSecondMessageWindowRect();
    const SIfRect& rect = second->GetRect();
    if (rect.left != place.left || rect.top != place.top)
        second->SetPosition(place.left, place.top, -1);
}

int32_t ShowGameVariant(int32_t show)
{
    CCommandPanelDialog* panel = GetCommandPanelWindow();
    if (panel == nullptr)
        return 0;
    // The flag decides, not the window: a repeated request does nothing even while the slide still
    // runs. The answer here is the raw flag bit, so callers should test it against zero and not
    // against 1.
    if (FlagSet(WindowFlag::CommandPanelShown) == (show != 0))
        return static_cast<int32_t>(Flags() & WindowFlag::CommandPanelShown);
    const int32_t on = show != 0 ? 1 : 0;
    ShowIfPresent(GetStatusWindow(), on);
    ShowIfPresent(panel, on);
    ShowIfPresent(GetUnitsTabWindow(), on);
    SetFlag(WindowFlag::CommandPanelShown | WindowFlag::UnitsTabShown | WindowFlag::StatusShown, on != 0);
    SetBarButtonCheck(BarId::Panel, on);
    return on;
}

// The editor's panel and status window; the side dialog (the editor's units tab window) goes first when shown.
int32_t ShowEditorVariant(int32_t show)
{
    if (FlagSet(WindowFlag::CommandPanelShown) == (show != 0))
        return static_cast<int32_t>(Flags() & WindowFlag::CommandPanelShown);
    CCommandPanelDialog* panel = GetCommandPanelWindow();
    CIfDialog* side = GetUnitsTabWindow();
    const int32_t on = show != 0 ? 1 : 0;
    // While the side dialog slides the request is dropped: the flags stay as they were, so the
    // same call made later is not taken for a repeat.
    if (panel == nullptr || Slides(side))
        return on;
    // With the side dialog out, this call just sends it away. The flags set below keep the
    // request, and EditorSideEvent20 moves the command panel once the side dialog is gone.
    if (side != nullptr && side->IsShown() != 0)
        side->Show(0);
    else
    {
        panel->Show(on);
        ShowIfPresent(GetStatusWindow(), on);
    }
    // UnitsTabShown is left alone, so EditorPanelEvent20 can bring the side dialog back after the
    // command panel has moved.
    SetFlag(WindowFlag::CommandPanelShown | WindowFlag::StatusShown, on != 0);
    SetBarButtonCheck(BarId::Panel, on);
    if (CGame::GetState() == CGame::StateEditor)
        EditorService().OnPanelsShown(on);
    return on;
}

// Brings the game's three windows in line with their flags after one has finished showing or
// hiding. A window that is meant to be hidden first gives up the focus. The correction waits until
// none of the three slides, and the command panel's visibility then stands for all three.
int32_t GameEvent20(CIfDialog* window)
{
    CIfDialog* status = GetStatusWindow();
    CIfDialog* panel = GetCommandPanelWindow();
    CIfDialog* tab = GetUnitsTabWindow();
    const bool hidden = (window == status && !FlagSet(WindowFlag::StatusShown)) ||
                        (window == panel && !FlagSet(WindowFlag::CommandPanelShown)) ||
                        (window == tab && !FlagSet(WindowFlag::UnitsTabShown));
    if (window != nullptr && hidden)
        DropFocus(window);
    if (!Slides(status) && !Slides(panel) && !Slides(tab) && panel != nullptr)
    {
        // While the interface is hidden the panels stay out, whatever their own flag says: they come back with it.
        const bool wanted = FlagSet(WindowFlag::CommandPanelShown) && !FlagSet(PanelInterfaceHidden);
        if (wanted != (panel->IsShown() != 0))
        {
            const int32_t on = wanted ? 1 : 0;
            ShowIfPresent(status, on);
            ShowIfPresent(panel, on);
            ShowIfPresent(tab, on);
        }
    }
    PlaceSecondMessageWindow();
    return 0;
}

// The event can come from more than one panel window in the same tick. The first one steps all
// three slides and stores the tick; the rest find it stored and return, so a slide does not run
// faster with more windows.
int32_t TimerEvent()
{
    const uint32_t tick = InterfaceTick();
    if (g_lastSlideTick == tick)
        return 1;
    GetCommandPanel().Step();
    CIfDialog* status = GetStatusWindow();
    if (status == nullptr)
    {
        g_lastSlideTick = tick;
        return 1;
    }
    // A copy, since the slide step below may change the window's own rectangle.
    const SIfRect before = status->GetRect();
    status->SlideStep(nullptr, 0, 0, 0);
    if (CIfDialog* panel = GetCommandPanelWindow())
        panel->SlideStep(nullptr, 0, 0, 0);
    if (CIfDialog* tab = GetUnitsTabWindow())
        tab->SlideStep(nullptr, 0, 0, 0);
    // Suspended cameras are skipped because SuspendGameCameras lays the views out itself when it
    // resumes.
    if (!(status->GetRect() == before) && !FlagSet(InterfaceFlag::CamerasSuspended))
        LayoutGameViews();
    g_lastSlideTick = tick;
    return 1;
}

bool Visible(const CIfDialog* window)
{
    return window != nullptr && window->IsShown() != 0;
}

bool HiddenBitOf(const CIfDialog* window)
{
    return window != nullptr && (window->GetState() & CIfWindow::HiddenBit) != 0;
}

// The side dialog made again where the command panel window now stands; it starts hidden (its flag is cleared while
// it is made, then put back).
void ReplaceEditorSideDialog(bool panelVisible)
{
    // Remembers which command panel position the new dialog is made for. Later comparisons with
    // the panel's visibility tell from it when the dialog must be made again.
    SetFlag(WindowFlag::EditorSidePlacedWithPanel, panelVisible);
    const bool sideShown = FlagSet(WindowFlag::UnitsTabShown);
    SetFlag(WindowFlag::UnitsTabShown, false);
    CreateUnitsTabWindow();
    // After this the flag may say shown while the new window is hidden; the caller or a later
    // shown event then shows it.
    SetFlag(WindowFlag::UnitsTabShown, sideShown);
}

// Does one step per event: if the command panel differs from its flag, a visible side dialog is
// sent away first, and the event that ends its slide comes back here to move the panel and status
// window.
void EditorSideEvent20()
{
    CIfDialog* side = GetUnitsTabWindow();
    CIfDialog* panel = GetCommandPanelWindow();
    if (panel != nullptr && !Slides(panel) && Visible(panel) != FlagSet(WindowFlag::CommandPanelShown))
    {
        if (Visible(side))
            side->Show(0);
        else
        {
            const int32_t on = FlagSet(WindowFlag::CommandPanelShown) ? 1 : 0;
            panel->Show(on);
            ShowIfPresent(GetStatusWindow(), on);
        }
    }
    if (!FlagSet(WindowFlag::UnitsTabShown))
        DropFocus(side);
}

// Settles the editor's windows in order: the command panel first, then the status window's hidden
// bit, then a side dialog made for the wrong panel position, and last the side dialog's own
// visibility. A panel that still has to move ends the work for this event, as its next shown event
// continues from there.
void EditorPanelEvent20()
{
    CIfDialog* panel = GetCommandPanelWindow();
    CIfDialog* status = GetStatusWindow();
    const bool wanted = FlagSet(WindowFlag::CommandPanelShown);
    const int32_t on = wanted ? 1 : 0;
    // A running slide of the status window stops where it is (its phase, the dialog state's top byte, cleared).
    if (status != nullptr && Slides(status))
        status->ModifyDialogState(SlidePhaseBits, 0);
    if (Visible(panel) != wanted)
    {
        // The panel is not null here: EditorEvent20 calls this just for the existing command panel
        // window.
        panel->Show(on);
        ShowIfPresent(status, on);
    }
    else
    {
        // Compares the hidden bits directly, to catch a status window left behind when its slide
        // was stopped above.
        if (status != nullptr && HiddenBitOf(status) != HiddenBitOf(panel))
            status->SetVisible(on, 0);
        if (Visible(panel) != FlagSet(WindowFlag::EditorSidePlacedWithPanel))
            ReplaceEditorSideDialog(Visible(panel));
        CIfDialog* side = GetUnitsTabWindow();
        if (side != nullptr && Visible(side) != FlagSet(WindowFlag::UnitsTabShown))
            side->Show(FlagSet(WindowFlag::UnitsTabShown) ? 1 : 0);
        else
            EditorSideEvent20();
    }
    if (!wanted)
    {
        DropFocus(panel);
        DropFocus(status);
    }
}

// Events of the bar and the status window start no correction here; they just place the second
// message window.
int32_t EditorEvent20(CIfDialog* window)
{
    if (window != nullptr && window == GetCommandPanelWindow())
        EditorPanelEvent20();
    else if (window != nullptr && window == GetUnitsTabWindow())
        EditorSideEvent20();
    PlaceSecondMessageWindow();
    return 0;
}

int32_t EditorTimerEvent()
{
    const uint32_t tick = InterfaceTick();
    if (g_lastSlideTick == tick)
        return 1;
    CIfDialog* status = GetStatusWindow();
    CIfDialog* panel = GetCommandPanelWindow();
    CIfDialog* side = GetUnitsTabWindow();
    // Returns without storing the tick, so another event in the same tick can still step the
    // slides once all three windows exist.
    if (status == nullptr || panel == nullptr || side == nullptr)
        return 1;
    const SIfRect statusBefore = status->GetRect();
    // The side dialog's edge bounds the editor's view area, so its movement counts as well as the
    // status window's.
    const SIfRect sideBefore = side->GetRect();
    // The end of a slide may make the side dialog again (at its event 20): each window is looked up anew.
    status->SlideStep(nullptr, 0, 0, 0);
    if (CIfDialog* sliding = GetCommandPanelWindow())
        sliding->SlideStep(nullptr, 0, 0, 0);
    side = GetUnitsTabWindow();
    if (side != nullptr)
        side->SlideStep(nullptr, 0, 0, 0);
    side = GetUnitsTabWindow();
    status = GetStatusWindow();
    // A window that has gone during the step counts as moved, which also keeps the comparisons off
    // a null pointer.
    const bool moved = status == nullptr || !(status->GetRect() == statusBefore) || side == nullptr ||
                       !(side->GetRect() == sideBefore);
    if (moved && !FlagSet(InterfaceFlag::CamerasSuspended))
        LayoutGameViews();
    g_lastSlideTick = tick;
    return 1;
}

// The left frame piece of a window's look (0 without one).
int32_t FrameWidthOf(const CIfDialog* window)
{
    const CIfStyleSet* set = window != nullptr ? window->GetStyleSetPtr() : nullptr;
    return set != nullptr ? set->FrameLeft() : 0;
}

// An empty rectangle is not ignored: one of all zeros stretches the result to the screen's origin.
SIfRect Union(const SIfRect& a, const SIfRect& b)
{
    return SIfRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// Right and bottom edges are outside: for a rectangle from 0 to 10, x 9 is inside and 10 is not.
bool Inside(const SIfRect& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

} // namespace

void ResetPanelSlideTick()
{
    // With no tick stored, the next timer event steps the slides even if it falls in the tick
    // already handled.
    g_lastSlideTick.reset();
}

int32_t ShowPanelWindows(int32_t show, int32_t editor)
{
    // Without the command panel window just the wish is recorded. A changed wish answers 0 even
    // for show, because nothing was shown.
    if (GetCommandPanelWindow() == nullptr)
    {
        const bool already = FlagSet(WindowFlag::CommandPanelShown) == (show != 0);
        SetFlag(WindowFlag::CommandPanelShown, show != 0);
        return already ? static_cast<int32_t>(Flags() & WindowFlag::CommandPanelShown) : 0;
    }
    if (editor != 0 || GetInterfaceState().mode == PanelsEditorMode)
        return ShowEditorVariant(show);
    return ShowGameVariant(show);
}

int32_t ShowEditorStatusWindow(int32_t show)
{
    const bool on = show != 0;
    if (FlagSet(WindowFlag::StatusShown) == on)
        return static_cast<int32_t>(Flags() & WindowFlag::StatusShown);
    CIfDialog* status = GetStatusWindow();
    CIfDialog* panel = GetCommandPanelWindow();
    CIfDialog* side = GetUnitsTabWindow();
    // If the status window is not open or the command panel slides, no window is moved, but the
    // flag and the bar button below still take the new state.
    if (status != nullptr && status->IsOpen() != 0 && !Slides(panel))
    {
        if (!Visible(panel))
            status->Show(on ? 1 : 0);
        else if (!Slides(side))
        {
            // The side dialog goes first, then the command panel window (the status window follows it at its event).
            if (Visible(side))
                side->Show(0);
            else
                panel->Show(0);
        }
    }
    SetFlag(WindowFlag::StatusShown, on);
    SetBarButtonCheck(BarId::StatusSwitch, on ? 1 : 0);
    return on ? 1 : 0;
}

int32_t ShowEditorSidePanel(int32_t show)
{
    if (GetInterfaceState().mode != PanelsEditorMode)
        return 0;
    CIfDialog* side = GetUnitsTabWindow();
    if (side == nullptr)
        return 0;
    const bool on = show != 0;
    if (FlagSet(WindowFlag::UnitsTabShown) == on)
        return static_cast<int32_t>(Flags() & WindowFlag::UnitsTabShown);
    CIfDialog* panel = GetCommandPanelWindow();
    // While the command panel slides just the flag changes; EditorPanelEvent20 acts on it at the
    // end of that slide.
    if (side->IsOpen() != 0 && !Slides(panel))
    {
        // A side dialog placed while the command panel window stood elsewhere is made again first.
        if (!Slides(side) && !Visible(side) && Visible(panel) != FlagSet(WindowFlag::EditorSidePlacedWithPanel))
        {
            ReplaceEditorSideDialog(Visible(panel));
            // The old pointer is stale after the dialog was made again, and the new lookup may
            // give null.
            side = GetUnitsTabWindow();
        }
        if (side != nullptr)
            side->Show(on ? 1 : 0);
    }
    SetFlag(WindowFlag::UnitsTabShown, on);
    return on ? 1 : 0;
}

int32_t EditorOnlyForward(int32_t show)
{
    return GetInterfaceState().mode == PanelsEditorMode ? ShowEditorStatusWindow(show) : 0;
}

// Works out the side dialog's rectangle and its two slide positions from layout item 2, widened by
// the frame of the second style set when there is one. For an item from x 10 to 110 with frames of
// 4, the shown position is 110, the hidden one 6 and the rectangle 6 to 114; with vertical 0 it
// moves right by 104, to 110 to 218.
SEditorSidePlace EditorUnitsTabRect(int32_t vertical, int32_t panelVisible)
{
    SEditorSidePlace place;
    const PanelLayout& layout = GetPanelLayout(0);
    SIfRect rect = GetLayoutItem(2, 0, 0);
    const CIfStyleSet* look = GetStyleSetCount() > 1 ? GetStyleSet(1) : nullptr;
    const int32_t left = look != nullptr ? look->FrameLeft() : 0;
    const int32_t right = look != nullptr ? look->FrameRight() : 0;
    const int32_t top = look != nullptr ? look->FrameTop() : 0;
    const int32_t bottom = look != nullptr ? look->FrameBottom() : 0;
    place.shownPosition = rect.right;
    rect.right += right;
    rect.left -= left;
    place.hiddenPosition = rect.left;
    // The bottom keeps ViewHeight below the command panel window's top, where that window stands shown or hidden.
    const int32_t height = GetInterfaceScreenHeight();
    const int32_t panelTop = GetLayoutItem(1, 0, 1).top;
    const int32_t windowTop = panelVisible != 0 ? panelTop : panelTop + layout.sizeY;
    // The panel's top cancels out. With screen height 768, sizeY 200 and ViewHeight 20, the bottom
    // is 588 with the panel visible and 788 with it hidden, before the frame is added.
    rect.bottom = windowTop + height + layout.ViewHeight - panelTop - layout.sizeY;
    rect.top -= top;
    rect.bottom += bottom;
    if (vertical == 0)
    {
        const int32_t shift = place.shownPosition - place.hiddenPosition;
        rect.left += shift;
        rect.right += shift;
    }
    place.rect = rect;
    place.vertical = 0;
    return place;
}

bool IsPanelEventWindow(const CIfDialog* window)
{
    // The null test comes first because a window not yet made also reads as null and would match.
    return window != nullptr && (window == GetInterfaceBar() || window == GetStatusWindow() ||
                                 window == GetCommandPanelWindow() || window == GetUnitsTabWindow());
}

// Sends shown and timer events to the editor's or the game's handler by the current mode. Shown
// events answer 0 and timer events 1; other events are ignored with 0.
int32_t OnPanelEvent(CIfDialog* window, int32_t event, int32_t a, int32_t b)
{
    (void)a;
    (void)b;
    const bool editor = GetInterfaceState().mode == PanelsEditorMode;
    if (event == IfEventShown)
        return editor ? EditorEvent20(window) : GameEvent20(window);
    if (event == IfEventTimer)
        return editor ? EditorTimerEvent() : TimerEvent();
    return 0;
}

SIfRect GetPanelArea(int32_t game)
{
    const PanelLayout& layout = GetPanelLayout(game != 0 ? 1 : 0);
    const int32_t height = GetInterfaceScreenHeight();
    // The panel area sits at the bottom left: height 768 and sizeY 200 give a top of 568.
    return SIfRect{0, height - layout.sizeY, layout.sizeX, height};
}

SIfRect GetLayoutItem(int32_t index, int32_t game, int32_t toScreen)
{
    const PanelLayout& layout = GetPanelLayout(game != 0 ? 1 : 0);
    // An index outside the layout's list gives an empty rectangle, so a layout with fewer items
    // can still be asked.
    if (index < 0 || static_cast<size_t>(index) >= layout.items.size())
        return {};
    SIfRect rect = layout.items[static_cast<size_t>(index)];
    if (toScreen != 0)
    {
        // Items are stored relative to the panel area's top. At height 768 and sizeY 200, an item
        // top of 50 becomes 618 on the screen.
        const int32_t shift = GetInterfaceScreenHeight() - layout.sizeY;
        rect.top += shift;
        rect.bottom += shift;
    }
    return rect;
}

// The bounding box of three layout items; without a units tab, items 11 and 12 take the place of 2
// and 3.
SIfRect GetCommandPanelRect()
{
    const bool noTab = (GetMissionInterfaceOptions() & InterfaceOption::NoUnitsTab) != 0;
    SIfRect rect = GetLayoutItem(1, 1, 1);
    rect = Union(rect, GetLayoutItem(noTab ? 11 : 2, 1, 1));
    return Union(rect, GetLayoutItem(noTab ? 12 : 3, 1, 1));
}

SIfRect GetUnitsTabRect()
{
    return Union(GetLayoutItem(4, 1, 1), GetLayoutItem(5, 1, 1));
}

// The views get what the panels leave free, measured from where the windows stand now, so the area
// grows and shrinks during a slide.
CViewRect GameViewArea()
{
    const int32_t height = GetInterfaceScreenHeight();
    CViewRect rect{0, 0, GetInterfaceScreenWidth(), height};
    if (const CCommandPanelDialog* panel = GetCommandPanelWindow())
    {
        const PanelLayout& layout = GetPanelLayout(1);
        // How far the command panel has slid down from its home. With height 768, sizeY 200 and
        // ViewHeight 20, the bottom is 588 at home and 688 after 100 pixels; the minimum keeps it
        // on the screen.
        const int32_t displacement = panel->GetRect().top - GetCommandPanelRect().top;
        rect.bottom = std::min(height, displacement + height - layout.sizeY + layout.ViewHeight);
    }
    const CIfDialog* side = GetInterfaceState().mode == PanelsEditorMode ? GetUnitsTabWindow() : nullptr;
    if (side != nullptr)
    {
        // In the editor the side dialog bounds the area on the side where it stands; on the right
        // its left frame overlaps the views.
        if (FlagSet(WindowFlag::EditorSideLeft))
            rect.left = side->GetRect().right;
        else
            rect.right = side->GetRect().left + FrameWidthOf(side);
    }
    return rect;
}

int32_t LayoutCompass(int32_t view)
{
    const CGameView* shown = GetGameView(view);
    if (view < 0 || view >= GameViewCount)
        return 0;
    // A view without a window of its own takes the whole free area, so the compass still gets a
    // place.
    const CViewRect area = shown != nullptr ? shown->GetRect() : GameViewArea();
    const auto size = static_cast<int32_t>(RenderHooks().GetScreenWidth() / 16.0f);
    CViewRect box{area.right - size, area.top, area.right, area.top + size};
    const CIfDialog* side = GetInterfaceState().mode == PanelsEditorMode ? GetUnitsTabWindow() : nullptr;
    // A sliding side dialog counts as present, so the compass keeps clear of its frame until the
    // slide ends.
    if (side != nullptr && (FlagSet(WindowFlag::UnitsTabShown) || Slides(side)))
    {
        box.left -= FrameWidthOf(side);
        box.right -= FrameWidthOf(side);
    }
    if (FlagSet(WindowFlag::StatusShown))
    {
        const CMinimapPanel* status = GetStatusWindow();
        const int32_t height = GetInterfaceScreenHeight();
        // Without a status window the rectangle has no width, so the corner tests below fail and
        // the box stays.
        const SIfRect rect = status != nullptr ? status->GetExtent() : SIfRect{0, height, 0, height};
        if (Inside(rect, box.left, box.top) || Inside(rect, box.right, box.top))
        {
            // Variant 0 moves the compass below the status window and variant 1 above it; for
            // other values it stays where it is.
            const uint32_t variant = Flags() & SchemeVariantMask;
            if (variant == 0)
            {
                box.top = rect.bottom;
                box.bottom = box.top + size;
            }
            else if (variant == 1)
            {
                box.bottom = rect.top;
                box.top = box.bottom - size;
            }
        }
    }
    SetCompassBox(box);
    return 1;
}

void CloseUnitsTabPopups(int32_t flag)
{
    auto* tab = dynamic_cast<CUnitsTabWindow*>(GetUnitsTabWindow());
    // Acts for a units tab window of kind 6 and a flag of 0. The cast gives null for a missing
    // window and for one of another class.
    if (tab == nullptr || tab->GetDialogKind() != 6 || flag != 0)
        return;
    tab->ClosePopups();
}

int32_t PauseGame(int32_t pause)
{
    const int32_t state = g_nGameState.load();
    // In states other than 0 and 1 nothing is paused and the state itself is the answer. Otherwise
    // the pause is passed on first, and the answer is 0, or 1 when there is no local player to
    // show the text.
    if (state != 0 && state != 1)
        return state;
    ShellHooks().PauseGame(pause);
    CLocalPlayer* local = CGame::GetLocalController();
    if (local == nullptr)
        return 1;
    local->ShowPauseText();
    return 0;
}

void SuspendGameCameras(int32_t suspend)
{
    if (suspend != 0)
    {
        if (FlagSet(InterfaceFlag::CamerasSuspended))
            return;
        // The view is stored plus one, so that view 0 differs from the 0 that means not suspended:
        // view 2 is kept as 3 and read back as 2.
        const auto stored = static_cast<uint32_t>(CProjection::GetCurrentViewIndex() + 1) & 0x3u;
        Flags() = (Flags() & ~InterfaceFlag::CamerasSuspended) | (stored << SuspendedShift);
        for (int32_t view = 0; view < GameViewCount; ++view)
        {
            // A view without a game view object is switched directly in the projection; resuming
            // makes the same choice.
            if (CGameView* game = GetGameView(view))
                game->SetActive(0);
            else
                CProjection::SetViewActive(view, 0);
        }
        return;
    }
    if (!FlagSet(InterfaceFlag::CamerasSuspended))
        return;
    const int32_t sideViews = FlagSet(WindowFlag::SideViews) ? 1 : 0;
    for (int32_t view = 0; view < GameViewCount; ++view)
    {
        // View 0 comes back on in any case, the others just when the side views are switched on.
        const int32_t active = view == 0 ? 1 : sideViews;
        if (CGameView* game = GetGameView(view))
            game->SetActive(active);
        else
            CProjection::SetViewActive(view, active);
    }
    // Read before the field is cleared below, which would lose the selected view.
    const auto stored = static_cast<int32_t>((Flags() & InterfaceFlag::CamerasSuspended) >> SuspendedShift);
    CProjection::SelectView(stored - 1);
    Flags() &= ~InterfaceFlag::CamerasSuspended;
    // Slides that ended during the suspension did not lay the views out, so it is done here once
    // the flag is clear.
    LayoutGameViews();
}

void ToggleTunnelsView()
{
    const CGameView* view = GetGameView(CProjection::GetCurrentViewIndex());
    const int32_t slot = view != nullptr ? view->GetShownWorldSlot() : -1;
    const CW* world = slot >= 0 ? CGame::GetWorld(slot) : nullptr;
    const bool surface = GetShownLevel() == 0;
    // Going down needs a world with tunnels, except in the editor; coming back up needs just a
    // world. A refusal also clears the bar button's check.
    if (world == nullptr || (surface && world->m_bHasTunnels == 0 && CGame::GetState() != CGame::StateEditor))
    {
        SetBarButtonCheck(BarId::Tunnels, 0);
        return;
    }
    SetGameViewMode(surface ? 0 : 1, -1);
}
