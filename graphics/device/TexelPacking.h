#pragma once

#include <cstdint>

// Texel formats of device textures and of the screen, as the texture files and the format choice name them.
enum class TexelFormat : uint8_t
{
    A8R8G8B8,
    X8R8G8B8,
    R8G8B8,
    R5G6B5,
    X1R5G5B5,
    A1R5G5B5,
    A4R4G4B4,
    X4R4G4B4,
    R3G3B2,
    A8R3G3B2,
};

// Bits per texel: 32, 24, 16 or 8.
int32_t BitsPerTexel(TexelFormat format);
// A pixel word (red bits 0-7, green 8-15, blue 16-23, alpha 24-31) packed for the format: each channel keeps the
// top bits of its byte.
uint32_t PackTexel(uint32_t pixel, TexelFormat format);
// A screen texel of the format back to a pixel word with bits 24-31 zero; the low bits of each channel are 0.
uint32_t UnpackScreenTexel(uint32_t texel, TexelFormat format);

// What a detail drop leaves of a mip chain: levels are dropped from the top while `drop` is positive, the width is
// above 32 and more than one level is left; the pixels of the kept levels start `offsetWords` into the chain.
struct DetailReduction
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    int64_t offsetWords = 0;
};
DetailReduction ReduceDetail(int32_t width, int32_t height, int32_t levels, int32_t drop);
// The drop for a frame: (0 for frames never reduced, else the quality's size reduction) - detail + 4096.
int32_t DetailDrop(bool fullDetail, int32_t sizeReduction, int32_t requestedDetail);
