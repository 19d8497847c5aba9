// The world's share of the object grid: entering, leaving, and taking the world out of the shared space.
#include "app/state/StubCalls.h"
#include "core/TraceLog.h"
#include "objects/C80000000.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "world/CDroppedRefs.h"
#include "world/CW.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{

constexpr int32_t NeighbourReach = 2;
// Ghosts (grid proxies) carry bit 31 in their class id.
constexpr uint32_t GhostClassBit = 0x80000000;

bool IsBucketIndex(int32_t b)
{
    return b >= 0 && b < CCellLayers::Blocks;
}

// The bucket indices to use: both from the object's position when either is -1.
void ResolveBucket(const CGeneric& object, int32_t& bx, int32_t& by)
{
    if (bx == -1 || by == -1)
    {
        bx = objectgrid::BucketOf(object.GetPosition().GetUX());
        by = objectgrid::BucketOf(object.GetPosition().GetUY());
    }
}

// Looks for the object in one bucket front to back, taking out the dead entries it passes; takes the object out when
// found (its reference, like theirs, goes into `dropped`). A bucket known to hold only live entries is searched by
// address alone: no entry is read.
bool TakeFromBucket(CGridBucket& bucket, int32_t index, CGeneric* object, CDroppedRefs& dropped)
{
    uint64_t& stamp = bucket.LiveStamp();
    const uint64_t now = CLinkObject::UnlinkCount();
    if (stamp == now)
    {
        if (!objectgrid::TakeFromLiveBucket(object, index))
            return false;
        dropped.Add(object);
        return true;
    }
    for (int32_t i = 0; i < bucket.GetSize();)
    {
        CRefObject* entry = bucket[i];
        const bool found = entry == object;
        if (found || entry == nullptr || !entry->IsLinked())
        {
            dropped.Add(entry);
            bucket[i] = nullptr;
            bucket.RemoveAt(i);
            if (found)
            {
                // Read to its end: what is left is live.
                if (i == bucket.GetSize())
                    stamp = now;
                return true;
            }
            continue;
        }
        ++i;
    }
    return false;
}

} // namespace

int32_t CW::AddObjectToGrid(CGeneric* object, int32_t bx, int32_t by)
{
    if (object == nullptr)
        return 0;
    ResolveBucket(*object, bx, by);
    if (!IsBucketIndex(bx) || !IsBucketIndex(by))
    {
        TraceLog("CW::AddObjectToGrid: bucket (%d, %d) is outside the grid\n", bx, by);
        return 0;
    }
    object->AddRef();
    objectgrid::PutInBucket(object, bx, by);
    return 1;
}

int32_t CW::RemoveObjectFromGrid(CGeneric* object, int32_t bx, int32_t by)
{
    if (object == nullptr)
        return 0;
    ResolveBucket(*object, bx, by);
    if (!IsBucketIndex(bx) || !IsBucketIndex(by))
        return 0;
    // Released when this call ends: the pruned dead entries and the grid's reference to the object.
    CDroppedRefs dropped;
    if (CGridBucket* home = GridBucket(bx, by);
        home != nullptr && TakeFromBucket(*home, BlockIndex(bx, by), object, dropped))
        return 1;
    for (int32_t y = by - NeighbourReach; y <= by + NeighbourReach; ++y)
    {
        for (int32_t x = bx - NeighbourReach; x <= bx + NeighbourReach; ++x)
        {
            if (!IsBucketIndex(x) || !IsBucketIndex(y) || (x == bx && y == by))
                continue;
            CGridBucket* bucket = GridBucket(x, y);
            if (bucket == nullptr || !TakeFromBucket(*bucket, BlockIndex(x, y), object, dropped))
                continue;
            if (bucket->GetSize() == 0)
                DropGridBucket(x, y);
            return 1;
        }
    }
    return 0;
}

