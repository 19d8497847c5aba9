#pragma once

#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCurves.h"
#include "world/CellLayers.h"
#include "world/route/CellSearch.h"

#include <cstdint>

// Cells as route following and making way read them. A cell outside the cell space or outside the current world's
// rectangle counts as blocked (mark 4, no terrain class) and is never read, so units at the edge of a world without
// border never look past it.
namespace unitcells
{

inline bool IsInWorld(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return false;
    const route::SSearchBounds bounds = route::SearchBounds();
    return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
}

inline bool IsLevel(int32_t level)
{
    return level >= 0 && level < CCellLayers::Levels;
}

inline uint32_t MarkAt(int32_t x, int32_t y, int32_t level)
{
    if (!IsInWorld(x, y) || !IsLevel(level))
        return CMoveable::MarkBlocked;
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
}

inline uint16_t SequenceAt(int32_t x, int32_t y, int32_t level)
{
    if (!IsInWorld(x, y) || !IsLevel(level))
        return 0;
    return CellLayers().levelTag[level][CellIndex(x, y)];
}

// The terrain class of the cell on the level (-1 none): on level 0 its cell type's, above it class 0 where the
// level exists.
inline int32_t TerrainClassAt(int32_t x, int32_t y, int32_t level)
{
    if (!IsInWorld(x, y) || !IsLevel(level))
        return -1;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
        return unitwalk::TerrainClassOf(static_cast<int32_t>(word & CCellLayers::CellTypeMask));
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 0 : -1;
}

inline CMoveable* MovingUnitAt(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& holder)
{
    holder = nullptr;
    if (!IsInWorld(x, y) || !IsLevel(level))
        return nullptr;
    GetMovingUnitInCell(x, y, level, holder);
    return holder.Get() != nullptr ? holder.Get()->AsMoveable() : nullptr;
}

inline CMapObject* ObjectAt(int32_t x, int32_t y, int32_t level, CRefPtr<CMapObject>& holder, CMapObject* excluded)
{
    holder = nullptr;
    if (!IsInWorld(x, y) || !IsLevel(level))
        return nullptr;
    GetObjectInCell(x, y, level, holder, excluded);
    return holder.Get();
}

// A unit at rest: no step displacement, no facing change (but for body kind 3), no height change, no curve span.
inline bool IsAtRest(const CMoveable& unit)
{
    return unit.m_stepDX == 0 && unit.m_stepDY == 0 && (unit.m_stepDFacing == 0 || unit.GetBodyKind() == 3) &&
           unit.m_stepDZ == 0 && unit.m_curveSpan == 0;
}

// A step under way: a step displacement, a turn or the cell ahead reserved.
inline bool HasStepUnderWay(const CMoveable& unit)
{
    return unit.m_stepDX != 0 || unit.m_stepDY != 0 || unit.m_stepDFacing != 0 ||
           (unit.m_dwMoveFlags & CMoveable::MoveAheadReserved) != 0;
}

} // namespace unitcells
