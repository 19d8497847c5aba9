/*
 * Finds the objects of chosen sides within a radius and hands them to a visitor that kills, clears
 * or damages them. ForEachObjectInArea walks the grid blocks around the centre, and Collect fills
 * one shared list per block, which the visitor handles before the next block is read. A second
 * shared list remembers what was handed over during the whole visit. Because both lists are
 * shared, visits must not nest. RemovePlayerFromWorld uses the same visits, with a radius covering
 * the world, to take a side off the map.
 */
#include "players/MapAreas.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CRefPtr.h"
#include "objects/CActive.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

#include <algorithm>
#include <cassert>

namespace
{

constexpr int32_t BlockShift = CCellLayers::BlockShift;
constexpr int32_t LastBlock = CCellLayers::Blocks - 1;
constexpr int32_t MaxSide = 15;
// A removed side's objects are searched over the whole world from its centre.
constexpr int32_t WholeWorldRadius = 255;
// The passive flag word bit of a trap that a side's character keeps armed in a role-playing game.
constexpr int32_t KeptTrapBit = 0x400;

// The list that the visitor receives, and the objects already handed over in this visit (held until its end, so
// that an object met again in another block, through a part of it standing there, is recognised and skipped).
CRefArray& CollectedList()
{
    static CRefArray list;
    return list;
}

CRefArray& VisitedList()
{
    static CRefArray list;
    return list;
}

// Set while the shared lists are in use; the assertion in ForEachObjectInArea tests it.
bool g_visiting = false;

// Rounds down for negative cells too: -1 gives block -1, not 0, and the caller's lower limit then
// moves it to 0.
int64_t Shift4(int64_t value)
{
    return value >> BlockShift;
}

// Passives with the low bit of the type byte set are left out of area actions.
bool TakesPassive(CMapObject& object)
{
    auto* passive = dynamic_cast<CPassive*>(&object);
    return passive != nullptr && (passive->GetTypeByte() & 1) == 0;
}

// An object matches through its owner's bit or, when the mask has the passive bit, as a suitable
// passive whoever owns it. Level and distance hold for both cases.
bool Matches(CMapObject& object, uint16_t mask, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    if (object.GetLevel() != level)
        return false;
    // The differences are made in 64 bits so that extreme coordinates cannot overflow.
    if (OctagonalDistance(int64_t{object.GetCellX()} - x, int64_t{object.GetCellY()} - y) > radius)
        return false;
    const CPlayer* owner = object.GetPlayer();
    if (owner != nullptr && (owner->GetIff() & mask) != 0)
        return true;
    return (mask & AreaPassiveBit) != 0 && TakesPassive(object);
}

bool Visited(const CRefObject* object)
{
    const CRefArray& visited = VisitedList();
    return std::find(visited.begin(), visited.end(), object) != visited.end();
}

void Collect(int32_t bx, int32_t by, uint16_t mask, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    CRefArray& list = CollectedList();
    if (GridBucket(bx, by) == nullptr)
        return;
    CRefArray dropped;
    // Dead entries leave before the bucket pointer is taken for the loop.
    objectgrid::PruneGridBucket(bx, by, dropped);
    const CGridBucket* bucket = GridBucket(bx, by);
    for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
    {
        auto* entry = static_cast<CGeneric*>((*bucket)[i]);
        if (!entry->IsLinked())
            continue;
        // Range, owner and duplicates are judged on the main object, so a large object counts by
        // its own cell and not by the part standing in this block.
        CGeneric* main = entry->GetMainObject();
        CMapObject* object = main != nullptr ? main->AsMapObject() : nullptr;
        if (object == nullptr || !Matches(*object, mask, x, y, level, radius) || Visited(object))
            continue;
        // One reference for each list. The one in the visited list outlasts the block, so the
        // object's address cannot be reused by a new object that Visited would then mistake for
        // it.
        object->AddRef();
        list.Add(object);
        object->AddRef();
        VisitedList().Add(object);
    }
}

// Every object of a visit's list that is alive, as a map object.
template <class F>
void ForEachAlive(const CRefArray& objects, F f)
{
    for (CRefObject* entry : objects)
    {
        auto* object = static_cast<CMapObject*>(static_cast<CGeneric*>(entry));
        // Tested just before each call, because handling an earlier object of the list can end a
        // later one. The casts hold because Collect adds map objects only.
        if (object->IsActive())
            f(*object);
    }
}

// Off the map without a hit, a death effect or a notice.
void TakeOffMap(CMapObject& object)
{
    object.OnKilled(0);
    object.UnregisterNet(0);
}

// Player characters leave the map without a hit; everything else takes a hit with no damage array.
void KillAction(const CRefArray& objects, uintptr_t)
{
    ForEachAlive(objects,
                 [](CMapObject& object)
                 {
                     auto* character = dynamic_cast<CRPGUnit*>(&object);
                     if (character != nullptr && character->IsPlayerCharacter() != 0)
                         TakeOffMap(object);
                     else
                         object.Hit(object.GetPosition(), -1, nullptr, 0);
                 });
}

// RPG units stay on the map. Active objects drop their equipment first, while they are still
// registered.
void ClearAction(const CRefArray& objects, uintptr_t)
{
    ForEachAlive(objects,
                 [](CMapObject& object)
                 {
                     if (dynamic_cast<CRPGUnit*>(&object) != nullptr)
                         return;
                     if (auto* active = dynamic_cast<CActive*>(&object))
                         active->DropAllEquipment(0, 1);
                     TakeOffMap(object);
                 });
}

void DamageAction(const CRefArray& objects, uintptr_t param)
{
    const auto packed = static_cast<uint32_t>(param);
    // One percentage per byte, lowest first: 0x00140A05 means 5, 10 and 20 percent for kinds 0, 1
    // and 2.
    const int64_t percent[3] = {packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF};
    ForEachAlive(objects,
                 [&percent](CMapObject& object)
                 {
                     // Read once, so that all three shares are taken from the same hit points and
                     // not from what an earlier kind left.
                     const int64_t hitPoints = object.GetHitPoints();
                     int32_t damage[CMapObject::DamageKinds] = {};
                     for (int32_t kind = 0; kind < 3; ++kind)
                     {
                         const int64_t resistance = object.GetArmour(kind);
                         // Full resistance leaves this kind at 0 damage, and it also keeps the
                         // divisor below from being zero or negative.
                         if (resistance >= 100)
                             continue;
                         // What is left after the object's own resistance is the percentage of its hit points.
                         const int64_t share = hitPoints * percent[kind] / 100;
                         // Raises the share so that resistance brings it back down. With 200 hit
                         // points, 50 percent and resistance 20, the share is 100 and the damage
                         // 100 + 100 * 20 / 80 = 125, of which 80 percent is 100 again. Divisions
                         // round toward zero.
                         damage[kind] = static_cast<int32_t>(share + share * resistance / (100 - resistance));
                     }
                     // All kinds go in a single hit; those past the first three stay 0.
                     object.Hit(object.GetPosition(), -1, damage, 0);
                 });
}

// Searches by world and not by slot number; null when the side has no player there.
CPlayer* PlayerInWorld(CGamePlayer& side, const CW* world)
{
    for (int32_t slot = 0; slot < CGame::MaxWorlds; ++slot)
    {
        CPlayer* player = side.GetPlayer(slot);
        if (player != nullptr && player->GetWorld() == world)
            return player;
    }
    return nullptr;
}

// The first trap armed by the side in the first world's grid goes.
void RemoveKeptTrap(int32_t index)
{
    const CW* first = CGame::GetWorld(0);
    if (first == nullptr)
        return;
    const CInt4& rect = first->m_rect;
    const int32_t bx1 = std::min(rect.right >> BlockShift, CCellLayers::Blocks);
    const int32_t by1 = std::min(rect.bottom >> BlockShift, CCellLayers::Blocks);
    for (int32_t by = std::max(rect.top >> BlockShift, 0); by < by1; ++by)
    {
        for (int32_t bx = std::max(rect.left >> BlockShift, 0); bx < bx1; ++bx)
        {
            // This walk does not prune the bucket, so unlinked entries can turn up and are
            // rejected below.
            const CGridBucket* bucket = GridBucket(bx, by);
            for (int32_t i = 0; bucket != nullptr && i < bucket->GetSize(); ++i)
            {
                auto* trap = dynamic_cast<CArtefactHolder*>(static_cast<CGeneric*>((*bucket)[i]));
                const CParRecord* type = trap != nullptr ? trap->GetTypeRecord() : nullptr;
                if (type == nullptr || !trap->IsLinked() || trap->GetOwnerPlayer() != index ||
                    (type->GetIntOr(CPassive::FieldPassiveKind, 0) & KeptTrapBit) == 0)
                    continue;
                // Keeps the trap alive while it is unregistered, which may take away the grid's
                // own reference. The function returns right after, so the bucket is not walked
                // further once it may have changed.
                CRefPtr<CGeneric> hold(trap);
                trap->UnregisterNet(0);
                return;
            }
        }
    }
}

} // namespace

