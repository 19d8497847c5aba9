// The game-object natives of an object's own state, the questions to a unit's script, where a unit moves, the
// comparisons with another object and the directions toward one. Every native answers 0 (or no object) and does
// nothing for a null or stale handle or an object outside its class: the object, an active object (0x111), a
// scripted object (0x100111) or a unit (0x300111).
#include "core/MathTables.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/UnitCells.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerQueueTables.h"
#include "script/natives/GameObjectNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"

using namespace gameobjectnatives;

namespace
{

constexpr int32_t kDamageKinds = 5;
constexpr int32_t kRecentTargetTicks = 300;
// Unit events the script answers.
constexpr int32_t kEventAsk7 = 7;
constexpr int32_t kEventAsk8 = 8;
constexpr int32_t kEventAsk9 = 9;
constexpr int32_t kEventAsk10 = 10;
constexpr int32_t kEventUserFirst = 16;
constexpr int32_t kUserEvents = 5;
// Order kinds of moves, and the states in which a unit has a move to start.
constexpr int32_t kStateMoveOrderWaits = 2;
constexpr uint32_t kGroundMoverFlags = 0x400 | 0x800 | 0x200000;

bool IsMoveOrder(int32_t kind)
{
    return (kind >= 2 && kind <= 14) || kind == 36;
}

uint8_t FacingOf(const CGeneric& object)
{
    return object.GetDirection().x;
}

// A direction less the facing, as a signed byte.
int32_t TurnFrom(const CGeneric& object, int32_t direction)
{
    return static_cast<int8_t>(static_cast<uint8_t>(direction - FacingOf(object)));
}

bool IsPointInWorld(int32_t x, int32_t y, int32_t level)
{
    return unitcells::IsInWorld(x, y) && unitcells::IsLevel(level);
}

// ---- Object state ----

// IsAlive: the alive bit itself.
int32_t IsAlive(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? static_cast<int32_t>(object->GetFlags() & CGeneric::FlagActive) : 0;
}

// IsOnMap: the on-the-map bit itself.
int32_t IsOnMap(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? static_cast<int32_t>(object->GetFlags() & CGeneric::FlagPlaced) : 0;
}

int32_t GetHitPoints(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? object->GetHitPoints() : 0;
}

int32_t GetMaxHitPoints(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? object->GetMaxHitPoints() : 0;
}

// GetMagicPoints
int32_t GetMagicPoints(uint32_t self)
{
    CActive* active = ActiveOf(self);
    return active != nullptr ? active->GetMagicPoints() : 0;
}

// GetMaxMagicPoints
int32_t GetMaxMagicPoints(uint32_t self)
{
    CActive* active = ActiveOf(self);
    return active != nullptr ? active->GetMaxMagicPoints() : 0;
}

// GetResistance: damage kinds 0 to 4 only; the object is not asked about another kind.
int32_t GetResistance(uint32_t self, int32_t kind)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr || kind < 0 || kind >= kDamageKinds)
        return 0;
    if (CMoveable* unit = object->AsMoveable())
        return static_cast<uint16_t>(unit->GetResistance(kind));
    CMapObject* mapObject = object->AsMapObject();
    return mapObject != nullptr ? mapObject->GetArmour(kind) : 0;
}

// IsDamaged
int32_t IsDamaged(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr && object->GetHitPoints() < object->GetMaxHitPoints() ? 1 : 0;
}

// GetCellX, GetCellY, GetLevel, GetFacing and GetLevelB: the object's own position.
int32_t GetPositionCellX(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? object->GetPosition().GetCellX() : 0;
}

int32_t GetPositionCellY(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? object->GetPosition().GetCellY() : 0;
}

int32_t GetPositionLevel(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? object->GetPosition().GetLevel() : 0;
}

int32_t GetFacing(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? FacingOf(*object) : 0;
}

// GetCellAheadX and GetCellAheadY: one cell ahead along the facing, with the float tables of the directions.
int32_t GetCellAheadX(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    const float x = static_cast<float>(object->GetPosition().GetUX()) + 256.0f * SinTable[FacingOf(*object)];
    return static_cast<int32_t>(x / 256.0f);
}

int32_t GetCellAheadY(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    const float y = static_cast<float>(object->GetPosition().GetUY()) - 256.0f * CosTable[FacingOf(*object)];
    return static_cast<int32_t>(y / 256.0f);
}

// GetKeptTarget: without an age or alive test.
uint32_t GetKeptTarget(uint32_t self)
{
    CActive* active = ActiveOf(self);
    return active != nullptr ? HandleOf(active->DropTargetIfStale(0)) : 0;
}

