#pragma once

#include <array>
#include <cstdint>

// The cell marks (6 bits of each level in the cell words) are drawn as frames of the symbol texture through the
// mark-tile table: entry m - 1 names the frame of mark m (1..26).
inline constexpr int32_t TerrainMarkTileCount = 26;
inline constexpr int32_t SymbolTextureFrames = 64;
// The table's values as the placement controller writes them.
inline constexpr std::array<int32_t, TerrainMarkTileCount> SymbolFrameTable = {
    0, 1, 2, 8, 11, 6, 20, 21, 22, 23, 6, 14, 15, 24, 25, 26, 13, 13, 27, 63, 61, 6, 3, 7, 0, 0};

// The mark-tile table the terrain renderer draws through (main thread): the placement controller writes it whole,
// the level editor single entries for its own tools.
inline std::array<int32_t, TerrainMarkTileCount> TerrainMarkTiles = SymbolFrameTable;

// The symbol frame of a mark; -1 for no picture (mark 0, marks past the table, and an entry outside the texture).
inline int32_t SymbolFrame(uint32_t code)
{
    if (code < 1 || code > static_cast<uint32_t>(TerrainMarkTileCount))
        return -1;
    const int32_t frame = TerrainMarkTiles[code - 1];
    return frame >= 0 && frame < SymbolTextureFrames ? frame : -1;
}
