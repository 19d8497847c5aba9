#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace twv
{

// One 4:2:0 picture; the chroma planes are (width + 1) / 2 by (height + 1) / 2.
struct SYuvPicture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> cb;
    std::vector<uint8_t> cr;
};

struct SYuvVideo
{
    int32_t width = 0;
    int32_t height = 0;
    uint32_t frameRate = 25 << 16; // 16.16
    std::vector<SYuvPicture> pictures;
};

SYuvPicture BlankPicture(int32_t width, int32_t height);
// A deterministic test animation: gradients, moving shapes and a little texture, the same for the same seed.
SYuvVideo SynthesiseVideo(int32_t width, int32_t height, int32_t pictures, uint32_t seed);

// YUV4MPEG2 files with 4:2:0 pictures.
bool WriteY4m(const std::string& path, const SYuvVideo& video, std::string& problem);
bool ReadY4m(const std::string& path, SYuvVideo& video, std::string& problem);

// Peak signal-to-noise ratio of two planes of the same size in dB (99 for identical planes).
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

} // namespace twv
