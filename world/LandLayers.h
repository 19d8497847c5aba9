#pragma once

#include "core/CInt4.h"
#include "core/CStream.h"
#include "world/CellLayers.h"

#include <cstdint>
#include <type_traits>

// The cell layers as level files, missions and saved games store them: over a world's rectangle, row by row from the
// top, each row left to right. A layer is stored whole (the plain values) or as deltas (the value less the level
// file's, truncated to the layer's width; a reader adds it back, wrapping at that width).
namespace landlayers
{

// The version of a level file's magic word, and what its body holds.
inline uint32_t Version(uint32_t magic)
{
    return magic >> 24;
}
inline bool HasTerrainWordA(uint32_t magic)
{
    return Version(magic) >= 5;
}
inline bool HasTerrainWordB(uint32_t magic)
{
    return Version(magic) >= 6;
}

inline int32_t CellCount(const CInt4& rect)
{
    return (rect.right - rect.left) * (rect.bottom - rect.top);
}

// Calls f(cell index) for every cell of the rectangle in stored order.
template <class F>
void ForEachCell(const CInt4& rect, F&& f)
{
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
            f(CellIndex(x, y));
    }
}

inline void ReadValue(CStream& stream, uint8_t& v)
{
    stream.ReadByte(v);
}
inline void ReadValue(CStream& stream, uint16_t& v)
{
    stream.ReadUShort(v);
}
inline void ReadValue(CStream& stream, uint32_t& v)
{
    stream.ReadUInt(v);
}
inline void WriteValue(CStream& stream, uint8_t v)
{
    stream.WriteByte(v);
}
inline void WriteValue(CStream& stream, uint16_t v)
{
    stream.WriteUShort(v);
}
inline void WriteValue(CStream& stream, uint32_t v)
{
    stream.WriteUInt(v);
}

// Reads a whole layer into the rectangle; false (nothing written) when the stream cannot hold it, or when it fails.
template <class T>
bool ReadLayer(CStream& stream, const CInt4& rect, T* layer)
{
    if (!stream.CheckCount(CellCount(rect), sizeof(T)))
        return false;
    ForEachCell(rect, [&](int32_t i) { ReadValue(stream, layer[i]); });
    return stream.IsGood();
}

template <class T>
bool SkipLayer(CStream& stream, const CInt4& rect)
{
    if (!stream.CheckCount(CellCount(rect), sizeof(T)))
        return false;
    T value{};
    ForEachCell(rect, [&](int32_t) { ReadValue(stream, value); });
    return stream.IsGood();
}

template <class T>
void WriteLayer(CStream& stream, const CInt4& rect, const T* layer)
{
    ForEachCell(rect, [&](int32_t i) { WriteValue(stream, layer[i]); });
}

// Adds stored deltas to the layer; false when the stream cannot hold them (nothing added) or fails.
template <class T>
bool ReadDeltas(CStream& stream, const CInt4& rect, T* layer)
{
    if (!stream.CheckCount(CellCount(rect), sizeof(T)))
        return false;
    ForEachCell(rect,
                [&](int32_t i)
                {
                    T delta{};
                    ReadValue(stream, delta);
                    layer[i] = static_cast<T>(layer[i] + delta);
                });
    return stream.IsGood();
}

// Writes the deltas of the layer against the values the level stream holds at its position.
template <class T>
bool WriteDeltas(CStream& out, CStream& level, const CInt4& rect, const T* layer)
{
    if (!level.CheckCount(CellCount(rect), sizeof(T)))
        return false;
    ForEachCell(rect,
                [&](int32_t i)
                {
                    T stored{};
                    ReadValue(level, stored);
                    WriteValue(out, static_cast<T>(layer[i] - stored));
                });
    return level.IsGood();
}

} // namespace landlayers
