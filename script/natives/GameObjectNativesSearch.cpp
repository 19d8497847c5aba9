// The game-object natives of cells and terrain, the searches that leave their result in the shared result
// registers (read back by their getters right after), and the searches for objects around a unit. A point a script
// gives outside the world, or on a level the world lacks, never reads a cell layer: the test answers 0.
#include "app/state/CGame.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/CircleTables.h"
#include "objects/Footprints.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CWeapon.h"
#include "objects/passive/C1040211.h"
#include "objects/units/UnitCells.h"
#include "objects/units/UnitCurves.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "script/natives/GameObjectNatives.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/ObjectGrid.h"
#include "world/route/RegionGraph.h"

#include <algorithm>
#include <cstdlib>

using namespace gameobjectnatives;

namespace
{

// Cell types (the low four bits of a cell word on level 0): 0 to 7 land, 8 to 10 water. A level above 0 counts as
// type 0 where it exists and as type 15 elsewhere.
constexpr int32_t kNoCellType = -1;
constexpr int32_t kMissingLevelType = 15;
constexpr int32_t kLastLandType = 7;
constexpr int32_t kFirstWaterType = 8;
constexpr int32_t kLastWaterType = 10;
constexpr int32_t kUnsuitableLandType = 6;
constexpr int32_t kClass5Type = 5;
// The cell flag byte: blocked for ground units on level 0, the area flag (16 << level) and flag A (64 << level).
constexpr uint32_t kFlagClosedForGround = 0x08;
constexpr uint32_t kFlagArea = 0x10;
constexpr uint32_t kFlagA = 0x40;
// The regeneration area search looks at most this many rings around the unit.
constexpr int32_t kMaxRegenerationRings = 8;
// Artefact searches look at most two blocks of four cells far.
constexpr int32_t kMaxArtefactBlocks = 2;
// Type flag (the unit flag word) of units that never take artefacts.
constexpr uint32_t kTypeTakesNoArtefacts = 0x100;
constexpr int32_t kMeleeWeaponKind = 1;
// The side bit of objects without a player; the view-range search looks at most this many blocks far.
constexpr uint16_t kUnownedSideBit = 0x8000;
constexpr int32_t kMaxViewBlocks = circletables::MaxRadius;

bool IsPointInWorld(int32_t x, int32_t y, int32_t level)
{
    return unitcells::IsInWorld(x, y) && unitcells::IsLevel(level);
}

int32_t CellTypeAt(int32_t x, int32_t y, int32_t level)
{
    if (!IsPointInWorld(x, y, level))
        return kNoCellType;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
        return static_cast<int32_t>(word & CCellLayers::CellTypeMask);
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 0 : kMissingLevelType;
}

bool IsLandType(int32_t type)
{
    return type >= 0 && type <= kLastLandType;
}

bool IsWaterType(int32_t type)
{
    return type >= kFirstWaterType && type <= kLastWaterType;
}

// The cell flag byte masked with a flag shifted by the level (0 outside the world).
uint32_t CellFlagAt(int32_t x, int32_t y, int32_t level, uint32_t flag)
{
    if (!IsPointInWorld(x, y, level))
        return 0;
    return CellLayers().flags[CellIndex(x, y)] & (flag << level);
}

// Whether a unit of the movement kind may stand on the cell's type: kind 0 (and a flyer kept on the ground) land not
// closed for ground units on level 0, kind 2 water, kind 1 either; a flyer in flight no cell.
bool SuitsMovementKind(const CMoveable& unit, int32_t x, int32_t y, int32_t level)
{
    const int32_t type = CellTypeAt(x, y, level);
    if (type == kNoCellType)
        return false;
    if (unit.GetMovementKindOfUnit() == CMoveable::MovementFlying &&
        unit.GetWalkMovementKind() == CMoveable::MovementFlying)
        return false;
    switch (unit.GetWalkMovementKind())
    {
        case 1:
            return IsLandType(type) || IsWaterType(type);
        case 2:
            return IsWaterType(type);
        default:
            return IsLandType(type) && (level != 0 || CellFlagAt(x, y, 0, kFlagClosedForGround) == 0);
    }
}

CW* WorldOf(CGeneric& object)
{
    CMapObject* mapObject = object.AsMapObject();
    CW* world = mapObject != nullptr ? mapObject->GetGridWorld() : nullptr;
    return world != nullptr ? world : CGame::GetCurrentWorld();
}

void SetRegister(SUnitSearchRegisters::SCell& cell, int32_t x, int32_t y, int32_t level)
{
    cell.x = x;
    cell.y = y;
    cell.level = level;
}

void SetToOwnCell(SUnitSearchRegisters::SCell& cell, const CGeneric& object)
{
    const CShort3& at = object.GetPosition();
    SetRegister(cell, at.GetCellX(), at.GetCellY(), at.GetLevel());
}

// The view range of an object in blocks of four cells (0 for objects that are not active).
int32_t ViewRangeOf(CGeneric& object)
{
    if (CMoveable* unit = object.AsMoveable())
        return unit->GetViewRange();
    auto* active = IsA(object.GetClassId(), ClassIds::Active) ? static_cast<CActive*>(&object) : nullptr;
    return active != nullptr ? active->GetSightRange() : 0;
}

// Larger axis difference plus half the smaller.
int32_t OctileDistance(int32_t dx, int32_t dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The distance from the unit's position to a cell's centre, in 1/256 cell.
int32_t DistanceToCellCentre(const CGeneric& unit, int32_t x, int32_t y)
{
    const CShort3& at = unit.GetPosition();
    return OctileDistance(x * 256 + 128 - static_cast<int32_t>(at.GetUX()),
                          y * 256 + 128 - static_cast<int32_t>(at.GetUY()));
}

// The eight neighbours of a cell in rows from top to bottom, each from left to right.
constexpr int32_t kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// ---- Cells and terrain ----

// CanStandOn
int32_t CanStandOn(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr && IsPointInWorld(x, y, level) ? unit->CanStandOn(x, y, level) : 0;
}

// IsLandCell: a land type other than 6.
int32_t IsLandCell(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    if (UnitOf(self) == nullptr)
        return 0;
    const int32_t type = CellTypeAt(x, y, level);
    return IsLandType(type) && type != kUnsuitableLandType ? 1 : 0;
}

// IsAllowedTerrain: the unit's type has a step factor for the cell's terrain class.
int32_t IsAllowedTerrain(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr || !IsPointInWorld(x, y, level))
        return 0;
    const int32_t terrainClass = unitcells::TerrainClassAt(x, y, level);
    return terrainClass >= 0 && CMoveable::TerrainClassValue(unit->GetTypeRecord(), terrainClass) != 0 ? 1 : 0;
}

// IsAllowedFreeTerrain
int32_t IsAllowedFreeTerrain(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    if (IsAllowedTerrain(self, x, y, level) == 0)
        return 0;
    return unitcells::MarkAt(x, y, level) != CMoveable::MarkBlocked ? 1 : 0;
}

// IsClass5Cell
int32_t IsClass5Cell(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    return UnitOf(self) != nullptr && level == 0 && CellTypeAt(x, y, 0) == kClass5Type ? 1 : 0;
}

// IsCellFlagA: the flag itself.
int32_t IsCellFlagA(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    return UnitOf(self) != nullptr ? static_cast<int32_t>(CellFlagAt(x, y, level, kFlagA)) : 0;
}

// IsAreaCell: the area flag that regeneration areas and conversion places set on their cells.
int32_t IsAreaCell(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    return UnitOf(self) != nullptr ? static_cast<int32_t>(CellFlagAt(x, y, level, kFlagArea)) : 0;
}

// A regeneration area in the 3 x 3 blocks around the point covers it (the area flag set first).
bool IsRegenerationAreaAt(int32_t x, int32_t y, int32_t level)
{
    if (CellFlagAt(x, y, level, kFlagArea) == 0)
        return false;
    const int32_t bx = x / 4;
    const int32_t by = y / 4;
    bool covered = false;
    objectgrid::Walk(std::max(bx - 1, 0), std::max(by - 1, 0), std::min(bx + 2, CCellLayers::Blocks),
                     std::min(by + 2, CCellLayers::Blocks), false,
                     [&](CGeneric* object)
                     {
                         if (covered || object == nullptr || !IsA(object->GetClassId(), ClassIds::C1040211))
                             return;
                         auto* area = static_cast<C1040211*>(object);
                         covered = area->GetKind() == C1040211::RegenerationKind && area->IsInArea(x, y, level) != 0;
                     });
    return covered;
}

// IsInRegenerationArea
int32_t IsInRegenerationArea(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    return UnitOf(self) != nullptr && IsRegenerationAreaAt(x, y, level) ? 1 : 0;
}

// IsReachableFor: a flyer reaches every point on level 0 of the world; another unit what the movement regions join.
int32_t ReachableFor(CMoveable& unit, int32_t x, int32_t y, int32_t level)
{
    if (!IsPointInWorld(x, y, level))
        return 0;
    if (unit.GetWalkMovementKind() == CMoveable::MovementFlying)
        return level == 0 ? 1 : 0;
    const CShort3& at = unit.GetPosition();
    return route::IsReachable(0, 0, at.GetCellX(), at.GetCellY(), at.GetLevel(), x, y, level);
}

int32_t IsReachableFor(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? ReachableFor(*unit, x, y, level) : 0;
}

// IsObjectReachable
int32_t IsObjectReachable(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CGeneric* object = ObjectOf(other);
    if (unit == nullptr || object == nullptr)
        return 0;
    const CShort3& at = object->GetPosition();
    return ReachableFor(*unit, at.GetCellX(), at.GetCellY(), at.GetLevel());
}

// IsObjectNextToCell: the object's own adjacency test; the unit itself is not used.
int32_t IsObjectNextToCell(uint32_t self, uint32_t other, int32_t x, int32_t y, int32_t level)
{
    CGeneric* object = ObjectOf(other);
    CMapObject* mapObject = object != nullptr ? object->AsMapObject() : nullptr;
    return UnitOf(self) != nullptr && mapObject != nullptr && mapObject->IsCellAdjacent8(x, y, level) ? 1 : 0;
}

// ---- Searches with result registers ----

int32_t FindArtefactWithin(CGeneric& object, uint32_t mask, int32_t blocks)
{
    SUnitSearchRegisters::SCell& result = UnitSearchRegisters().artefact;
    auto* active = IsA(object.GetClassId(), ClassIds::Active) ? static_cast<CActive*>(&object) : nullptr;
    CGeneric* found =
        active != nullptr ? active->FindArtefactNear(mask, std::clamp(blocks, 0, kMaxArtefactBlocks)) : nullptr;
    if (found == nullptr)
    {
        SetToOwnCell(result, object);
        return 0;
    }
    SetToOwnCell(result, *found);
    return 1;
}

// FindArtefactByMask: within the view range.
int32_t FindArtefactByMask(uint32_t self, int32_t mask)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? FindArtefactWithin(*object, static_cast<uint32_t>(mask), ViewRangeOf(*object)) : 0;
}

