/*
 * Keeps one shared list of the desktop's monitors, rebuilt from the backend on each call of
 * EnumMonitors and left empty when the backend cannot list displays.
 */
#include "graphics/setup/MonitorList.h"

#include "graphics/device/GfxBackend.h"

#include <cstring>

std::vector<MonitorInfo>& MonitorList()
{
    static std::vector<MonitorInfo> monitors;
    return monitors;
}

void EnumMonitors()
{
    std::vector<MonitorInfo>& monitors = MonitorList();
    monitors.clear();
    const GfxBackend& backend = GetGfxBackend();
    if (backend.listDisplays == nullptr)
        return;
    const std::vector<platform::DisplayInfo> displays = backend.listDisplays();
    for (size_t i = 0; i < displays.size(); ++i)
    {
        MonitorInfo info;
        info.monitor = static_cast<int32_t>(i);
        info.rect = displays[i].bounds;
        info.workArea = displays[i].workArea;
        info.flags = displays[i].primary ? MonitorPrimary : 0;
        // Copies at most 31 characters; the last byte stays 0 from the initializer, so a longer
        // name is cut but still terminated.
        std::strncpy(info.deviceName, displays[i].name.c_str(), sizeof(info.deviceName) - 1);
        monitors.push_back(info);
    }
}
