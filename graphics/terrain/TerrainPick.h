#pragma once

#include <cstdint>

// The terrain cell under the mouse cursor as the terrain passes find it: the cell (x, y, level), the depth of the
// best candidate so far and whether the passes may pick in the view being drawn.
struct TerrainPickState
{
    int32_t x = -1;
    int32_t y = -1;
    int32_t level = -1;
    float depth = 1000.0f;
    int32_t enabled = 0;
};

TerrainPickState& TerrainPick();
// The cursor lies over the view: picking on, no cell yet.
void BeginTerrainPick();
void EndTerrainPick();
