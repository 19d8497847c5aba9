#include "world/CellLayers.h"

#include "world/route/CPathRegion.h"
#include "world/route/RegionGraph.h"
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

    ~CellListsHolder() { FreeObjectGrid(); }
};

CellListsHolder& Lists()
{
    static CellListsHolder lists;
    return lists;
}

} // namespace

CGridBucket objectgridstore::buckets[CCellLayers::BlockCount];

CGridBucket& MakeGridBucket(int32_t bx, int32_t by)
{
    CGridBucket& bucket = objectgridstore::buckets[BlockIndex(bx, by)];
    Lists();
    bucket.SetPresent(true);
    bucket.LiveStamp() = 0;
    return bucket;
}

void DropGridBucket(int32_t bx, int32_t by)
{
    CGridBucket& bucket = objectgridstore::buckets[BlockIndex(bx, by)];
    if (!bucket.IsPresent())
        return;
    bucket.SetPresent(false);
    bucket.LiveStamp() = 0;
    if (bucket.GetSize() == 0)
    {
        // Nothing to release: the block stays for the bucket's next entries; the growth step is a new list's.
        bucket.SetSize(0, 0, 0);
        return;
    }
    // The entries are released once the bucket is absent and empty, so that a release reaching back into the grid
    // finds it whole; front to back, as a list of them would release them. Held on the stack while they are few.
    constexpr int32_t HeldOnStack = 64;
    const int32_t count = bucket.GetSize();
    if (count <= HeldOnStack)
    {
        CRefObject* held[HeldOnStack];
        std::copy(bucket.begin(), bucket.end(), held);
        bucket.Shorten(0);
        bucket.SetSize(0, 0, 0);
        for (int32_t i = 0; i < count; ++i)
        {
            if (held[i] != nullptr)
                held[i]->Release();
        }
        return;
    }
    CObjectRefList held;
    bucket.MoveEntriesTo(held);
    bucket.SetSize(0, 0, 0);
}

CObjectRefList*& SecondGridBucket(int32_t bx, int32_t by)
{
    Lists();
    return s_secondGrid[BlockIndex(bx, by)];
}

void FreeObjectGrid()
{
    for (int32_t i = 0; i < CCellLayers::BlockCount; ++i)
    {
        DropGridBucket(i % CCellLayers::Blocks, i / CCellLayers::Blocks);
        // The entries' blocks go too (a release above may have filled a bucket again: it keeps its entries).
        CGridBucket& bucket = objectgridstore::buckets[i];
        if (!bucket.IsPresent() && bucket.GetSize() == 0)
            bucket.SetSize(0, -1, 1);
    }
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
    for (CGridBucket& bucket : objectgridstore::buckets)
        bucket.LiveStamp() = 0;
    std::memset(static_cast<void*>(&celllayersstore::layers), 0, sizeof(celllayersstore::layers));
    ClearTints();
    for (auto& level : Lists().regions)
    {
        for (auto& row : level)
        {
            for (auto& list : row)
            {
                // Cut out first, so no region keeps a neighbour alive through a link, then let the list's hold go.
                for (int32_t i = list.GetSize() - 1; i >= 0; --i)
                    list[i]->Dismantle();
                for (int32_t i = 0; i < list.GetSize(); ++i)
                    list[i]->Release();
                list.RemoveAll();
            }
        }
    }
    route::ForgetBuiltCells();
}
