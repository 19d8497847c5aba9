#pragma once

#include "platform/GfxDevice.h"

#include <memory>
#include <string>
#include <vector>

// Where devices and the list of displays come from. The program installs the window system's backend at start-up;
// until then (and in tests that install nothing) devices are null devices and one display without modes is seen.
struct GfxBackend
{
    // A device for the configuration, or null with the reason in `error`.
    std::unique_ptr<platform::GfxDevice> (*createDevice)(const platform::GfxDeviceConfig& config,
                                                          std::string& error) = nullptr;
    std::vector<platform::DisplayInfo> (*listDisplays)() = nullptr;
};

void SetGfxBackend(const GfxBackend& backend);
const GfxBackend& GetGfxBackend();
// The backend used when none is installed.
GfxBackend NullGfxBackend();
