#include "world/CellLayers.h"

#include "world/snapshot/CObjectRefList.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{

// Zero-filled at start-up, like any static of plain arrays.
CCellLayers s_layers;
CObjectRefList* s_grid[CCellLayers::BlockCount];

void ClearTints()
{
    std::fill(std::begin(s_layers.tint), std::end(s_layers.tint), CCellLayers::NoTint);
}

// No ground is tinted at start-up.
[[maybe_unused]] const bool s_tintsCleared = (ClearTints(), true);

// The region lists and the grid's release at program exit.
struct CellListsHolder
{
    CPtrArray<CPathRegion> regions[CCellLayers::Levels][CCellLayers::RegionBlocks][CCellLayers::RegionBlocks];

    ~CellListsHolder() { FreeObjectGrid(); }
};

CellListsHolder& Lists()
{
    static CellListsHolder lists;
    return lists;
}

} // namespace

CCellLayers& CellLayers()
{
    return s_layers;
}

CObjectRefList*& GridBucket(int32_t bx, int32_t by)
{
    Lists();
    return s_grid[BlockIndex(bx, by)];
}

void FreeObjectGrid()
{
    for (CObjectRefList*& bucket : s_grid)
    {
        delete bucket;
        bucket = nullptr;
    }
}

CPtrArray<CPathRegion>& RegionList(int32_t level, int32_t bx, int32_t by)
{
    return Lists().regions[level][by][bx];
}

void ResetCellLayersForTests()
{
    FreeObjectGrid();
    std::memset(static_cast<void*>(&s_layers), 0, sizeof(s_layers));
    ClearTints();
    for (auto& level : Lists().regions)
    {
        for (auto& row : level)
        {
            for (auto& list : row)
                list.RemoveAll();
        }
    }
}
