#pragma once

#include "platform/GfxDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace platform
{

// The drawing device for a window: an OpenGL device, or the null device on purpose (TARNHELVE_GRAPHICS=null, or the
// window system's dummy driver). A real display without OpenGL 3.3 gives null and "OpenGL 3.3 is needed: <reason>".
// The offscreen driver (no screen to wait for) never waits for a retrace.
std::unique_ptr<GfxDevice> CreateGfxDevice(const GfxDeviceConfig& config, std::string& error);

// The window system's displays with their modes. The dummy and offscreen drivers have no real modes: their
// displays are listed without any.
std::vector<DisplayInfo> ListDisplays();

// The pixel format of an SDL display mode as the game tells them apart.
DisplayFormat DisplayFormatOf(uint32_t sdlPixelFormat);

} // namespace platform
