#include "world/ObjectGrid.h"

#include <algorithm>
#include <cassert>

void objectgrid::Prune(CObjectRefList& bucket, CRefArray& dropped)
{
    CRefObject** entries = bucket.GetData();
    const int32_t count = bucket.GetSize();
    // Live entries before the first dead one stay where they are: a bucket without dead entries is only read.
    int32_t i = 0;
    while (i < count && entries[i] != nullptr && entries[i]->IsLinked())
        ++i;
    if (i == count)
        return;
    int32_t kept = i;
    for (; i < count; ++i)
    {
        CRefObject* entry = entries[i];
        if (entry != nullptr && entry->IsLinked())
            entries[kept++] = entry;
        else if (entry != nullptr)
            dropped.Add(entry);
    }
    // The slots past `kept` were moved or handed to `dropped`: shorten without releasing them.
    for (i = kept; i < count; ++i)
        entries[i] = nullptr;
    bucket.SetSize(kept, -1, 0);
}

void objectgrid::PruneCheckedBucket(CObjectRefList& bucket, int32_t index, CRefArray& dropped)
{
    const uint64_t now = CLinkObject::UnlinkCount();
    [[maybe_unused]] const bool knownLive = objectgridstore::liveStamps[index] == now;
    [[maybe_unused]] const int32_t sizeBefore = bucket.GetSize();
    Prune(bucket, dropped);
    // Checking builds prune every time and hold the stamp to what it promises.
    assert(!knownLive || bucket.GetSize() == sizeBefore);
    objectgridstore::liveStamps[index] = now;
}

bool objectgrid::TakeFromLiveBucket(const CGeneric* object, int32_t index)
{
    CObjectRefList* bucket = objectgridstore::buckets[index];
    if (bucket == nullptr || objectgridstore::liveStamps[index] != CLinkObject::UnlinkCount())
        return false;
    assert(std::all_of(bucket->begin(), bucket->end(),
                       [](const CRefObject* entry) { return entry != nullptr && entry->IsLinked(); }));
    CRefObject** entries = bucket->GetData();
    const int32_t count = bucket->GetSize();
    int32_t i = 0;
    while (i < count && entries[i] != object)
        ++i;
    if (i == count)
        return false;
    // Buckets hold a few entries: moving them down one by one beats a call.
    for (; i + 1 < count; ++i)
        entries[i] = entries[i + 1];
    // The last slot's reference moved down or went to the caller: shorten without releasing it.
    entries[count - 1] = nullptr;
    bucket->SetSize(count - 1, -1, 0);
    return true;
}

void objectgrid::PutInBucket(CGeneric* object, int32_t bx, int32_t by)
{
    const int32_t index = BlockIndex(bx, by);
    CObjectRefList* bucket = objectgridstore::buckets[index];
    CObjectRefList& list = bucket != nullptr ? *bucket : MakeGridBucket(bx, by);
    uint64_t& stamp = objectgridstore::liveStamps[index];
    if (!object->IsLinked())
        stamp = 0;
    else if (list.GetSize() == 0)
        stamp = CLinkObject::UnlinkCount();
    list.Add(object);
}
