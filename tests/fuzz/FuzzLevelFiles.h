#pragma once

// What the level fuzz targets share: a folder of the process's own, archive entries with identities, a flat level
// file body and a terrain data file without tiles.
#include "core/CArchiveWriter.h"
#include "core/CGuid.h"
#include "core/CStr.h"
#include "tests/core/MemoryBytes.h"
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
    CArchiveWriter::Entry entry;
    entry.name = name;
    entry.data.assign(data, data + size);
    entry.typeWord = typeWord;
    entry.hasGuid = true;
    const auto bytes = Guid(n).ToBytes();
    std::memcpy(entry.guid, bytes.data(), bytes.size());
    return entry;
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
            const int32_t cells = width * height;
            for (int32_t i = 0; i < cells; ++i)
                stream.WriteUShort(2048);
            for (int32_t i = 0; i < cells * 2; ++i)
                stream.WriteByte(i < cells ? 64 : 0);
            for (int32_t i = 0; i < cells * 2; ++i)
                stream.WriteUInt(0xFFFFFFFF);
            for (int32_t i = 0; i < cells; ++i)
                stream.WriteByte(0);
            stream.WriteInt(2048);
            for (int32_t i = 0; i < cells; ++i)
                stream.WriteUShort(0);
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