// FindArtefactByMask with a distance in cells.
int32_t FindArtefactByMaskWithin(uint32_t self, int32_t mask, int32_t distance)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? FindArtefactWithin(*object, static_cast<uint32_t>(mask), (distance + 3) / 4) : 0;
}

// FindArtefactToTake: a type that takes no artefacts leaves R2 as it is.
int32_t FindArtefactToTake(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    if ((static_cast<uint32_t>(unit->UnitTypeValue(CMoveable::FieldUnitFlags, 0)) & kTypeTakesNoArtefacts) != 0)
        return 0;
    SUnitSearchRegisters::SCell& result = UnitSearchRegisters().takeable;
    CGeneric* found = unit->FindTakeableArtefactNear(std::min(unit->GetViewRange(), kMaxArtefactBlocks));
    SetToOwnCell(result, found != nullptr ? *found : static_cast<CGeneric&>(*unit));
    return found != nullptr ? 1 : 0;
}

// FindRegenerationAreaNear: the own cell, then square rings 1 to min(radius, 8): top row, bottom row, left column,
// right column, each in increasing order. A free area cell ends the search (1); an occupied one is kept (2) while
// it goes on. Nothing found (0) leaves R3 as it was.
int32_t FindRegenerationAreaNear(uint32_t self, int32_t radius)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    SUnitSearchRegisters::SCell& result = UnitSearchRegisters().regeneration;
    const CShort3& at = unit->GetPosition();
    const int32_t cx = at.GetCellX();
    const int32_t cy = at.GetCellY();
    const int32_t level = at.GetLevel();
    if (IsRegenerationAreaAt(cx, cy, level))
    {
        SetRegister(result, cx, cy, level);
        return 1;
    }
    int32_t answer = 0;
    const auto visit = [&](int32_t x, int32_t y)
    {
        if (!IsRegenerationAreaAt(x, y, level))
            return false;
        SetRegister(result, x, y, level);
        if (unitcells::MarkAt(x, y, level) == CMoveable::MarkFree)
            return true;
        answer = 2;
        return false;
    };
    const int32_t rings = std::min(radius, kMaxRegenerationRings);
    for (int32_t r = 1; r <= rings; ++r)
    {
        for (int32_t x = cx - r; x <= cx + r; ++x)
            if (visit(x, cy - r))
                return 1;
        for (int32_t x = cx - r; x <= cx + r; ++x)
            if (visit(x, cy + r))
                return 1;
        for (int32_t y = cy - r; y <= cy + r; ++y)
            if (visit(cx - r, y))
                return 1;
        for (int32_t y = cy - r; y <= cy + r; ++y)
            if (visit(cx + r, y))
                return 1;
    }
    return answer;
}

