// Clearing a building site of the side's own units before a building is placed there.
#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "objects/Footprints.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/FreeCells.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <climits>
#include <cstdlib>

namespace
{

constexpr int32_t LastRing = 7;
// The highest level-0 cell type units may stand on is below this; flag bit of cells barred to ground units.
constexpr uint32_t FirstClosedCellType = 8;
constexpr uint8_t GroundUnitsBarred = 0x08;
// A one-cell object covers its own cell.
constexpr uint32_t OwnCellOnly = 1u << 15;
constexpr uint32_t MaxUnitsInCell = 3;

bool IsFreeCell(const CInt4& bounds, int32_t x, int32_t y, int32_t level)
{
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom || !IsCellInside(x, y))
        return false;
    const CCellLayers& layers = CellLayers();
    const uint32_t word = layers.cellWord[CellIndex(x, y)];
    if (CellOccupancy(word, level) != 0)
        return false;
    if (level == 0)
        return (word & CCellLayers::CellTypeMask) < FirstClosedCellType &&
               (layers.flags[CellIndex(x, y)] & GroundUnitsBarred) == 0;
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0;
}

// The unit standing in a site cell whose count says units are there (for a count of 1 also one stepping in).
CMoveable* UnitInSiteCell(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& holder)
{
    const uint32_t count = CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
    GetMovingUnitInCell(x, y, level, holder);
    if (holder.Get() == nullptr && count == 1)
        FindUnitAroundCell(x, y, level, holder);
    return holder.Get() != nullptr ? holder->AsMoveable() : nullptr;
}

} // namespace

int32_t FindFreeCellNear(const CInt4& rect, const CInt4& bounds, int32_t px, int32_t py, int32_t level, int32_t& outX,
                         int32_t& outY, int32_t& outLevel)
{
    if (level < 0 || level >= CCellLayers::Levels)
        return 0;
    bool found = false;
    int32_t best = INT_MAX;
    int32_t bestRing = 0;
    const auto look = [&](int32_t x, int32_t y, int32_t ring)
    {
        if (!IsFreeCell(bounds, x, y, level))
            return;
        const int32_t distance = ApproxDistance(std::abs(x - px) * 256, std::abs(y - py) * 256);
        if (distance < best)
        {
            best = distance;
            bestRing = ring;
            outX = x;
            outY = y;
            found = true;
        }
    };
    for (int32_t ring = 1; ring <= LastRing; ++ring)
    {
        const int32_t left = rect.left - ring;
        const int32_t top = rect.top - ring;
        const int32_t right = rect.right + ring - 1;
        const int32_t bottom = rect.bottom + ring - 1;
        for (int32_t x = left; x <= right; ++x)
        {
            look(x, top, ring);
            look(x, bottom, ring);
        }
        for (int32_t y = top; y <= bottom; ++y)
        {
            look(left, y, ring);
            look(right, y, ring);
        }
        if (found && ring - bestRing > 1)
            break;
    }
    if (found)
        outLevel = level;
    return found ? 1 : 0;
}

int32_t CPlayer::ClearBuildingSite(CGeneric* object, int32_t x, int32_t y, int32_t level, int32_t angle)
{
    CMapObject* mapObject = object != nullptr ? object->AsMapObject() : nullptr;
    if (mapObject == nullptr || m_pWorld == nullptr || level < 0 || level >= CCellLayers::Levels)
        return 0;
    const uint32_t word = mapObject->IsSingleCell() != 0 ? OwnCellOnly : mapObject->GetFootprint(angle);
    uint64_t site = 0;
    FootprintToBitmap(word, site);
    CInt4 rect;
    ::GetFootprintRect(rect, x, y, 0, word);
    const auto occupied = [level](int32_t cx, int32_t cy)
    {
        if (!IsCellInside(cx, cy))
            return false;
        const uint32_t count = CellOccupancy(CellLayers().cellWord[CellIndex(cx, cy)], level);
        return count >= 1 && count <= MaxUnitsInCell;
    };
    // The side's own unit on a site cell whose count says units are there; null when the one there is another
    // side's or none is found.
    const auto ownUnitAt = [&](int32_t cx, int32_t cy, CRefPtr<CMapObject>& holder) -> CMoveable*
    {
        CMoveable* unit = UnitInSiteCell(cx, cy, level, holder);
        CPlayer* owner = unit != nullptr ? unit->GetPlayer() : nullptr;
        return owner != nullptr && (owner->GetIff() & m_wIff) != 0 ? unit : nullptr;
    };
    // Every unit on the site must be the side's own before any of them is moved: a site that cannot be cleared
    // leaves the units where they stand.
    bool clearable = true;
    ForEachWindowCell(site, word, x, y,
                      [&](int32_t cx, int32_t cy)
                      {
                          CRefPtr<CMapObject> holder;
                          if (clearable && occupied(cx, cy))
                              clearable = ownUnitAt(cx, cy, holder) != nullptr;
                      });
    if (!clearable)
        return 0;
    ForEachWindowCell(site, word, x, y,
                      [&](int32_t cx, int32_t cy)
                      {
                          if (!clearable || !occupied(cx, cy))
                              return;
                          CRefPtr<CMapObject> holder;
                          CMoveable* unit = ownUnitAt(cx, cy, holder);
                          int32_t freeX = 0, freeY = 0, freeLevel = 0;
                          clearable =
                              unit != nullptr &&
                              FindFreeCellNear(rect, m_pWorld->m_rect, unit->GetPosition().GetCellX(),
                                               unit->GetPosition().GetCellY(), level, freeX, freeY, freeLevel) != 0 &&
                              unit->Relocate(freeX, freeY, freeLevel) != 0;
                      });
    return clearable ? 1 : 0;
}