// GetRecentKeptTarget: a target kept too long ago or no longer alive is dropped first.
uint32_t GetRecentKeptTarget(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? HandleOf(unit->DropTargetIfStale(kRecentTargetTicks)) : 0;
}

// DropKeptTarget
void DropKeptTarget(uint32_t self)
{
    if (CActive* active = ActiveOf(self))
        active->ClearKeptTarget();
}

// SetObjectFlag13: a building with a tower unit sets the bit on that unit too.
void SetObjectFlag13(uint32_t self, int32_t flag)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return;
    object->SetObjectFlag13(flag);
    if (auto* building = dynamic_cast<CBuilding*>(object))
    {
        if (CGeneric* towerUnit = building->GetTowerUnit())
            towerUnit->SetObjectFlag13(flag);
    }
}

// GetActiveWeaponKind: the conjured weapon's kind when there is one, else the own weapon's; 0 without weapon.
int32_t GetActiveWeaponKind(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    uint32_t flags = 0;
    return unit->GetWeaponKind(flags, 0);
}

// ---- Questions to the unit's script ----

// AskScriptEvent7 and AskScriptEvent8: asked only about an object.
int32_t AskScriptEvent7(uint32_t self, uint32_t value)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr && value != 0 ? unit->CallScriptEvent1(kEventAsk7, static_cast<int32_t>(value)) : 0;
}

int32_t AskScriptEvent8(uint32_t self, uint32_t value)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr && value != 0 ? unit->CallScriptEvent1(kEventAsk8, static_cast<int32_t>(value)) : 0;
}

// AskScriptEvent9: the object the unit's script says the unit is busy with.
uint32_t AskScriptEvent9(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? static_cast<uint32_t>(unit->CallScriptEvent0(kEventAsk9)) : 0;
}

int32_t AskScriptEvent10(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr ? unit->CallScriptEvent0(kEventAsk10) : 0;
}

// AskScriptEvent16: the user events 16 to 20; another index asks nothing.
int32_t AskScriptEvent16(uint32_t self, int32_t index, int32_t a, int32_t b, int32_t c, int32_t d, uint32_t e)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr || index < 0 || index >= kUserEvents)
        return 0;
    return unit->CallScriptEvent5(kEventUserFirst + index, a, b, c, d, static_cast<int32_t>(e));
}

// ---- Movement state and route ----

// IsMovingOrStarting
int32_t IsMovingOrStarting(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    if ((unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0)
        return 1;
    return IsMoveOrder(unit->GetPendingOrderKind()) && unit->GetState() == kStateMoveOrderWaits ? 1 : 0;
}

// IsMidStep: walking with a distance or a turn of the step still to do.
int32_t IsMidStep(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr || (unit->m_dwMoveFlags & CMoveable::MoveOnWay) == 0)
        return 0;
    return unit->m_stepDX != 0 || unit->m_stepDY != 0 || unit->m_stepDFacing != 0 ? 1 : 0;
}

// HasMoveToStart
int32_t HasMoveToStart(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    if (IsMoveOrder(unit->GetPendingOrderKind()))
        return 1;
    if ((unit->m_dwMoveFlags & CMoveable::MoveOnWay) != 0)
        return 0;
    const int32_t state = unit->GetState();
    return state == CMoveable::StateMove || state == CMoveable::StateTurning ? 1 : 0;
}

// GetStopCellX, GetStopCellY, GetStopCellLevel and GetStopFacing: where a unit will stop; other objects answer the
// root's cell and direction.
struct SStop
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    int32_t facing = 0;
};

SStop StopOf(CGeneric& object)
{
    SStop stop;
    if (CMoveable* unit = object.AsMoveable())
    {
        unit->GetStopCell(stop.x, stop.y, stop.level, stop.facing);
        return stop;
    }
    stop.x = object.GetCellX();
    stop.y = object.GetCellY();
    stop.level = object.GetLevel();
    stop.facing = object.GetAlpha();
    return stop;
}

int32_t GetStopCellX(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? StopOf(*object).x : 0;
}

int32_t GetStopCellY(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? StopOf(*object).y : 0;
}

int32_t GetStopCellLevel(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? StopOf(*object).level : 0;
}

int32_t GetStopFacing(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    return object != nullptr ? StopOf(*object).facing : 0;
}

// GetDestinationX, GetDestinationY and GetDestinationLevel: the destination of a unit's move set-up (a flyer's
// level is 0); other objects answer their own cell.
int32_t GetDestinationX(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    CMoveable* unit = object->AsMoveable();
    return unit != nullptr ? unit->m_destX : object->GetPosition().GetCellX();
}

