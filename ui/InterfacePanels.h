#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"
#include "graphics/camera/CView.h"

#include <cstdint>

class CIfDialog;

// The panels along the bottom edge (status window, command panel window, units tab window) slide in and out
// together; the game views end above the panel area and follow it while it slides; the compass box sits in the
// current view's top right corner, clear of the status window. Main thread (and the game thread under the frame
// semaphore, for showing and hiding).

// Shows or hides the panels. Without the command panel window (a headless game, or the mission allows no panels)
// only the flag follows. Answers the panel flag as masked (0x10 or 0) when nothing had to change.
int32_t ShowPanelWindows(int32_t show, int32_t editor);

// The editor's panels: the status window beside the command panel window, and the side dialog (the editor's units
// tab window) that slides in sideways above the panels. Each answers its flag as masked (0x40 or 0, 0x20 or 0) when
// nothing had to change.
int32_t ShowEditorStatusWindow(int32_t show);
int32_t ShowEditorSidePanel(int32_t show);
// In the editor: ShowEditorStatusWindow; elsewhere nothing (0).
int32_t EditorOnlyForward(int32_t show);

// Where the editor's side dialog stands and slides: its rectangle where it is shown, and the left edges of its shown
// and hidden places (it slides sideways: vertical is 0). Its height follows the command panel window's place, shown
// (panelVisible) or hidden. With vertical set the rectangle stays at the layout's item (its hidden place).
struct SEditorSidePlace
{
    SIfRect rect;
    int32_t vertical = 0;
    int32_t shownPosition = 0;
    int32_t hiddenPosition = 0;
};
SEditorSidePlace EditorUnitsTabRect(int32_t vertical, int32_t panelVisible);

// The in-game windows pass every event here first; 1 when it was handled. Event 20 (shown, or a slide ended) puts
// the panels in line with the flags; the timer event steps the three panels' slides once per interface tick and lays
// the views out when the status window moved.
int32_t OnPanelEvent(CIfDialog* window, int32_t event, int32_t a, int32_t b);
// The slides step again at the present tick (the windows were made anew).
void ResetPanelSlideTick();
// Whether a window is one of those whose events go through OnPanelEvent.
bool IsPanelEventWindow(const CIfDialog* window);

// The panel area of the game (1) or editor (0) layout: its size on the bottom edge of the screen.
SIfRect GetPanelArea(int32_t game);
// An item of the game (1) or editor (0) panel layout; with toScreen moved down to the bottom edge.
SIfRect GetLayoutItem(int32_t index, int32_t game, int32_t toScreen);
// The game layout's command panel: items 1, 2 and 3 (11 and 12 in place of 2 and 3 without a units tab).
SIfRect GetCommandPanelRect();
// The game layout's units tab: items 4 and 5.
SIfRect GetUnitsTabRect();

// The rectangle the game views get: the whole screen down to `ViewHeight` below the panel area's top, following the
// command panel window while it slides.
CViewRect GameViewArea();
// Places the compass box in a view's top right corner (views 0 to 2; else nothing and 0), below the status window
// with scheme variant 0, above it with 1, when its top corners would lie in it. Answers 1 when placed.
int32_t LayoutCompass(int32_t view);

// A pausing dialog appears (1) or goes (0): the views stop being drawn and the current one is remembered in the
// interface flags; the resume draws them again (the side views by the side-views flag) and re-selects that view.
void SuspendGameCameras(int32_t suspend);

// The full-screen dialogs call it before they open: with flag clear every popup of the game's units tab closes and
// is released (with flag set the units tab refreshes itself, which it has nothing for yet).
void CloseUnitsTabPopups(int32_t flag);
// Pauses (1) or resumes (0) a game on this machine (game states 0 and 1): 0 with a local player, else 1. In any
// other state nothing happens and the state is answered.
int32_t PauseGame(int32_t pause);

// The bar's Tunnels button: the current view turns between surface and tunnels; a view on a world without tunnels
// (outside the editor) or on no world stays where it is and the button unchecks itself.
void ToggleTunnelsView();