// Rounds up to whole blocks of four cells: radius 8 gives 2, radius 9 gives 3.
int32_t AreaBlockRadius(int32_t radius)
{
    return (radius >> BlockShift) + ((radius & 3) != 0 ? 1 : 0);
}

int64_t OctagonalDistance(int64_t dx, int64_t dy)
{
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

void ForEachObjectInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius,
                         uintptr_t param, AreaVisitor visitor)
{
    assert(!g_visiting && "an area visit started inside another");
    CRefArray& list = CollectedList();
    // Emptied before the early return, so nothing from before remains even when the arguments are
    // refused.
    list.SetSize(0, -1, 0);
    if (world == nullptr || visitor == nullptr || radius < 0)
        return;
    const CInt4& rect = world->m_rect;
    const int32_t blockRadius = AreaBlockRadius(radius);
    // The block range of the area inside the world's rectangle, and inside the grid whatever the rectangle says.
    const int64_t bx0 = std::max({Shift4(int64_t{x} - radius), Shift4(rect.left), int64_t{0}});
    // The rectangle's right edge is exclusive, hence the minus one. If the area misses the world,
    // the lower limit ends above the upper one and the loops do not run.
    const int64_t bx1 = std::min({Shift4(int64_t{x} + radius), Shift4(int64_t{rect.right} - 1), int64_t{LastBlock}});
    const int64_t by0 = std::max({Shift4(int64_t{y} - radius), Shift4(rect.top), int64_t{0}});
    const int64_t by1 = std::min({Shift4(int64_t{y} + radius), Shift4(int64_t{rect.bottom} - 1), int64_t{LastBlock}});
    const uint16_t* present = CellLayers().blockPlayerMask;
    g_visiting = true;
    for (int64_t by = by0; by <= by1; ++by)
    {
        for (int64_t bx = bx0; bx <= bx1; ++bx)
        {
            // A coarse test in block units drops the far corners of the square; Matches then
            // measures each object in cells.
            if (OctagonalDistance(bx - Shift4(x), by - Shift4(y)) > blockRadius)
                continue;
            const auto bxi = static_cast<int32_t>(bx);
            const auto byi = static_cast<int32_t>(by);
            // Blocks where none of the sides is present are skipped. With the passive bit this
            // shortcut is off, because passives match whoever owns them.
            if ((playerMask & AreaPassiveBit) == 0 && (present[BlockIndex(bxi, byi)] & playerMask) == 0)
                continue;
            Collect(bxi, byi, playerMask, x, y, level, radius);
            // Runs once per block, also with an empty list, so objects in later blocks are
            // collected after the effects on earlier ones.
            visitor(list, param);
            list.SetSize(0, -1, 0);
        }
    }
    g_visiting = false;
    // Held objects are let go only now, when no further block needs the duplicate test.
    VisitedList().SetSize(0, -1, 0);
}

void KillObjectsInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    ForEachObjectInArea(world, playerMask, x, y, level, radius, 0, &KillAction);
}

void ClearObjectsInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    ForEachObjectInArea(world, playerMask, x, y, level, radius, 0, &ClearAction);
}

void DamageObjectsInArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius,
                         uint32_t packedPercentages)
{
    ForEachObjectInArea(world, playerMask, x, y, level, radius, packedPercentages, &DamageAction);
}

void DamageObjectsInAreaByType(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius,
                               int32_t p0, int32_t p1, int32_t p2)
{
    // Each percentage is cut to its low eight bits, so 300 would arrive as 44.
    const uint32_t packed = (static_cast<uint32_t>(p0) & 0xFF) | (static_cast<uint32_t>(p1) & 0xFF) << 8 |
                            (static_cast<uint32_t>(p2) & 0xFF) << 16;
    DamageObjectsInArea(world, playerMask, x, y, level, radius, packed);
}

// Takes a side out of the current world. A nonzero clear spares RPG units and drops equipment;
// zero kills the side's objects instead.
void RemovePlayerFromWorld(int32_t index, int32_t clear, int32_t announce)
{
    CW* world = CGame::GetCurrentWorld();
    if (world == nullptr || index < 0 || index > MaxSide)
        return;
    CGamePlayer* side = CGame::GetPlayer(index);
    if (side == nullptr)
        return;
    // A side without a player in this world skips this step, but its objects are still searched
    // for below.
    if (CPlayer* player = PlayerInWorld(*side, world))
    {
        if (CAIPlayer* ai = player->GetAI())
            ai->OnEliminated(announce);
        side->m_observer = 0;
    }
    const CInt4& rect = world->m_rect;
    const int32_t cx = rect.left + (rect.right - rect.left) / 2;
    const int32_t cy = rect.top + (rect.bottom - rect.top) / 2;
    // Only the side's own bit is set: index 3 gives 8.
    const auto mask = static_cast<uint16_t>(1u << index);
    // A visit matches one level only, so each level needs its own.
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        if (clear != 0)
            ClearObjectsInArea(world, mask, cx, cy, level, WholeWorldRadius);
        else
            KillObjectsInArea(world, mask, cx, cy, level, WholeWorldRadius);
    }
    // The trap is looked for in the first world, which need not be the current one.
    if (g_bRPGGame.load() != 0)
        RemoveKeptTrap(index);
}
