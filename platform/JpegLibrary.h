#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform
{

// The JPEG codec (libjpeg-turbo's "libjpeg.so.62") is not linked but loaded when the program starts; without it
// JPEG pictures are switched off. Setting TARNHELVE_DISABLE_JPEG=1 makes loading fail as if the library were
// missing (tests of the no-JPEG paths). A library that lacks any entry point the program calls counts as missing.
class JpegLibrary
{
public:
    static constexpr const char* kDefaultName = "libjpeg.so.62";

    // True when the library and all its entry points were bound.
    static bool Load(const char* name = kDefaultName);
    static bool IsLoaded();
    static void Free();
};

enum class JpegPixelOrder
{
    Rgb,
    Bgr,
    Rgba, // 4 bytes a pixel, the fourth 0xFF
};

// 3 bytes a pixel in the chosen order (4 for Rgba), rows top to bottom without padding.
struct JpegImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Pictures larger than this (in pixels) are refused rather than decoded.
constexpr int64_t kJpegMaxPixels = 32 * 1024 * 1024;

// Decodes a JPEG file image (colour or grey); false when the library is missing or the data cannot be decoded
// (the image is then empty).
bool JpegRead(const uint8_t* data, size_t size, JpegPixelOrder order, JpegImage& image);

// As JpegRead for a picture that must fit maxWidth x maxHeight: a larger one is read at the first of 1/2, 1/4 and 1/8
// of its size that fits (the library's scaled decoding, sides rounded up); false when even 1/8 does not fit.
bool JpegReadFitted(const uint8_t* data, size_t size, JpegPixelOrder order, int32_t maxWidth, int32_t maxHeight,
                    JpegImage& image);

// Where JpegReadInto writes: asked once, when the picture's size is known, for memory of width x height pixels of
// the order's size (rows top to bottom without padding); null refuses the picture.
using JpegTarget = uint8_t* (*)(void* context, int32_t width, int32_t height);

// As JpegRead, decoding straight into the memory `target` gives (no copy of the picture); width and height get the
// picture's size (0 when it is refused before `target` is asked). On failure the memory may hold part of a picture.
bool JpegReadInto(const uint8_t* data, size_t size, JpegPixelOrder order, JpegTarget target, void* context,
                  int32_t& width, int32_t& height);

// Encodes 3-byte pixels (rows top to bottom, no padding; Rgb or Bgr, Rgba is refused) as a baseline JPEG file image,
// YCbCr with 2 x 2 chroma subsampling; quality is limited to 0-100.
bool JpegWrite(const uint8_t* pixels, int32_t width, int32_t height, JpegPixelOrder order, int32_t quality,
               std::vector<uint8_t>& file);

} // namespace platform
