#pragma once

#include "graphics/resources/TexFileWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The set-up screen's pictures of the development data, as make-devdata writes them.

// "Interface\LNTSigns.tex": the start signs as a 4 x 4 atlas of 16 x 16 discs (signs 0-7 the slots' colours, 8 an
// open start in grey, 9 this machine's player in white with a dark core), clear around the discs.
TexWriterFile DemoStartSigns();

// The map picture beside a development level ("Levels\NAME.bmp", what the set-up screen shows of the level), one
// pixel a cell: grass with a darker border of 16 cells and a lighter patch at each start.
struct DemoMapPicture
{
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::pair<int32_t, int32_t>> starts;
};

std::vector<DemoMapPicture> DemoMapPictures();
// The picture's pixels, rows from the top, in the words CBmpCodec::Encode takes.
std::vector<uint32_t> DemoMapPicturePixels(const DemoMapPicture& picture);
