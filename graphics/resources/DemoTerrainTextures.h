#pragma once

#include "graphics/resources/TexFileWriter.h"

// The development data's terrain pictures, the same bytes on every run: 16 tiles of 64 x 64 with their mips (grass,
// sand, rock, snow and their mixes, tinted by fixed noise), the lava tile, the map symbols, the eight-way movement
// arrows (frame = the 4-bit link mask) and the resource tiles (frame = the amount).
TexWriterFile DemoTerrainTiles();
TexWriterFile DemoLavaTile();
TexWriterFile DemoSymbols();
TexWriterFile DemoArrows();
TexWriterFile DemoResourceTiles();

// The demo terrain's environment file ("Terrains\Demo.col"): a day cycle of four rows a table (night, morning,
// noon, evening) and one lens flare.
const char* DemoEnvironmentText();
