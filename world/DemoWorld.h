#pragma once

#include <cstdint>

class CW;

// A demo map for tests, benchmarks and the demo scene: hills, a lake and its shore from integer noise of the fixed
// noise table, the same on every machine for a seed. The world becomes a size x size map at (0, 0) (size a multiple
// of 16, at most 256) and the shared cell layers get its heights, water, tiles (16 frames by height) and clouds; the
// renderer is asked to recompute its normals. 0 when the size is refused.
int32_t MakeDemoWorld(CW& world, int32_t size, uint32_t seed);

// The demo tunnel level around cell (x, y) of a world made by MakeDemoWorld: a straight passage of tunnel 0 running
// east, a junction with a passage of tunnel 1 running south, a diagonal step at its end, an isolated cell and two map
// symbols, dug with the tunnel links of the terrain rules. Cells outside the map are left. Answers the cells dug.
int32_t AddDemoTunnels(CW& world, int32_t x, int32_t y);
