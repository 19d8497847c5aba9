// Map objects in the world's object grid: entering and leaving, the per-bucket counts and the grid proxies.
#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/C80000000.h"
#include "objects/CMapObject.h"
#include "objects/Footprints.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

namespace
{

constexpr int32_t UnownedIndex = 15;
constexpr int32_t CountSlots = 16;

int32_t BucketIndex(const CShort3& position)
{
    // (y >> 10) * 64 + (x >> 10), in two steps fewer.
    static_assert(CCellLayers::Blocks == 64);
    const uint32_t x = position.GetUX();
    const uint32_t y = position.GetUY();
    return static_cast<int32_t>(((y >> 4) & 0xFC0u) | (x >> 10));
}

// The direction bit of a neighbouring bucket (dx, dy in -1..1), as FootprintNeighbourMask gives it; 0 for the
// bucket itself.
uint8_t DirectionBit(int32_t dx, int32_t dy)
{
    static constexpr uint8_t directions[3][3] = {{0x80, 0x40, 0x20}, {0x10, 0x00, 0x08}, {0x04, 0x02, 0x01}};
    return directions[dy + 1][dx + 1];
}

// The direction bit of the bucket a proxy stands in, seen from bucket (bx, by); 0 when it is not a neighbour.
uint8_t ProxyDirectionBit(const C80000000& proxy, int32_t bx, int32_t by)
{
    const int32_t dx = (proxy.GetPosition().GetCellX() >> 2) - bx;
    const int32_t dy = (proxy.GetPosition().GetCellY() >> 2) - by;
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 ? DirectionBit(dx, dy) : 0;
}

// The offsets of the direction bits 0x01 to 0x80.
constexpr int32_t kDirectionDx[8] = {1, 0, -1, 1, -1, 1, 0, -1};
constexpr int32_t kDirectionDy[8] = {1, 1, 1, 0, 0, -1, -1, -1};

// The top-left cell of the bucket next to the bucket of a cell in direction d (bit 1 << d), where a proxy stands;
// it may lie beyond the edge of the grid.
struct BucketCell
{
    int32_t x;
    int32_t y;
};
BucketCell NeighbourBucketCell(int32_t cellX, int32_t cellY, int32_t d)
{
    return {(cellX & ~3) + 4 * kDirectionDx[d], (cellY & ~3) + 4 * kDirectionDy[d]};
}

} // namespace

namespace
{

// The count index of an owner (or of none, with whether the object then counts as unowned).
int32_t CountIndexOf(const CPlayer* owner, bool unowned)
{
    if (owner != nullptr)
    {
        const int32_t number = owner->GetNumber();
        return number >= 0 && number < CountSlots ? number : -1;
    }
    return unowned ? UnownedIndex : -1;
}

} // namespace

// Asked at every move. Most map objects keep CGeneric's GetPlayer, which answers null without a holder, and
// CMapObject's CountsAsUnowned, which answers false. Whether the object's own functions are those (their addresses,
// which GCC reads from the object's table without a call) tells, without a call, that it has no owner, and then
// whether it is known not to be counted. False (ask them) for any other object, one with a holder, or another
// compiler.
[[gnu::always_inline]] inline bool CMapObject::IsKnownOwnerless()
{
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using PlayerFn = CPlayer* (*)(CGeneric*);
    return m_pHolder == nullptr && (PlayerFn)(this->*(&CGeneric::GetPlayer)) == (PlayerFn)(&CGeneric::GetPlayer);
#pragma GCC diagnostic pop
#else
    return false;
#endif
}

[[gnu::always_inline]] inline bool CMapObject::KeepsCountsAsUnowned()
{
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using UnownedFn = bool (*)(CMapObject*);
    return (UnownedFn)(this->*(&CMapObject::CountsAsUnowned)) == (UnownedFn)(&CMapObject::CountsAsUnowned);
#pragma GCC diagnostic pop
#else
    return false;
#endif
}

#if defined(__GNUC__) && !defined(__clang__)
namespace
{

// The function table of the last class found to keep both functions on this thread: the answer depends on the class
// alone, so an object of the same class needs no look into its table.
thread_local const void* t_uncountedTable = nullptr;

} // namespace
#endif

