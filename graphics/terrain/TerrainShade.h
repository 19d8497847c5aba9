#pragma once

// The colour (r, g, b in 0..255) the terrain renderer shades water wakes and similar ground effects with; white
// until the renderer sets another.
float* TerrainShadeColor();
