#pragma once

#include <cstdint>

// Light pools on the terrain of the current view, added into the vertex lights (positions in 1/256 cell, heights
// in 1/256 height unit). Laser beams, explosions, particles and lamps call them after the view check.

// Shares the colour along a segment between the two vertices next to its crossing of each grid line. Answers the
// last row (steep segments) or column handled.
int32_t AddLineLight(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float r, float g, float b);
// A light at a point: each vertex near it takes the larger of its light and the fading colour.
void AddPointLight(int32_t x, int32_t y, int32_t z, float r, float g, float b);
// A light of a radius and an intensity; 0 when the radius is below 1, else the first column of its window.
int32_t AddRadiusLight(int32_t x, int32_t y, int32_t z, int32_t radius, float r, float g, float b,
                              float intensity);
// A lamp one height unit above the ground, over 12 x 12 vertices or (small) 5 x 5.
void AddNearLight(int32_t x, int32_t y, const float* color, float intensity);
void AddNearLightSmall(int32_t x, int32_t y, const float* color, float intensity);
