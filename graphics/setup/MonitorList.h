#pragma once

#include "platform/GfxDevice.h"

#include <cstdint>
#include <vector>

// One display monitor: its number, its rectangle and work area on the desktop, flags (1: the primary monitor) and
// its name.
struct MonitorInfo
{
    int32_t monitor = 0;
    platform::DisplayRect rect;
    platform::DisplayRect workArea;
    uint32_t flags = 0;
    char deviceName[32] = {};
};

inline constexpr uint32_t MonitorPrimary = 1;

std::vector<MonitorInfo>& MonitorList();
// Empties the list and fills it from the displays the backend reports.
void EnumMonitors();
