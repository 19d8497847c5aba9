/*
 * Keeps one process-wide pair of function pointers that callers fetch and call, starting with the
 * pair that makes null devices and lists a single 640x480 display.
 */
#include "graphics/device/GfxBackend.h"

#include "platform/NullGfxDevice.h"

namespace
{

std::unique_ptr<platform::GfxDevice> CreateNullDevice(const platform::GfxDeviceConfig& config,
                                                      std::string& /*error*/)
{
    return std::make_unique<platform::NullGfxDevice>(config.width, config.height);
}

std::vector<platform::DisplayInfo> ListNoModes()
{
    platform::DisplayInfo display;
    display.bounds = {0, 0, 640, 480};
    display.workArea = display.bounds;
    display.primary = true;
    return {display};
}

GfxBackend& InstalledBackend()
{
    // Initialised on first use, so a get that comes before any set still finds both pointers
    // filled.
    static GfxBackend backend = NullGfxBackend();
    return backend;
}

} // namespace

GfxBackend NullGfxBackend()
{
    GfxBackend backend;
    backend.createDevice = &CreateNullDevice;
    backend.listDisplays = &ListNoModes;
    return backend;
}

void SetGfxBackend(const GfxBackend& backend)
{
    InstalledBackend() = backend;
}

const GfxBackend& GetGfxBackend()
{
    return InstalledBackend();
}
