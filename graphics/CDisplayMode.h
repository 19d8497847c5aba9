#pragma once

#include <cstdint>

// A display mode of a graphics device.
struct CDisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t refresh = 0;
};