uint32_t CW::Unlink()
{
    if (!IsLinked())
        return m_flags;
    RecordStubCall("CW::Unlink %s", m_levelName.c_str());
    const CInt4 rect = ClampedRect();
    const int32_t bx0 = rect.left / 4;
    const int32_t by0 = rect.top / 4;
    const int32_t bx1 = rect.right / 4;
    const int32_t by1 = rect.bottom / 4;
    // 1. Objects: ghosts only stop counting as linked (they go with their last reference, without shutting down);
    // every other object drops what it holds. Then the buckets go.
    objectgrid::Walk(bx0, by0, bx1, by1, false,
                     [this](CGeneric* object)
                     {
                         if (CMapObject* mapObject = object->AsMapObject())
                             mapObject->ForgetGridWorld(this);
                         if ((object->GetClassId() & GhostClassBit) != 0)
                             object->ClearLinked();
                         else
                             object->ReleaseHeld(0);
                     });
    int32_t step = 0;
    for (int32_t by = by0; by < by1; ++by)
    {
        for (int32_t bx = bx0; bx < bx1; ++bx, ++step)
        {
            // The objects the next drop releases are on their way while this bucket's go: a release reads and
            // clears the object's game fields (count, flags, meshes, sound set) and gives its block back.
            objectgrid::PrefetchObjects(objectgrid::BucketAtStep(step + 1, bx0, by0, bx1, by1));
            DropGridBucket(bx, by);
        }
    }
    // Objects and proxies of this world may still stand in buckets outside its rectangle (footprints reach past the
    // edge): they forget the world now, so that none calls back into it once it is gone.
    for (int32_t b = 0; b < CCellLayers::BlockCount; ++b)
    {
        const CGridBucket* bucket = GridBucket(b % CCellLayers::Blocks, b / CCellLayers::Blocks);
        for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
        {
            if (auto* mapObject = dynamic_cast<CMapObject*>((*bucket)[i]))
                mapObject->ForgetGridWorld(this);
            else if (auto* proxy = dynamic_cast<C80000000*>((*bucket)[i]))
                proxy->ForgetGridWorld(this);
        }
    }
    // 2. The rectangle's regions leave the region graph.
    ClearRegions(rect);
    // 3. Dug tunnels close; 4. the region layers clear.
    CCellLayers& layers = CellLayers();
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (int32_t x = rect.left; x < rect.right; ++x)
        {
            const int32_t i = CellIndex(x, y);
            if ((layers.cellWord[i] & CCellLayers::TunnelDug) == 0)
                continue;
            layers.cellWord[i] &= ~CCellLayers::TunnelDug;
            DrawCell(ChangeCellWord, x, y, 1);
            layers.tunnelHeight[i] = static_cast<uint16_t>(layers.tunnelHeight[i] + CCellLayers::TunnelDepth);
        }
    }
    for (int32_t y = rect.top; y < rect.bottom; ++y)
    {
        for (auto& level : layers.region)
        {
            for (auto& layer : level)
                std::memset(&layer[CellIndex(rect.left, y)], 0, static_cast<size_t>(rect.right - rect.left));
        }
    }
    return CLinkObject::Unlink();
}

void CW::NotifyWorldRemoved(CW* removed)
{
    RecordStubCall("CW::NotifyWorldRemoved %s %s", m_levelName.c_str(),
                   removed != nullptr ? removed->m_levelName.c_str() : "");
    const CInt4 rect = ClampedRect();
    objectgrid::Walk(rect.left / 4, rect.top / 4, rect.right / 4, rect.bottom / 4, true,
                     [removed](CGeneric* object)
                     {
                         if ((object->GetClassId() & ClassIds::Active) != ClassIds::Active)
                             object->OnWorldRemoved(removed);
                     });
}

namespace
{

// The i-th live object of the blocks bx0..bx1 - 1, by0..by1 - 1 in walk order (null past the end); count gets the
// number of them.
CGeneric* FindLiveObject(const CInt4& rect, int32_t wanted, int32_t& count)
{
    CGeneric* found = nullptr;
    count = 0;
    for (int32_t by = rect.top / 4; by < (rect.bottom + 3) / 4; ++by)
    {
        for (int32_t bx = rect.left / 4; bx < (rect.right + 3) / 4; ++bx)
        {
            const CGridBucket* bucket = GridBucket(bx, by);
            if (bucket == nullptr)
                continue;
            for (CRefObject* entry : *bucket)
            {
                if (entry == nullptr || !entry->IsLinked())
                    continue;
                if (count++ == wanted)
                    found = static_cast<CGeneric*>(entry);
            }
        }
    }
    return found;
}

} // namespace

int32_t CW::GetGridObjectCount() const
{
    int32_t count = 0;
    FindLiveObject(ClampedRect(), -1, count);
    return count;
}

CGeneric* CW::GetGridObject(int32_t i) const
{
    int32_t count = 0;
    return FindLiveObject(ClampedRect(), i, count);
}
