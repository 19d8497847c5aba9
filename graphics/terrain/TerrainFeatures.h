#pragma once

#include <cstdint>

// The renderer's numbered feature switches (0 rain .. 13 low-resolution textures); numbers 3, 4 and above 13 do
// nothing. Turning low-resolution textures on or off drops every texture's device copies.
void GraphEnableFeature(uint32_t n);
void GraphDisableFeature(uint32_t n);
// Keeps the map's inverse normal lengths after height edits: the rectangle's inner vertices are computed again, its
// sides on the map's border set to 0. With skip set nothing happens. Answers 1.
int32_t TerrainResetRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t skip);
// Developer test: forbids tunnels in a pattern of columns of the per-cell byte layer; 1.
int32_t TerrainForbiddenTunnelTest();
void RegisterTerrainConsoleEntries();
