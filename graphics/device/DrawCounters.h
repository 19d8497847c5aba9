#pragma once

#include <cstdint>

// What the drawing operations sent to the device in the current frame; the frame-rate overlay reads and resets it.
struct DrawCounters
{
    int32_t triangles = 0;
    int32_t drawCalls = 0;
};

inline DrawCounters& FrameDrawCounters()
{
    static DrawCounters counters;
    return counters;
}

inline void CountDraw(int32_t triangles)
{
    DrawCounters& counters = FrameDrawCounters();
    counters.triangles += triangles;
    ++counters.drawCalls;
}
