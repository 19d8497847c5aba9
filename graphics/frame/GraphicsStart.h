#pragma once

#include <cstdint>

// The renderer's per-game defaults, set once at game initialisation. Always 1.
int32_t GraphResetDefaults();
// Releases the terrain renderer's resources (partial: what depends on the device only). Always 1.
int32_t TerrainRenderRelease(int32_t partial);
