#pragma once

#include <cstdint>

// What graphics needs of the subsystems above it in the link order (the shell's main window, the frame-rate the
// overlay publishes, ...). The program fills the record at start-up; until then (and in tests) the defaults do
// nothing and answer 1.
struct GraphicsHooks
{
    // Sizes the main window so that its client area is width x height.
    int32_t (*setMainWindowClientSize)(int32_t width, int32_t height) = nullptr;
    int32_t (*removeMainWindowCaption)() = nullptr;
    // Gives the main window its frame back at 5, 5 with a 640 x 480 client area.
    int32_t (*restoreMainWindowFrame)() = nullptr;
    // Moves the main window to x, y at 640 x 480 and shows it.
    void (*moveMainWindow)(int32_t x, int32_t y) = nullptr;
    void (*dispatchWindowMessages)() = nullptr;
    // The interface's flag word (0 by default); bit 24 is set while a script has disabled the player's camera
    // movement.
    uint32_t (*interfaceFlags)() = nullptr;
    // Makes the interface show the surface (surface 1) or the tunnel level of the world of a view (0..2) that has an
    // interface layout; other views are left alone.
    void (*showWorldLevel)(int32_t view, int32_t surface) = nullptr;
    // Frame capture: on, the game ticks once per drawn frame whatever the time (frame dumps); off, at the game rate.
    void (*setCaptureMode)(int32_t on) = nullptr;
    // 1 while the loading screen is shown (0 by default).
    int32_t (*isLoadingScreenShown)() = nullptr;
};

// The installed record with every empty hook replaced by its default.
const GraphicsHooks& GetGraphicsHooks();
void SetGraphicsHooks(const GraphicsHooks& hooks);
