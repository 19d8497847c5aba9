#pragma once

#include <cstdint>

namespace platform
{
class Window;
}

// The keyboard and mouse devices of the game. The entry function makes one after the intro and destroys it at
// shut-down.
class MouseKbd
{
public:
    MouseKbd();
    ~MouseKbd();
    MouseKbd(const MouseKbd&) = delete;
    MouseKbd& operator=(const MouseKbd&) = delete;
};

// Takes (1) or gives back (0) the keyboard and mouse.
void MouseKbdActivate(int32_t active);
// Reads and discards the buffered input.
void FlushInput();
// Puts the window toolkit's handler in front of the main window's.
void HookMainWindow(platform::Window* window);
// The mouse handed to the system cursor (1) or taken back by the game (0).
void SetSystemCursorMode(int32_t on);
int32_t IsSystemCursorMode();
// Reads the window toolkit's "Interface" settings.
void ReadInterfaceSettings();
// Releases the font and glyph caches.
void FontCachesRelease();
