#pragma once

#include "core/CStr.h"

#include <cstdint>

// What a mission sets for the statistics window it ends with: how long the window waits before it shows, and its
// background picture (empty: the window's own). Reset at every game start.
struct StatisticsWindowSettings
{
    int32_t showDelay = 0;
    CStr bitmapName;
};

StatisticsWindowSettings& GetStatisticsWindowSettings();
void ResetStatisticsWindowSettings();
