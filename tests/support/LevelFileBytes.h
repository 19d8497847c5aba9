#pragma once

// Bytes of level files for tests and fuzz targets: archive entries with identities and the layers of a flat map.
#include "core/CArchiveWriter.h"
#include "core/CGuid.h"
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

} // namespace levelbytes
