// The small questions other parts of the game ask a unit: the step factor of a terrain class, which commands it
// offers, whether it may enter a building, where it could stand and which building lies ahead of it.
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/CEquipment.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCells.h"
#include "objects/units/UnitCurves.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

#include <algorithm>

using namespace unitwalk;

namespace
{

constexpr int32_t SpeedStatistic = 3;
// Zero is kept for a class the type cannot go on, so a passable class answers at least 2 however
// large the bonus taken off it.
constexpr int32_t MinStepFactor = 2;
constexpr int32_t MaxStepFactor = 0xFFFF;
constexpr int32_t CommandEnterObject = 14;
constexpr int32_t CommandFlyUp = 6;
constexpr int32_t CommandAttackA = 12;
constexpr int32_t CommandAttackB = 13;
constexpr int32_t CommandSleep = 15;
constexpr int32_t CommandCamouflage = 16;
constexpr int32_t CommandService = 18;
constexpr int32_t CommandGuard = 20;
constexpr int32_t FirstHiddenCommand = 29;
constexpr int32_t LastHiddenCommand = 49;
// Type flags (word 92) of the entry tests and the offered commands.
constexpr uint32_t TypeEntersForService = 0x2;
constexpr uint32_t TypeEntersKind5 = 0x4;
constexpr uint32_t TypeEntersKind3Or4 = 0x8;
constexpr uint32_t TypeSleeps = 0x10;
constexpr uint32_t TypeCamouflages = 0x20;
constexpr uint32_t CellClosedForGround = 0x08;

bool IsLandClass(int32_t terrainClass)
{
    return terrainClass >= 0 && terrainClass <= 3;
}

bool IsWaterClass(int32_t terrainClass)
{
    return terrainClass == 4 || terrainClass == 5;
}

// A null object comes through as null, because dynamic_cast of null gives null, so callers need to
// test only the result.
CBuilding* LiveBuilding(CGeneric* object)
{
    auto* building = dynamic_cast<CBuilding*>(object);
    if (building == nullptr || !building->IsActive() || !building->IsPlaced())
        return nullptr;
    return building;
}

// Game players are compared, not players, so two players under one game player count as the same
// side. An object without a player or game player is on nobody's side, not even that of another
// such object.
bool SameSide(CGeneric* a, CGeneric* b)
{
    CPlayer* pa = a->GetPlayer();
    CPlayer* pb = b->GetPlayer();
    return pa != nullptr && pb != nullptr && pa->GetGamePlayer() != nullptr &&
           pa->GetGamePlayer() == pb->GetGamePlayer();
}

// The building or a ghost of it (standing where it stands) is the object of the unit's current command 14.
bool IsEnterCommandFor(const CMoveable& unit, const CBuilding* building)
{
    const CCommand* command = unit.GetScriptCommand();
    if (command == nullptr || command->m_nCom != CommandEnterObject || command->GetTarget() == nullptr)
        return false;
    const CGeneric* target = command->GetTarget();
    return target == building ||
           (IsA(target->GetClassId(), ClassIds::GhostObject) && target->GetPosition() == building->GetPosition());
}

} // namespace

// Answers 0 when the type cannot go on the class, otherwise a factor from 2 to 65535. A class
// factor of 10 with a level bonus of 3 and no modifier gives 7; a class factor of 4 with a bonus
// of 5 gives -1, which is raised to 2.
uint32_t CMoveable::GetTerrainStepFactor(int32_t terrainClass, int32_t, int32_t, int32_t)
{
    // TerrainClassValue answers 0 without a type record, so this early return also guards the
    // direct uses of m_pTypeRecord below.
    const int32_t classFactor = TerrainClassValue(m_pTypeRecord, terrainClass);
    if (classFactor == 0)
        return 0;
    int64_t factor = 0;
    const uint32_t flags = m_dwMoveFlags;
    // Camouflage goes before hurry. In both cases the type's own factor replaces the class factor
    // and the level bonus, so the terrain class then decides only whether the unit may go there at
    // all.
    if ((flags & MoveCamouflaged) != 0)
        factor = m_pTypeRecord->GetIntOr(FieldCamouflageFactor, 0);
    else if ((flags & MoveHurry) != 0 || ((flags & MoveHurryForAWhile) != 0 && (flags & MoveHurryOff) == 0))
        factor = m_pTypeRecord->GetIntOr(FieldHurryFactor, 0);
    else
        factor = static_cast<int64_t>(classFactor) - GetLevelBonus(SpeedStatistic);
    factor += m_modifiers[ModifierMoveSpeed];
    return static_cast<uint32_t>(std::clamp<int64_t>(factor, MinStepFactor, MaxStepFactor));
}

