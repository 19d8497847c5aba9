#pragma once

#include <cstdint>

// The surface boxes: a diagnostic overlay that shows, over every visible cell whose walkable surface differs from
// the bare ground, a translucent quad at the surface (blue where objects raise it, red where it lies below). The
// quads are picked like terrain cells. DrawSurfaceBoxes (TerrainPasses.h) draws them.

// The switch (off at start; the debug reset clears it).
int32_t& SurfaceBoxesSwitch();

// The underground view's reference height, and the height a box lower than its reference is drawn at above it
// (1/256 height units).
inline constexpr int32_t TunnelBoxReference = 2048;
inline constexpr int32_t LoweredBoxLift = 512;