// FindFreePlaceNear: on level 0, the world's free-place search around the unit within its view range, for its
// player (any player with the flag). The third register always reads 0.
int32_t FindFreePlaceNear(uint32_t self, int32_t anyPlayer, int32_t size)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    SUnitSearchRegisters::SCell& result = UnitSearchRegisters().freePlace;
    const CShort3& at = unit->GetPosition();
    SetRegister(result, at.GetCellX(), at.GetCellY(), 0);
    CW* world = WorldOf(*unit);
    if (at.GetLevel() != 0 || world == nullptr)
        return 0;
    int32_t x = 0;
    int32_t y = 0;
    CPlayer* player = anyPlayer != 0 ? nullptr : unit->GetPlayer();
    if (world->GetStormEscapePoint(at.GetCellX(), at.GetCellY(), unit->GetViewRange() * 4, player, size, x, y) == 0)
        return 0;
    SetRegister(result, x, y, 0);
    return 1;
}

// The cell next to a unit for the asking unit: around the cell the target is heading to, free cells first (code 0,
// the target's own cell and the asker's), the first free one replaced only by a nearer one; cells with codes 1 and
// 2 only while no free one was found, the nearest first.
int32_t FindCellNextToUnit(CMoveable& asker, CMoveable& target, SUnitSearchRegisters::SCell& out)
{
    int32_t cx = 0, cy = 0, level = 0, facing = 0;
    target.GetStopCell(cx, cy, level, facing);
    const CShort3& targetAt = target.GetPosition();
    const CShort3& askerAt = asker.GetPosition();
    bool found = false;
    bool free = false;
    int32_t best = 0;
    for (const auto& offset : kNeighbours)
    {
        const int32_t x = cx + offset[0];
        const int32_t y = cy + offset[1];
        if (!SuitsMovementKind(asker, x, y, level))
            continue;
        const uint32_t mark = unitcells::MarkAt(x, y, level);
        const bool targetCell = x == targetAt.GetCellX() && y == targetAt.GetCellY() && level == targetAt.GetLevel();
        const bool ownCell = x == askerAt.GetCellX() && y == askerAt.GetCellY() && level == askerAt.GetLevel();
        const int32_t distance = DistanceToCellCentre(asker, x, y);
        if (mark == CMoveable::MarkFree || targetCell || ownCell)
        {
            if (!free || distance < best)
            {
                SetRegister(out, x, y, level);
                best = distance;
            }
            free = true;
            found = true;
        }
        else if (!free && (mark == CMoveable::MarkReserved || mark == CMoveable::MarkStanding) &&
                 (!found || distance < best))
        {
            SetRegister(out, x, y, level);
            best = distance;
            found = true;
        }
    }
    return found ? 1 : 0;
}