int32_t GetDestinationY(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    CMoveable* unit = object->AsMoveable();
    return unit != nullptr ? unit->m_destY : object->GetPosition().GetCellY();
}

int32_t GetDestinationLevel(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    CMoveable* unit = object->AsMoveable();
    if (unit == nullptr)
        return object->GetPosition().GetLevel();
    if (unit->GetWalkMovementKind() == CMoveable::MovementFlying)
        return 0;
    return (unit->m_dwDestFlags & CMoveable::DestLevel) != 0 ? 1 : 0;
}

// IsGroundMover
int32_t IsGroundMover(uint32_t self)
{
    CMoveable* unit = UnitOf(self);
    if (unit == nullptr)
        return 0;
    return unit->GetMovementKindOfUnit() != CMoveable::MovementFlying || (unit->m_dwMoveFlags & kGroundMoverFlags) != 0
               ? 1
               : 0;
}

// GetViewRangeCells: the view range in blocks of four cells, times 4.
int32_t GetViewRangeCells(uint32_t self)
{
    CGeneric* object = ObjectOf(self);
    if (object == nullptr)
        return 0;
    if (CMoveable* unit = object->AsMoveable())
        return unit->GetViewRange() * 4;
    CActive* active = ActiveOf(self);
    return active != nullptr ? active->GetSightRange() * 4 : 0;
}

// ---- Comparisons with another object ----

// CanEnterState5Building
int32_t CanEnterState5Building(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    auto* building = CScriptHandles::Global().ResolveAs<CGeneric>(other, ClassIds::Building);
    return unit != nullptr && building != nullptr ? unit->IsEnteringKind5(building) : 0;
}

// CanEnterState34Building
int32_t CanEnterState34Building(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    auto* building = CScriptHandles::Global().ResolveAs<CGeneric>(other, ClassIds::Building);
    return unit != nullptr && building != nullptr ? unit->IsEnteringKind3Or4(building) : 0;
}

// SendTowerUnitOut: a tower of the unit's own player sends its tower unit down and out to the point.
void SendTowerUnitOut(uint32_t self, uint32_t other, int32_t x, int32_t y, int32_t level)
{
    CMoveable* unit = UnitOf(self);
    auto* building = dynamic_cast<CBuilding*>(CScriptHandles::Global().ResolveAs<CGeneric>(other, ClassIds::Building));
    if (unit == nullptr || building == nullptr || building->GetPlayer() != unit->GetPlayer() ||
        unit->GetPlayer() == nullptr || !building->IsTowerBuilding())
        return;
    building->DismountTowerUnitTo(x, y, level);
}

// IsTypeBelow and IsTypeAbove rank two units by their types: a type's rank is its price, or its production time
// when it costs nothing (the first two values of an active type's record); objects that are not units rank nowhere.
bool UnitTypeRanks(uint32_t self, uint32_t other, int32_t& own, int32_t& others)
{
    CMoveable* unit = UnitOf(self);
    CMoveable* otherUnit = UnitOf(other);
    if (unit == nullptr || otherUnit == nullptr)
        return false;
    auto rank = [](const CMoveable& of)
    {
        const CParRecord* type = of.GetTypeRecord();
        if (type == nullptr)
            return 0;
        const int32_t cost = type->GetInt(ObjectTypeFields::Cost);
        return cost != 0 ? cost : type->GetInt(ObjectTypeFields::ProductionTime);
    };
    own = rank(*unit);
    others = rank(*otherUnit);
    return true;
}

int32_t IsTypeBelow(uint32_t self, uint32_t other)
{
    int32_t own = 0;
    int32_t others = 0;
    return UnitTypeRanks(self, other, own, others) && own < others ? 1 : 0;
}

int32_t IsTypeAbove(uint32_t self, uint32_t other)
{
    int32_t own = 0;
    int32_t others = 0;
    return UnitTypeRanks(self, other, own, others) && own > others ? 1 : 0;
}

// GetShotDamageAgainst: what one of the unit's shots does to the other object.
int32_t GetShotDamageAgainst(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CGeneric* target = ObjectOf(other);
    return unit != nullptr && target != nullptr ? unit->AttackScoreAgainst(target, 1) : 0;
}