[[gnu::always_inline]] inline bool CMapObject::IsKnownUncounted()
{
#if defined(__GNUC__) && !defined(__clang__)
    if (m_pHolder != nullptr)
        return false;
    const void* table = nullptr;
    std::memcpy(static_cast<void*>(&table), static_cast<const void*>(this), sizeof(table));
    if (table == t_uncountedTable)
    {
        assert(IsKnownOwnerless() && KeepsCountsAsUnowned());
        return true;
    }
    if (!IsKnownOwnerless() || !KeepsCountsAsUnowned())
        return false;
    t_uncountedTable = table;
    return true;
#else
    return IsKnownOwnerless() && KeepsCountsAsUnowned();
#endif
}

[[gnu::always_inline]] inline int32_t CMapObject::CountIndex()
{
    if (IsKnownOwnerless())
    {
        // Only whether it counts as unowned is left to ask (an unowned kind of object keeps its own answer).
        assert(GetPlayer() == nullptr);
        if (KeepsCountsAsUnowned())
        {
            assert(!CountsAsUnowned());
            return -1;
        }
        return CountIndexOf(nullptr, CountsAsUnowned());
    }
    CPlayer* owner = GetPlayer();
    return CountIndexOf(owner, owner == nullptr && CountsAsUnowned());
}

namespace
{

// One object more or less of count index `index` (0..15) in a bucket's counts and mask.
void CountInAt(int32_t index, int32_t bucket)
{
    CCellLayers& layers = CellLayers();
    ++layers.blockRecord[bucket][index];
    layers.blockPlayerMask[bucket] = static_cast<uint16_t>(layers.blockPlayerMask[bucket] | (1u << index));
}

void CountOutAt(int32_t index, int32_t bucket)
{
    CCellLayers& layers = CellLayers();
    uint8_t& count = layers.blockRecord[bucket][index];
    if (count > 0)
        --count;
    if (count == 0)
        layers.blockPlayerMask[bucket] = static_cast<uint16_t>(layers.blockPlayerMask[bucket] & ~(1u << index));
}

} // namespace

void CMapObject::CountIn(const CShort3& position)
{
    if (const int32_t index = CountIndex(); index >= 0)
        CountInAt(index, BucketIndex(position));
}

void CMapObject::CountOut(const CShort3& position)
{
    if (const int32_t index = CountIndex(); index >= 0)
        CountOutAt(index, BucketIndex(position));
}

// Here, beside the proxy update that asks it at every move of a large object, so that it is inlined there.
uint32_t CMapObject::GetFootprint(int32_t heading) const
{
    return m_pMesh != nullptr ? m_pMesh->m_footprints[(heading & 0xFF) >> 6] : 0;
}

int32_t CMapObject::AddToBucketCounts()
{
    if (CountIndex() < 0)
        return 0;
    CountIn(m_ptLoc);
    return BucketIndex(m_ptLoc);
}

void CMapObject::LeaveGrid(const CShort3& position)
{
    if (m_pGridWorld != nullptr)
        m_pGridWorld->RemoveObjectFromGrid(this);
    CountOut(position);
    m_pGridWorld = nullptr;
}

[[gnu::always_inline]] inline int32_t CMapObject::MoveInGrid(const CShort3& position, const CByte3& direction,
                                                              int32_t from, int32_t to)
{
    // Leaving and entering: the only flags SetPosition's general way reads.
    constexpr int32_t flags = PositionLeave | PositionEnter;
    CW* world = m_pGridWorld;
    // The grid's reference moves with the entry, so the object need not hold itself.
    objectgrid::PrefetchBucket(to);
    // A large object's proxy is read after the entry has moved (UpdateGridProxies): the first one's flag word and
    // position are asked for now, so that they arrive meanwhile (the others, where there are, come later).
    if (m_nSingleCell == 0 && m_apProxies[0] != nullptr)
        m_apProxies[0]->Prefetch();
    if (world != CGame::GetCurrentWorld() || !objectgrid::TakeFromLiveBucket(this, from))
        return LeaveAndEnter(position, direction, flags);
    // Every call from here on is the move's last step, so that the common move saves no registers: an object that
    // may be counted, or a bucket that is absent or full, is finished out of line.
    if (!IsKnownUncounted() || !objectgrid::CanPutLinkedInPlace(to))
        return FinishMove(position, direction, from, to, world);
    // CGeneric::SetPosition's stores, made here.
    m_ptLoc = position;
    m_dir = direction;
    objectgrid::PutLinkedInPlace(this, to);
    if (m_nSingleCell == 0)
        return UpdateGridProxies(world);
    return 1;
}

