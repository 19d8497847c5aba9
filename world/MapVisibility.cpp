/*
 * Edits the per-block masks of undiscovered sides and passes the effects on to the minimap, the
 * mission and the objects standing there. A reveal first clears mask bits over a clamped block
 * rectangle trimmed by distance, then walks the rectangle again to mark objects as seen; covering
 * sets the bits again and leaves the objects alone. The work is done in block coordinates, and the
 * shared state is the hidden masks of the cell layers. Redraws and reports depend on whether the
 * viewed side is in the player mask.
 */
#include "world/MapVisibility.h"

#include "objects/CActive.h"
#include "objects/CBuilding.h"
#include "objects/CGhostObject.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "players/GamePlayerDiscovery.h"
#include "players/MapAreas.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"
#include "world/ObjectGrid.h"

#include <algorithm>

namespace
{

// With blocks of 4 cells, a world from cell 0 to 64 has blocks 0 to 15, and a reveal reaches
// blocks 2 to 13.
constexpr int32_t BorderBlocks = 2;
constexpr int32_t BlockShift = CCellLayers::BlockShift;
constexpr int32_t LastBlock = CCellLayers::Blocks - 1;
// Which objects a reveal with flags registers as seen, and the sides a block must hold for them to be looked for.
constexpr int32_t SeePassives = 0x1;
constexpr int32_t SeeBuildings = 0x2;
constexpr int32_t SeeMoveables = 0x4;
constexpr uint16_t OwnedSides = 0x7FFF;
constexpr uint16_t UnownedObjects = 0x8000;

bool LevelKnown(int32_t level)
{
    return level >= 0 && level < CCellLayers::Levels;
}

// The 64-bit type lets callers add a large radius to a coordinate without overflow. The shift
// rounds down, so cell -1 falls in block -1 and not in block 0.
int64_t Shift4(int64_t value)
{
    return value >> BlockShift;
}

// An inclusive range of blocks, empty when first > last on either axis.
struct SBlockRange
{
    int64_t bx0;
    int64_t by0;
    int64_t bx1;
    int64_t by1;
};

bool WithinBlockRadius(int64_t bx, int64_t by, int32_t x, int32_t y, int32_t blockRadius)
{
    // Measured between blocks, not cells, so the result is the same wherever in its block the
    // centre lies.
    return OctagonalDistance(bx - Shift4(x), by - Shift4(y)) <= blockRadius;
}

// A ghost stands in for another object, so its kind comes from its type record and not from its
// own C++ class. All bits of the class id must be present; a missing record counts as 0 and
// matches nothing.
bool IsOfTypeClass(const CGhostObject& ghost, uint32_t classId)
{
    const CParRecord* type = ghost.GetTypeRecord();
    const auto word = static_cast<uint32_t>(type != nullptr ? type->GetIntOr(CGeneric::FieldTypeWord, 0) : 0);
    return word != 0 && (word & classId) == classId;
}

bool SelectedBy(CMapObject& object, int32_t flags)
{
    // Ghosts are decided here and do not reach the tests below, so the moving-unit flag selects no
    // ghost.
    if (auto* ghost = dynamic_cast<CGhostObject*>(&object))
        return ((flags & SeePassives) != 0 && IsOfTypeClass(*ghost, ClassIds::Passive)) ||
               ((flags & SeeBuildings) != 0 && IsOfTypeClass(*ghost, ClassIds::Building));
    return ((flags & SeePassives) != 0 && dynamic_cast<CPassive*>(&object) != nullptr) ||
           ((flags & SeeBuildings) != 0 && dynamic_cast<CBuilding*>(&object) != nullptr) ||
           ((flags & SeeMoveables) != 0 && object.AsMoveable() != nullptr);
}

// The sides of the mask see the object from now on; a ghost is forgotten by them instead.
void RegisterSeen(CMapObject& object, uint16_t mask)
{
    // A ghost's mask works the other way round: with mask 0x0001, a ghost held by 0x0005 is left
    // with 0x0004, while real objects gain the bit.
    if (auto* ghost = dynamic_cast<CGhostObject*>(&object))
        ghost->SetPlayerMask(static_cast<uint16_t>(ghost->GetPlayerMask() & ~mask));
    else if (auto* active = dynamic_cast<CActive*>(&object))
        active->AddSeenBy(mask);
    else if (auto* passive = dynamic_cast<CPassive*>(&object))
        passive->AddSeenMask(mask);
}

// The objects of a block that the flags select, on the level, not yet seen by any side of the mask.
void RegisterSeenInBlock(int32_t bx, int32_t by, int32_t level, uint16_t mask, int32_t flags)
{
    // Flags 1 look for 0x8000 alone, flags 2 or 4 for 0x7FFF, and flags 5 for 0xFFFF.
    uint16_t wanted = (flags & (SeeBuildings | SeeMoveables)) != 0 ? OwnedSides : 0;
    if ((flags & SeePassives) != 0)
        wanted = static_cast<uint16_t>(wanted | UnownedObjects);
    // The mask test skips blocks without a wanted side before their objects are touched, and the
    // null test guards the bucket dereferenced below.
    if ((CellLayers().blockPlayerMask[BlockIndex(bx, by)] & wanted) == 0 || GridBucket(bx, by) == nullptr)
        return;
    CRefArray dropped;
    objectgrid::PruneGridBucket(bx, by, dropped);
    // Objects are collected first and registered afterwards, so the bucket is not being walked
    // while objects change. Several entries may lead to one main object, which the search keeps
    // from being added twice.
    CRefArray held;
    for (CRefObject* entry : *GridBucket(bx, by))
    {
        CGeneric* main = static_cast<CGeneric*>(entry)->GetMainObject();
        CMapObject* object = main != nullptr ? main->AsMapObject() : nullptr;
        if (object == nullptr || std::find(held.begin(), held.end(), object) != held.end())
            continue;
        // The reference keeps the object alive through the second loop.
        object->AddRef();
        held.Add(object);
    }
    for (CRefObject* entry : held)
    {
        // Only map objects were put into the array, which is what makes this downcast valid.
        auto* object = static_cast<CMapObject*>(static_cast<CGeneric*>(entry));
        // The link is tested here and not while collecting, so that it reflects the state after
        // the objects before it were handled.
        if (object->IsLinked() && object->GetLevel() == level && SelectedBy(*object, flags) &&
            object->IsSeenBy(mask) == 0)
            RegisterSeen(*object, mask);
    }
}

} // namespace

void ShowMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius, int32_t flags)
{
    if (world == nullptr || !LevelKnown(level) || radius < 0)
        return;
    const CInt4& rect = world->m_rect;
    const int32_t blockRadius = AreaBlockRadius(radius);
    // The outer two blocks of the world stay as they are.
    const SBlockRange range{
        std::max({Shift4(x) - blockRadius, Shift4(rect.left) + BorderBlocks, int64_t{0}}),
        std::max({Shift4(y) - blockRadius, Shift4(rect.top) + BorderBlocks, int64_t{0}}),
        std::min({Shift4(x) + blockRadius, Shift4(int64_t{rect.right} - 1) - BorderBlocks, int64_t{LastBlock}}),
        std::min({Shift4(y) + blockRadius, Shift4(int64_t{rect.bottom} - 1) - BorderBlocks, int64_t{LastBlock}})};
    uint16_t* hidden = CellLayers().hiddenMask[level];
    // Taken once before the loop: it decides the redraws, the report and how far objects are
    // searched.
    const bool viewed = (DiscoveryViewMask() & playerMask) != 0;
    uint16_t cleared = 0;
    for (int64_t by = range.by0; by <= range.by1; ++by)
    {
        for (int64_t bx = range.bx0; bx <= range.bx1; ++bx)
        {
            if (!WithinBlockRadius(bx, by, x, y, blockRadius))
                continue;
            const auto bxi = static_cast<int32_t>(bx);
            const auto byi = static_cast<int32_t>(by);
            uint16_t& mask = hidden[BlockIndex(bxi, byi)];
            // The bits must be read before they are cleared. Mask 0x0007 with players 0x0005 gives
            // 0x0005 here and leaves 0x0002; a block already open gives 0 and is not redrawn.
            const auto gone = static_cast<uint16_t>(mask & playerMask);
            mask = static_cast<uint16_t>(mask & ~playerMask);
            if (viewed && gone != 0)
                RedrawBlock(bxi, byi, level);
            cleared = static_cast<uint16_t>(cleared | gone);
        }
    }
    // Only a reveal that the viewed side takes part in is told to the mission.
    if (viewed)
        ReportChangedDiscovery(cleared);
    if (flags == 0)
        return;
    // A separate pass, so all hidden masks are up to date before an object is marked.
    for (int64_t by = range.by0; by <= range.by1; ++by)
    {
        for (int64_t bx = range.bx0; bx <= range.bx1; ++bx)
        {
            // A reveal with the viewed side keeps to the distance limit; one for other sides alone
            // takes the whole rectangle, corners included.
            if (!viewed || WithinBlockRadius(bx, by, x, y, blockRadius))
                RegisterSeenInBlock(static_cast<int32_t>(bx), static_cast<int32_t>(by), level, playerMask, flags);
        }
    }
}

