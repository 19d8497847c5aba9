#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pictures of the demo style's textures, as make-devdata writes them into "Interface\NAME.tex": "Frame" (32 x
// 32: the nine frame pieces, corners 8 x 8, edges 8 thick, centre 16 x 16, each of its own colour), "Button" (the
// same in four frames: normal, pressed, checked, disabled) and "Plain" (16 x 16, a checker that wraps). Pixel words
// have red in the low byte.
struct DemoStylePicture
{
    std::string name;
    int32_t side = 0;
    std::vector<std::vector<uint32_t>> frames;
};

std::vector<DemoStylePicture> DemoStylePictures();
