/*
 * Wraps one SDL window and keeps, for each window id, the rectangle in which its picture is shown.
 * Create starts SDL video and opens the window hidden; most other methods then pass a request to
 * SDL and do nothing while no window is open. The mapping functions at the end are separate from
 * the class and turn window coordinates into picture pixels and back. Destroy links the two parts,
 * since it also removes the mapping of the window it closes.
 */
#include "platform/media/Window.h"

#include <SDL.h>

#include <algorithm>
#include <map>

namespace platform
{

namespace
{

std::string& LastError()
{
    static std::string text;
    return text;
}

SDL_Window* Sdl(void* window)
{
    return static_cast<SDL_Window*>(window);
}

// Keyed by SDL's window id. No lock guards the map, so setting, clearing and using mappings belong
// on one thread.
std::map<uint32_t, PictureMapping>& Mappings()
{
    static std::map<uint32_t, PictureMapping> mappings;
    return mappings;
}

} // namespace

Window::~Window()
{
    Destroy();
}

bool Window::Create(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height, bool framed)
{
    Destroy();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        LastError() = SDL_GetError();
        return false;
    }
    m_videoStarted = true;
    const Uint32 flags = SDL_WINDOW_HIDDEN | (framed ? 0 : SDL_WINDOW_BORDERLESS);
    // The drawing device asks for an OpenGL 3.3 core context in this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    // The attributes count only for windows created after they are set, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags | SDL_WINDOW_OPENGL);
    m_openGL = m_window != nullptr;
    // When no OpenGL window can be had, the same window is tried once more without that flag;
    // m_openGL keeps the outcome of the first attempt.
    if (m_window == nullptr)
        m_window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (m_window == nullptr)
    {
        // The reason is copied before Destroy, whose own SDL calls may replace SDL's current error
        // text.
        LastError() = SDL_GetError();
        Destroy();
        return false;
    }
    return true;
}

void Window::Destroy()
{
    if (m_window != nullptr)
    {
        // GetId needs the live window and gives 0 afterwards, so the mapping has to go first.
        ClearPictureMapping(GetId());
        SDL_DestroyWindow(Sdl(m_window));
        m_window = nullptr;
    }
    if (m_videoStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoStarted = false;
    }
}

bool Window::HasInputFocus() const
{
    if (m_window == nullptr)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0))
        return true;
    return (SDL_GetWindowFlags(Sdl(m_window)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void Window::Show()
{
    if (m_window != nullptr)
        SDL_ShowWindow(Sdl(m_window));
}

void Window::Raise()
{
    if (m_window != nullptr)
        SDL_RaiseWindow(Sdl(m_window));
}

void Window::SetTitle(const std::string& title)
{
    if (m_window != nullptr)
        SDL_SetWindowTitle(Sdl(m_window), title.c_str());
}

void Window::SetFramed(bool framed)
{
    if (m_window != nullptr)
        SDL_SetWindowBordered(Sdl(m_window), framed ? SDL_TRUE : SDL_FALSE);
}

void Window::MoveTo(int32_t x, int32_t y)
{
    if (m_window != nullptr)
        SDL_SetWindowPosition(Sdl(m_window), x, y);
}

void Window::SetClientSize(int32_t width, int32_t height)
{
    if (m_window != nullptr)
        SDL_SetWindowSize(Sdl(m_window), width, height);
}

void Window::GetClientSize(int32_t& width, int32_t& height) const
{
    // Without a window the caller gets 0 x 0 rather than values left over from before.
    width = 0;
    height = 0;
    if (m_window != nullptr)
    {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(Sdl(m_window), &w, &h);
        width = w;
        height = h;
    }
}

bool Window::SetFullScreen(bool fullScreen, int32_t width, int32_t height, int32_t refreshRate)
{
    if (m_window == nullptr)
        return false;
    if (!fullScreen)
        return SDL_SetWindowFullscreen(Sdl(m_window), 0) == 0;
    SDL_DisplayMode wanted = {};
    wanted.w = width;
    wanted.h = height;
    wanted.refresh_rate = refreshRate;
    SDL_DisplayMode closest = {};
    const int display = SDL_GetWindowDisplayIndex(Sdl(m_window));
    // SDL picks a mode at least as large as the one wanted and returns null when the display has
    // none. If the window's display is unknown, display 0 is used.
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) == nullptr)
        return false;
    // The mode is set first because SDL_WINDOW_FULLSCREEN switches to whatever mode the window
    // holds at that moment.
    return SDL_SetWindowDisplayMode(Sdl(m_window), &closest) == 0 &&
           SDL_SetWindowFullscreen(Sdl(m_window), SDL_WINDOW_FULLSCREEN) == 0;
}

