/*
 * Turns footprint words into window bitmaps, bounding rectangles, distances and masks of the
 * neighbouring buckets reached. The window's one-cell border leaves room for the ring around every
 * pattern cell, so the ring expansions only have to OR together ready-made masks, one per set
 * cell. Rectangles are built from the same window, shifted back to map cells. The answers depend
 * on the arguments alone, which is what allows the neighbour masks to be kept.
 */
#include "objects/Footprints.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

namespace
{

// Per pattern cell k = 4 r + c: the window cells around it.
struct RingTables
{
    std::array<uint64_t, 16> eight{};
    std::array<uint64_t, 16> four{};
};

constexpr RingTables MakeRingTables()
{
    RingTables tables;
    for (int32_t r = 0; r < FootprintSize; ++r)
    {
        for (int32_t c = 0; c < FootprintSize; ++c)
        {
            const int32_t k = 4 * r + c;
            // Pattern cell (r, c) is window cell (r + 1, c + 1), so its 3 x 3 block starts at
            // window cell (r, c). With r and c at most 3 the block ends at 5, the window's last
            // row and column.
            for (int32_t i = r; i <= r + 2; ++i)
            {
                for (int32_t j = c; j <= c + 2; ++j)
                    tables.eight[k] |= WindowBit(i, j);
            }
            tables.four[k] = WindowBit(r + 1, c + 1) | WindowBit(r, c + 1) | WindowBit(r + 2, c + 1) |
                             WindowBit(r + 1, c) | WindowBit(r + 1, c + 2);
        }
    }
    return tables;
}

constexpr RingTables kRings = MakeRingTables();

uint64_t Expand(uint32_t word, const std::array<uint64_t, 16>& table)
{
    uint64_t bitmap = 0;
    for (int32_t k = 0; k < 16; ++k)
    {
        // Pattern cell k sits at bit 15 - k, the same numbering the tables use: k = 0 tests
        // 0x8000.
        if ((word & (1u << (15 - k))) != 0)
            bitmap |= table[k];
    }
    return bitmap;
}

} // namespace

void FootprintToBitmap(uint32_t word, uint64_t& bitmap)
{
    bitmap = 0;
    for (int32_t r = 0; r < FootprintSize; ++r)
    {
        for (int32_t c = 0; c < FootprintSize; ++c)
        {
            if (FootprintHasCell(word, r, c))
                bitmap |= WindowBit(r + 1, c + 1);
        }
    }
}

void ExpandFootprintRing(uint32_t word, uint64_t& bitmap)
{
    bitmap = Expand(word, kRings.eight);
}

void ExpandFootprintRing4(uint32_t word, uint64_t& bitmap)
{
    bitmap = Expand(word, kRings.four);
}

void BitmapBounds(uint64_t bitmap, int32_t left, int32_t top, CInt4& rect)
{
    // The minima start above and the maxima below every valid index, so the first set cell
    // replaces all four, and maxRow still at -1 marks an empty window.
    int32_t minRow = FootprintWindow, maxRow = -1, minColumn = FootprintWindow, maxColumn = -1;
    for (int32_t i = 0; i < FootprintWindow; ++i)
    {
        for (int32_t j = 0; j < FootprintWindow; ++j)
        {
            if ((bitmap & WindowBit(i, j)) == 0)
                continue;
            minRow = std::min(minRow, i);
            maxRow = std::max(maxRow, i);
            minColumn = std::min(minColumn, j);
            maxColumn = std::max(maxColumn, j);
        }
    }
    if (maxRow < 0)
    {
        rect = CInt4();
        return;
    }
    rect = CInt4(left + minColumn, top + minRow, left + maxColumn + 1, top + maxRow + 1);
}

bool FootprintWordCovers(int32_t dx, int32_t dy, uint32_t word)
{
    // The offset is moved into the pattern by the own cell's place: with ox 1 and oy 0, offset
    // (-1, 2) asks for row 2, column 0. Offsets outside the pattern answer false.
    return FootprintHasCell(word, dy + FootprintOy(word), dx + FootprintOx(word));
}

