#pragma once

#include "core/ArrayTypes.h"
#include "world/GridBucket.h"

#include <cstdint>

class CObjectRefList;
class CPathRegion;

// The cell layers of the one 256 x 256 cell space that every world is a rectangle of. Every per-cell layer has one
// entry per cell at CellIndex(x, y); the block layers have one entry per block of 4 x 4 cells at BlockIndex(bx, by).
// The layers are fixed arrays that live as long as the program, so that a cell look-up is one index computation.
struct CCellLayers
{
    static constexpr int32_t Size = 256;
    static constexpr int32_t Cells = Size * Size;
    static constexpr int32_t BlockShift = 2;
    static constexpr int32_t Blocks = Size >> BlockShift;
    static constexpr int32_t BlockCount = Blocks * Blocks;
    static constexpr int32_t RegionBlockSize = 16;
    static constexpr int32_t RegionBlocks = Size / RegionBlockSize;
    static constexpr int32_t Levels = 2;
    static constexpr int32_t RouteOpenListSize = 4096;

    // Cell word bits: the cell type, per level L the four edge bits from bit 4L + 4 and the 3-bit occupancy from bit
    // 12 + 3L, and the level-present flags.
    static constexpr uint32_t CellTypeMask = 0xF;
    static constexpr int32_t EdgeShift = 4;
    static constexpr int32_t OccupancyShift = 12;
    static constexpr uint32_t OccupancyMask = 0x7;
    static constexpr int32_t HeightClassMax = 15;
    static constexpr int32_t LevelPresentShift = 18;
    static constexpr uint32_t TunnelDug = 1u << 19;
    // Resource byte: bit 7 marks resources, bits 0-6 the amount.
    static constexpr uint8_t ResourceFlag = 0x80;
    static constexpr uint8_t SurfaceKindMask = 0x7;
    static constexpr uint16_t TunnelUndugHeight = 6144;
    static constexpr uint16_t TunnelDepth = 4096;
    static constexpr uint32_t NoTint = 0xFFFFFFFFu;

    // Per cell.
    uint32_t cellWord[Cells];
    uint16_t height[Cells];
    uint16_t referenceHeight[Cells];
    uint16_t tunnelHeight[Cells];
    uint8_t tunnelByte[Cells];
    uint8_t surface[Cells];
    uint8_t resource[Cells];
    uint16_t water[Cells];
    uint32_t terrainWordA[Cells];
    uint32_t terrainWordB[Cells];
    uint16_t groundClass[Cells];
    uint16_t presenceMask[Cells];
    uint8_t flags[Cells];
    // The height classes, two cells a byte: the even x in the high half (HeightClass below).
    uint8_t halfBytes[Cells / 2];
    // Per level: the tag a moving unit leaves on the cell it reserves, the sequence number of the command it carries
    // out (0 none); the route search lets a unit's own group pass cells carrying its number cheaply.
    uint16_t levelTag[Levels][Cells];
    uint32_t decal[Cells];
    uint32_t rendererCache[Cells];
    // The terrain light map: a colour per cell, red in the lowest byte, then green, blue and a fourth byte.
    uint32_t lightMap[Cells];
    uint8_t region[Levels][2][Cells];
    uint16_t routeScratch[Cells];
    // Per vertex: 1 / sqrt(dX^2 + dY^2 + 65536) of the central height differences, 0 on the map's border (the
    // terrain renderer keeps it).
    float inverseNormal[Cells];
    // Bits 0-8 the tile frame, 9-11 the orientation, bit 15 the diagonal.
    uint32_t tileWord[Cells];
    // Per vertex: the ground's tint 0x00RRGGBB, or NoTint.
    uint32_t tint[Cells];
    uint32_t routeOpenList[RouteOpenListSize];

    // Per block of 4 x 4 cells.
    uint8_t blockByte[BlockCount];
    uint16_t blockPlayerMask[BlockCount];
    uint8_t blockRecord[BlockCount][16];
    // 0..255, kept by the weather.
    uint8_t cloudDensity[BlockCount];
    // Per level, the discovery grid: bit n of a block is set while player n has not discovered it.
    uint16_t hiddenMask[Levels][BlockCount];
};

inline constexpr int32_t CellIndex(int32_t x, int32_t y)
{
    return y * CCellLayers::Size + x;
}

inline constexpr int32_t BlockIndex(int32_t bx, int32_t by)
{
    return by * CCellLayers::Blocks + bx;
}

inline constexpr bool IsCellInside(int32_t x, int32_t y)
{
    return x >= 0 && x < CCellLayers::Size && y >= 0 && y < CCellLayers::Size;
}

