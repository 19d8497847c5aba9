#pragma once

#include <cstddef>
#include <cstdint>

class CStream;
class CTexture;
class CTextureFrame;

// The texture file (.tex): a 12-byte header (magic "TEX\0", version 0-2, flags), count words for the flags' bits
// 31-28 (frames, levels, variants, side colours; 1 when absent), then either one image block read with the header's
// flags (fewer than two images) or one record per image: a 12-byte frame header and an image block or, with flag
// 0x8000000, the index of an earlier image it repeats. Images are stored side colour fastest, then variant, level and
// animation frame. Pixel words in the file are 0xAARRGGBB and are swapped to red-lowest while reading.
namespace TextureFileFormat
{
inline constexpr uint32_t Magic = 0x00584554; // "TEX\0"
inline constexpr uint32_t MaxVersion = 2;
inline constexpr uint32_t FlagFrameCount = 0x80000000;
inline constexpr uint32_t FlagLevelCount = 0x40000000;
inline constexpr uint32_t FlagVariantCount = 0x20000000;
inline constexpr uint32_t FlagSideColourCount = 0x10000000;
// Refused beyond these: a side of the picture and the product of the four counts.
inline constexpr int32_t MaxSide = 4096;
inline constexpr uint64_t MaxImages = 65536;
// Side colours a texture may have images for.
inline constexpr uint32_t MaxSideColours = 16;
} // namespace TextureFileFormat

// What a texture file said besides its images.
struct TextureFileInfo
{
    uint32_t frames = 1;
    uint32_t sideColours = 1;
    uint32_t levels = 1;
    uint32_t variants = 1;
    // Bit c: the images of side colour c were not kept (no player uses it and it was not forced).
    uint32_t skippedSideColours = 0;
};

// Reads a texture file of the game's file system into the texture's frames, which it replaces as it reads; the frame
// count is limited to frameLimit. Side colours that no player uses are not kept unless their bit is in forced. 1 on
// success; 0, with a trace line naming the file, when it is missing or damaged (the frames read so far stay).
int32_t TextureReadFile(CTexture& texture, const char* name, TextureFileInfo& info, uint32_t frameLimit,
                        uint32_t forcedSideColours);
// The same over an open stream; name is for the trace line.
int32_t TextureReadStream(CTexture& texture, CStream& stream, const char* name, TextureFileInfo& info,
                          uint32_t frameLimit, uint32_t forcedSideColours);
// One image block read with the flags F (which must hold 0x2); 0 with a trace line when it is refused.
int32_t ReadTextureFrame(CTextureFrame& frame, uint32_t flags, CStream& stream, const char* name);
// Decodes JPEG data into the frame's width x height pixels (opaque, red-lowest). 0 without the JPEG library, for
// data that does not decode, and for a picture whose size is not the frame's.
int32_t DecodeJpegFrame(CTextureFrame& frame, const uint8_t* data, size_t size, const char* name);
// Whether a player uses side colour c (always while the level editor runs).
bool IsSideColorUsed(int32_t colour);
