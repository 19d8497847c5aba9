/*
 * Shows a start-up picture in a borderless SDL window, cut to shape by a colour key where that
 * works. Show loads the image, starts SDL video and makes the window, Pump redraws it between
 * start-up steps, and Hide takes everything down. The image stays loaded while the window is up
 * because Draw copies from it each time.
 */
#include "platform/media/SplashWindow.h"

#include <SDL.h>
#include <SDL_shape.h>

namespace platform
{

namespace
{

// Reads a pixel only from a non-empty 24-bit image; otherwise the key stays black. The three bytes
// are joined lowest first, so bytes 0x10, 0x20, 0x30 give 0x302010, which SDL_GetRGB splits by the
// image's own channel masks.
SDL_Color KeyColour(SDL_Surface* image)
{
    SDL_Color key = {0, 0, 0, 255};
    if (image->format->BitsPerPixel == 24 && image->w > 0 && image->h > 0 && SDL_LockSurface(image) == 0)
    {
        const Uint8* pixel = static_cast<const Uint8*>(image->pixels);
        Uint32 value =
            static_cast<Uint32>(pixel[0]) | static_cast<Uint32>(pixel[1]) << 8 | static_cast<Uint32>(pixel[2]) << 16;
        SDL_GetRGB(value, image->format, &key.r, &key.g, &key.b);
        SDL_UnlockSurface(image);
    }
    return key;
}

} // namespace

SplashWindow::~SplashWindow()
{
    Hide();
}

bool SplashWindow::Show(const std::string& bitmapPath)
{
    Hide();
    SDL_Surface* image = SDL_LoadBMP(bitmapPath.c_str());
    if (image == nullptr)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        SDL_FreeSurface(image);
        return false;
    }
    // From here on Hide can undo whatever has been set up, so a later failure needs no cleanup of
    // its own.
    m_videoStarted = true;
    m_image = image;

    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    SDL_Window* window =
        SDL_CreateShapedWindow("Tarnhelve", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<unsigned>(image->w), static_cast<unsigned>(image->h), flags);
    if (window != nullptr)
    {
        SDL_WindowShapeMode mode;
        mode.mode = ShapeModeColorKey;
        mode.parameters.colorKey = KeyColour(image);
        SDL_SetWindowShape(window, image, &mode);
    }
    else
    {
        window =
            SDL_CreateWindow("Tarnhelve", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, image->w, image->h, flags);
    }
    if (window == nullptr)
    {
        Hide();
        return false;
    }
    m_window = window;
    SDL_ShowWindow(window);
    Draw();
    return true;
}

void SplashWindow::Pump()
{
    if (m_window == nullptr)
        return;
    SDL_PumpEvents();
    Draw();
}

void SplashWindow::Draw()
{
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr)
        return;
    SDL_BlitSurface(static_cast<SDL_Surface*>(m_image), nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window);
}

void SplashWindow::Hide()
{
    // Each part is released only if it was acquired, so Hide may be called repeatedly or after a
    // half-finished Show. The window goes before the video subsystem it belongs to.
    if (m_window != nullptr)
    {
        SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
        m_window = nullptr;
    }
    if (m_image != nullptr)
    {
        SDL_FreeSurface(static_cast<SDL_Surface*>(m_image));
        m_image = nullptr;
    }
    if (m_videoStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoStarted = false;
    }
}

} // namespace platform