// The 3-bit occupancy of a level (0 or 1) in a cell word, and the word with it replaced.
inline constexpr uint32_t CellOccupancy(uint32_t word, int32_t level)
{
    return (word >> (CCellLayers::OccupancyShift + 3 * level)) & CCellLayers::OccupancyMask;
}

inline constexpr uint32_t WithCellOccupancy(uint32_t word, int32_t level, uint32_t value)
{
    const int32_t shift = CCellLayers::OccupancyShift + 3 * level;
    return (word & ~(CCellLayers::OccupancyMask << shift)) | ((value & CCellLayers::OccupancyMask) << shift);
}

// The 6-bit cell mark of a level (0 or 1) that the terrain renderer draws over the cell (bits 20-25 level 0, 26-31
// level 1); no game rule reads it, and neither saved worlds nor the state hash hold it.
inline constexpr int32_t TerrainMarkShift = 20;
inline constexpr uint32_t TerrainMarkMask = 0x3F;

inline constexpr uint32_t GetTerrainMark(uint32_t word, int32_t level)
{
    return (word >> (TerrainMarkShift + 6 * level)) & TerrainMarkMask;
}

// Writes a level's mark and nothing else of the cell word.
inline void SetTerrainMark(uint32_t& word, int32_t level, uint32_t value)
{
    const int32_t shift = TerrainMarkShift + 6 * level;
    word = (word & ~(TerrainMarkMask << shift)) | ((value & TerrainMarkMask) << shift);
}

// Edge bit n (0..3) of a level in a cell word.
inline constexpr uint32_t CellEdgeBit(int32_t level, int32_t n)
{
    return 1u << (CCellLayers::EdgeShift + 4 * level + n);
}

// The height class of a cell (0..15).
inline uint8_t HeightClass(const CCellLayers& layers, int32_t x, int32_t y)
{
    const uint8_t pair = layers.halfBytes[CellIndex(x, y) >> 1];
    return (x & 1) == 0 ? static_cast<uint8_t>(pair >> 4) : static_cast<uint8_t>(pair & 0xF);
}

inline void SetHeightClass(CCellLayers& layers, int32_t x, int32_t y, uint8_t value)
{
    uint8_t& pair = layers.halfBytes[CellIndex(x, y) >> 1];
    value &= 0xF;
    pair =
        (x & 1) == 0 ? static_cast<uint8_t>((pair & 0x0F) | (value << 4)) : static_cast<uint8_t>((pair & 0xF0) | value);
}

// The floor height of a level at a cell, where objects standing there put their tops: the reference height on level
// 0, the tunnel height below.
inline uint16_t& FloorHeight(CCellLayers& layers, int32_t level, int32_t index)
{
    return level == 0 ? layers.referenceHeight[index] : layers.tunnelHeight[index];
}

namespace celllayersstore
{
extern CCellLayers layers;
}
// The one set of layers; all zero at start-up.
inline CCellLayers& CellLayers()
{
    return celllayersstore::layers;
}

// The object grid: one bucket of objects per block of 4 x 4 cells, present from its first insertion (null until then
// and after DropGridBucket). The buckets live side by side in one array, each with its bookkeeping and first entries
// together, so that a look-up reads one bucket and nothing else for the few objects a block usually holds.
namespace objectgridstore
{
extern CGridBucket buckets[CCellLayers::BlockCount];
}
inline CGridBucket* GridBucket(int32_t bx, int32_t by)
{
    CGridBucket& bucket = objectgridstore::buckets[BlockIndex(bx, by)];
    return bucket.IsPresent() ? &bucket : nullptr;
}
// The bucket of a block, made present (empty) when it was not. Its live stamp is cleared: the caller may put
// anything into it.
CGridBucket& MakeGridBucket(int32_t bx, int32_t by);
// Releases what the bucket holds and makes it absent, as it was before its first insertion.
void DropGridBucket(int32_t bx, int32_t by);
// The second object grid, of the same shape: the units that follow the ground, which the level editor brings up to
// date when the terrain changes under them.
CObjectRefList*& SecondGridBucket(int32_t bx, int32_t by);
// Drops every bucket of both grids (releasing what they hold); the grids are all null afterwards. Called at program
// exit.
void FreeObjectGrid();

// The movement regions of each level in each block of 16 x 16 cells.
CPtrArray<CPathRegion>& RegionList(int32_t level, int32_t bx, int32_t by);

// Puts every layer, bucket and region list back to its start-up state. Tests call it between cases.
void ResetCellLayersForTests();
