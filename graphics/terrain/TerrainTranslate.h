#pragma once

#include <cstdint>

// Turns the visible surface terrain of the view into screen quads: projects every vertex of the view rectangle,
// converts its colour to 0..255, picks the cell under the mouse and queues a textured quad per visible cell, with
// movement arrows, map symbols and resource tiles on the flags' say. The third argument is not used.
void TerrainTranslate(int32_t drawTiles, int32_t drawArrows, int32_t unused, int32_t drawResources);

// 1 when point p lies inside or on the edges of triangle a, b, c of the given winding (1: g < 0, 0: g > 0, with
// g the cross product of the edges ab and bc); points are (x, y) pairs.
int32_t PointInScreenTriangle(const float* a, const float* b, const float* c, const float* p, int32_t winding);

// The animation phase of the water waves for an interface tick (0..255).
uint32_t TerrainWavePhase(uint32_t tick);
