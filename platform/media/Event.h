#pragma once

#include <cstdint>

namespace platform
{

// What the window system reports to the game, in the form the main window's handler takes it.
enum class EventType
{
    None,
    CloseRequested, // the window's close button, or the process was asked to end
    FocusGained,
    FocusLost,
    MouseMove,
    MouseLeft, // the pointer left the window
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    KeyDown,
    KeyUp,
    Exposed,   // the window must be drawn again
    Minimised, // the window was minimised or hidden: nothing of it shows
    Restored,  // the window shows again
};

// Mouse buttons as the window system numbers them.
enum MouseButton : int32_t
{
    MouseButtonLeft = 1,
    MouseButtonMiddle = 2,
    MouseButtonRight = 3,
};

struct Event
{
    EventType type = EventType::None;
    uint32_t windowId = 0;
    int32_t x = 0; // mouse position in the window, or wheel steps
    int32_t y = 0;
    int32_t button = 0;   // MouseButton for button events
    int32_t clicks = 0;   // 2 for a double click
    int32_t scanCode = 0; // key events
    bool repeat = false;  // key events
};

} // namespace platform
