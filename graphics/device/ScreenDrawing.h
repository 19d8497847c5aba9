#pragma once

#include "graphics/device/GraphDriver.h"
#include "graphics/device/ScreenVertex.h"

#include <cstdint>

// Colour words of screen vertices.
uint32_t PlainColorWord(float r, float g, float b);
uint32_t RgbaColorWord(float r, float g, float b, float a);
uint32_t FogSpecularWord(float fog);
// 0xAABBGGRR (the rectangle entries' order) to 0xAARRGGBB.
uint32_t SwapRedBlue(uint32_t color);

// True when the point lies in the accepted screen box (-200 .. size + 200, z 0..1).
bool InScreenBox(float x, float y, float z);
// True when (x0, y0), (x1, y1), (x2, y2) run clockwise on the screen (zero area is not).
bool IsClockwise(const GraphTriangleVertex* corners);

// The mesh ring buffers: appends vertices (indices) at the ring position, or from 0 with a discarding map when they
// would pass the end; answers the position of the first one, -1 when nothing could be written.
int32_t RingAppendVertices(const ScreenVertex* vertices, int32_t count);
int32_t RingAppendIndices(const uint16_t* indices, int32_t count);

// Draws three screen vertices at once with the current state.
void DrawImmediateTriangle(const ScreenVertex* vertices);

// Registered with the profiler by the graphics registration.
struct DeviceTimers
{
    uint64_t createVertexBuffer = 0;
    uint64_t lockVertexBuffer = 0;
    uint64_t copyToVertexBuffer = 0;
    uint64_t unlockVertexBuffer = 0;
    uint64_t createIndexBuffer = 0;
    uint64_t lockIndexBuffer = 0;
    uint64_t copyToIndexBuffer = 0;
    uint64_t unlockIndexBuffer = 0;
    uint64_t drawIndexedPrimitive = 0;
    uint64_t particlesDrawDX2 = 0;
    uint64_t particlesDrawDX3 = 0;
    uint64_t particlesDraw = 0;
    uint64_t particlesDrawDX = 0;
    uint64_t particlesDrawBuff = 0;
    uint64_t quadsAdd = 0;
    uint64_t quadsDraw = 0;
};
DeviceTimers& GetDeviceTimers();