bool Window::SetDesktopFullScreen()
{
    return m_window != nullptr && SDL_SetWindowFullscreen(Sdl(m_window), SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

uint32_t Window::GetId() const
{
    return m_window != nullptr ? SDL_GetWindowID(Sdl(m_window)) : 0;
}

const std::string& Window::GetLastError()
{
    return LastError();
}

void SetPictureMapping(uint32_t windowId, const PictureMapping& mapping)
{
    Mappings()[windowId] = mapping;
}

void ClearPictureMapping(uint32_t windowId)
{
    Mappings().erase(windowId);
}

void MapToPicture(uint32_t windowId, int32_t& x, int32_t& y)
{
    const auto found = Mappings().find(windowId);
    if (found == Mappings().end())
        return;
    const PictureMapping& m = found->second;
    if (m.width <= 0 || m.height <= 0 || m.pictureWidth <= 0 || m.pictureHeight <= 0)
        return;
    // With a picture 640 wide shown from x = 160 over 960 window pixels, x = 400 gives (400 - 160)
    // * 640 / 960 = 160. Products are formed in 64 bits so that large coordinates cannot overflow.
    // Position 100 gives -40 and is clamped to 0; 2000 gives 1226 and is clamped to 639.
    const int64_t px = (static_cast<int64_t>(x) - m.x) * m.pictureWidth / m.width;
    const int64_t py = (static_cast<int64_t>(y) - m.y) * m.pictureHeight / m.height;
    x = static_cast<int32_t>(std::clamp<int64_t>(px, 0, m.pictureWidth - 1));
    y = static_cast<int32_t>(std::clamp<int64_t>(py, 0, m.pictureHeight - 1));
}

namespace
{
// Returns null for a missing mapping or one with an empty side, so callers can divide by any of
// its sizes. The pointer holds until that window's mapping is cleared.
const PictureMapping* UsableMapping(uint32_t windowId)
{
    const auto found = Mappings().find(windowId);
    if (found == Mappings().end())
        return nullptr;
    const PictureMapping& m = found->second;
    if (m.width <= 0 || m.height <= 0 || m.pictureWidth <= 0 || m.pictureHeight <= 0)
        return nullptr;
    return &m;
}
} // namespace

void MapFromPicture(uint32_t windowId, int32_t& x, int32_t& y)
{
    const PictureMapping* m = UsableMapping(windowId);
    if (m == nullptr)
        return;
    // With the same numbers as in MapToPicture, picture position 160 gives 160 + 160 * 960 / 640 =
    // 400. Nothing is clamped here.
    x = static_cast<int32_t>(m->x + static_cast<int64_t>(x) * m->width / m->pictureWidth);
    y = static_cast<int32_t>(m->y + static_cast<int64_t>(y) * m->height / m->pictureHeight);
}

void ScaleToPicture(uint32_t windowId, int32_t& dx, int32_t& dy)
{
    const PictureMapping* m = UsableMapping(windowId);
    if (m == nullptr)
        return;
    // A movement has no origin, so the rectangle's corner is left out, and it may be negative, so
    // it is not clamped: 3 window pixels become 3 * 640 / 960 = 2.
    dx = static_cast<int32_t>(static_cast<int64_t>(dx) * m->pictureWidth / m->width);
    dy = static_cast<int32_t>(static_cast<int64_t>(dy) * m->pictureHeight / m->height);
}

} // namespace platform
