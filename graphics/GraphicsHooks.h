#pragma once

#include <cstdint>

class CIfDialog;
class CRefObject;
class CStream;
class CVideoPictures;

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
    // Clears bits of the interface's flag word.
    void (*clearInterfaceFlags)(uint32_t bits) = nullptr;

    // Whether the main window is in the foreground (1 by default: a program without a window draws).
    int32_t (*isMainWindowForeground)() = nullptr;
    // The mouse position in eighths of a pixel; false (the default) when there is no mouse.
    bool (*getMousePosition)(int32_t& x, int32_t& y) = nullptr;
    // The state byte of a key by its keyboard code (0x2A left Shift, 0x36 right Shift, ...): bit 7 while held.
    uint8_t (*getKeyState)(int32_t code) = nullptr;
    // The input layer's mouse button flags (bit 0 left, bit 1 right); null: none held.
    uint32_t (*getMouseButtons)() = nullptr;
    // The interface tick: one more every 50 ms of the main loop (0 by default).
    uint32_t (*getInterfaceTick)() = nullptr;

    // The interface's drawing: the in-game interface layer, the desktop's windows (flag 1: all layers).
    void (*drawGameInterface)() = nullptr;
    void (*drawDesktop)(int32_t flag) = nullptr;
    // Closes the in-game interface windows.
    void (*destroyGameInterface)(int32_t flags) = nullptr;
    // Shows a created dialog (modal, pausing the game or not) with no callback and parameter 0.
    void (*openDialog)(CIfDialog* dialog, int32_t modal, int32_t pauseGame) = nullptr;
    // Frame capture: on, the game ticks once per drawn frame whatever the time (frame dumps); off, at the game rate.
    void (*setCaptureMode)(int32_t on) = nullptr;
    // 1 while the loading screen is shown (by default, the frame renderer's loading screen).
    int32_t (*isLoadingScreenShown)() = nullptr;

    // The cursor the interface wants for the pointer (by default 80: the map decides); the map's cursor for the
    // object (CRefObject, may be null) or cell under the pointer (by default 25, nothing); the pan anchor (two
    // screen coordinates) and whether panning runs (by default 0).
    int32_t (*getInterfaceCursor)() = nullptr;
    int32_t (*getMapCursor)(CRefObject* object, int32_t x, int32_t y) = nullptr;
    int32_t (*getPanAnchor)(int16_t* anchor) = nullptr;

    // The intro videos: a decoder that takes the stream over and reads its header (null, the stream deleted, when
    // it holds no video; by default there is no decoder), and the music that plays a video's sound track (by default
    // silent): play a file (preload, kind), let the track go when it stops, stop it.
    CVideoPictures* (*openVideoDecoder)(CStream* stream) = nullptr;
    int32_t (*musicPlay)(const char* name, int32_t preload, int32_t kind, int32_t unused) = nullptr;
    void (*musicReleaseOnStop)() = nullptr;
    void (*musicStop)() = nullptr;
};

// The installed record with every empty hook replaced by its default.
const GraphicsHooks& GetGraphicsHooks();
void SetGraphicsHooks(const GraphicsHooks& hooks);
