#pragma once

#include "graphics/resources/TexFileWriter.h"

#include <cstdint>
#include <vector>

// The development data's status bars atlas "Textures\Selection.tex", 256 x 256 red-lowest words with alpha, the same
// bytes on every run: the ten digits, the strips of five small and of five big stars, the progress icon and, per bar
// row (hit points, magic, load, a building's hit points), a high, middle and low fill and an empty part, each painted
// inside its record of the atlas. Texel (0, 0) is opaque white: the selection frame draws its edges with it.
std::vector<uint32_t> DemoStatusBarAtlasPixels();
// The same as a texture file of one image without mips (a mip would mix neighbouring records).
TexWriterFile DemoStatusBarAtlas();
