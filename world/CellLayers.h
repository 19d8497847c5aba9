#pragma once

#include "core/ArrayTypes.h"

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

    // Cell word bits.
    static constexpr uint32_t CellTypeMask = 0xF;
    static constexpr int32_t LevelPresentShift = 18;
    static constexpr uint32_t TunnelDug = 1u << 19;
    // Resource byte: bit 7 marks resources, bits 0-6 the amount.
    static constexpr uint8_t ResourceFlag = 0x80;
    static constexpr uint8_t SurfaceKindMask = 0x7;
    static constexpr uint16_t TunnelUndugHeight = 6144;
    static constexpr uint16_t TunnelDepth = 4096;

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
    // Two cells a byte: the even x in the low half.
    uint8_t halfBytes[Cells / 2];
    uint16_t levelTag[Levels][Cells];
    uint32_t decal[Cells];
    uint32_t rendererCache[Cells];
    // The terrain light map: a colour per cell, red in the lowest byte, then green, blue and a fourth byte.
    uint32_t lightMap[Cells];
    uint8_t region[Levels][2][Cells];
    uint16_t routeScratch[Cells];
    uint32_t routeOpenList[RouteOpenListSize];

    // Per block of 4 x 4 cells.
    uint8_t blockByte[BlockCount];
    uint16_t blockPlayerMask[BlockCount];
    uint8_t blockRecord[BlockCount][16];
    // Per level: the players (bit n = player n) who have seen each block of the map.
    uint16_t seenMask[Levels][BlockCount];
};

inline constexpr int32_t CellIndex(int32_t x, int32_t y)
{
    return y * CCellLayers::Size + x;
}

inline constexpr int32_t BlockIndex(int32_t bx, int32_t by)
{
    return by * CCellLayers::Blocks + bx;
}

// The one set of layers; all zero at start-up.
CCellLayers& CellLayers();

// The object grid: one list of objects per block of 4 x 4 cells, made on the first insertion (null until then).
CObjectRefList*& GridBucket(int32_t bx, int32_t by);
// Deletes every bucket (releasing what they hold); the grid is all null afterwards. Called at program exit.
void FreeObjectGrid();

// The movement regions of each level in each block of 16 x 16 cells.
CPtrArray<CPathRegion>& RegionList(int32_t level, int32_t bx, int32_t by);

// Puts every layer, bucket and region list back to its start-up state. Tests call it between cases.
void ResetCellLayersForTests();
