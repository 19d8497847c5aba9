#pragma once

#include "core/CGuid.h"
#include "world/CTerrainData.h"

#include <cstdint>
#include <string>
#include <vector>

// The tile keys of a tile set made of the given surfaces: one key per canonical corner pattern that uses at most two
// distinct surfaces of the list (in ascending order of the canonical key), then the trash variant of every uniform
// pattern. Surfaces 0..7, each taken once.
std::vector<uint16_t> TerrainPatternKeys(const std::vector<int32_t>& surfaces);

// A terrain data file as the file system reads it: an entry header with the type word of the current form, the
// display name and the identity, then the body. Empty when the file cannot be written (too many keys, say).
std::vector<uint8_t> BuildTerrainFile(const STerrainFile& file, const char* displayName, const CGuid& id);

// Reads a comma-separated list of surfaces 0..7 (each at most once); false with a reason otherwise.
bool ParseSurfaceList(const std::string& text, std::vector<int32_t>& surfaces, std::string& error);