[[gnu::noinline]] int32_t CMapObject::FinishMove(const CShort3& position, const CByte3& direction, int32_t from,
                                                 int32_t to, CW* world)
{
    if (const int32_t index = CountIndex(); index >= 0)
    {
        CountOutAt(index, from);
        CountInAt(index, to);
    }
    m_ptLoc = position;
    m_dir = direction;
    // Taken from a live bucket, the object is linked.
    objectgrid::PutLinkedInBucket(this, to);
    if (m_nSingleCell == 0)
        return UpdateGridProxies(world);
    return 1;
}

int32_t CMapObject::SetPosition(const CShort3& position, const CByte3& direction, int32_t flags)
{
    // Into another bucket of the same world, or a large object anywhere: the entry moves when its bucket is known
    // all live, as leaving and entering would leave it. Kept apart from the general way, so that a move pays for
    // none of its set-up.
    constexpr int32_t both = PositionLeave | PositionEnter;
    if ((flags & both) == both && IsPlaced() && m_pGridWorld != nullptr)
    {
        const int32_t from = BucketIndex(m_ptLoc);
        const int32_t to = BucketIndex(position);
        if (m_nSingleCell == 0 || from != to)
            return MoveInGrid(position, direction, from, to);
    }
    return LeaveAndEnter(position, direction, flags);
}

// Out of line, so that SetPosition's move saves no registers for it.
[[gnu::noinline]] int32_t CMapObject::LeaveAndEnter(const CShort3& position, const CByte3& direction, int32_t flags)
{
    const bool leaving = IsPlaced() && (flags & PositionLeave) != 0;
    const bool entering = (flags & PositionEnter) != 0;
    CW* world = CGame::GetCurrentWorld();
    // While leaving the object holds itself: the grid's reference may be the last.
    if (leaving)
        AddRef();
    const CShort3 old = m_ptLoc;
    // A single-cell object that stays in its bucket keeps its entry and counts.
    const bool stays = m_nSingleCell != 0 && leaving && entering && m_pGridWorld == world &&
                       (old.GetUX() >> 10) == (position.GetUX() >> 10) &&
                       (old.GetUY() >> 10) == (position.GetUY() >> 10);
    if (m_nSingleCell == 0 && leaving && !entering)
        ReleaseGridProxy(-1);
    if (leaving && !stays)
        LeaveGrid(old);
    CGeneric::SetPosition(position, direction, flags);
    if (!stays)
    {
        if (entering && world != nullptr)
        {
            m_pGridWorld = world;
            world->AddObjectToGrid(this);
            CountIn(m_ptLoc);
            m_flags |= FlagPlaced;
        }
        else if (leaving)
            m_flags &= ~FlagPlaced;
    }
    if (entering && m_nSingleCell == 0 && IsPlaced())
        UpdateGridProxies(world);
    if (leaving)
        Release();
    return 1;
}

// The directions of the neighbouring buckets the footprint reaches into from the object's cell, kept with the
// footprint word and corner they were worked out for: a moving object mostly keeps both from one move to the next.
[[gnu::always_inline]] inline uint8_t CMapObject::WantedProxyDirections(int32_t cellX, int32_t cellY)
{
    const uint32_t word = GetFootprint(m_dir.x);
    const uint8_t corner = footprintmemo::Corner(cellX, cellY);
    if (word != m_proxyMaskWord || corner != m_proxyMaskCorner)
        return KeepProxyDirections(word, cellX, cellY);
    assert(m_proxyMask == ComputeFootprintNeighbourMask(word, cellX, cellY));
    return m_proxyMask;
}

