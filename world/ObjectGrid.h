#pragma once

#include "core/ArrayTypes.h"
#include "core/Prefetch.h"
#include "objects/CGeneric.h"
#include "world/CellLayers.h"
#include "world/snapshot/CObjectRefList.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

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
// it changes nothing. Always inlined: GCC takes a function whose only statements are prefetches for one without
// effects, and drops a call of it that it has not inlined by then.
[[gnu::always_inline]] inline void PrefetchBucket(int32_t index)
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
    // An absent bucket's stamp is 0, which the unlink count never is.
    if (bucket.LiveStamp() != CLinkObject::UnlinkCount())
        return false;
    assert(bucket.IsPresent());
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

// Whether PutLinkedInPlace may append to a bucket: it is present and has room for one more entry.
inline bool CanPutLinkedInPlace(int32_t index)
{
    const CGridBucket& bucket = objectgridstore::buckets[index];
    return bucket.IsPresent() && bucket.HasRoom();
}

// PutLinkedInBucket into a bucket that CanPutLinkedInPlace, without a call.
inline void PutLinkedInPlace(CGeneric* object, int32_t index)
{
    assert(object->IsLinked() && CanPutLinkedInPlace(index));
    CGridBucket& bucket = objectgridstore::buckets[index];
    if (bucket.GetSize() == 0)
        bucket.LiveStamp() = CLinkObject::UnlinkCount();
    bucket.AddInPlace(object);
}

// PutInBucket for an object known to be linked (one just taken from a live bucket), by the bucket's index.
inline void PutLinkedInBucket(CGeneric* object, int32_t index)
{
    assert(object->IsLinked());
    CGridBucket& bucket = objectgridstore::buckets[index];
    if (!bucket.IsPresent())
        MakeGridBucket(index % CCellLayers::Blocks, index / CCellLayers::Blocks);
    bucket.MakeRoom();
    PutLinkedInPlace(object, index);
}

// Asks the memory for the first `bytes` bytes of a bucket's objects (of at most its first 64; none for a null
// bucket), for writing: a pass over the grid reaches objects scattered across the heap, a cache miss each, and asking
// for the next bucket's objects while this bucket's are worked on lets those misses overlap the work. A hint only:
// the objects are not read, and an entry that is null or goes before the pass reaches it does no harm.
template <class Bucket>
inline void PrefetchObjects(const Bucket* bucket, size_t bytes = sizeof(CGeneric))
{
    if (bucket == nullptr)
        return;
    constexpr int32_t MostEntries = 64;
    int32_t count = 0;
    for (const CRefObject* entry : *bucket)
    {
        if (++count > MostEntries)
            break;
        PrefetchLines(entry, bytes);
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
                PrefetchObjects(bucketAt(nextX, nextY), WalkedBytes);
            if (auto* bucket = bucketAt(bx, by))
                WalkBucket(*bucket, bx, by, skipOwned, f, dropped, live);
        }
    }
}

