#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One image of a texture file as the writer takes it.
struct TexWriterImage
{
    // Frame flags beyond those the writer sets itself (0x2 image, size, mip count and parameter bits): alpha,
    // mask, full detail and so on.
    uint32_t flags = 0;
    // 0x8888, 0x80008888 (device only), 0x20000888 (JPEG block) or 8 (grey bytes).
    uint32_t format = 0x8888;
    int32_t width = 1;
    int32_t height = 1;
    int32_t levels = 1;
    // Parameter words 1 to 5; each is written only when its bit in paramMask (1 << i) is set.
    uint32_t params[5] = {};
    uint32_t paramMask = 0;
    // Red-lowest words of every level one after another (format 8: the red bytes are written); the JPEG block
    // encodes the top level.
    std::vector<uint32_t> pixels;
    int32_t jpegQuality = 90;
    // >= 0: this image repeats the earlier image of that index instead of carrying pixels.
    int32_t repeatOf = -1;
};

// A texture file to write: the four counts and the images, side colour fastest, then variant, level and frame.
struct TexWriterFile
{
    uint32_t frames = 1;
    uint32_t sideColours = 1;
    uint32_t levels = 1;
    uint32_t variants = 1;
    std::vector<TexWriterImage> images;
};

// Writes texture files (.tex) as the game reads them: little-endian words, pixel words as 0xAARRGGBB. Answers the
// bytes, or nothing with the reason in `error` (image count not the product of the counts, sizes that do not fit,
// a repeat of a later image, a JPEG block without the JPEG library).
std::vector<uint8_t> WriteTexFile(const TexWriterFile& file, std::string& error);
// Writes through the game's file system; false with the reason in `error`.
bool SaveTexFile(const char* path, const TexWriterFile& file, std::string& error);

// The pixels of a mip chain of `levels` levels below and including the top level (each level the 2 x 2 box mean of
// the one above, its sides halved down to 1).
std::vector<uint32_t> BuildMipChain(const uint32_t* top, int32_t width, int32_t height, int32_t levels);
// How many levels a chain of a picture may have: down to the level whose shorter side is 1.
int32_t MaxMipLevels(int32_t width, int32_t height);
