/*
 * Picks the drawing device for a window and describes the displays to the game. The null device is
 * used when the environment asks for it or SDL runs its dummy driver; otherwise an OpenGL device
 * is tried and its reason for failing is passed on. The display list starts SDL's video part for
 * itself, so it can be asked for before a window exists.
 */
#include "platform/media/GfxBackends.h"

#include "platform/Environment.h"
#include "platform/NullGfxDevice.h"
#include "platform/media/GlDevice.h"

#include <SDL.h>

#include <cstring>

namespace platform
{

namespace
{

bool IsDriver(const char* name)
{
    // SDL has no current driver until video is initialised; the answer is false then.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, name) == 0;
}

bool NullWanted()
{
    const std::optional<std::string> wanted = GetEnvironmentValue("TARNHELVE_GRAPHICS");
    return (wanted.has_value() && *wanted == "null") || IsDriver("dummy");
}

DisplayRect RectOf(const SDL_Rect& rect)
{
    // SDL gives a size, DisplayRect the far edges: x 1920 with width 1280 gives a right edge of
    // 3200.
    return {rect.x, rect.y, rect.x + rect.w, rect.y + rect.h};
}

} // namespace

DisplayFormat DisplayFormatOf(uint32_t sdlPixelFormat)
{
    // Formats that differ only in channel order share a result where both orders are listed.
    switch (sdlPixelFormat)
    {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_BGR888:
        return DisplayFormat::Xrgb8888;
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_RGBA8888:
    case SDL_PIXELFORMAT_BGRA8888:
        return DisplayFormat::Argb8888;
    case SDL_PIXELFORMAT_RGB565:
    case SDL_PIXELFORMAT_BGR565:
        return DisplayFormat::Rgb565;
    case SDL_PIXELFORMAT_RGB555:
        return DisplayFormat::Rgb555;
    case SDL_PIXELFORMAT_ARGB1555:
        return DisplayFormat::Argb1555;
    case SDL_PIXELFORMAT_ARGB4444:
        return DisplayFormat::Argb4444;
    case SDL_PIXELFORMAT_RGB24:
    case SDL_PIXELFORMAT_BGR24:
        return DisplayFormat::Rgb24;
    default:
        break;
    }
    return DisplayFormat::Other;
}

std::unique_ptr<GfxDevice> CreateGfxDevice(const GfxDeviceConfig& config, std::string& error)
{
    if (NullWanted())
        return std::make_unique<NullGfxDevice>(config.width, config.height);
    GfxDeviceConfig used = config;
    if (IsDriver("offscreen"))
        used.swapInterval = 0;
    std::string reason;
    std::unique_ptr<GfxDevice> device = GlDevice::Create(used, reason);
    if (device == nullptr)
        error = "OpenGL 3.3 is needed: " + reason;
    return device;
}

std::vector<DisplayInfo> ListDisplays()
{
    std::vector<DisplayInfo> displays;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return displays;
    // Asked after the initialisation above, as there is no driver name before it.
    const bool virtualDisplays = IsDriver("dummy") || IsDriver("offscreen");
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i)
    {
        DisplayInfo display;
        const char* name = SDL_GetDisplayName(i);
        display.name = name != nullptr ? name : "";
        SDL_Rect rect = {};
        // If SDL cannot tell the bounds, the rectangle keeps its default value and the display is
        // still listed.
        if (SDL_GetDisplayBounds(i, &rect) == 0)
            display.bounds = RectOf(rect);
        if (SDL_GetDisplayUsableBounds(i, &rect) == 0)
            display.workArea = RectOf(rect);
        display.primary = i == 0;
        // SDL lists the largest modes and highest rates first; the game takes them the other way round, each size
        // in rising refresh rate.
        const int modes = virtualDisplays ? 0 : SDL_GetNumDisplayModes(i);
        for (int m = modes - 1; m >= 0; --m)
        {
            SDL_DisplayMode mode = {};
            if (SDL_GetDisplayMode(i, m, &mode) == 0)
                display.modes.push_back({mode.w, mode.h, mode.refresh_rate, DisplayFormatOf(mode.format)});
        }
        displays.push_back(display);
    }
    // SDL counts initialisations, so this takes back only the one above and leaves an open
    // window's video running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return displays;
}

} // namespace platform
