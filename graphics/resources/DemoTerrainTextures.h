#pragma once

#include "graphics/resources/TexFileWriter.h"

#include <cstdint>
#include <vector>

// The development data's terrain pictures, the same bytes on every run: 16 tiles of 64 x 64 with their mips (grass,
// sand, rock, snow and their mixes, tinted by fixed noise), the lava tile, the map symbols, the eight-way movement
// arrows (frame = the 4-bit link mask) and the resource tiles (frame = the amount).
TexWriterFile DemoTerrainTiles();
TexWriterFile DemoLavaTile();
TexWriterFile DemoSymbols();
// The symbols are 64 frames of 64 x 64 drawn over a cell. The cell marks of a placement have pictures of their own
// (the frames the mark-tile table names for them): a building's footprint, the two kinds of dragged area, a tunnel
// line's cell, and the entrance arrow turned with the building (four frames); the other frames are coloured rings.
inline constexpr int32_t DemoSymbolFrames = 64;
inline constexpr int32_t DemoFootprintSymbol = 0;
inline constexpr int32_t DemoAreaSymbols = 1;
inline constexpr int32_t DemoLineSymbol = 13;
inline constexpr int32_t DemoEntranceSymbols = 20;
// The top texel of a symbol frame: a red-lowest word with alpha.
uint32_t DemoSymbolTexel(int32_t frame, int32_t x, int32_t y);
TexWriterFile DemoArrows();
TexWriterFile DemoResourceTiles();

// The water's caustics: 32 frames of bright ripples drifting across 64 x 64, tiling, with their mips.
TexWriterFile DemoCaustics();
// A face of the demo sky (0..5 in the order +X, -X, +Y, -Y, +Z, -Z of the cube): 128 x 128 red-lowest words, a
// gradient from deep blue at the top to a pale horizon, with a 32 x 32 marker of the face's own colour in the middle.
inline constexpr int32_t DemoSkySide = 128;
std::vector<uint32_t> DemoSkyFace(int32_t face);
uint32_t DemoSkyMarker(int32_t face);

// The demo terrain's environment file ("Terrains\Demo.col"): a day cycle of four rows a table (night, morning,
// noon, evening) and one lens flare.
const char* DemoEnvironmentText();
