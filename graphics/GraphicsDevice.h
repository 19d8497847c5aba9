#pragma once

#include "graphics/CDisplayMode.h"

#include <cstdint>
#include <string>

// The choice of the adapter entry and display mode to draw with, from "-renderer" or the settings
// "Graphics\Default".

// What "-renderer" names: one character after the option, then '^', the adapter name, '^', ',' and
// width,height,depth,refresh,fullScreen.
struct CRendererOption
{
    std::string deviceName;
    CDisplayMode mode;
    int32_t fullScreen = 0;
};

// Longest adapter name "-renderer" and the settings may give.
inline constexpr size_t MaxRendererNameLength = 259;

// False when the line holds no "-renderer" or a malformed one.
bool ReadRendererOption(const char* commandLine, CRendererOption& option);

// 3 when the command line holds "-renderer"; else the stored renderer type when "Graphics\Default" holds a whole
// choice, else -1.
int32_t GetRendererType(const char* commandLine);
// The index of the chosen adapter entry (which then carries the chosen mode and full-screen flag), or -1 with the
// reason in GetGraphicsChoiceError. A window may have any size from 640 x 480 (one larger than the desktop's usable
// area is shrunk to fit, keeping its shape); full screen takes the display's mode of the size, else its nearest
// larger mode, else the desktop's own mode with the picture scaled (the chosen mode is then one the display does not
// list). A size chosen in place of the one the settings ask for is written back to them.
int32_t ChooseGraphicsDevice(const char* commandLine);
// Why the last choice found nothing; empty after a successful one.
const std::string& GetGraphicsChoiceError();
// Records the default choice (OpenGL, 640 x 480, 32 bits, windowed) in the user's settings and chooses it; the
// adapter entries are listed first when they are not yet.
int32_t ChooseDefaultGraphicsDevice();
// Writes the current adapter's current mode to the user's "Graphics\Default".
void WriteDisplayMode();
// The current mode of the adapter entry; false for an unknown index.
bool GetDeviceMode(int32_t deviceIndex, CDisplayMode& mode);
int32_t GetCurrentDeviceIndex();
