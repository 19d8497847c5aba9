/*
 * Judges one point of a flight against the cell it lies in, reading the packed cell layers first
 * and walking the object grid only where those layers show something to find. ProbeMissileCell
 * runs its tests in a fixed order: world bounds, floor, flyers, obstacles around, closeness to the
 * ground, and the first that holds gives the answer. The floor comes from FloorHeight, which picks
 * its rule by CellTypeAt. Nothing is kept between calls; the struck object is handed out through
 * the caller's reference.
 */
#include "objects/missiles/MissileProbe.h"

#include "app/state/CGame.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CPassive.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"

namespace missileprobe
{

namespace
{

constexpr int32_t HeightMask = 0x1FFF;
constexpr int32_t DeepLevelBase = 2048;
constexpr int32_t BridgeCellType = 5;

bool IsOpenGroundType(int32_t type)
{
    return type == 8 || type == 9 || type == 10 || type == 14;
}

bool LevelHoldsObjects(uint32_t word, int32_t level)
{
    return CellOccupancy(word, level) != 0;
}

// A flying unit in flight: flying and not hovering (a landed flyer, or one holding no bands at rest, is not).
bool IsFlyingInFlight(CMapObject& object)
{
    CMoveable* unit = object.AsMoveable();
    return unit != nullptr && unit->IsFlying() != 0 && unit->IsHovering() == 0;
}

bool IsDeadObject(CMapObject& object)
{
    CMoveable* unit = object.AsMoveable();
    return unit != nullptr && (unit->m_dwMoveFlags & CMoveable::MoveRemainsPending) != 0;
}

bool StandsInCell(CMapObject& object, int32_t x, int32_t y, int32_t level)
{
    if (object.IsSingleCell() != 0)
    {
        const CShort3& at = object.GetPosition();
        return at.GetCellX() == x && at.GetCellY() == y && at.GetLevel() == level;
    }
    return object.OccupiesCell(x, y, level);
}

// A passive bridge piece (kinds 1 to 4) whose surface at the point the point is not below.
bool IsBridgePieceAbove(CMapObject& object, const CShort3& point)
{
    if (!IsA(object.GetClassId(), ClassIds::Passive))
        return false;
    const CParRecord* record = object.GetTypeRecord();
    const int32_t kind = record != nullptr ? record->GetInt(CPassive::FieldPassiveKind) & 0xF : 0;
    if (kind < 1 || kind > 4)
        return false;
    // A point level with the surface counts as over it: with the surface at 280, a point at 280 or
    // 300 gives true and one at 279 false, so only the last can strike the piece.
    return (point.GetUZ() & HeightMask) >= static_cast<CPassive&>(object).GetHeightAtPos(point);
}

// Walks the block of the cell for the first object the test takes (held in out).
template <class Test>
void FirstInBlock(int32_t x, int32_t y, CRefPtr<CMapObject>& out, Test&& test)
{
    out.Clear();
    bool found = false;
    // The walk covers the one block that holds the cell, so the test also sees objects of
    // neighbouring cells and must check the cell itself. The callback cannot end the walk; found
    // makes the remaining calls return at once.
    objectgrid::Walk(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift, (x >> CCellLayers::BlockShift) + 1,
                     (y >> CCellLayers::BlockShift) + 1, false,
                     [&](CGeneric* object)
                     {
                         if (found || object == nullptr)
                             return;
                         CMapObject* candidate = object->AsMapObject();
                         if (candidate != nullptr && test(*candidate))
                         {
                             out = candidate;
                             found = true;
                         }
                     });
}

} // namespace

int32_t CellTypeAt(int32_t x, int32_t y, int32_t level)
{
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
        return static_cast<int32_t>(word & CCellLayers::CellTypeMask);
    // Neither 0 nor 15 is an open ground type or the bridge type, so below level 0 those special
    // cases do not arise.
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 0 : 15;
}

int32_t FloorHeight(int32_t x, int32_t y, int32_t level, int32_t lift)
{
    if (!IsCellInside(x, y))
        return 0;
    CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    const int32_t type = CellTypeAt(x, y, level);
    const int32_t value = ::FloorHeight(layers, level < 0 ? 0 : (level > 1 ? 1 : level), index) & HeightMask;
    const int32_t terrain = layers.height[index] & HeightMask;
    const int32_t surface = layers.referenceHeight[index] & HeightMask;
    if (lift == 0)
        return IsOpenGroundType(type) ? std::max(value, terrain) : value;
    // The level's own height is lifted only while it equals the reference height; the terrain is
    // lifted regardless. With value 300, surface 300, terrain 310 and lift 20 the result is 330;
    // with value 340 it stays 340.
    if (IsOpenGroundType(type))
        return std::max(value + (value == surface ? lift : 0), terrain + lift);
    const int32_t base = level == 0 ? surface : DeepLevelBase;
    return value == base ? value + lift : value;
}

bool IsInsideSomeWorld(int32_t x, int32_t y)
{
    return IsCellInside(x, y) && GetWorldAt(x, y) != nullptr;
}

int32_t ProbeMissileCell(const CShort3& position, CMapObject* excluded, int32_t obstacleTest, int32_t lift,
                         CRefPtr<CMapObject>& struck, bool sunk)
{
    struck.Clear();
    const int32_t x = position.GetCellX();
    const int32_t y = position.GetCellY();
    if (!IsInsideSomeWorld(x, y))
        return ProbeOutside;
    const int32_t level = std::min(position.GetLevel(), CCellLayers::Levels - 1);
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    const int32_t type = CellTypeAt(x, y, level);
    const int32_t floor = FloorHeight(x, y, level, lift);
    const int32_t height = position.GetUZ() & HeightMask;
    if (height < floor || sunk)
    {
        // Bridge cells are searched even when their occupancy is zero. A bridge piece the point is
        // over is passed by, so another object or the ground takes the hit.
        const bool bridge = type == BridgeCellType;
        if (bridge || LevelHoldsObjects(word, level))
        {
            FirstInBlock(x, y, struck,
                         [&](CMapObject& object)
                         {
                             if (!object.IsFindable() || IsFlyingInFlight(object) || !StandsInCell(object, x, y, level) ||
                                 IsDeadObject(object))
                                 return false;
                             return !(bridge && IsBridgePieceAbove(object, position));
                         });
        }
        return ProbeStruck;
    }
    const uint16_t* flyers = CellLayers().presenceMask;
    // A zero entry spares the grid walk. A set one proves no hit, since the flyer may be higher or
    // lower; the probe then goes on to the obstacle test, where the same entry gives
    // ProbeNearObstacle.
    if (flyers[CellIndex(x, y)] != 0)
    {
        FirstInBlock(x, y, struck,
                     [&](CMapObject& object)
                     {
                         if (&object == excluded || !IsFlyingInFlight(object))
                             return false;
                         const CShort3& at = object.GetPosition();
                         if (at.GetCellX() != x || at.GetCellY() != y)
                             return false;
                         // Both ends count: with bottom 500 and mesh height 80, heights 500 to 580
                         // hit. Without a mesh just 500 does.
                         const int32_t bottom = at.GetUZ() & HeightMask;
                         const CMeshInfo* mesh = object.GetMainMesh();
                         const int32_t top = bottom + (mesh != nullptr ? mesh->m_height : 0);
                         return height >= bottom && height <= top;
                     });
        if (struck.Get() != nullptr)
            return ProbeStruck;
    }
    // Without the obstacle test the closeness to the ground is not reported either.
    if (obstacleTest == 0)
        return ProbeFree;
    static constexpr int32_t Around[5][2] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const auto& offset : Around)
    {
        const int32_t cx = x + offset[0];
        const int32_t cy = y + offset[1];
        if (!IsInsideSomeWorld(cx, cy))
            continue;
        const int32_t index = CellIndex(cx, cy);
        const uint32_t near = CellLayers().cellWord[index];
        if (LevelHoldsObjects(near, level) || (level == 0 && (near & CCellLayers::CellTypeMask) == BridgeCellType) ||
            flyers[index] != 0)
            return ProbeNearObstacle;
    }
    // The height is at least the floor here, so the difference is not negative: over a floor of
    // 500, 595 is near the ground and 596 is free.
    return height - floor < NearGroundHeight ? ProbeNearGround : ProbeFree;
}

} // namespace missileprobe
