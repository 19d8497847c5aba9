/*
 * Converts pixel words to and from packed texel formats and works out how much of a mip chain is
 * given up. Pixel words hold red in the low byte while the packed formats hold blue there, so
 * packing and unpacking swap the two. DetailDrop yields a number of levels in the form
 * ReduceDetail takes as its drop, where zero or less drops nothing.
 */
#include "graphics/device/TexelPacking.h"

namespace
{

constexpr int32_t SmallestReducedWidth = 32;
constexpr int32_t FullDetail = 4096;

struct Channels
{
    uint32_t r;
    uint32_t g;
    uint32_t b;
    uint32_t a;
};

Channels Split(uint32_t pixel)
{
    return {pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF, pixel >> 24};
}

} // namespace

int32_t BitsPerTexel(TexelFormat format)
{
    switch (format)
    {
    case TexelFormat::A8R8G8B8:
    case TexelFormat::X8R8G8B8:
        return 32;
    case TexelFormat::R8G8B8:
        return 24;
    case TexelFormat::R3G3B2:
        return 8;
    default:
        break;
    }
    return 16;
}

// For R5G6B5 the pixel 0xFF4080C0 has red 0xC0, green 0x80 and blue 0x40 and packs to 0xC408. The
// X formats and R8G8B8 get the alpha bits too.
uint32_t PackTexel(uint32_t pixel, TexelFormat format)
{
    const Channels c = Split(pixel);
    switch (format)
    {
    case TexelFormat::A8R8G8B8:
    case TexelFormat::X8R8G8B8:
    case TexelFormat::R8G8B8:
        return c.a << 24 | c.r << 16 | c.g << 8 | c.b;
    case TexelFormat::R5G6B5:
        return (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3;
    case TexelFormat::X1R5G5B5:
    case TexelFormat::A1R5G5B5:
        return (c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
    case TexelFormat::A4R4G4B4:
    case TexelFormat::X4R4G4B4:
        return (c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4;
    case TexelFormat::R3G3B2:
        return (c.r >> 5) << 5 | (c.g >> 5) << 2 | c.b >> 6;
    case TexelFormat::A8R3G3B2:
        return c.a << 8 | (c.r >> 5) << 5 | (c.g >> 5) << 2 | c.b >> 6;
    }
    return 0;
}

uint32_t UnpackScreenTexel(uint32_t t, TexelFormat format)
{
    switch (format)
    {
    case TexelFormat::A8R8G8B8:
    case TexelFormat::X8R8G8B8:
    case TexelFormat::R8G8B8:
        return ((t >> 16) & 0xFF) | (t & 0xFF00) | (t & 0xFF) << 16;
    case TexelFormat::R5G6B5:
        // Each left shift joins two steps, scaling the channel back to eight bits and moving it to
        // its byte: green's 10 is 2 plus 8. White 0xFFFF returns as 0xF8FCF8, not 0xFFFFFF.
        return ((t >> 11) & 0x1F) << 3 | ((t >> 5) & 0x3F) << 10 | (t & 0x1F) << 19;
    case TexelFormat::X1R5G5B5:
    case TexelFormat::A1R5G5B5:
        return ((t >> 10) & 0x1F) << 3 | ((t >> 5) & 0x1F) << 11 | (t & 0x1F) << 19;
    case TexelFormat::A4R4G4B4:
    case TexelFormat::X4R4G4B4:
        return ((t >> 8) & 0xF) << 4 | ((t >> 4) & 0xF) << 12 | (t & 0xF) << 20;
    case TexelFormat::R3G3B2:
    case TexelFormat::A8R3G3B2:
        return ((t >> 5) & 0x7) << 5 | ((t >> 2) & 0x7) << 13 | (t & 0x3) << 22;
    }
    return 0;
}

DetailReduction ReduceDetail(int32_t width, int32_t height, int32_t levels, int32_t drop)
{
    DetailReduction result{width, height, levels, 0};
    // 256 x 128 with 5 levels and a drop of 2 skips 32768 + 8192 = 40960 words and leaves 64 x 32
    // with 3 levels.
    while (drop > 0 && result.width > SmallestReducedWidth && result.levels > 1)
    {
        result.offsetWords += static_cast<int64_t>(result.width) * result.height;
        result.width /= 2;
        result.height /= 2;
        --result.levels;
        --drop;
    }
    return result;
}

// A requested detail of 4096 leaves the size reduction as it is; 4097 drops one level less and
// 4095 one more.
int32_t DetailDrop(bool fullDetail, int32_t sizeReduction, int32_t requestedDetail)
{
    return (fullDetail ? 0 : sizeReduction) - requestedDetail + FullDetail;
}
