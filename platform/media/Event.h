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
    Exposed,     // the window must be drawn again
    TextInput,   // text the keyboard or the input method produced (UTF-8 in text)
    TextEditing, // the input method's text being composed (UTF-8 in text; x the cursor, y the selection length)
    Minimised,   // the window was minimised or hidden: nothing of it shows
    Restored,    // the window shows again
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
    int32_t scanCode = 0; // key events: the window system's scan code
    int32_t keyCode = 0;  // key events: the layout's key code
    bool repeat = false;  // key events
    int32_t dx = 0;       // mouse motion since the last motion event
    int32_t dy = 0;
    uint32_t timeMs = 0; // when it happened, on the input backend's clock
    char text[32] = {};  // TextInput
};

} // namespace platform