// The present bucket of the object grid at step k of a walk over a rectangle of buckets row by row (null when
// absent, outside the grid or past the rectangle's end).
inline CGridBucket* BucketAtStep(int32_t k, int32_t bx0, int32_t by0, int32_t bx1, int32_t by1)
{
    const int32_t width = bx1 - bx0;
    if (width <= 0 || k >= width * (by1 - by0))
        return nullptr;
    const int32_t bx = bx0 + k % width;
    const int32_t by = by0 + k / width;
    if (bx < 0 || bx >= CCellLayers::Blocks || by < 0 || by >= CCellLayers::Blocks)
        return nullptr;
    return GridBucket(bx, by);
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
    int32_t step = 0;
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx, ++step)
        {
            // The next bucket's objects are on their way while this bucket's are walked.
            PrefetchObjects(BucketAtStep(step + 1, bx0, by0, bx1, by1));
            if (bx >= 0 && bx < CCellLayers::Blocks && by >= 0 && by < CCellLayers::Blocks)
            {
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

// The entries of a bucket, in order, equal the pointers of `entries` (not read through).
template <class Entries>
bool HoldsEntries(const CGridBucket& bucket, const Entries* entries, int32_t count)
{
    if (bucket.GetSize() != count)
        return false;
    CRefObject* const* held = bucket.GetData();
    for (int32_t i = 0; i < count; ++i)
    {
        if (reinterpret_cast<uintptr_t>(held[i]) != reinterpret_cast<uintptr_t>(entries[i]))
            return false;
    }
    return true;
}

// A walk reads one or two lines of every object and does little with each, so it mostly waits for memory unless
// the lines are on their way: these ask for them ahead of the walk's turn there. Hints only; nothing is read
// through them. The entry list of a bucket:
inline void PrefetchEntryList(const CGridBucket* bucket)
{
    if (bucket == nullptr)
        return;
    const char* data = reinterpret_cast<const char*>(bucket->GetData());
    const char* end = reinterpret_cast<const char*>(bucket->GetData() + bucket->GetSize());
    for (; data < end; data += 64)
        __builtin_prefetch(data);
}

// Two walks of the object grid's buckets bx0..bx1 - 1 by by0..by1 - 1: WalkEachBucket(..., not second, f,
// afterBucket), then WalkEachBucket(..., second, f, nothing). second must be a test of the object's class alone
// (one answer for every object of a class). A bucket the first walk left holding only objects second refuses (every
// entry asked, the entries the same as the copy it walked) is not copied by the second walk while it holds the same
// entries and no object has been unlinked since the first walk came to it: those entries were linked when asked and
// still are, so none went (a linked object unlinks on its way out) and each is the object asked; the second walk
// would call nothing there and its copy's references would come back as they were. Only the pruning is done, with
// its releases. The other buckets are walked in full.
template <class Second, class F, class G>
void WalkEachBucketTwice(int32_t bx0, int32_t by0, int32_t bx1, int32_t by1, bool skipOwned, const Second& second,
                         F&& f, G&& afterBucket)
{
    // For each bucket of the first walk: where its entries start in `kept` (-1: walk it in full), how many, and the
    // unlink count when the first walk came to it.
    struct Span
    {
        int32_t start = -1;
        int32_t count = 0;
        uint64_t unlinks = 0;
    };
    // Kept from walk to walk on the thread (a load's walks would otherwise take and clear a block as large as the
    // grid's entry lists each time); a walk that a call starts inside another has its own.
    struct Store
    {
        std::vector<Span> spans;
        std::vector<uintptr_t> kept;
        bool busy = false;
    };
    thread_local Store shared;
    Store own;
    Store& store = shared.busy ? own : shared;
    store.busy = true;
    struct Done
    {
        Store& store;
        ~Done() { store.busy = false; }
    } done{store};
    std::vector<Span>& spans = store.spans;
    std::vector<uintptr_t>& kept = store.kept;
    spans.clear();
    kept.clear();
    CRefArray dropped;
    CRefArray live;
    const int32_t steps = bx1 > bx0 && by1 > by0 ? (bx1 - bx0) * (by1 - by0) : 0;
    spans.reserve(static_cast<size_t>(steps));
    // The objects of the next bucket and the entry list of the fourth one on are asked for ahead.
    constexpr int32_t ListsAhead = 4;
    int32_t step = 0;
    for (int32_t k = 0; k < ListsAhead; ++k)
        PrefetchEntryList(BucketAtStep(k, bx0, by0, bx1, by1));
    PrefetchObjects(BucketAtStep(0, bx0, by0, bx1, by1));
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx, ++step)
        {
            PrefetchEntryList(BucketAtStep(step + ListsAhead, bx0, by0, bx1, by1));
            PrefetchObjects(BucketAtStep(step + 1, bx0, by0, bx1, by1));
            Span span;
            if (bx >= 0 && bx < CCellLayers::Blocks && by >= 0 && by < CCellLayers::Blocks)
            {
                if (CGridBucket* bucket = GridBucket(bx, by))
                {
                    const uint64_t unlinks = CLinkObject::UnlinkCount();
                    int32_t asked = 0;
                    bool taken = false;
                    const auto first = [&](const CGeneric* object)
                    {
                        ++asked;
                        const bool yes = second(object);
                        taken = taken || yes;
                        return !yes;
                    };
                    WalkBucket(*bucket, bx, by, skipOwned, f, dropped, live, first);
                    const int32_t count = live.GetSize();
                    if (!taken && asked == count && HoldsEntries(*bucket, live.GetData(), count))
                    {
                        span = {static_cast<int32_t>(kept.size()), count, unlinks};
                        for (CRefObject* entry : live)
                            kept.push_back(reinterpret_cast<uintptr_t>(entry));
                    }
                    live.SetSize(0, -1, 0);
                    dropped.SetSize(0, -1, 0);
                }
            }
            spans.push_back(span);
            afterBucket();
        }
    }
    size_t next = 0;
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx)
        {
            PrefetchEntryList(BucketAtStep(static_cast<int32_t>(next) + ListsAhead, bx0, by0, bx1, by1));
            const Span span = spans[next++];
            if (bx < 0 || bx >= CCellLayers::Blocks || by < 0 || by >= CCellLayers::Blocks)
                continue;
            CGridBucket* bucket = GridBucket(bx, by);
            if (bucket == nullptr)
                continue;
            if (span.start >= 0 && CLinkObject::UnlinkCount() == span.unlinks &&
                HoldsEntries(*bucket, kept.data() + span.start, span.count))
            {
                assert(std::none_of(bucket->begin(), bucket->end(),
                                    [&](const CRefObject* entry)
                                    { return second(static_cast<const CGeneric*>(entry)); }));
                PruneGridBucket(bx, by, dropped);
            }
            else
            {
                WalkBucket(*bucket, bx, by, skipOwned, f, dropped, live, second);
                live.SetSize(0, -1, 0);
            }
            dropped.SetSize(0, -1, 0);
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
