#include "world/CellLayers.h"

#include "world/snapshot/CObjectRefList.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

// Zero-filled at start-up, like any static of plain arrays.
CCellLayers celllayersstore::layers;

namespace
{

CObjectRefList* s_secondGrid[CCellLayers::BlockCount];

void ClearTints()
{
    std::fill(std::begin(celllayersstore::layers.tint), std::end(celllayersstore::layers.tint), CCellLayers::NoTint);
}

// No ground is tinted at start-up.
[[maybe_unused]] const bool s_tintsCleared = (ClearTints(), true);

// The region lists, the object grid's lists and the grid's release at program exit.
struct CellListsHolder
{
    CPtrArray<CPathRegion> regions[CCellLayers::Levels][CCellLayers::RegionBlocks][CCellLayers::RegionBlocks];
    CObjectRefList gridLists[CCellLayers::BlockCount];

    ~CellListsHolder() { FreeObjectGrid(); }
};

CellListsHolder& Lists()
{
    static CellListsHolder lists;
    return lists;
}

} // namespace

// A bucket is present while its slot points at its list.
CObjectRefList* objectgridstore::buckets[CCellLayers::BlockCount];
uint64_t objectgridstore::liveStamps[CCellLayers::BlockCount];

CObjectRefList& MakeGridBucket(int32_t bx, int32_t by)
{
    const int32_t index = BlockIndex(bx, by);
    CObjectRefList*& slot = objectgridstore::buckets[index];
    if (slot == nullptr)
        slot = &Lists().gridLists[index];
    // The caller may put anything into it.
    objectgridstore::liveStamps[index] = 0;
    return *slot;
}

void DropGridBucket(int32_t bx, int32_t by)
{
    CObjectRefList*& slot = objectgridstore::buckets[BlockIndex(bx, by)];
    if (slot == nullptr)
        return;
    CObjectRefList* list = std::exchange(slot, nullptr);
    if (list->GetSize() == 0)
    {
        // Nothing to release: the block stays for the bucket's next entries; the growth step is a new list's.
        list->SetSize(0, 0, 0);
        return;
    }
    // The entries are released once the bucket is absent and its list empty, so that a release reaching back into
    // the grid finds it whole.
    CObjectRefList held(std::move(*list));
    list->SetSize(0, 0, 1);
}

CObjectRefList*& SecondGridBucket(int32_t bx, int32_t by)
{
    Lists();
    return s_secondGrid[BlockIndex(bx, by)];
}

void FreeObjectGrid()
{
    for (int32_t i = 0; i < CCellLayers::BlockCount; ++i)
        DropGridBucket(i % CCellLayers::Blocks, i / CCellLayers::Blocks);
    for (CObjectRefList*& bucket : s_secondGrid)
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
    std::fill(std::begin(objectgridstore::liveStamps), std::end(objectgridstore::liveStamps), 0);
    std::memset(static_cast<void*>(&celllayersstore::layers), 0, sizeof(celllayersstore::layers));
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
