#pragma once

// Bytes of level files for tests and fuzz targets: archive entries with identities and the layers of a flat map.
#include "core/CArchiveWriter.h"
#include "core/CGuid.h"
#include "core/CStr.h"
#include "core/CStream.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace levelbytes
{

// An archive entry of a name, identity and type word holding the bytes.
inline CArchiveWriter::Entry GuidEntry(const char* name, const CGuid& guid, uint32_t typeWord,
                                       std::vector<uint8_t> data)
{
    CArchiveWriter::Entry entry;
    entry.name = name;
    entry.data = std::move(data);
    entry.typeWord = typeWord;
    entry.hasGuid = true;
    const auto bytes = guid.ToBytes();
    std::copy(bytes.begin(), bytes.end(), entry.guid);
    return entry;
}

// The layers of a flat map at 2048 of solid rock without surface, water or resources, in the form of a level file
// version (what follows the head).
inline void WriteFlatLayers(CStream& stream, uint32_t version, int32_t width, int32_t height)
{
    const int32_t cells = width > 0 && height > 0 && width <= 256 && height <= 256 ? width * height : 0;
    for (int32_t i = 0; i < cells; ++i)
        stream.WriteUShort(2048);
    for (int32_t i = 0; i < cells; ++i)
        stream.WriteByte(64);
    for (int32_t i = 0; i < cells; ++i)
        stream.WriteByte(0);
    for (uint32_t words = version >= 6 ? 2 : version >= 5 ? 1 : 0; words > 0; --words)
    {
        for (int32_t i = 0; i < cells; ++i)
            stream.WriteUInt(0xFFFFFFFF);
    }
    for (int32_t i = 0; i < cells; ++i)
        stream.WriteByte(0);
    stream.WriteInt(2048);
    for (int32_t i = 0; i < cells; ++i)
        stream.WriteUShort(0);
}

// The body of a level file of "LD" version 3, as older tools wrote it without a type word in its entry: the version
// word first, then the size, border, name, the terrain by its name and the layers of a flat map.
inline void WriteOldLevelBody(CStream& stream, int32_t width, int32_t height, int32_t border, const char* name,
                              const char* terrainName)
{
    stream.WriteUInt(0x0300444C).WriteInt(width).WriteInt(height).WriteInt(border);
    WriteStr(stream, CStr(name));
    WriteStr(stream, CStr(terrainName));
    WriteFlatLayers(stream, 3, width, height);
}

// The body of a mission of "MD" version 6 without a type word in its entry: the version word, a description naming
// its level file by its name in "Levels" (players 0 and 1 placed, the old player entries), and a world part without
// changes, named points or objects.
inline void WriteOldMissionBody(CStream& stream, const char* name, const char* levelFile, int32_t width,
                                int32_t height)
{
    stream.WriteUInt(0x0600444D);
    WriteStr(stream, CStr(name));
    WriteStr(stream, CStr(levelFile));
    stream.WriteByte(0).WriteInt(0).WriteUShort(static_cast<uint16_t>(width)).WriteUShort(static_cast<uint16_t>(height));
    stream.WriteInt(0);
    for (int32_t n = 0; n < 16; ++n)
    {
        const bool placed = n < 2;
        stream.WriteInt(placed ? 1 : 0).WriteByte(static_cast<uint8_t>(placed ? 4 + 8 * n : 0));
        stream.WriteByte(static_cast<uint8_t>(placed ? 4 : 0));
    }
    stream.WriteUShort(0).WriteUShort(0);
    WriteStr(stream, CStr());
}

} // namespace levelbytes
