#pragma once

#include "graphics/CDisplayMode.h"

#include <cstdint>
#include <string>

// The graphics devices the game can draw with, and the choice of one from the command line or the settings.

// What "-renderer" names: one character after the option, then '^', the device name, '^', ',' and
// width,height,depth,refresh,fullScreen.
struct CRendererOption
{
    std::string deviceName;
    CDisplayMode mode;
    int32_t fullScreen = 0;
};

// False when the line holds no "-renderer" or a malformed one.
bool ReadRendererOption(const char* commandLine, CRendererOption& option);

// 3 when the command line holds "-renderer", else the stored renderer type, else -1.
int32_t GetRendererType(const char* commandLine);
// The index of the device to use, from "-renderer" or the settings; -1 when none is chosen (or the option names an
// unknown device or mode).
int32_t ChooseGraphicsDevice(const char* commandLine);
// Chooses the default device, records it in the user's settings and answers its index.
int32_t ChooseDefaultGraphicsDevice();
// The device's current mode; false for an unknown index.
bool GetDeviceMode(int32_t deviceIndex, CDisplayMode& mode);
int32_t GetCurrentDeviceIndex();

// Listing the devices and their modes into the settings key "Graphics\Enumeration".
void D3DObjectCreate();
void D3DEnumerateAdapters();
void D3DObjectRelease();