// Unlike CanStandOnCell, which wants a free mark, this accepts a taken cell when the mark is the
// unit's own: the cell it has reserved ahead or, for a ground unit, the one it stands on.
int32_t CMoveable::CanStandOn(int32_t x, int32_t y, int32_t level)
{
    const uint32_t mark = unitcells::MarkAt(x, y, level);
    if (mark == MarkBlocked)
        return 0;
    const int32_t ownX = m_ptLoc.GetCellX();
    const int32_t ownY = m_ptLoc.GetCellY();
    if (mark != MarkFree)
    {
        bool ownCell = false;
        if ((m_dwMoveFlags & MoveAheadReserved) != 0)
        {
            const int32_t head = static_cast<int32_t>(m_route & 7);
            ownCell = x == ownX + DirectionDx[head] && y == ownY + DirectionDy[head];
        }
        // A flyer in the air does not hold its ground cell and another unit may stand there, so a
        // mark on that cell is not taken for the flyer's own.
        if (!IsFlyer())
            ownCell = ownCell || (x == ownX && y == ownY && level == m_ptLoc.GetLevel());
        if (!ownCell)
            return 0;
    }
    const int32_t terrainClass = unitcells::TerrainClassAt(x, y, level);
    const bool closed = level == 0 && (CellLayers().flags[CellIndex(x, y)] & CellClosedForGround) != 0;
    // A cell without a terrain class (-1) fails both class tests and is refused to every kind. The
    // closed flag is read on level 0 only and holds back just the default kind, which keeps to
    // land.
    switch (GetWalkMovementKind())
    {
        case 1:
            return IsLandClass(terrainClass) || IsWaterClass(terrainClass) ? 1 : 0;
        case 2:
            return IsWaterClass(terrainClass) ? 1 : 0;
        default:
            return IsLandClass(terrainClass) && !closed ? 1 : 0;
    }
}

// Looks at the cell the unit faces and, when a unit stands there, asks that unit the same
// question, so a queue in front of a building finds it from further back. With first set, a unit
// in the middle of a step or turn answers null, and this holds for each unit along the chain.
CBuilding* CMoveable::FindBuildingAheadDeep(int32_t first, int32_t depth)
{
    if (first != 0 && (m_dwMoveFlags & MoveOnWay) != 0 && (m_stepDX != 0 || m_stepDY != 0 || m_stepDFacing != 0))
        return nullptr;
    const int32_t d = DirectionOfFacing(m_dir.x);
    const int32_t ax = m_ptLoc.GetCellX() + DirectionDx[d];
    const int32_t ay = m_ptLoc.GetCellY() + DirectionDy[d];
    const int32_t level = m_ptLoc.GetLevel();
    const uint32_t mark = unitcells::MarkAt(ax, ay, level);
    CRefPtr<CMapObject> holder;
    if (mark == MarkBusy)
    {
        // The lookup also tries the four cells beside the one ahead, but a building found there
        // counts only when it occupies the cell ahead itself.
        static constexpr int32_t Around[5][2] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        for (const auto& offset : Around)
        {
            CMapObject* object = unitcells::ObjectAt(ax + offset[0], ay + offset[1], level, holder, this);
            auto* building = dynamic_cast<CBuilding*>(object);
            if (building != nullptr && (building->GetBuildingState() == 3 || building->GetBuildingState() == 4) &&
                building->OccupiesCell(ax, ay, level))
                return building;
        }
    }
    // The depth bounds the recursion. Without it two units facing each other would ask one another
    // without end; a depth of 2 reaches at most two units beyond the asking one.
    if ((mark == MarkBusy || mark == MarkStanding) && depth > 0)
    {
        if (CMoveable* ahead = unitcells::MovingUnitAt(ax, ay, level, holder))
        {
            if (CBuilding* found = ahead->FindBuildingAheadDeep(first, depth - 1))
                return found;
            if (mark == MarkBusy)
            {
                auto* target = dynamic_cast<CBuilding*>(ahead->m_pOrderTarget);
                if (target != nullptr && (target->GetBuildingState() == 3 || target->GetBuildingState() == 4) &&
                    target->MayMount(ahead))
                    return target;
            }
        }
    }
    return nullptr;
}

int32_t CMoveable::HasEquipmentBits(uint32_t mask)
{
    return HasEquipmentBitsFree(mask, 0);
}

int32_t CMoveable::HasEquipmentBitsFree(uint32_t mask, int32_t onlyUnbound)
{
    // Aura radii come with the aura items; until then every look-round item acts on its owner alone.
    (void)onlyUnbound;
    for (int32_t i = 0; i < GetEquipmentCount(); ++i)
    {
        // Items of other classes and null entries are skipped by the cast. One shared bit is
        // enough: a mask of 0x6 matches an item value of 0x2.
        auto* item = dynamic_cast<CLookRoundEquipment*>(GetEquipment(i));
        if (item != nullptr && (static_cast<uint32_t>(item->GetItemValue()) & mask) != 0)
            return 1;
    }
    return 0;
}

