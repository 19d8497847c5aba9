/*
 * Turns a surface list given as text into the tile keys of a terrain file, and those keys into the
 * bytes of a loose file. ParseSurfaceList checks the text, TerrainPatternKeys makes keys of the
 * numbers, and the caller puts them in an STerrainFile for BuildTerrainFile to serialize. The
 * steps share no state; a failure comes back as false with a reason or as an empty vector.
 */
#include "tools/leveltext/TerrainFileWriter.h"

#include "core/CEntryHeader.h"
#include "core/CMemoryStream.h"

#include <algorithm>
#include <set>

namespace
{

constexpr int32_t PatternCount = 4096;
constexpr int32_t SurfaceCount = 8;

} // namespace

std::vector<uint16_t> TerrainPatternKeys(const std::vector<int32_t>& surfaces)
{
    bool wanted[SurfaceCount] = {};
    for (int32_t s : surfaces)
    {
        if (s >= 0 && s < SurfaceCount)
            wanted[s] = true;
    }
    std::set<uint16_t> canonical;
    // A pattern packs four corners of three bits each, so 8 * 8 * 8 * 8 = 4096 values cover every
    // combination. With surface 1 alone, only 585 (1 in each corner) passes the filter. The set
    // drops patterns that share a canonical key and keeps the rest ascending.
    for (int32_t p = 0; p < PatternCount; ++p)
    {
        const int32_t corners[4] = {(p >> 9) & 7, (p >> 6) & 7, (p >> 3) & 7, p & 7};
        std::set<int32_t> distinct(corners, corners + 4);
        const bool usable = distinct.size() <= 2 && std::all_of(distinct.begin(), distinct.end(),
                                                                [&wanted](int32_t s) { return wanted[s]; });
        if (!usable)
            continue;
        auto key = static_cast<uint16_t>(p);
        CanonicalizeTileKey(key);
        canonical.insert(key);
    }
    std::vector<uint16_t> keys(canonical.begin(), canonical.end());
    for (int32_t s = 0; s < SurfaceCount; ++s)
    {
        if (wanted[s])
            keys.push_back(static_cast<uint16_t>(CTerrainData::TrashFlag | s << 9 | s << 6 | s << 3 | s));
    }
    return keys;
}

std::vector<uint8_t> BuildTerrainFile(const STerrainFile& file, const char* displayName, const CGuid& id)
{
    uint8_t* data = nullptr;
    int32_t size = 0;
    std::vector<uint8_t> bytes;
    {
        CMemoryStream stream(&data, &size, CStream::ModeWrite);
        const auto guid = id.ToBytes();
        WriteEntryHeader(stream, id.IsSet() ? guid.data() : nullptr, displayName, CTerrainData::TypeWord, 0);
        const int32_t written = CTerrainData::Write(stream, file);
        // The stream's state is asked before Close and the buffer is copied after it. The buffer
        // outlives the stream's scope, so it is released by hand below.
        const bool good = written != 0 && stream.IsGood();
        stream.Close();
        if (good)
            bytes.assign(data, data + size);
    }
    delete[] data;
    return bytes;
}

bool ParseSurfaceList(const std::string& text, std::vector<int32_t>& surfaces, std::string& error)
{
    surfaces.clear();
    size_t start = 0;
    // The <= gives a trailing comma one more round, so "1," fails on its empty last item, as does
    // an empty text.
    while (start <= text.size())
    {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        if (item.size() != 1 || item[0] < '0' || item[0] > '7')
        {
            error = "a surface is a number from 0 to 7: \"" + item + "\"";
            return false;
        }
        const int32_t s = item[0] - '0';
        if (std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end())
        {
            error = "surface " + item + " is named twice";
            return false;
        }
        surfaces.push_back(s);
        start = comma + 1;
    }
    return true;
}
