#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture as the game keeps BMP pictures: 32-bit words with red in the lowest byte, then green, blue and alpha
// (0xAABBGGRR), rows from the top.
struct CBmpImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// The project's one reader and writer of Windows bitmap files (.bmp): uncompressed 8-bit (palette), 24-bit and
// 32-bit pictures, rows padded to four bytes, stored bottom-up (positive height) or top-down (negative height), pixel
// data at the offset the file header gives. Everything is read field by field, little-endian, and checked against
// the bytes present.
class CBmpCodec
{
public:
    // Larger pictures are refused: no picture of the game comes near it.
    static constexpr int32_t MaxSide = 4096;
    static constexpr int32_t FileHeaderSize = 14;
    static constexpr int32_t InfoHeaderSize = 40;

    // Reads a picture; false, with a trace line naming the picture and the reason, for anything damaged or of
    // another kind (other bit counts, compression, sizes beyond the file or MaxSide).
    static bool Decode(const uint8_t* data, size_t size, CBmpImage& image, const char* name);
    // Writes a picture of 24 bits (alpha dropped) or 32 bits (alpha kept in the fourth byte), bottom-up unless asked
    // for top-down rows. Pixels are width x height words, rows from the top.
    static std::vector<uint8_t> Encode(const uint32_t* pixels, int32_t width, int32_t height, int32_t bitCount,
                                       bool topDown = false);

    // Through the game's file system; false when the file cannot be read or written or the picture is refused.
    static bool Load(const char* path, CBmpImage& image);
    static bool Save(const char* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t bitCount);
};