// FindCellNextTo: R5 the unit's cell first.
int32_t FindCellNextTo(CMoveable& unit, CGeneric* object)
{
    SUnitSearchRegisters::SCell& result = UnitSearchRegisters().nextTo;
    SetToOwnCell(result, unit);
    if (object == nullptr)
        return 0;
    if (CMoveable* other = object->AsMoveable())
        return FindCellNextToUnit(unit, *other, result);
    CMapObject* mapObject = object->AsMapObject();
    if (mapObject == nullptr)
        return 0;
    const int32_t kind = unit.GetWalkMovementKind();
    if (kind == CMoveable::MovementFlying)
        return 0;
    CShort3 cell;
    if (mapObject->FindFreeAdjacentCell8(unit.GetPosition(), kind, cell) == 0)
        return 0;
    SetRegister(result, cell.x, cell.y, cell.z);
    return 1;
}

int32_t FindCellNextToObject(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? FindCellNextTo(*unit, ObjectOf(other)) : 0;
}

// FindCellNextToPoint: R5 the point first; of the eight neighbours the lowest occupancy code, then the nearest; a
// flyer finds none.
int32_t FindCellNextToPoint(uint32_t self, int32_t px, int32_t py, int32_t level)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    SUnitSearchRegisters::SCell& result = UnitSearchRegisters().nextTo;
    SetRegister(result, px, py, level);
    if (!IsPointInWorld(px, py, level))
        return 0;
    const CShort3& at = unit->GetPosition();
    bool found = false;
    uint32_t bestMark = 0;
    int32_t bestDistance = 0;
    for (const auto& offset : kNeighbours)
    {
        const int32_t x = px + offset[0];
        const int32_t y = py + offset[1];
        if (!SuitsMovementKind(*unit, x, y, level))
            continue;
        uint32_t mark = unitcells::MarkAt(x, y, level);
        if (x == at.GetCellX() && y == at.GetCellY() && level == at.GetLevel())
            mark = CMoveable::MarkFree;
        if (mark == CMoveable::MarkBlocked)
            continue;
        const int32_t distance = DistanceToCellCentre(*unit, x, y);
        if (!found || mark < bestMark || (mark == bestMark && distance < bestDistance))
        {
            found = true;
            bestMark = mark;
            bestDistance = distance;
            SetRegister(result, x, y, level);
        }
    }
    return found ? 1 : 0;
}