// Unlike a reveal, this reaches the world's outermost blocks. Objects already seen stay seen, and
// the mission is not told.
void HideMapArea(CW* world, uint16_t playerMask, int32_t x, int32_t y, int32_t level, int32_t radius)
{
    if (world == nullptr || !LevelKnown(level) || radius < 0)
        return;
    const CInt4& rect = world->m_rect;
    const int32_t blockRadius = AreaBlockRadius(radius);
    const SBlockRange range{
        std::max({Shift4(int64_t{x} - radius), Shift4(rect.left), int64_t{0}}),
        std::max({Shift4(int64_t{y} - radius), Shift4(rect.top), int64_t{0}}),
        std::min({Shift4(int64_t{x} + radius), Shift4(int64_t{rect.right} - 1), int64_t{LastBlock}}),
        std::min({Shift4(int64_t{y} + radius), Shift4(int64_t{rect.bottom} - 1), int64_t{LastBlock}})};
    // An area wholly off the world would otherwise pass a reversed rectangle to the minimap below.
    if (range.bx0 > range.bx1 || range.by0 > range.by1)
        return;
    uint16_t* hidden = CellLayers().hiddenMask[level];
    for (int64_t by = range.by0; by <= range.by1; ++by)
    {
        for (int64_t bx = range.bx0; bx <= range.bx1; ++bx)
        {
            if (!WithinBlockRadius(bx, by, x, y, blockRadius))
                continue;
            uint16_t& mask = hidden[BlockIndex(static_cast<int32_t>(bx), static_cast<int32_t>(by))];
            mask = static_cast<uint16_t>(mask | playerMask);
        }
    }
    // One redraw covers the whole rectangle. With blocks of 4 cells, a last block of 5 gives the
    // exclusive edge (5 + 1) * 4 = 24.
    if ((DiscoveryViewMask() & playerMask) != 0)
    {
        // Right and bottom exclusive: whole blocks.
        MiniMapRedrawRect(static_cast<int32_t>(range.bx0 << BlockShift), static_cast<int32_t>(range.by0 << BlockShift),
                          static_cast<int32_t>((range.bx1 + 1) << BlockShift),
                          static_cast<int32_t>((range.by1 + 1) << BlockShift), 0, 1);
    }
}

// Changes the masks only: nothing is redrawn, reported or marked as seen, so a caller that shows
// the map has to refresh it.
void ShowWholeWorld(CW* world, uint16_t playerMask, int32_t level)
{
    if (world == nullptr || !LevelKnown(level))
        return;
    const CInt4& rect = world->m_rect;
    const int32_t last = CCellLayers::Blocks - 1;
    // A world four blocks wide from cell 0 gives the range 2 to 1, so the loops do nothing; five
    // blocks leave just the middle one.
    const int32_t bx1 = std::max((rect.left >> CCellLayers::BlockShift) + BorderBlocks, 0);
    const int32_t bx2 = std::min(((rect.right - 1) >> CCellLayers::BlockShift) - BorderBlocks, last);
    const int32_t by1 = std::max((rect.top >> CCellLayers::BlockShift) + BorderBlocks, 0);
    const int32_t by2 = std::min(((rect.bottom - 1) >> CCellLayers::BlockShift) - BorderBlocks, last);
    for (int32_t by = by1; by <= by2; ++by)
    {
        for (int32_t bx = bx1; bx <= bx2; ++bx)
        {
            uint16_t& mask = CellLayers().hiddenMask[level][BlockIndex(bx, by)];
            mask = static_cast<uint16_t>(mask & ~playerMask);
        }
    }
}

uint16_t GetHiddenMask(int32_t x, int32_t y, int32_t level)
{
    // Tested before the array is indexed. The full mask makes anything off the map or on an
    // unknown level count as undiscovered.
    if (!LevelKnown(level) || x < 0 || y < 0 || x >= CCellLayers::Size || y >= CCellLayers::Size)
        return 0xFFFF;
    return CellLayers().hiddenMask[level][BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)];
}
