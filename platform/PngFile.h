#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// PNG pictures through libpng. Pixel words hold red in bits 0-7, green 8-15, blue 16-23, alpha 24-31; rows top down.

// Reads a picture (any PNG colour type, converted to 8-bit RGBA); false with the reason in `error`.
bool PngRead(const std::string& path, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels,
             std::string& error);
bool PngReadMemory(const uint8_t* data, size_t size, int32_t& width, int32_t& height, std::vector<uint32_t>& pixels,
                   std::string& error);
// Writes an 8-bit RGBA picture (alpha kept unless `opaque`, which writes RGB); false with the reason in `error`.
bool PngWrite(const std::string& path, int32_t width, int32_t height, const uint32_t* pixels, bool opaque,
              std::string& error);
// The same picture as the bytes of a PNG file.
bool PngWriteMemory(int32_t width, int32_t height, const uint32_t* pixels, bool opaque, std::vector<uint8_t>& file,
                    std::string& error);

// Pictures larger than this on a side are refused.
inline constexpr int32_t MaxPngSide = 16384;

} // namespace platform
