#pragma once

#include <cstdint>

// The rectangle of terrain vertices visible in the current view (inclusive); x0 = -1 while none is.
struct TerrainViewRect
{
    int32_t x0 = -1;
    int32_t x1 = -1;
    int32_t y0 = -1;
    int32_t y1 = -1;

    bool operator==(const TerrainViewRect&) const = default;
};

TerrainViewRect& ViewRect();
// Finds the terrain visible in the current view and fills the per-vertex arrays of the passes: the sun shadow, the
// fog-of-war brightness (smoothed) and the lit colour of every vertex. 0 when nothing of the terrain is visible.
int32_t GraphCheckView();