// FindMeleeCellNextTo: R6 the own cell; only for a unit with a melee weapon or none.
int32_t FindMeleeCellNextTo(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    SUnitSearchRegisters& registers = UnitSearchRegisters();
    SetToOwnCell(registers.attack, *unit);
    CGeneric* object = ObjectOf(other);
    uint32_t flags = 0;
    if (object == nullptr || (unit->GetActiveWeapon() != nullptr && unit->GetWeaponKind(flags, 0) != kMeleeWeaponKind))
        return 0;
    const int32_t answer = FindCellNextTo(*unit, object);
    registers.attack = registers.nextTo;
    return answer;
}

// MeasureAround: the force count around the block of the point; R7 own and side, allies and enemies; the answer
// the enemies.
int32_t MeasureAround(uint32_t self, int32_t x, int32_t y, int32_t level, int32_t size)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    SUnitSearchRegisters& registers = UnitSearchRegisters();
    registers.friendly = 0;
    registers.hostile = 0;
    if (!IsPointInWorld(x, y, level))
        return 0;
    int32_t own = 0, side = 0, allies = 0, enemies = 0;
    unit->CountObjectsAround(x / 4, y / 4, (std::max(size, 0) + 3) / 4, own, side, allies, enemies);
    registers.friendly = own + side;
    registers.hostile = allies + enemies;
    return enemies;
}

// The getters of the registers: any object may read them.
template <int32_t SUnitSearchRegisters::SCell::*Field, SUnitSearchRegisters::SCell SUnitSearchRegisters::*Group>
int32_t GetRegister(uint32_t self)
{
    return ObjectOf(self) != nullptr ? UnitSearchRegisters().*Group.*Field : 0;
}

int32_t GetR4Third(uint32_t self)
{
    (void)self;
    return 0;
}

int32_t GetR7A(uint32_t self)
{
    return ObjectOf(self) != nullptr ? UnitSearchRegisters().friendly : 0;
}

int32_t GetR7B(uint32_t self)
{
    return ObjectOf(self) != nullptr ? UnitSearchRegisters().hostile : 0;
}

