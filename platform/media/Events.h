#pragma once

#include "platform/media/Event.h"

namespace platform
{

// Takes the next waiting event of the window system; false when none waits. Never blocks. Call on the thread that
// made the windows, and only while one exists.
bool PollEvent(Event& event);

// Waits up to ms milliseconds for the next event of the window system and takes it; false when none came in time.
// Call on the thread that made the windows, and only while one exists.
bool WaitEvent(Event& event, int32_t ms);

// Keys the main loop and the start-up test directly.
enum class Key
{
    Control,
    Shift,
    Tab,
    Escape,
};

// True while the key is held down (as the window system last saw it).
bool IsKeyDown(Key key);

// Shows or hides the system's mouse cursor over the program's windows.
void ShowSystemCursor(bool show);

} // namespace platform
