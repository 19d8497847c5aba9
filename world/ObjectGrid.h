#pragma once

#include "core/ArrayTypes.h"
#include "objects/CGeneric.h"
#include "world/CellLayers.h"
#include "world/snapshot/CObjectRefList.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>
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
void Prune(CGridBucket& bucket, CRefArray& dropped);

// Prune on a present bucket of the object grid that remembers having found it all live: until an object is unlinked
// somewhere (or the bucket takes one that may be dead), the bucket is not read again.
void PruneCheckedBucket(CGridBucket& bucket, CRefArray& dropped);
inline void PruneGridBucket(int32_t bx, int32_t by, CRefArray& dropped)
{
    CGridBucket& bucket = objectgridstore::buckets[BlockIndex(bx, by)];
#ifdef NDEBUG
    if (bucket.LiveStamp() == CLinkObject::UnlinkCount())
        return;
#endif
    PruneCheckedBucket(bucket, dropped);
}

// Asks the processor to bring a bucket of the object grid (both of its cache lines) closer, for a move that is
// about to append to it: its lines then arrive while the move takes the entry out of the old bucket. A hint only;
// it changes nothing.
inline void PrefetchBucket(int32_t index)
{
    const char* bucket = reinterpret_cast<const char*>(&objectgridstore::buckets[index]);
    __builtin_prefetch(bucket, 1);
    __builtin_prefetch(bucket + 64, 1);
}

// Takes an object's entry out of a present bucket of the object grid known to hold only linked objects (see
// PruneCheckedBucket), the grid's reference going to the caller: what RemoveObjectFromGrid does there, without the
// reference being dropped. Answers false, changing nothing, when the bucket is absent, not known all live, or does
// not hold the object; the caller then takes the long way.
inline bool TakeFromLiveBucket(const CGeneric* object, int32_t index)
{
    CGridBucket& bucket = objectgridstore::buckets[index];
    if (!bucket.IsPresent() || bucket.LiveStamp() != CLinkObject::UnlinkCount())
        return false;
    assert(std::all_of(bucket.begin(), bucket.end(),
                       [](const CRefObject* entry) { return entry != nullptr && entry->IsLinked(); }));
    return bucket.Take(object);
}

// Appends an object to its bucket of the object grid (made present when it was not) with a reference the caller
// hands over: what AddObjectToGrid does after taking its reference.
inline void PutInBucket(CGeneric* object, int32_t bx, int32_t by)
{
    CGridBucket& bucket = objectgridstore::buckets[BlockIndex(bx, by)];
    if (!bucket.IsPresent())
        MakeGridBucket(bx, by);
    uint64_t& stamp = bucket.LiveStamp();
    if (!object->IsLinked())
        stamp = 0;
    else if (bucket.GetSize() == 0)
        stamp = CLinkObject::UnlinkCount();
    bucket.Add(object);
}

// PutInBucket for an object known to be linked (one just taken from a live bucket), by the bucket's index.
inline void PutLinkedInBucket(CGeneric* object, int32_t index)
{
    assert(object->IsLinked());
    CGridBucket& bucket = objectgridstore::buckets[index];
    if (!bucket.IsPresent())
        MakeGridBucket(index % CCellLayers::Blocks, index / CCellLayers::Blocks);
    if (bucket.GetSize() == 0)
        bucket.LiveStamp() = CLinkObject::UnlinkCount();
    bucket.Add(object);
}

// Whether PutLinkedInPlace may append to a bucket: it is present and has room for one more entry.
inline bool CanPutLinkedInPlace(int32_t index)
{
    const CGridBucket& bucket = objectgridstore::buckets[index];
    return bucket.IsPresent() && bucket.HasRoom();
}

// PutLinkedInBucket into a bucket that CanPutLinkedInPlace: the same stamp and entry, without a call.
inline void PutLinkedInPlace(CGeneric* object, int32_t index)
{
    assert(object->IsLinked() && CanPutLinkedInPlace(index));
    CGridBucket& bucket = objectgridstore::buckets[index];
    if (bucket.GetSize() == 0)
        bucket.LiveStamp() = CLinkObject::UnlinkCount();
    bucket.AddInPlace(object);
}

// Asks the memory for the first `bytes` bytes of a bucket's objects (of at most its first 64), for writing: a pass
// over the grid reaches objects scattered across the heap, a cache miss each, and asking for the next bucket's
// objects while this bucket's are worked on lets those misses overlap the work. A hint only: the objects are not
// read, and an entry that is null or goes before the pass reaches it does no harm.
template <class Bucket>
inline void PrefetchObjects(const Bucket& bucket, size_t bytes)
{
    constexpr int32_t MostEntries = 64;
    constexpr uintptr_t CacheLine = 64;
    int32_t count = 0;
    for (const CRefObject* entry : bucket)
    {
        if (++count > MostEntries)
            break;
        const uintptr_t first = reinterpret_cast<uintptr_t>(entry) & ~(CacheLine - 1);
        const uintptr_t last = reinterpret_cast<uintptr_t>(entry) + bytes - 1;
        for (uintptr_t line = first; line <= last; line += CacheLine)
            __builtin_prefetch(reinterpret_cast<const void*>(line), 1, 3);
    }
}

