#include "world/ObjectGrid.h"

#include <cassert>

namespace
{

template <class Bucket>
void PruneEntries(Bucket& bucket, CRefArray& dropped)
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

} // namespace

void objectgrid::Prune(CObjectRefList& bucket, CRefArray& dropped)
{
    PruneEntries(bucket, dropped);
}

void objectgrid::Prune(CGridBucket& bucket, CRefArray& dropped)
{
    PruneEntries(bucket, dropped);
}

void objectgrid::PruneCheckedBucket(CGridBucket& bucket, CRefArray& dropped)
{
    const uint64_t now = CLinkObject::UnlinkCount();
    [[maybe_unused]] const bool knownLive = bucket.LiveStamp() == now;
    [[maybe_unused]] const int32_t sizeBefore = bucket.GetSize();
    Prune(bucket, dropped);
    // Checking builds prune every time and hold the stamp to what it promises.
    assert(!knownLive || bucket.GetSize() == sizeBefore);
    bucket.LiveStamp() = now;
}
