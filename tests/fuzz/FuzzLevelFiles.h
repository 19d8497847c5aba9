#pragma once

// What the level fuzz targets share: a folder of the process's own, archive entries with identities, a flat level
// file body and a terrain data file without tiles.
#include "core/CArchiveWriter.h"
#include "core/CGuid.h"
#include "core/CStr.h"
#include "tests/core/MemoryBytes.h"
#include "tests/support/LevelFileBytes.h"
#include "world/CTerrainData.h"
#include "world/LevelFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzlevels
{

inline CGuid Guid(uint32_t n)
{
    CGuid guid;
    guid.data1 = 0xF022F000u + n;
    return guid;
}

inline CArchiveWriter::Entry Entry(const char* name, uint32_t n, uint32_t typeWord, const uint8_t* data, size_t size)
{
    return levelbytes::GuidEntry(name, Guid(n), typeWord, std::vector<uint8_t>(data, data + size));
}

// A folder of the process's own, removed when the process ends.
inline const char* Folder()
{
    static char folder[4096];
    if (folder[0] == '\0')
    {
        const std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_levels_XXXXXX").string();
        if (pattern.size() >= sizeof(folder))
            std::abort();
        std::memcpy(folder, pattern.c_str(), pattern.size() + 1);
        if (mkdtemp(folder) == nullptr)
            std::abort();
        std::atexit(
            []
            {
                std::error_code error;
                std::filesystem::remove_all(folder, error);
            });
    }
    return folder;
}

// A level file body of a flat map (version 6) on the terrain of identity 3.
inline std::vector<uint8_t> FlatLand(int32_t width, int32_t height)
{
    return memorybytes::Written(
        [&](CStream& stream)
        {
            LevelFiles::SLandHead head;
            head.border = 2;
            head.name = "Fuzz";
            head.terrain = Guid(3);
            LevelFiles::WriteLandHead(stream, width, height, head);
            levelbytes::WriteFlatLayers(stream, 6, width, height);
        });
}

// A terrain data file without tiles.
inline std::vector<uint8_t> EmptyTerrain()
{
    return memorybytes::Written(
        [](CStream& stream)
        {
            STerrainFile file;
            CTerrainData::Write(stream, file);
        });
}

} // namespace fuzzlevels
