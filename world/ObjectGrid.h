#pragma once

#include "core/ArrayTypes.h"
#include "objects/CGeneric.h"
#include "world/CellLayers.h"
#include "world/snapshot/CObjectRefList.h"

#include <cstdint>
#include <utility>

// Walks of the shared object grid. Every walk goes row by row, left to right, each bucket front to back; entries
// whose object is no longer linked (flag bit 0 clear) are taken out of their bucket on the way and released after
// the walk, so that a release that reaches back into the grid finds it whole.
namespace objectgrid
{

// The bucket of a position (1/256 cells, read unsigned): cell / 4 on each axis.
inline int32_t BucketOf(uint16_t position)
{
    return position >> 10;
}

// Takes the entries of dead objects out of the bucket into `dropped`; the bucket stays allocated even when empty.
void Prune(CObjectRefList& bucket, CRefArray& dropped);

// Prune on a present bucket of the object grid that remembers having found it all live: until an object is unlinked
// somewhere (or the bucket takes one that may be dead), the bucket is not read again.
void PruneCheckedBucket(CObjectRefList& bucket, int32_t index, CRefArray& dropped);
inline void PruneGridBucket(int32_t bx, int32_t by, CRefArray& dropped)
{
    const int32_t index = BlockIndex(bx, by);
#ifdef NDEBUG
    if (objectgridstore::liveStamps[index] == CLinkObject::UnlinkCount())
        return;
#endif
    PruneCheckedBucket(*objectgridstore::buckets[index], index, dropped);
}

// A grid: its bucket at a bucket position.
using BucketAccessor = CObjectRefList* (*)(int32_t bx, int32_t by);

// Calls f(object) for every live object in the buckets bx0..bx1 - 1 by by0..by1 - 1 (clamped to the grid) of a
// grid, each held by an added reference during the call. With skipOwned, objects that belong to another object (grid
// proxies, carried things) are left out; a map object is its own main object. The object grid's buckets are pruned
// by PruneGridBucket, any other grid's by Prune.
template <class F>
void WalkGrid(BucketAccessor bucketAt, int32_t bx0, int32_t by0, int32_t bx1, int32_t by1, bool skipOwned, F&& f)
{
    const bool objectGrid = bucketAt == &GridBucket;
    bx0 = bx0 < 0 ? 0 : bx0;
    by0 = by0 < 0 ? 0 : by0;
    bx1 = bx1 > CCellLayers::Blocks ? CCellLayers::Blocks : bx1;
    by1 = by1 > CCellLayers::Blocks ? CCellLayers::Blocks : by1;
    CRefArray dropped;
    CRefArray live;
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx)
        {
            CObjectRefList* bucket = bucketAt(bx, by);
            if (bucket == nullptr)
                continue;
            if (objectGrid)
                PruneGridBucket(bx, by, dropped);
            else
                Prune(*bucket, dropped);
            // The bucket may change while f runs: walk a held copy of it.
            live.SetSize(0, -1, 0);
            live.Reserve(bucket->GetSize());
            for (CRefObject* entry : *bucket)
            {
                entry->AddRef();
                live.Add(entry);
            }
            for (CRefObject* entry : live)
            {
                auto* object = static_cast<CGeneric*>(entry);
                if (!object->IsLinked())
                    continue;
                const CGeneric* main = skipOwned ? object->GetMainObject() : nullptr;
                if (main != nullptr && main != object)
                    continue;
                f(object);
            }
        }
    }
}

// The same over the object grid.
template <class F>
void Walk(int32_t bx0, int32_t by0, int32_t bx1, int32_t by1, bool skipOwned, F&& f)
{
    WalkGrid(&GridBucket, bx0, by0, bx1, by1, skipOwned, std::forward<F>(f));
}

} // namespace objectgrid