// Takes every object.
struct PickAll
{
    bool operator()(const CGeneric*) const { return true; }
};

// One bucket of a walk (see WalkGrid): pruned, copied into `live` with a reference each (what live held before is
// released first), f called for each live object of the copy that pick takes.
template <class Bucket, class F, class Pick = PickAll>
void WalkBucket(Bucket& bucket, int32_t bx, int32_t by, bool skipOwned, F& f, CRefArray& dropped, CRefArray& live,
                const Pick& pick = Pick())
{
    if constexpr (std::is_same_v<Bucket, CGridBucket>)
        PruneGridBucket(bx, by, dropped);
    else
        Prune(bucket, dropped);
    // The bucket may change while f runs: walk a held copy of it.
    live.SetSize(0, -1, 0);
    live.Reserve(bucket.GetSize());
    for (CRefObject* entry : bucket)
    {
        entry->AddRef();
        live.Add(entry);
    }
    for (CRefObject* entry : live)
    {
        auto* object = static_cast<CGeneric*>(entry);
        if (!object->IsLinked() || !pick(object))
            continue;
        const CGeneric* main = skipOwned ? object->GetMainObject() : nullptr;
        if (main != nullptr && main != object)
            continue;
        f(object);
    }
}

// What a walk itself touches of each object: its table pointer, flags and count.
constexpr size_t WalkedBytes = 16;

// Calls f(object) for every live object in the buckets bx0..bx1 - 1 by by0..by1 - 1 (clamped to the grid) of a
// grid, whose bucket at a bucket position bucketAt(bx, by) gives (a CGridBucket* or CObjectRefList*, null when
// absent), each held by an added reference during the call. With skipOwned, objects that belong to another object
// (grid proxies, carried things) are left out; a map object is its own main object. The object grid's buckets are
// pruned by PruneGridBucket, any other grid's by Prune.
template <class BucketAt, class F>
void WalkGrid(BucketAt&& bucketAt, int32_t bx0, int32_t by0, int32_t bx1, int32_t by1, bool skipOwned, F&& f)
{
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
            // The next bucket's objects are on their way while this bucket's are walked.
            const int32_t nextX = bx + 1 < bx1 ? bx + 1 : bx0;
            const int32_t nextY = bx + 1 < bx1 ? by : by + 1;
            if (nextY < by1)
            {
                if (const auto* next = bucketAt(nextX, nextY))
                    PrefetchObjects(*next, WalkedBytes);
            }
            if (auto* bucket = bucketAt(bx, by))
                WalkBucket(*bucket, bx, by, skipOwned, f, dropped, live);
        }
    }
}

// Walk of each bucket of the object grid in turn, then afterBucket(), for the buckets bx0..bx1 - 1 by by0..by1 - 1
// row by row: the same as Walk(bx, by, bx + 1, by + 1, skipOwned, f') then afterBucket() for each, where f' calls f
// on the objects pick takes, in the same order, the copies' references and the pruned entries released at the same
// points (after the bucket's calls, the copy's first), only without a pair of arrays made and freed for every
// bucket. pick must be a plain test without effects: it is asked before the owner test, which it spares.
template <class Pick, class F, class G>
void WalkEachBucket(int32_t bx0, int32_t by0, int32_t bx1, int32_t by1, bool skipOwned, const Pick& pick, F&& f,
                    G&& afterBucket)
{
    CRefArray dropped;
    CRefArray live;
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx)
        {
            if (bx >= 0 && bx < CCellLayers::Blocks && by >= 0 && by < CCellLayers::Blocks)
            {
                // The next bucket's objects are on their way while this bucket's are walked.
                const int32_t nextX = bx + 1 < bx1 ? bx + 1 : bx0;
                const int32_t nextY = bx + 1 < bx1 ? by : by + 1;
                if (nextX >= 0 && nextX < CCellLayers::Blocks && nextY >= 0 && nextY < by1 &&
                    nextY < CCellLayers::Blocks)
                {
                    if (const CGridBucket* next = GridBucket(nextX, nextY))
                        PrefetchObjects(*next, sizeof(CGeneric));
                }
                if (CGridBucket* bucket = GridBucket(bx, by))
                {
                    WalkBucket(*bucket, bx, by, skipOwned, f, dropped, live, pick);
                    live.SetSize(0, -1, 0);
                    dropped.SetSize(0, -1, 0);
                }
            }
            afterBucket();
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