// IsOwnCastTarget: another unit of the unit's player casts magic on the object.
int32_t IsOwnCastTarget(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CGeneric* target = ObjectOf(other);
    CPlayer* player = unit != nullptr ? unit->GetPlayer() : nullptr;
    if (player == nullptr || target == nullptr)
        return 0;
    CPlayerUnitList* units = *player->GetUnits();
    for (int32_t i = 0; units != nullptr && i < units->GetSize(); ++i)
    {
        CGeneric* member = (*units)[i];
        CMoveable* other = member != nullptr && member->IsLinked() ? member->AsMoveable() : nullptr;
        if (other != nullptr && other != unit && other->abilityTargetKind == 1 && other->attackTarget == target)
            return 1;
    }
    return 0;
}

// NotifyAttack: the victim's player hears of the attack unless allied with the unit's player or ignoring the
// unit's type.
void NotifyAttack(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CActive* victim = ActiveOf(other);
    CPlayer* victimPlayer = victim != nullptr ? victim->GetPlayer() : nullptr;
    CPlayer* player = unit != nullptr ? unit->GetPlayer() : nullptr;
    if (victimPlayer == nullptr || player == nullptr)
        return;
    const CGamePlayer* side = player->GetGamePlayer();
    if (side != nullptr && (side->m_iff & victimPlayer->GetAllianceMask()) != 0)
        return;
    if (victimPlayer->IsIgnoreNotifyAttackUnit(unit->GetTypeId()) != 0)
        return;
    victimPlayer->NotifyAttackAlert();
}

// ---- Directions ----

// GetDirectionTo: toward where the unit's weapon aims at the object.
int32_t GetDirectionTo(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CGeneric* target = ObjectOf(other);
    return unit != nullptr && target != nullptr ? unit->GetDirectionTo(target) : 0;
}

int32_t GetTurnTo(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CGeneric* target = ObjectOf(other);
    return unit != nullptr && target != nullptr ? TurnFrom(*unit, unit->GetDirectionTo(target)) : 0;
}

// GetDirectionToCell
int32_t GetDirectionToCell(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CGeneric* target = ObjectOf(other);
    return unit != nullptr && target != nullptr ? unit->GetDirectionToCell(target) : 0;
}

int32_t GetTurnToCell(uint32_t self, uint32_t other)
{
    CMoveable* unit = UnitOf(self);
    CGeneric* target = ObjectOf(other);
    return unit != nullptr && target != nullptr ? TurnFrom(*unit, unit->GetDirectionToCell(target)) : 0;
}

// GetDirectionToPoint: to the centre of the cell; 0 for a point outside the world.
int32_t GetDirectionToPoint(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr && IsPointInWorld(x, y, level) ? unit->DirectionToCell(x, y) : 0;
}

int32_t GetTurnToPoint(uint32_t self, int32_t x, int32_t y, int32_t level)
{
    CMoveable* unit = UnitOf(self);
    return unit != nullptr && IsPointInWorld(x, y, level) ? TurnFrom(*unit, unit->DirectionToCell(x, y)) : 0;
}

} // namespace

