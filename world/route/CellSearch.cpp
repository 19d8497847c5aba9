/*
 * Supplies what cell searches share: one heap, and a rectangle of the scratch cost field made
 * ready for writing. The world's bounds limit the ring drawn around that rectangle.
 * LinkChunkRegions prepares the window before each pair's search, because LinkSearch only ever
 * lowers a cell's cost and leftovers would look like cells already reached.
 */
#include "world/route/CellSearch.h"

#include "app/state/CGame.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/CPathRegion.h"

#include <algorithm>

namespace route
{

CCellHeap& SearchHeap()
{
    // Storage grown by one search stays for later ones.
    static CCellHeap heap;
    return heap;
}

SSearchBounds SearchBounds()
{
    const CW* world = CGame::GetCurrentWorld();
    if (world == nullptr)
        return SSearchBounds{0, 0, CCellLayers::Size, CCellLayers::Size};
    return SSearchBounds{std::max(world->m_rect.left, 0), std::max(world->m_rect.top, 0),
                         std::min(world->m_rect.right, CCellLayers::Size),
                         std::min(world->m_rect.bottom, CCellLayers::Size)};
}

uint32_t PrepareSearchWindow(const CPathRegion* r0, const CPathRegion* r1, const CPathRegion* r2)
{
    int32_t x0 = r0->m_x0;
    int32_t y0 = r0->m_y0;
    int32_t x1 = r0->m_x1;
    int32_t y1 = r0->m_y1;
    for (const CPathRegion* r : {r1, r2})
    {
        // The second and third regions may be null; the first is read unconditionally.
        if (r == nullptr)
            continue;
        x0 = std::min(x0, r->m_x0);
        y0 = std::min(y0, r->m_y0);
        x1 = std::max(x1, r->m_x1);
        y1 = std::max(y1, r->m_y1);
    }
    const SSearchBounds bounds = SearchBounds();
    const int32_t left = bounds.left;
    const int32_t top = bounds.top;
    const int32_t right = bounds.right;
    const int32_t bottom = bounds.bottom;
    uint16_t* scratch = CellLayers().routeScratch;
    // The ring: a side outside the world (or the cell space) is left out.
    const int32_t ringLeft = x0 - 1 >= left ? x0 - 1 : x0;
    // x1 is exclusive, so it is the ring column itself: 32 gives 32, but 256 at the edge gives
    // 255, inside the box.
    const int32_t ringRight = x1 < right ? x1 : x1 - 1;
    const int32_t ringTop = y0 - 1 >= top ? y0 - 1 : y0;
    const int32_t ringBottom = y1 < bottom ? y1 : y1 - 1;
    for (int32_t x = ringLeft; x <= ringRight; ++x)
    {
        scratch[CellIndex(x, ringTop)] = ScratchEdge;
        scratch[CellIndex(x, ringBottom)] = ScratchEdge;
    }
    for (int32_t y = ringTop; y <= ringBottom; ++y)
    {
        scratch[CellIndex(ringLeft, y)] = ScratchEdge;
        scratch[CellIndex(ringRight, y)] = ScratchEdge;
    }
    // Must follow the ring, whose sides at the world's edge lie on box cells that this fill
    // reopens.
    for (int32_t y = y0; y < y1; ++y)
        std::fill(scratch + CellIndex(x0, y), scratch + CellIndex(x1, y), ScratchOpen);
    if (r2 == nullptr)
        return NoStopKey;
    // Number 3 with centre (40, 20) gives 3 | 2 << 8 | 1 << 12 = 0x1203.
    const uint32_t number = CellLayers().region[r2->GetLevel()][r2->GetSlice()][CellIndex(r2->m_x, r2->m_y)];
    return number | static_cast<uint32_t>(r2->m_x / 16) << 8 | static_cast<uint32_t>(r2->m_y / 16) << 12;
}

} // namespace route