// CanPlaceAt: the world's placement test for the unit's player (any player with the flag).
int32_t CanPlaceAt(uint32_t self, int32_t x, int32_t y, int32_t blocked, int32_t anyPlayer, int32_t size)
{
    CMoveable* unit = UnitOf(self);
    CW* world = unit != nullptr ? WorldOf(*unit) : nullptr;
    if (world == nullptr || blocked != 0)
        return 0;
    return world->TestWeatherArea(x, y, anyPlayer != 0 ? nullptr : unit->GetPlayer(), size);
}

// ---- Objects found around the unit ----

// FindNearestOwnOfType and FindNearestOwnOfTypeB: the player's queries from the unit's cell.
uint32_t FindNearestOwnOfType(uint32_t self, int32_t kind)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? HandleOf(unit->FindNearestOwnBuilding(kind, 0)) : 0;
}

uint32_t FindNearestOwnOfTypeB(uint32_t self, int32_t kind)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? HandleOf(unit->FindOwnBuildingNear(kind)) : 0;
}

// GetHomeObject: the building that makes the unit's type for its player (the player's override, else the type's
// own producer) is its home. Units keep no memory of the building that made them, so the answer is the player's
// live building of that type nearest to the unit; null when the type has no producer or the player no such building.
uint32_t GetHomeObject(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    CPlayer* player = unit != nullptr ? unit->GetPlayer() : nullptr;
    if (player == nullptr)
        return 0;
    const int32_t homeType = player->FindTypeOverride(unit->GetTypeId(), unit->GetTypeRecord());
    CPlayerUnitList* buildings = *player->GetBuildings();
    if (homeType == -1 || buildings == nullptr)
        return 0;
    const CShort3& at = unit->GetPosition();
    CGeneric* best = nullptr;
    int32_t bestDistance = 0;
    for (int32_t i = 0; i < buildings->GetSize(); ++i)
    {
        auto* building = dynamic_cast<CBuilding*>((*buildings)[i]);
        if (building == nullptr || !building->IsLinked() || !building->IsActive() || building->GetTypeId() != homeType)
            continue;
        const CShort3& where = building->GetPosition();
        const int32_t distance = ApproxDistance(where.GetCellX() - at.GetCellX(), where.GetCellY() - at.GetCellY());
        if (best == nullptr || distance < bestDistance)
        {
            best = building;
            bestDistance = distance;
        }
    }
    return HandleOf(best);
}

// FindBuildingAhead
uint32_t FindBuildingAhead(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? HandleOf(unit->FindBuildingAheadDeep(1, 1)) : 0;
}

// HasBuildingAhead
int32_t HasBuildingAhead(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr && unit->FindBuildingAheadDeep(1, 1) != nullptr ? 1 : 0;
}