void BindGameObjectStateNatives(CNativeTable& table)
{
    // clang-format off
    // Object state.
    BindRow<&IsAlive>(table, 220, "IsAlive"); // IsAlive
    BindRow<&IsOnMap>(table, 219, "IsPlaced"); // IsOnMap
    BindRow<&GetHitPoints>(table, 218, "GetHitPoints"); // GetHitPoints
    BindRow<&GetMaxHitPoints>(table, 217, "GetMaxHitPoints"); // GetMaxHitPoints
    BindRow<&GetMagicPoints>(table, 216, "GetMagic"); // GetMagicPoints (active)
    BindRow<&GetMaxMagicPoints>(table, 215, "GetMaxMagic"); // GetMaxMagicPoints (active)
    BindRow<&GetResistance>(table, 214, "GetResistance"); // GetResistance
    BindRow<&IsDamaged>(table, 213, "GetHPValue"); // IsDamaged
    BindRow<&GetPositionCellX>(table, 212, "GetLocationX"); // GetCellX
    BindRow<&GetPositionCellY>(table, 211, "GetLocationY"); // GetCellY
    BindRow<&GetPositionLevel>(table, 210, "GetLocationZ"); // GetLevel
    BindRow<&GetFacing>(table, 209, "GetAlpha"); // GetFacing
    BindRow<&GetKeptTarget>(table, 187, "GetKeptTarget"); // GetKeptTarget (active)
    BindRow<&GetRecentKeptTarget>(table, 186, "GetFreshKeptTarget"); // GetRecentKeptTarget (unit)
    BindRow<&DropKeptTarget>(table, 185, "ClearKeptTarget"); // DropKeptTarget (active)
    BindRow<&GetCellAheadX>(table, 177, "GetFrontCellX"); // GetCellAheadX
    BindRow<&GetCellAheadY>(table, 176, "GetFrontCellY"); // GetCellAheadY
    BindRow<&GetPositionLevel>(table, 175, "GetLevel"); // GetLevelB
    BindRow<&SetObjectFlag13>(table, 142, "SetFlag40Direct"); // SetObjectFlag13
    BindRow<&GetActiveWeaponKind>(table, 110, "GetWeaponKind"); // GetActiveWeaponKind (unit)
    // Questions to the unit's script (units).
    BindRow<&AskScriptEvent7>(table, 59, "RaiseEvent7"); // AskScriptEvent7
    BindRow<&AskScriptEvent8>(table, 58, "RaiseEvent8"); // AskScriptEvent8
    BindRow<&AskScriptEvent9>(table, 57, "RaiseEvent9"); // AskScriptEvent9
    BindRow<&AskScriptEvent10>(table, 56, "RaiseEvent10"); // AskScriptEvent10
    BindRow<&AskScriptEvent16>(table, 55, "RaiseUserEvent"); // AskScriptEvent16
    // Movement state and route.
    BindRow<&IsMovingOrStarting>(table, 242, "IsInMovingOrder"); // IsMovingOrStarting (unit)
    BindRow<&IsMidStep>(table, 241, "IsMovingWithPath"); // IsMidStep (unit)
    BindRow<&HasMoveToStart>(table, 240, "HasMovingOrder"); // HasMoveToStart (unit)
    BindRow<&GetStopCellX>(table, 208, "GetCellX"); // GetStopCellX
    BindRow<&GetStopCellY>(table, 207, "GetCellY"); // GetStopCellY
    BindRow<&GetStopCellLevel>(table, 206, "GetCellZ"); // GetStopCellLevel
    // A platoon member's class offers the same three under the same names.
    BindNative<&GetStopCellX>(table, "Class7", "GetCellX", "");
    BindNative<&GetStopCellY>(table, "Class7", "GetCellY", "");
    BindNative<&GetStopCellLevel>(table, "Class7", "GetCellZ", "");
    BindRow<&GetStopFacing>(table, 205, "GetDirection"); // GetStopFacing
    BindRow<&GetDestinationX>(table, 204, "GetOccupiedCellX"); // GetDestinationX
    BindRow<&GetDestinationY>(table, 203, "GetOccupiedCellY"); // GetDestinationY
    BindRow<&GetDestinationLevel>(table, 202, "GetOccupiedCellLevel"); // GetDestinationLevel
    BindRow<&IsGroundMover>(table, 193, "IsOnGround"); // IsGroundMover (unit)
    BindRow<&GetViewRangeCells>(table, 89, "GetSizeTimes4"); // GetViewRangeCells
    // Comparisons with another object.
    BindRow<&CanEnterState5Building>(table, 190, "CanEnterBuildingInState5"); // CanEnterState5Building (unit)
    BindRow<&CanEnterState34Building>(table, 189, "CanEnterBuildingInState3Or4"); // CanEnterState34Building (unit)
    BindRow<&SendTowerUnitOut>(table, 188, "SetTowerUnitPoint"); // SendTowerUnitOut (unit)
    BindRow<&IsTypeBelow>(table, 201, "CompareTypeValueA"); // IsTypeBelow (units)
    BindRow<&IsTypeAbove>(table, 200, "CompareTypeValueB"); // IsTypeAbove (units)
    BindRow<&GetShotDamageAgainst>(table, 102, "GetAttackValueAgainst"); // GetShotDamageAgainst (unit)
    BindRow<&NotifyAttack>(table, 88, "NotifyAttackOn"); // NotifyAttack (unit)
    BindRow<&IsOwnCastTarget>(table, 87, "IsTargetedByOwnUnit"); // IsOwnCastTarget (unit)
    // Directions (units).
    BindRow<&GetDirectionTo>(table, 183, "GetAimAngleTo"); // GetDirectionTo
    BindRow<&GetTurnTo>(table, 182, "GetRelativeAimAngleTo"); // GetTurnTo
    BindRow<&GetDirectionToCell>(table, 181, "GetAngleTo"); // GetDirectionToCell
    BindRow<&GetTurnToCell>(table, 180, "GetRelativeAngleTo"); // GetTurnToCell
    BindRow<&GetDirectionToPoint>(table, 179, "GetAngleToPoint"); // GetDirectionToPoint
    BindRow<&GetTurnToPoint>(table, 178, "GetRelativeAngleToPoint"); // GetTurnToPoint
    // clang-format on
}