[[gnu::noinline]] uint8_t CMapObject::KeepProxyDirections(uint32_t word, int32_t cellX, int32_t cellY)
{
    m_proxyMaskWord = word;
    m_proxyMaskCorner = footprintmemo::Corner(cellX, cellY);
    m_proxyMask = FootprintNeighbourMask(word, cellX, cellY);
    m_proxyOnly = std::has_single_bit(m_proxyMask) ? static_cast<int8_t>(std::countr_zero(m_proxyMask)) : int8_t{-1};
    return m_proxyMask;
}

// The common move of a large object that wants one direction (its kept index, the directions being those of the
// object's cell): its one proxy, in the first entry, either stands in the one bucket wanted, or moves there, nothing
// but the object and the grid holding it. The general update below would keep it, or take it out of its bucket
// (keeping the grid's reference, as it is a spare then) and place it into the first free entry (the first) at the
// end of the new bucket; done here in the same order without its bookkeeping. False, having changed nothing, in any
// other case.
[[gnu::always_inline]] inline bool CMapObject::MoveOnlyGridProxy(CW* world, int32_t cellX, int32_t cellY)
{
    C80000000* proxy = m_apProxies[0];
    const int32_t d = m_proxyOnly;
    static_assert(GridProxies == 3, "the other entries are asked by name");
    if (proxy == nullptr || m_apProxies[1] != nullptr || m_apProxies[2] != nullptr || d < 0)
        return false;
    const auto [x, y] = NeighbourBucketCell(cellX, cellY, d);
    if (!IsCellInside(x, y))
        return false;
    const int32_t to = BlockIndex(x >> 2, y >> 2);
    const int32_t from = BucketIndex(proxy->GetPosition());
    // Already in the bucket wanted: it stays.
    if (from == to)
        return true;
    objectgrid::PrefetchBucket(to);
    // A bucket that is absent or full is left to the general way, which makes it present or grows it.
    if (world == nullptr || !proxy->IsLinked() || proxy->GetRefCount() != 2 || !objectgrid::CanPutLinkedInPlace(to) ||
        !proxy->TakeFromGrid(world))
        return false;
    proxy->PlaceTakenInPlace(x, y, m_ptLoc.GetLevel(), world, to);
    return true;
}

// The same when exactly one of several proxies stands in a bucket no longer wanted and exactly one wanted direction
// inside the map is left for it.
bool CMapObject::MoveOneGridProxy(CW* world, uint32_t wanted, int32_t cellX, int32_t cellY)
{
    const int32_t bx = cellX >> 2;
    const int32_t by = cellY >> 2;
    int32_t moving = -1;
    for (int32_t i = 0; i < GridProxies; ++i)
    {
        const C80000000* proxy = m_apProxies[i];
        if (proxy == nullptr)
            continue;
        const uint8_t bit = ProxyDirectionBit(*proxy, bx, by);
        if ((wanted & bit) != 0)
        {
            wanted &= ~uint32_t{bit};
            continue;
        }
        if (moving >= 0)
            return false;
        moving = i;
    }
    if (moving < 0 || wanted == 0 || (wanted & (wanted - 1)) != 0 || world == nullptr)
        return false;
    const int32_t d = std::countr_zero(wanted);
    const auto [x, y] = NeighbourBucketCell(cellX, cellY, d);
    C80000000* proxy = m_apProxies[moving];
    if (!IsCellInside(x, y))
        return false;
    objectgrid::PrefetchBucket(BlockIndex(x >> 2, y >> 2));
    if (!proxy->IsLinked() || proxy->GetRefCount() != 2 || !proxy->TakeFromGrid(world))
        return false;
    m_apProxies[moving] = nullptr;
    for (C80000000*& entry : m_apProxies)
    {
        if (entry == nullptr)
        {
            entry = proxy;
            break;
        }
    }
    proxy->PlaceTaken(x, y, m_ptLoc.GetLevel(), world);
    return true;
}