void GetFootprintRect(CInt4& rect, int32_t x, int32_t y, int32_t, uint32_t word)
{
    uint64_t bitmap = 0;
    FootprintToBitmap(word, bitmap);
    // Window cell (0, 0) lies one cell left of and above the pattern, hence the extra -1.
    BitmapBounds(bitmap, x - FootprintOx(word) - 1, y - FootprintOy(word) - 1, rect);
}

uint8_t ComputeFootprintNeighbourMask(uint32_t word, int32_t cellX, int32_t cellY)
{
    // The pattern's rows split into those above the bucket, inside it and below it (rows 0 .. above - 1, above ..
    // inside - 1, the rest); the columns into left, inside and right the same way. A direction is reached when the
    // cells of its row class share a column with its column class. Row k is the nibble at bit 12 - 4k, column k the
    // bit 3 - k of a nibble.
    const int32_t top = (cellY & 3) - FootprintOy(word);
    const int32_t left = (cellX & 3) - FootprintOx(word);
    // The mask of the first k pattern rows, k clamped to 0 to 4: k = 1 gives 0xF000. The clamp
    // also keeps the shift between 0 and 16.
    const auto firstRows = [](int32_t k) { return (0xFFFFu << (16 - 4 * std::clamp(k, 0, 4))) & 0xFFFFu; };
    const auto firstColumns = [](int32_t k) { return (0xFu << (4 - std::clamp(k, 0, 4))) & 0xFu; };
    // ORs the four row nibbles into one, leaving a bit for each column used in the chosen rows.
    const auto fold = [](uint32_t bits) { return (bits | bits >> 4 | bits >> 8 | bits >> 12) & 0xFu; };
    const uint32_t pattern = word & 0xFFFFu;
    const uint32_t above = firstRows(-top);
    const uint32_t notBelow = firstRows(4 - top);
    // Example: pattern 0xC000 (two cells side by side), ox = oy = 0, at bucket column 3 and row 1.
    // Then top = 1 and left = 3, the rows fold to {0, 0xC, 0} and the columns are {0, 0x8, 0x7}.
    // The inside row meets the inside column, which adds nothing, and the right one, so the mask
    // is 0x08.
    const uint32_t rows[3] = {fold(pattern & above), fold(pattern & notBelow & ~above), fold(pattern & ~notBelow)};
    const uint32_t leftColumns = firstColumns(-left);
    const uint32_t notRight = firstColumns(4 - left);
    const uint32_t columns[3] = {leftColumns, notRight & ~leftColumns, 0xFu & ~notRight};
    constexpr uint8_t directions[3][3] = {{0x80, 0x40, 0x20}, {0x10, 0x00, 0x08}, {0x04, 0x02, 0x01}};
    uint32_t mask = 0;
    for (int32_t v = 0; v < 3; ++v)
        for (int32_t h = 0; h < 3; ++h)
            mask |= (rows[v] & columns[h]) != 0 ? directions[v][h] : 0u;
    return static_cast<uint8_t>(mask);
}

uint8_t footprintmemo::Keep(NeighbourMask& memo, uint32_t word, int32_t cellX, int32_t cellY)
{
    memo.word = word;
    // Word and corner are the key the inline lookup compares, so they have to be stored together
    // with their mask.
    memo.corner = Corner(cellX, cellY);
    memo.mask = ComputeFootprintNeighbourMask(word, cellX, cellY);
    return memo.mask;
}

int32_t ApproxDistance(int32_t dx, int32_t dy)
{
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    // For (3, 4) this gives 4 + 3 / 2 = 5; the halving truncates.
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

int32_t DistanceFromFootprint(int32_t cellX, int32_t cellY, int32_t, uint32_t word, int32_t x, int32_t y, int32_t)
{
    int32_t best = FarDistance;
    for (int32_t r = 0; r < FootprintSize; ++r)
    {
        for (int32_t c = 0; c < FootprintSize; ++c)
        {
            if (!FootprintHasCell(word, r, c))
                continue;
            const int32_t px = cellX - FootprintOx(word) + c;
            const int32_t py = cellY - FootprintOy(word) + r;
            best = std::min(best, ApproxDistance((x - px) * 256, (y - py) * 256));
        }
    }
    return best;
}
