#pragma once

#include "world/CellLayers.h"

#include <cstdint>

// The air above the cells: 15 bands a flyer may hold in each cell (bit b of the cell's band mask), the lowest band
// clear of the ground (4 bits a cell) and the ground height the bands stand on (low 12 bits in units of 2). Band b
// lies at 2 x ground + 96 x b. Bit 15 of the band mask marks a flying object over the cell.
namespace airbands
{

inline constexpr int32_t Bands = 15;
inline constexpr int32_t TopBand = 14;
inline constexpr int32_t BandStep = 96;
inline constexpr uint32_t AllBands = 0x7FFF;
inline constexpr uint16_t FlyerObjectMark = 0x8000;
// Ground height values from this one up block the air routes.
inline constexpr uint16_t BlocksAir = 0xF000;

inline uint16_t& Mask(int32_t x, int32_t y)
{
    return CellLayers().presenceMask[CellIndex(x, y)];
}

inline int32_t GroundBand(int32_t x, int32_t y)
{
    return HeightClass(CellLayers(), x, y);
}

inline int32_t AirGround(int32_t x, int32_t y)
{
    return 2 * (CellLayers().groundClass[CellIndex(x, y)] & 0xFFF);
}

inline int32_t BandHeight(int32_t x, int32_t y, int32_t band)
{
    return AirGround(x, y) + BandStep * band;
}

// The bands under the ground band of the cell, which no flyer can use.
inline uint32_t BelowGround(int32_t x, int32_t y)
{
    return (1u << GroundBand(x, y)) - 1;
}

// What a flyer counts as taken in the cell: the held bands and those under the ground.
inline uint32_t Occupied(int32_t x, int32_t y)
{
    return (Mask(x, y) & AllBands) | BelowGround(x, y);
}

inline uint32_t Bit(int32_t band)
{
    return band >= 0 && band <= TopBand ? 1u << band : 0;
}

// A band is usable when it and the margin bands on each side are free (bands outside 0..14 count as free).
inline bool Usable(uint32_t occupied, int32_t band, int32_t margin)
{
    for (int32_t b = band - margin; b <= band + margin; ++b)
    {
        if ((occupied & Bit(b)) != 0)
            return false;
    }
    return true;
}

inline uint32_t RangeBits(int32_t low, int32_t high)
{
    uint32_t bits = 0;
    for (int32_t b = low < 0 ? 0 : low; b <= high && b <= TopBand; ++b)
        bits |= 1u << b;
    return bits;
}

inline int32_t LowestBand(uint32_t set)
{
    for (int32_t b = 0; b <= TopBand; ++b)
    {
        if ((set & (1u << b)) != 0)
            return b;
    }
    return -1;
}

inline int32_t HighestBand(uint32_t set)
{
    for (int32_t b = TopBand; b >= 0; --b)
    {
        if ((set & (1u << b)) != 0)
            return b;
    }
    return -1;
}

} // namespace airbands