void CMoveable::SetLinkedObject(CGeneric* object)
{
    if (object == m_pLinkedObject)
        return;
    // The unit holds one counted reference to its linked object. The new reference is taken before
    // the old one is given up, since releasing the old object could otherwise end the new one if
    // only the old one kept it alive.
    if (object != nullptr)
        object->AddRef();
    if (m_pLinkedObject != nullptr)
        m_pLinkedObject->Release();
    m_pLinkedObject = object;
}

void CMoveable::OnProducedBy(CGeneric* building, int32_t kind)
{
    if (kind == 0 || dynamic_cast<CBuilding*>(building) == nullptr)
        return;
    if (CPlayer* owner = GetPlayer())
        owner->OnUnitCreated(this, kind, building);
    m_dwMoveFlags |= MovePlayerTold;
}

int32_t CMoveable::MayEnterKind5(CGeneric* object)
{
    CBuilding* building = LiveBuilding(object);
    if (building == nullptr || (TypeFlags() & TypeEntersKind5) == 0 || building->GetKind() != CBuilding::KindTower)
        return 0;
    if (building->IsClosed())
        return 0;
    // Units of the building's own side may always enter here; others only when the building type
    // lacks the flag that keeps its owner.
    return SameSide(this, building) || (building->GetTypeFlags() & BuildingTypeFields::FlagTowerKeepsOwner) == 0 ? 1
                                                                                                                 : 0;
}

int32_t CMoveable::MayEnterKind3Or4(CGeneric* object)
{
    CBuilding* building = LiveBuilding(object);
    if (building == nullptr || (TypeFlags() & TypeEntersKind3Or4) == 0)
        return 0;
    if (building->GetKind() != CBuilding::KindGate && building->GetKind() != CBuilding::KindBridgeGate)
        return 0;
    const uint32_t flags = building->GetTypeFlags();
    if ((flags & BuildingTypeFields::FlagUnmannedGate) != 0 || building->IsClosed())
        return 0;
    return SameSide(this, building) || (flags & BuildingTypeFields::FlagKeepsOwner) == 0 ? 1 : 0;
}

int32_t CMoveable::IsEnteringKind5(CGeneric* object)
{
    // The static_cast relies on the test before it: MayEnterKind5 answers nonzero only for an
    // object that is a CBuilding, and && stops before the cast otherwise.
    return MayEnterKind5(object) != 0 && IsEnterCommandFor(*this, static_cast<CBuilding*>(object)) ? 1 : 0;
}

int32_t CMoveable::IsEnteringKind3Or4(CGeneric* object)
{
    return MayEnterKind3Or4(object) != 0 && IsEnterCommandFor(*this, static_cast<CBuilding*>(object)) ? 1 : 0;
}

// The return value says whether the command is offered at all, and disabled whether an offered
// command cannot be used now. Sleep is the one command here that can be offered and disabled
// together.
int32_t CMoveable::IsCommandAvailable(int32_t command, int32_t& disabled)
{
    disabled = 0;
    const uint32_t typeFlags = TypeFlags();
    // Service needs a positive service count of the player, which players do not keep yet.
    const bool serviceAllowed = false;
    (void)TypeEntersForService;
    if ((m_dwMoveFlags & MoveAsleep) != 0)
        return command == CommandSleep ? 1 : 0;
    // Without a camouflage skill (the last modifier value) a camouflaged unit offers only its moves.
    if ((m_dwMoveFlags & MoveCamouflaged) != 0 && m_modifiers[ModifierValues - 1] == 0)
    {
        switch (command)
        {
            case 5:
            case 7:
            case 8:
            case 9:
            case CommandEnterObject:
            case CommandCamouflage:
            case 21:
                return 1;
            case CommandService:
                return serviceAllowed ? 1 : 0;
            default:
                return 0;
        }
    }
    switch (command)
    {
        case CommandFlyUp:
            return m_wMovementKind == MovementFlying && (m_dwMoveFlags & MoveFlyerOnGround) == 0 ? 1 : 0;
        case CommandAttackA:
        case CommandAttackB:
        case CommandGuard:
            return weapon != nullptr ? 1 : 0;
        case CommandSleep:
            if ((typeFlags & TypeSleeps) == 0)
                return 0;
            // Sleeping is disabled only when both hit points and magic points are full: 80 of 80
            // hit points with 10 of 20 magic points still leaves it usable.
            disabled = GetHitPoints() >= GetMaxHitPoints() && GetMagicPoints() >= GetMaxMagicPoints() ? 1 : 0;
            return 1;
        case CommandCamouflage:
            return (typeFlags & TypeCamouflages) != 0 ? 1 : 0;
        case CommandService:
            return serviceAllowed ? 1 : 0;
        default:
            // A command number without a case of its own is offered by default; only 29 to 49 are
            // held back.
            return command >= FirstHiddenCommand && command <= LastHiddenCommand ? 0 : 1;
    }
}

int32_t CMoveable::GetTypeGroupBits()
{
    return (m_dwMoveFlags & MoveRemainsPending) != 0 ? 0 : CScriptedActive::GetTypeGroupBits();
}
