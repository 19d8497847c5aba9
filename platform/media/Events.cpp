/*
 * Turns SDL's events into the game's own Event and answers questions about the keyboard and the
 * mouse cursor. PollEvent and WaitEvent take events from SDL's queue and pass them through
 * Translate, dropping those the game has no use for until one fits or there is nothing left to
 * take. Mouse positions and motion are converted from window coordinates to the drawn picture on
 * the way. The public functions do nothing, or return false, while SDL's video part is not
 * initialised.
 */
#include "platform/media/Events.h"

#include "platform/media/Window.h"

#include <SDL.h>

#include <cstring>

namespace platform
{

namespace
{

bool TranslateWindowEvent(const SDL_WindowEvent& window, Event& event)
{
    event.windowId = window.windowID;
    switch (window.event)
    {
        case SDL_WINDOWEVENT_CLOSE:
            event.type = EventType::CloseRequested;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.type = EventType::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event.type = EventType::FocusLost;
            return true;
        case SDL_WINDOWEVENT_LEAVE:
            event.type = EventType::MouseLeft;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            event.type = EventType::Exposed;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            event.type = EventType::Minimised;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        // A hidden window may come back by being shown or maximised as well as restored, so the
        // three count as the same event.
        case SDL_WINDOWEVENT_SHOWN:
            event.type = EventType::Restored;
            return true;
        default:
            // Moves, resizes and other window changes end here; the caller's loop then goes on to
            // the next event.
            return false;
    }
}

bool Translate(const SDL_Event& sdl, Event& event)
{
    // Clears what the caller's event held before, so fields a type does not set read 0. It happens
    // for refused events too, so the event may have changed even when the caller gets false.
    event = Event();
    event.timeMs = sdl.common.timestamp;
    switch (sdl.type)
    {
        case SDL_QUIT:
            // A quit request belongs to no window, so windowId stays 0.
            event.type = EventType::CloseRequested;
            return true;
        case SDL_WINDOWEVENT:
            return TranslateWindowEvent(sdl.window, event);
        case SDL_MOUSEMOTION:
            event.type = EventType::MouseMove;
            event.windowId = sdl.motion.windowID;
            event.x = sdl.motion.x;
            event.y = sdl.motion.y;
            // The window id has to be filled in before this call, which takes it to tell whose
            // mapping applies.
            MapToPicture(event.windowId, event.x, event.y);
            event.dx = sdl.motion.xrel;
            event.dy = sdl.motion.yrel;
            ScaleToPicture(event.windowId, event.dx, event.dy);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
            event.windowId = sdl.button.windowID;
            event.x = sdl.button.x;
            event.y = sdl.button.y;
            MapToPicture(event.windowId, event.x, event.y);
            event.button = sdl.button.button;
            event.clicks = sdl.button.clicks;
            return true;
        case SDL_MOUSEWHEEL:
            event.type = EventType::MouseWheel;
            event.windowId = sdl.wheel.windowID;
            // Wheel steps are not a position, so they are not mapped to the picture.
            event.x = sdl.wheel.x;
            event.y = sdl.wheel.y;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            event.windowId = sdl.key.windowID;
            event.scanCode = sdl.key.keysym.scancode;
            event.keyCode = sdl.key.keysym.sym;
            event.repeat = sdl.key.repeat != 0;
            return true;
        case SDL_TEXTEDITING:
            event.type = EventType::TextEditing;
            event.windowId = sdl.edit.windowID;
            static_assert(sizeof(event.text) == sizeof(sdl.edit.text));
            std::memcpy(event.text, sdl.edit.text, sizeof(event.text));
            // The sizes are equal by the assertion, so the copy fills the array exactly; the last
            // byte is set to 0 so the text ends inside it.
            event.text[sizeof(event.text) - 1] = 0;
            event.x = sdl.edit.start;
            event.y = sdl.edit.length;
            return true;
        case SDL_TEXTINPUT:
            event.type = EventType::TextInput;
            event.windowId = sdl.text.windowID;
            static_assert(sizeof(event.text) == sizeof(sdl.text.text));
            std::memcpy(event.text, sdl.text.text, sizeof(event.text));
            event.text[sizeof(event.text) - 1] = 0;
            return true;
        default:
            return false;
    }
}

} // namespace

bool PollEvent(Event& event)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    SDL_Event sdl;
    // Looping past refused events makes false mean that the queue is empty, not that one unknown
    // event was met.
    while (SDL_PollEvent(&sdl) != 0)
    {
        if (Translate(sdl, event))
            return true;
    }
    return false;
}

bool WaitEvent(Event& event, int32_t ms)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    // Events the game does not take end the wait too; the rest of the time is waited for the next one.
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms > 0 ? ms : 0);
    for (;;)
    {
        const Uint64 now = SDL_GetTicks64();
        // With the time used up, one look without waiting remains, so an ms of 0 or less behaves
        // like PollEvent.
        if (now >= end)
            return PollEvent(event);
        SDL_Event sdl;
        // Only the remainder is waited for: with ms 100 and a refused event after 30 ms, the next
        // wait lasts at most 70.
        if (SDL_WaitEventTimeout(&sdl, static_cast<int>(end - now)) == 0)
            return false;
        if (Translate(sdl, event))
            return true;
    }
}

bool IsKeyDown(Key key)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    int count = 0;
    // The array belongs to SDL and changes as events are pumped, so the answer is only as recent
    // as the last event call.
    const Uint8* state = SDL_GetKeyboardState(&count);
    auto down = [&](SDL_Scancode code)
    {
        // The array has count entries, so a code beyond them counts as not pressed.
        return code < count && state[code] != 0;
    };
    switch (key)
    {
        case Key::Control:
            return down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL);
        case Key::Shift:
            return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
        case Key::Tab:
            return down(SDL_SCANCODE_TAB);
        case Key::Escape:
            return down(SDL_SCANCODE_ESCAPE);
    }
    return false;
}

void ShowSystemCursor(bool show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace platform
