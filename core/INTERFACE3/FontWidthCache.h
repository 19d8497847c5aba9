#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CStream;

// What a font's widths are measured for: the pixel height passed to the rasteriser, weight, italic flag, character
// set and face name (compared case-sensitively).
struct SFontWidthKey
{
    int16_t height = 0;
    int16_t weight = 400;
    uint32_t italic = 0;
    uint32_t charset = 1;
    std::string faceName;
    bool operator==(const SFontWidthKey&) const = default;
};

// The widths of all 65,536 UTF-16 code units of a font, cached across runs in "FontsCache\????????.tmp" files of the
// output folder: magic, key, then the widths as signed 32-bit words.
namespace FontWidthCache
{
inline constexpr uint32_t Magic = 0x01004346u;
inline constexpr int32_t CodeUnits = 65536;
inline constexpr uint32_t MaxFaceName = 255;

// Reads one cache file of `length` bytes: true with the widths when it holds the wanted key. Files of another
// magic or key, with a face name over 255 characters or of a size other than their header plus the widths are
// not taken.
bool ReadStream(CStream& stream, int32_t length, const SFontWidthKey& want, std::vector<int32_t>& widths);
// Writes a cache file's content.
void WriteStream(CStream& stream, const SFontWidthKey& key, const std::vector<int32_t>& widths);
} // namespace FontWidthCache

// Searches the file system's cache files for the key; true with the widths when one holds them.
bool LoadFontWidthsCache(std::vector<int32_t>& widths, const SFontWidthKey& key);
// Writes a new cache file under the first free name; true when it was written.
bool SaveFontWidthsCache(const std::vector<int32_t>& widths, const SFontWidthKey& key);