// IsUnitAhead: not while mid-step; the cell ahead along the facing rounded to a main direction holds a unit.
int32_t IsUnitAhead(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    if ((unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0 &&
        (unit->m_stepDX != 0 || unit->m_stepDY != 0 || unit->m_stepDFacing != 0))
        return 0;
    const int32_t d = unitwalk::DirectionOfFacing(unit->GetDirection().x);
    const CShort3& at = unit->GetPosition();
    return unitcells::MarkAt(at.GetCellX() + unitwalk::DirectionDx[d], at.GetCellY() + unitwalk::DirectionDy[d],
                             at.GetLevel()) == CMoveable::MarkBusy
               ? 1
               : 0;
}

// FindEnemyInView: the blocks within the view range over the disc of that radius, row by row, each row from left to
// right; the first object of a block that belongs to an enemy side, is seen by the unit's player, alive, on the
// unit's level and (armedOnly) armed: a unit with a weapon of its own or a tower building.
uint32_t FindEnemyInView(uint32_t self, int32_t armedOnly)
{
    CMoveable* unit = UnitOf(self);
    CPlayer* player = unit != nullptr ? unit->GetPlayer() : nullptr;
    const CGamePlayer* side = player != nullptr ? player->GetGamePlayer() : nullptr;
    if (side == nullptr)
        return 0;
    const uint16_t enemies = static_cast<uint16_t>(side->m_enemy & ~kUnownedSideBit);
    const CShort3& at = unit->GetPosition();
    const int32_t level = at.GetLevel();
    const int32_t radius = std::clamp(unit->GetViewRange(), 0, kMaxViewBlocks);
    const circletables::CircleRowSpans& spans = circletables::GetCircleSpans(radius);
    const int32_t cbx = at.GetCellX() / 4;
    const int32_t cby = at.GetCellY() / 4;
    CGeneric* found = nullptr;
    for (int32_t row = -radius; row <= radius && found == nullptr; ++row)
    {
        const int32_t by = cby + row;
        const int32_t left = spans[row + circletables::RowOffset][0];
        const int32_t right = spans[row + circletables::RowOffset][1];
        if (by < 0 || by >= CCellLayers::Blocks || right < left)
            continue;
        for (int32_t column = left; column <= right && found == nullptr; ++column)
        {
            const int32_t bx = cbx + column - circletables::RowOffset;
            if (bx < 0 || bx >= CCellLayers::Blocks)
                continue;
            objectgrid::Walk(bx, by, bx + 1, by + 1, false,
                             [&](CGeneric* object)
                             {
                                 if (found != nullptr || object == nullptr || object == unit || !object->IsActive())
                                     return;
                                 CPlayer* owner = object->GetPlayer();
                                 if (owner == nullptr || (owner->GetIff() & enemies) == 0 ||
                                     object->GetPosition().GetLevel() != level)
                                     return;
                                 CMapObject* mapObject = object->AsMapObject();
                                 if (mapObject == nullptr || mapObject->IsSeenBy(player->GetIff()) == 0)
                                     return;
                                 if (armedOnly != 0)
                                 {
                                     CMoveable* other = object->AsMoveable();
                                     auto* building = dynamic_cast<CBuilding*>(object);
                                     const bool armed = (other != nullptr && other->weapon != nullptr) ||
                                                        (building != nullptr && building->IsTowerBuilding());
                                     if (!armed)
                                         return;
                                 }
                                 found = object;
                             });
        }
    }
    return HandleOf(found);
}

using Cell = SUnitSearchRegisters::SCell;

} // namespace

SUnitSearchRegisters& UnitSearchRegisters()
{
    static SUnitSearchRegisters registers;
    return registers;
}

void ClearUnitSearchRegisters()
{
    UnitSearchRegisters() = SUnitSearchRegisters();
}

