// The world's share of the movement regions: rebuilding the chunks a terrain change touched and relinking them.
#include "world/CW.h"
#include "world/route/RegionGraph.h"

#include <algorithm>

// Rebuilds whole chunks, even where the rectangle covers only part of one, then renews the links
// between them and their neighbours. The rectangle is half-open and is cut to the grid; an empty
// one, or an empty map, changes nothing and still answers 1.
int32_t CW::RebuildRegions(const CInt4& rect, int32_t level)
{
    using route::ChunkSize;
    const CInt4 map = ClampedRect();
    const int32_t left = std::max(rect.left, 0);
    const int32_t top = std::max(rect.top, 0);
    const int32_t right = std::min(rect.right, GridSize);
    const int32_t bottom = std::min(rect.bottom, GridSize);
    if (left >= right || top >= bottom || map.left >= map.right || map.top >= map.bottom)
        return 1;
    // The last cell is right - 1, so with chunks of 16 a range of 20 to 32 touches chunk 1 only,
    // not chunk 2.
    const int32_t c0x = left / ChunkSize;
    const int32_t c1x = (right - 1) / ChunkSize;
    const int32_t c0y = top / ChunkSize;
    const int32_t c1y = (bottom - 1) / ChunkSize;
    // All chunks are built before any is linked, because a link joins regions of two chunks and
    // both need their new regions by then.
    for (int32_t cx = c0x; cx <= c1x; ++cx)
    {
        for (int32_t cy = c0y; cy <= c1y; ++cy)
            route::BuildChunkRegions(cx, cy, level);
    }
    const int32_t w0x = map.left / ChunkSize;
    const int32_t w1x = (map.right - 1) / ChunkSize;
    const int32_t w1y = (map.bottom - 1) / ChunkSize;
    // Chunks to the west and north own the links that lead into the rebuilt range, so the pass
    // starts one chunk earlier where the map reaches that far.
    const int32_t r0x = map.left < c0x * ChunkSize ? c0x - 1 : c0x;
    const int32_t r0y = map.top < c0y * ChunkSize ? c0y - 1 : c0y;
    const auto touched = [&](int32_t j, int32_t i)
    {
        return j >= c0x && j <= c1x && i >= c0y && i <= c1y;
    };
    // Linking changes no cell word or region number.
    const route::CLinkPass pass;
    // A chunk is paired only with its east, south-west, south and south-east neighbours, so no
    // pair comes up twice. Pairs in which neither chunk was rebuilt are skipped.
    for (int32_t i = r0y; i <= c1y; ++i)
    {
        for (int32_t j = r0x; j <= c1x; ++j)
        {
            if (j + 1 <= w1x && (touched(j, i) || touched(j + 1, i)))
                route::LinkChunkRegions(j, i, j + 1, i, level);
            if (i + 1 <= w1y)
            {
                if (j - 1 >= w0x && (touched(j, i) || touched(j - 1, i + 1)))
                    route::LinkChunkRegions(j, i, j - 1, i + 1, level);
                if (touched(j, i) || touched(j, i + 1))
                    route::LinkChunkRegions(j, i, j, i + 1, level);
                if (j + 1 <= w1x && (touched(j, i) || touched(j + 1, i + 1)))
                    route::LinkChunkRegions(j, i, j + 1, i + 1, level);
            }
            route::LinkPassageRegions(j, i, level);
        }
        // The chunk east of the rebuilt range keeps its south-west link into it.
        const int32_t east = c1x + 1;
        if (east <= w1x && i + 1 <= w1y && touched(c1x, i + 1))
            route::LinkChunkRegions(east, i, c1x, i + 1, level);
    }
    // Passage links reach the other level too.
    for (int32_t l = 0; l < CCellLayers::Levels; ++l)
        route::SortRegionLinks(l);
    return 1;
}

// Clears, on both levels, every chunk the rectangle touches. It is not cut to the grid here,
// unlike in RebuildRegions.
void CW::ClearRegions(const CInt4& rect)
{
    using route::ChunkSize;
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        for (int32_t cy = rect.top / ChunkSize; cy <= (rect.bottom - 1) / ChunkSize; ++cy)
        {
            for (int32_t cx = rect.left / ChunkSize; cx <= (rect.right - 1) / ChunkSize; ++cx)
                route::ClearChunkRegions(cx, cy, level);
        }
    }
}
