#pragma once

#include "core/CInt4.h"

#include <array>
#include <cassert>
#include <cstdint>

// Footprints: the pattern of up to 4 x 4 cells a large map object covers, one word per quarter turn. Bits 30-31 give
// the column of the object's own cell in the pattern (ox), bits 28-29 its row (oy), bits 0-15 the pattern, bit
// (15 - 4 * row - column) for each covered cell. A pattern cell (row r, column c) lies at map cell
// (cell x - ox + c, cell y - oy + r).
//
// The footprint bitmap is a 6 x 6 window around the pattern (a one-cell border), window row i and column j at bit
// 45 - 8 * i - j; pattern cell (r, c) is window cell (r + 1, c + 1), and window cell (i, j) is map cell
// (cell x - ox - 1 + j, cell y - oy - 1 + i).

inline constexpr int32_t FootprintSize = 4;
inline constexpr int32_t FootprintWindow = 6;
inline constexpr int32_t FarDistance = 0x7FFFFFFF;

inline constexpr int32_t FootprintOx(uint32_t word)
{
    return static_cast<int32_t>(word >> 30);
}

inline constexpr int32_t FootprintOy(uint32_t word)
{
    return static_cast<int32_t>((word >> 28) & 3);
}

// Whether pattern cell (row, column) is set; false outside 0..3.
inline constexpr bool FootprintHasCell(uint32_t word, int32_t row, int32_t column)
{
    return row >= 0 && row < FootprintSize && column >= 0 && column < FootprintSize &&
           (word & (1u << (15 - 4 * row - column))) != 0;
}

// The bit of window cell (row, column).
inline constexpr uint64_t WindowBit(int32_t row, int32_t column)
{
    return uint64_t{1} << (45 - 8 * row - column);
}

// Calls f(k, x, y) for each pattern cell k = 4 * row + column of a word placed at (cellX, cellY), in pattern order.
template <class F>
void ForEachFootprintCell(uint32_t word, int32_t cellX, int32_t cellY, F&& f)
{
    for (int32_t k = 0; k < FootprintSize * FootprintSize; ++k)
    {
        const int32_t r = k / FootprintSize;
        const int32_t c = k % FootprintSize;
        if (FootprintHasCell(word, r, c))
            f(k, cellX - FootprintOx(word) + c, cellY - FootprintOy(word) + r);
    }
}

// Calls f(x, y) for each set cell of a window placed for a word at (cellX, cellY), in window order (rows, then
// columns).
template <class F>
void ForEachWindowCell(uint64_t bitmap, uint32_t word, int32_t cellX, int32_t cellY, F&& f)
{
    for (int32_t i = 0; i < FootprintWindow; ++i)
    {
        for (int32_t j = 0; j < FootprintWindow; ++j)
        {
            if ((bitmap & WindowBit(i, j)) != 0)
                f(cellX - FootprintOx(word) - 1 + j, cellY - FootprintOy(word) - 1 + i);
        }
    }
}

// The pattern placed in the window.
void FootprintToBitmap(uint32_t word, uint64_t& bitmap);
// The OR of the 3 x 3 blocks (eight-neighbour ring) or of the crosses (four-neighbour ring) around the set pattern
// cells, the footprint itself included.
void ExpandFootprintRing(uint32_t word, uint64_t& bitmap);
void ExpandFootprintRing4(uint32_t word, uint64_t& bitmap);
// The bounding rectangle of the set window cells offset by (left, top), right and bottom exclusive; empty (all
// zero) for an empty window.
void BitmapBounds(uint64_t bitmap, int32_t left, int32_t top, CInt4& rect);
// Cell (dx, dy) relative to the object's cell is a pattern cell of the word.
bool FootprintWordCovers(int32_t dx, int32_t dy, uint32_t word);
// The bounding rectangle of the pattern cells of a word placed at (x, y).
void GetFootprintRect(CInt4& rect, int32_t x, int32_t y, int32_t unused, uint32_t word);
// The directions of the neighbouring grid buckets (4 x 4 cells) the footprint reaches into from a cell: 0x01
// right-below, 0x02 below, 0x04 left-below, 0x08 right, 0x10 left, 0x20 right-above, 0x40 above, 0x80 left-above.
uint8_t ComputeFootprintNeighbourMask(uint32_t word, int32_t cellX, int32_t cellY);

// The mask depends on the word and the cell's place in its bucket alone, and a large object asks with the same ones
// at most of its moves: the last answers are kept, one per slot of a small table of the thread, looked up inline.
namespace footprintmemo
{
struct NeighbourMask
{
    uint32_t word = 0;
    uint8_t corner = 0xFF;
    uint8_t mask = 0;
};
inline thread_local std::array<NeighbourMask, 64> neighbourMasks;
inline uint8_t Corner(int32_t cellX, int32_t cellY)
{
    return static_cast<uint8_t>((cellX & 3) | (cellY & 3) << 2);
}
// Computes the answer into a slot.
uint8_t Keep(NeighbourMask& memo, uint32_t word, int32_t cellX, int32_t cellY);
} // namespace footprintmemo

// ComputeFootprintNeighbourMask through the kept answers.
inline uint8_t FootprintNeighbourMask(uint32_t word, int32_t cellX, int32_t cellY)
{
    const uint8_t corner = footprintmemo::Corner(cellX, cellY);
    footprintmemo::NeighbourMask& memo = footprintmemo::neighbourMasks[((word * 0x9E3779B1u) >> 26) ^ corner];
    if (memo.word != word || memo.corner != corner)
        return footprintmemo::Keep(memo, word, cellX, cellY);
    assert(memo.mask == ComputeFootprintNeighbourMask(word, cellX, cellY));
    return memo.mask;
}
// The distance the searches use: max + min / 2 of the absolute differences.
int32_t ApproxDistance(int32_t dx, int32_t dy);
// The smallest distance (1/256 cell) from the pattern cells of a word placed at (cellX, cellY) to cell (x, y);
// FarDistance for an empty pattern.
int32_t DistanceFromFootprint(int32_t cellX, int32_t cellY, int32_t unused1, uint32_t word, int32_t x, int32_t y,
                              int32_t unused2);