void BindGameObjectSearchNatives(CNativeTable& table)
{
    using R = SUnitSearchRegisters;
    // clang-format off
    // Cells and terrain (units).
    BindRow<&CanStandOn>(table, 198, "CanEnterCell");                      // CanStandOn
    BindRow<&IsLandCell>(table, 197, "IsCellKindAllowed");                 // IsLandCell
    BindRow<&IsAllowedTerrain>(table, 196, "IsCellKindUsable");            // IsAllowedTerrain
    BindRow<&IsAllowedFreeTerrain>(table, 195, "IsCellKindUsableFree");    // IsAllowedFreeTerrain
    BindRow<&IsClass5Cell>(table, 194, "IsCellKind5");                     // IsClass5Cell
    BindRow<&IsCellFlagA>(table, 148, "IsCellLayerBitA");                  // IsCellFlagA
    BindRow<&IsAreaCell>(table, 147, "IsCellLayerBitB");                   // IsAreaCell
    BindRow<&IsInRegenerationArea>(table, 146, "IsCellLayerBitBAround");   // IsInRegenerationArea
    BindRow<&IsReachableFor>(table, 122, "IsCellReachable");               // IsReachableFor
    BindRow<&IsObjectReachable>(table, 121, "IsObjectReachable");          // IsObjectReachable
    BindRow<&IsObjectNextToCell>(table, 92, "IsCellNextToObject");         // IsObjectNextToCell
    // Searches with result registers; their getters answer for any object.
    BindRow<&FindArtefactByMask>(table, 161, "FindArtefactNearby");        // FindArtefactByMask (object): R1
    BindRow<&FindArtefactByMaskWithin>(table, 160, "FindArtefactNearbyWithin"); // the same within a distance: R1
    BindRow<&GetRegister<&Cell::x, &R::artefact>>(table, 159, "GetFoundArtefactX");     // GetR1X
    BindRow<&GetRegister<&Cell::y, &R::artefact>>(table, 158, "GetFoundArtefactY");     // GetR1Y
    BindRow<&GetRegister<&Cell::level, &R::artefact>>(table, 157, "GetFoundArtefactLevel"); // GetR1Level
    BindRow<&FindArtefactToTake>(table, 156, "FindTakeableArtefact");      // FindArtefactToTake (unit): R2
    BindRow<&GetRegister<&Cell::x, &R::takeable>>(table, 155, "GetTakeableArtefactX");     // GetR2X
    BindRow<&GetRegister<&Cell::y, &R::takeable>>(table, 154, "GetTakeableArtefactY");     // GetR2Y
    BindRow<&GetRegister<&Cell::level, &R::takeable>>(table, 153, "GetTakeableArtefactLevel"); // GetR2Level
    BindRow<&FindRegenerationAreaNear>(table, 152, "FindStandingCellNear"); // FindRegenerationAreaNear (unit): R3
    BindRow<&GetRegister<&Cell::x, &R::regeneration>>(table, 151, "GetStandingCellX");     // GetR3X
    BindRow<&GetRegister<&Cell::y, &R::regeneration>>(table, 150, "GetStandingCellY");     // GetR3Y
    BindRow<&GetRegister<&Cell::level, &R::regeneration>>(table, 149, "GetStandingCellLevel"); // GetR3Level
    BindRow<&FindFreePlaceNear>(table, 130, "FindWeatherAreaEdge");        // FindFreePlaceNear (unit): R4
    BindRow<&GetRegister<&Cell::x, &R::freePlace>>(table, 129, "GetWeatherAreaEdgeX");     // GetR4X
    BindRow<&GetRegister<&Cell::y, &R::freePlace>>(table, 128, "GetWeatherAreaEdgeY");     // GetR4Y
    BindRow<&GetR4Third>(table, 127, "GetWeatherAreaEdgeLevel");           // GetR4Third
    BindRow<&FindCellNextToObject>(table, 97, "FindCellNextToObject");     // FindCellNextTo (unit): R5
    BindRow<&FindCellNextToPoint>(table, 96, "FindCellNextToPoint");       // FindCellNextToPoint (unit): R5
    BindRow<&GetRegister<&Cell::x, &R::nextTo>>(table, 95, "GetNextToCellX");              // GetR5X
    BindRow<&GetRegister<&Cell::y, &R::nextTo>>(table, 94, "GetNextToCellY");              // GetR5Y
    BindRow<&GetRegister<&Cell::level, &R::nextTo>>(table, 93, "GetNextToCellLevel");      // GetR5Level
    BindRow<&FindMeleeCellNextTo>(table, 35, "FindAttackCellNextTo");      // FindMeleeCellNextTo (unit): R6
    BindRow<&GetRegister<&Cell::x, &R::attack>>(table, 34, "GetAttackCellX");              // GetR6X
    BindRow<&GetRegister<&Cell::y, &R::attack>>(table, 33, "GetAttackCellY");              // GetR6Y
    BindRow<&GetRegister<&Cell::level, &R::attack>>(table, 32, "GetAttackCellLevel");      // GetR6Level
    BindRow<&MeasureAround>(table, 66, "CountUnitsAroundPoint");           // MeasureAround (unit): R7
    BindRow<&GetR7A>(table, 65, "GetFriendlyUnitCount");                   // GetR7A
    BindRow<&GetR7B>(table, 64, "GetHostileUnitCount");                    // GetR7B
    // Objects found around the unit (units).
    BindRow<&FindNearestOwnOfType>(table, 134, "FindNearestOwnBuilding");  // FindNearestOwnOfType
    BindRow<&FindNearestOwnOfTypeB>(table, 133, "FindNearestOwnBuildingEx"); // FindNearestOwnOfTypeB
    BindRow<&GetHomeObject>(table, 132, "GetHomeBuilding");                // GetHomeObject
    BindRow<&FindEnemyInView>(table, 131, "FindEnemyInRange");             // FindEnemyInView
    BindRow<&CanPlaceAt>(table, 126, "TestWeatherAtPoint");                // CanPlaceAt
    BindRow<&HasBuildingAhead>(table, 125, "HasBuildingInFront");          // HasBuildingAhead
    BindRow<&FindBuildingAhead>(table, 124, "GetBuildingInFront");         // FindBuildingAhead
    BindRow<&IsUnitAhead>(table, 123, "HasUnitInFront");                   // IsUnitAhead
    // clang-format on
}