int32_t CMapObject::UpdateGridProxies(CW* world)
{
    assert(world == CGame::GetCurrentWorld());
    const int32_t cellX = m_ptLoc.GetCellX();
    const int32_t cellY = m_ptLoc.GetCellY();
    const uint8_t wanted = WantedProxyDirections(cellX, cellY);
    if (MoveOnlyGridProxy(world, cellX, cellY))
        return 1;
    return UpdateOtherGridProxies(world, wanted);
}

// Out of line, so that the common case saves no registers for them.
[[gnu::noinline]] int32_t CMapObject::UpdateOtherGridProxies(CW* world, uint8_t wanted)
{
    if (!MoveOneGridProxy(world, wanted, m_ptLoc.GetCellX(), m_ptLoc.GetCellY()))
        UpdateAllGridProxies(world, wanted);
    return 1;
}

[[gnu::noinline]] void CMapObject::UpdateAllGridProxies(CW* world, uint8_t wanted)
{
    const int32_t cellX = m_ptLoc.GetCellX();
    const int32_t cellY = m_ptLoc.GetCellY();
    const int32_t bx = cellX >> 2;
    const int32_t by = cellY >> 2;
    // Proxies no longer wanted leave the grid in entry order. One that nothing else holds afterwards cannot be told
    // from a new one: it is kept aside and placed again below, instead of being destroyed and another made.
    C80000000* spare[GridProxies] = {};
    // A spare taken straight out of its bucket still carries the grid's reference.
    bool carries[GridProxies] = {};
    int32_t spares = 0;
    for (int32_t i = 0; i < GridProxies; ++i)
    {
        C80000000* proxy = m_apProxies[i];
        if (proxy == nullptr)
            continue;
        const uint8_t bit = ProxyDirectionBit(*proxy, bx, by);
        if ((wanted & bit) != 0)
        {
            wanted = static_cast<uint8_t>(wanted & ~bit);
            continue;
        }
        if (!proxy->IsLinked())
        {
            ReleaseGridProxy(i);
            continue;
        }
        m_apProxies[i] = nullptr;
        const bool taken = proxy->TakeFromGrid(world);
        if (!taken)
            proxy->LeaveGrid();
        if (proxy->GetRefCount() == (taken ? 2 : 1))
        {
            carries[spares] = taken;
            spare[spares++] = proxy;
            continue;
        }
        // Held elsewhere too: the grid's reference is not the last.
        if (taken)
            proxy->Release();
        proxy->SetHolder(nullptr);
        proxy->ClearLinked();
        proxy->Release();
    }
    int32_t used = 0;
    // The wanted directions from bit 0x01 up.
    for (uint32_t left = wanted; left != 0; left &= left - 1)
    {
        const int32_t d = std::countr_zero(left);
        // Buckets beyond the edge of the grid get none.
        const auto [x, y] = NeighbourBucketCell(cellX, cellY, d);
        if (!IsCellInside(x, y))
            continue;
        if (used < spares)
        {
            // The first free entry, as AddGridProxy takes it.
            for (C80000000*& entry : m_apProxies)
            {
                if (entry != nullptr)
                    continue;
                entry = spare[used];
                if (carries[used])
                    entry->PlaceTaken(x, y, m_ptLoc.GetLevel(), world);
                else
                    entry->CreatePos(x, y, m_ptLoc.GetLevel(), 0, 1, 1);
                ++used;
                break;
            }
            continue;
        }
        if (AddGridProxy(x, y, m_ptLoc.GetLevel()) == 0)
            break;
    }
    for (; used < spares; ++used)
    {
        if (carries[used])
            spare[used]->Release();
        spare[used]->DropUnheld();
    }
}

int32_t CMapObject::AddGridProxy(int32_t cellX, int32_t cellY, int32_t level)
{
    for (C80000000*& entry : m_apProxies)
    {
        if (entry != nullptr)
            continue;
        // The entry keeps the creation reference.
        auto* proxy = new C80000000();
        if (proxy == nullptr)
            return 0;
        if (proxy->SetHolderObject(this) == 0)
        {
            proxy->Release();
            return 0;
        }
        entry = proxy;
        proxy->CreatePos(cellX, cellY, level, 0, 1, 1);
        return 1;
    }
    return 0;
}
