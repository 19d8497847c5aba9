// The doorway of factories, refineries and towers: units leaving after production, units coming in to be recycled,
// builders that capture the building.
#include "app/state/CGame.h"
#include "core/CRefPtr.h"
#include "core/MathTables.h"
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"
#include "graphics/services/CMeshInfo.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/TypeRecordFields.h"
#include "objects/buildings/CBuilding.h"
#include "objects/buildings/DoorwayExit.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

constexpr int32_t CommandRecycle = 5;
constexpr int32_t CommandMoveAttack = 9;
constexpr int32_t RemovedIntoBuilding = 4;
// Unit type-kind bits (record field 30): recyclable, climbs towers, mans gates.
constexpr int32_t TypeKindRecyclable = 0x2;
constexpr int32_t TypeKindClimbsTowers = 0x4;
constexpr int32_t TypeKindMansGates = 0x8;
constexpr int32_t CommandMount = 14;
constexpr uint8_t DoorOpenedFlag = 2;
constexpr uint8_t DoorClosedFlag = 4;
// Positions have 256 units to a cell, so this is the middle of one.
constexpr int32_t DoorCellCentre = 128;
// Cell types from this one up cannot be walked; bit 3 of the mark byte blocks a cell too.
constexpr uint32_t FirstBlockedCellType = 8;
constexpr uint8_t MarkBlocked = 0x08;
constexpr uint32_t OccupiedByBuilding = 4;

// Clears the low eight bits and adds half a cell: 1000 lies in cell 3, which starts at 768, and
// gives 896.
int32_t CellCentreOf(int32_t coordinate)
{
    return (coordinate & ~0xFF) + DoorCellCentre;
}

// A direction rounded to an eighth of a turn: low five bits above 15 round up.
uint8_t RoundDirection(int32_t direction)
{
    // 0x2F has low bits 15 and goes down to 0x20; 0x30 has 16 and goes up to 0x40. The cast wraps
    // a full turn: 250 becomes 224 + 32 = 256, which is direction 0.
    const int32_t low = direction & 0x1F;
    return static_cast<uint8_t>((direction & ~0x1F) + (low > 15 ? 32 : 0));
}

int32_t Sign(int32_t value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// The direction index 0..7 of a step (dx, dy); -1 for no step.
int32_t DirectionIndex(int32_t dx, int32_t dy)
{
    // Rows are dx and columns dy, each from -1 to 1, so callers must reduce longer distances with
    // Sign first. Indices 0 to 3 are the straight steps and 4 to 7 the diagonals: (0, -1) gives 0,
    // (1, 0) gives 1 and (1, 1) gives 6.
    static constexpr int32_t Table[3][3] = {{4, 3, 7}, {0, -1, 2}, {5, 1, 6}};
    return Table[dx + 1][dy + 1];
}

CMoveable* MoveableOf(CGeneric* object)
{
    return object != nullptr ? object->AsMoveable() : nullptr;
}

bool IsLiveOnMap(CGeneric* object)
{
    return object != nullptr && object->IsLinked() && object->IsPlaced();
}

} // namespace

// True also guarantees a mesh: RequestEntry, OnObjMOut and OnUnitEntered read m_pMesh after this
// test without checking it again.
bool CBuilding::DoorAnimates() const
{
    return m_pMesh != nullptr && m_pMesh->m_frameCounts[0] > 1 && !IsMannedGate();
}

// Finds where an entering unit has to go. The entrance slot is turned by the building's direction
// in quarter turns (0xC0 keeps the top two bits), added to its location and moved to the middle of
// the cell; the height is not centred. Without a mesh or slot, a fresh offset is used.
void CBuilding::GetAimPoint(CShort3& out, CByte3& direction)
{
    CShort3 offset;
    if (m_pMesh == nullptr || m_pMesh->GetSlotPosQuarter(SlotEntrance, m_dir.x & 0xC0, offset) == 0)
        offset = CShort3();
    out = CShort3(static_cast<int16_t>(CellCentreOf(m_ptLoc.x + offset.x)),
                  static_cast<int16_t>(CellCentreOf(m_ptLoc.y + offset.y)), static_cast<int16_t>(m_ptLoc.z + offset.z));
    direction = CByte3(RoundDirection(m_dir.x + (m_pMesh != nullptr ? m_pMesh->m_entranceAngle : 0)), 0, 0);
}

// Does for the exit slot and exit angle what GetAimPoint does for the entrance. Leaving units, the
// search for flyers to recycle and the doorway marks all rely on this point.
void CBuilding::GetExitPoint(CShort3& out, CByte3& direction)
{
    CShort3 offset;
    if (m_pMesh == nullptr || m_pMesh->GetSlotPosQuarter(SlotExit, m_dir.x & 0xC0, offset) == 0)
        offset = CShort3();
    out = CShort3(static_cast<int16_t>(CellCentreOf(m_ptLoc.x + offset.x)),
                  static_cast<int16_t>(CellCentreOf(m_ptLoc.y + offset.y)), static_cast<int16_t>(m_ptLoc.z + offset.z));
    direction = CByte3(RoundDirection(m_dir.x + (m_pMesh != nullptr ? m_pMesh->m_exitAngle : 0)), 0, 0);
}

// Works from the cell and direction passed in, not from the building's own placement. A cell that
// does not apply stays -1: both for a building without a doorway or mesh, the dock for kinds other
// than a refinery.
void CBuilding::GetUnitExitCells(int32_t x, int32_t y, uint8_t direction, int32_t& exitX, int32_t& exitY,
                                 int32_t& dockX, int32_t& dockY)
{
    exitX = exitY = dockX = dockY = -1;
    if (!IsDoorway() || m_pMesh == nullptr)
        return;
    // The offset is added to the middle of the cell before the shift. For x = 10 the middle is
    // 2688; an offset of 300 gives 2988 and cell 11, while -100 gives 2588 and stays in cell 10.
    const int32_t centreX = x * 256 + DoorCellCentre;
    const int32_t centreY = y * 256 + DoorCellCentre;
    CShort3 offset;
    if (m_pMesh->GetSlotPosQuarter(SlotExit, direction & 0xC0, offset) != 0)
    {
        exitX = (centreX + offset.x) >> 8;
        exitY = (centreY + offset.y) >> 8;
    }
    if (m_nKind == KindRefinery && m_pMesh->GetSlotPosQuarter(SlotDock, direction & 0xC0, offset) != 0)
    {
        dockX = (centreX + offset.x) >> 8;
        dockY = (centreY + offset.y) >> 8;
    }
}

// Judges terrain and buildings only; a unit standing in the cell does not make it taken. Cells off
// the map and levels outside the layers are not free.
bool CBuilding::IsExitCellFree(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return false;
    const CCellLayers& layers = CellLayers();
    const uint32_t word = layers.cellWord[CellIndex(x, y)];
    if (level == 0)
        return (word & CCellLayers::CellTypeMask) < FirstBlockedCellType &&
               (layers.flags[CellIndex(x, y)] & MarkBlocked) == 0 && CellOccupancy(word, 0) != OccupiedByBuilding;
    // Above the ground there is no cell type to test; instead the bit for this level must say that
    // the level exists at all.
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 &&
           CellOccupancy(word, level) != OccupiedByBuilding;
}

// The building must be live on the map, its owner must be in the alliance mask of the unit's
// owner, the unit's type must be recyclable and its owner's recycle percent above 0. Last, the
// building must belong to the production group that makes such units.
bool CBuilding::CanRecycle(CGeneric* unit)
{
    CPlayer* owner = GetOwner();
    CPlayer* unitOwner = unit != nullptr ? unit->GetPlayer() : nullptr;
    if (!IsLiveOnMap(this) || owner == nullptr || unitOwner == nullptr)
        return false;
    if ((unitOwner->GetAllianceMask() & (1u << owner->GetNumber())) == 0)
        return false;
    const CParRecord* record = unit->GetTypeRecord();
    if (record == nullptr || (record->GetIntOr(CMapObject::FieldTypeBits, 0) & TypeKindRecyclable) == 0 ||
        unitOwner->m_unitsRecyclePercent <= 0)
        return false;
    // The owner's override for the unit's type names a producer type, and that record's production
    // group is compared with this building's. A negative id or a missing record means the unit
    // cannot be recycled here.
    const int32_t producer = unitOwner->FindTypeOverride(unit->GetTypeId(), record);
    const CParRecord* producerRecord = producer >= 0 ? CParamDatabase::Instance().GetRecord(producer) : nullptr;
    return producerRecord != nullptr &&
           producerRecord->GetIntOr(BuildingTypeFields::ProductionGroup, 0) ==
               RecordValue(BuildingTypeFields::ProductionGroup, 0);
}

namespace
{

// A builder of another side captures the building it enters.
bool Captures(CGeneric* unit, CBuilding* building)
{
    // Compares the players themselves, not alliances, so an ally's builder counts as well.
    return unit != nullptr && IsA(unit->GetClassId(), ClassIds::Builder) && unit->GetPlayer() != nullptr &&
           unit->GetPlayer() != building->GetPlayer();
}

// A recyclable flyer (movement kind 3) at the exit, in the given mode, idle and told to recycle.
CMoveable* RecyclableAtExit(CBuilding* building, int32_t secondMode, bool mustBeIdle)
{
    CShort3 exit;
    CByte3 direction;
    building->GetExitPoint(exit, direction);
    CRefPtr<CMapObject> found;
    GetMovingUnitInCell(exit.GetCellX(), exit.GetCellY(), exit.GetLevel(), found);
    CMoveable* unit = MoveableOf(found.Get());
    // The mode must be the one asked for: ProdStep looks for mode 0 to start the change and for
    // mode 1 while waiting for it to finish.
    if (unit == nullptr || unit->GetMovementKindOfUnit() != CMoveable::MovementFlying ||
        unit->IsSecondMode() != secondMode)
        return nullptr;
    if (mustBeIdle && (unit->IsBusy() != 0 || unit->IsStandingStill() == 0))
        return nullptr;
    if (!building->CanRecycle(unit) || unit->HasCommand(CommandRecycle) == 0)
        return nullptr;
    return unit;
}

} // namespace

// Advances the doorway by one step according to m_nState. A unit going out passes DoorOpening,
// DoorReady, DoorLeaving and DoorClosing. One coming in passes DoorOpening and DoorEntering, then
// DoorClosing and DoorRecycle or a capture. States without a case here, such as DoorLeaving and
// DoorEntering, are moved on by GetApproach as the unit walks.
int32_t CBuilding::ProdStep()
{
    switch (m_nState)
    {
    case DoorIdle:
        if (CMoveable* unit = RecyclableAtExit(this, 0, true))
        {
            unit->SetSecondMode(1);
            m_nState = DoorModeChange;
        }
        break;
    case DoorRecycle:
        RecycleUnitInside();
        break;
    case DoorModeChange:
        if (CMoveable* unit = RecyclableAtExit(this, 1, false))
        {
            if (unit->IsModeChanging() == 0)
            {
                // Back to idle first, so the entry begins from an unoccupied door state.
                m_nState = DoorIdle;
                unit->StartEnterBuilding(this);
            }
            break;
        }
        // The flyer left, became unfit or lost its recycle command. If a flyer still at the exit
        // is in the second mode, it is put back to mode 0.
        m_nState = DoorIdle;
        {
            CShort3 exit;
            CByte3 direction;
            GetExitPoint(exit, direction);
            CRefPtr<CMapObject> found;
            GetMovingUnitInCell(exit.GetCellX(), exit.GetCellY(), exit.GetLevel(), found);
            CMoveable* unit = MoveableOf(found.Get());
            if (unit != nullptr && unit->GetMovementKindOfUnit() == CMoveable::MovementFlying &&
                unit->IsSecondMode() != 0)
                unit->SetSecondMode(0);
        }
        break;
    case DoorReady:
        SendUnitOutOfDoorway(*this, "CBuilding::ProdStep::initMoveOut: netnum=%d, unitnetnum=%d, iff=%d, tick=%d\n");
        break;
    case DoorOpening:
        StepDoorOpening();
        break;
    case DoorClosing:
    {
        if (!StepDoorClosing())
            break;
        // Tested before recycling, since a capturing builder is also a unit inside and would
        // otherwise be refunded instead of taking the building.
        if (Captures(m_pUnitInside, this))
        {
            CaptureBy(m_pUnitInside);
            break;
        }
        // An empty doorway means the door closed behind a unit that walked out.
        m_nState = m_pUnitInside != nullptr ? DoorRecycle : DoorIdle;
        break;
    }
    default:
        break;
    }
    return 1;
}

void SendUnitOutOfDoorway(CBuilding& building, const char* traceFormat)
{
    // GetApproach gives out the exit point only in this state, so it is set before the unit starts
    // to move.
    building.m_nState = CBuilding::DoorLeaving;
    CMoveable* unit = MoveableOf(building.GetUnitInside());
    CShort3 exit;
    CByte3 direction;
    building.GetExitPoint(exit, direction);
    if (unit != nullptr)
        unit->BeginMoveOut(&building, exit);
    const CPlayer* owner = building.GetPlayer();
    NetTraceLog4(traceFormat, building.GetNetNum(), unit != nullptr ? unit->GetNetNum() : -1,
                 owner != nullptr ? owner->GetNumber() : -1, static_cast<int32_t>(CGame::GetGameTick()));
}

// With 8 frames this is 7. Without a mesh or frames it is 0, so such a door counts as fully open
// and fully closed at once.
uint16_t CBuilding::LastDoorFrame() const
{
    return static_cast<uint16_t>(m_pMesh != nullptr && m_pMesh->m_frameCounts[0] > 0 ? m_pMesh->m_frameCounts[0] - 1
                                                                                      : 0);
}

// Moves the door one frame per call and raises the opened flag on frame 0. With 3 frames two calls
// reach frame 2, and the third turns to DoorReady if a unit is inside. Without one the door stays
// open in this state, which is where RequestEntry picks it up for a unit coming in.
void CBuilding::StepDoorOpening()
{
    const uint16_t frame = GetAnimFrame(0);
    if (frame == 0)
        SetStateFlagsAndTick(DoorOpenedFlag);
    if (frame < LastDoorFrame())
        SetAnimFrame(0, static_cast<uint16_t>(frame + 1));
    else if (m_pUnitInside != nullptr)
        m_nState = DoorReady;
}

// Runs the frames backwards and raises the closed flag on the last one. With 3 frames two calls
// return false on the way from 2 to 0, and the third returns true.
bool CBuilding::StepDoorClosing()
{
    const uint16_t frame = GetAnimFrame(0);
    if (frame == LastDoorFrame())
        SetStateFlagsAndTick(DoorClosedFlag);
    if (frame > 0)
    {
        SetAnimFrame(0, static_cast<uint16_t>(frame - 1));
        return false;
    }
    return true;
}

// The unit walking out stands inside, off the object grid, so the world's pass does not reach it: the building
// steps it until it is let out at the exit.
void CBuilding::StepUnitLeaving()
{
    CMoveable* unit = MoveableOf(m_pUnitInside);
    // A unit already on the map, or no longer inside, is not stepped from here; otherwise it could
    // be stepped twice in one pass.
    if (unit == nullptr || unit->IsPlaced() || unit->IsInsideBuilding() == 0)
        return;
    // Keeps the unit alive through its own step, even if the building lets go of it meanwhile.
    CRefPtr<CGeneric> held(unit);
    unit->Step(0);
}

// Hands the building to the builder's player and uses up the builder. The extra reference keeps
// the builder valid until SetUnitInside has dropped the building's hold on it.
void CBuilding::CaptureBy(CGeneric* builder)
{
    const CPlayer* from = GetPlayer();
    const CPlayer* to = builder->GetPlayer();
    TraceLog("CBuilding::CaptureBy: type=0x%X, from=%d, to=%d, tick=%d\n", static_cast<uint32_t>(GetTypeId()),
             from != nullptr ? from->GetNumber() : -1, to != nullptr ? to->GetNumber() : -1,
             static_cast<int32_t>(CGame::GetGameTick()));
    builder->AddRef();
    // Comes before the builder is killed and unregistered, while its player can still be read.
    ChangeOwner(builder->GetPlayer());
    builder->OnKilled(0);
    builder->UnregisterNet(0);
    SetUnitInside(nullptr);
    builder->Release();
    m_nState = DoorIdle;
}

// Pays the refund and removes the unit, in that order, because the refund depends on its remaining
// hit points. The doorway marks and the idle state are restored even if no unit was inside.
void CBuilding::RecycleUnitInside()
{
    CGeneric* unit = m_pUnitInside;
    CPlayer* owner = GetOwner();
    if (unit != nullptr)
    {
        unit->AddRef();
        if (owner != nullptr)
        {
            // Percent x cost x hit points / maximum / 100, in 64 bits: the product passes 32 bits for costly units.
            const CParRecord* record = unit->GetTypeRecord();
            // At 50 percent, a unit costing 1000 with 60 of 120 hit points gives 50000, then
            // 25000, then 250. Dividing by 100 last keeps the fractions until the end.
            int64_t refund = static_cast<int64_t>(owner->m_unitsRecyclePercent) *
                             (record != nullptr ? record->GetIntOr(ObjectTypeFields::Cost, 0) : 0);
            const int64_t maximum = unit->GetMaxHitPoints();
            // A maximum of 0 would divide by zero; the refund then ignores health.
            if (maximum != 0)
                refund = refund * unit->GetHitPoints() / maximum;
            refund /= 100;
            Refund(owner, static_cast<float>(refund));
        }
        unit->OnKilled(0);
        CMoveable* moveable = MoveableOf(unit);
        if (moveable != nullptr && (moveable->m_dwMoveFlags & CMoveable::MoveRegistered) != 0)
        {
            // The bit is cleared before the owner is told, so the unit's removal is not counted a
            // second time by code that tests it.
            moveable->m_dwMoveFlags &= ~CMoveable::MoveRegistered;
            if (unit->GetPlayer() != nullptr)
                unit->GetPlayer()->OnUnitDestroyed(unit, RemovedIntoBuilding);
        }
        unit->UnregisterNet(0);
        SetUnitInside(nullptr);
        unit->Release();
    }
    RestoreDoorwayMarks();
    m_nState = DoorIdle;
}

// Requires the right kind of building and unit, a free place on top, an acceptable side and a
// mount command for this very building. Towers and manned gates have separate type bits and
// separate flags for keeping their owner.
bool CBuilding::MayMount(CGeneric* unit)
{
    const bool tower = m_nKind == KindTower;
    if (!tower && !IsMannedGate())
        return false;
    CMoveable* moveable = MoveableOf(unit);
    const CParRecord* record = unit != nullptr ? unit->GetTypeRecord() : nullptr;
    const int32_t kindBit = tower ? TypeKindClimbsTowers : TypeKindMansGates;
    if (moveable == nullptr || record == nullptr || (record->GetIntOr(CMapObject::FieldTypeBits, 0) & kindBit) == 0)
        return false;
    if (!IsLiveOnMap(this) || m_pTowerUnit != nullptr)
        return false;
    CPlayer* owner = GetOwner();
    CPlayer* unitOwner = unit->GetPlayer();
    const bool allied = owner != nullptr && unitOwner != nullptr &&
                        (unitOwner->GetAllianceMask() & (1u << owner->GetNumber())) != 0;
    const uint32_t keepsOwner = tower ? BuildingTypeFields::FlagTowerKeepsOwner : BuildingTypeFields::FlagKeepsOwner;
    // Units that are not allied are turned away only where the type keeps its owner; elsewhere
    // they may climb up.
    if (!allied && (GetTypeFlags() & keepsOwner) != 0)
        return false;
    // Told to climb this building (or the ghost of it that its side saw, standing where it stands).
    const CCommand* command = moveable->GetScriptCommand();
    const CGeneric* target = command != nullptr && command->m_nCom == CommandMount ? command->GetTarget() : nullptr;
    return target == this || (target != nullptr && target->GetTypeId() == m_nTypeId &&
                               target->GetPosition() == m_ptLoc && IsA(target->GetClassId(), ClassIds::GhostObject));
}

// Returns 1 when the unit has been taken in, 0 when it may not enter and -1 while the door is
// still opening. The unit has to ask again after -1, as each call repeats the checks and looks at
// the door's progress.
int32_t CBuilding::RequestEntry(CGeneric* unit, int32_t& out)
{
    out = -1;
    // Here out stays -1 instead of ApproachRefused, so the caller can tell a building that is off
    // or occupied from one that rejects this unit.
    if (m_bOn == 0 || (m_pUnitInside != nullptr && m_pUnitInside != unit))
        return 0;
    CMoveable* moveable = MoveableOf(unit);
    // A capturing builder skips the recycling and mounting checks but still waits for the door.
    if (!Captures(unit, this))
    {
        if (m_nKind == KindFactory || m_nKind == KindRefinery)
        {
            if (moveable == nullptr || !CanRecycle(unit) || moveable->HasCommand(CommandRecycle) == 0)
            {
                out = ApproachRefused;
                return 0;
            }
        }
        else if (m_pTowerUnit != nullptr || !MayMount(unit))
        {
            out = ApproachRefused;
            return 0;
        }
    }
    if (DoorAnimates())
    {
        if (m_nState != DoorOpening)
        {
            // The first request starts the door from frame 0; ProdStep then opens it frame by
            // frame.
            m_nState = DoorOpening;
            SetAnimFrame(0, 0);
            return -1;
        }
        // With 8 frames the unit waits until frame 7 is reached.
        if (GetAnimFrame(0) + 1 < m_pMesh->m_frameCounts[0])
            return -1;
    }
    // Done before the unit goes in, while it still stands at its place on the map.
    if ((m_nKind == KindFactory || m_nKind == KindRefinery) && dynamic_cast<CActive*>(unit) != nullptr)
        static_cast<CActive*>(unit)->DropAllEquipment(1, 0);
    SetUnitInside(unit);
    m_nState = DoorEntering;
    return 1;
}

// Tells a unit at the doorway what to do next: a direction from 0 to 7, one of the Approach codes,
// or -1 for nothing more to do. A unit not yet inside first goes through RequestEntry; one inside
// is led to the exit or entrance point depending on the door state. Arriving there triggers
// OnObjMOut or OnUnitEntered from within this call.
int32_t CBuilding::GetApproach(CGeneric* unit)
{
    if (unit == nullptr)
        return -1;
    if (unit != m_pUnitInside)
    {
        CMoveable* moveable = MoveableOf(unit);
        CCommand* command = moveable != nullptr ? moveable->GetScriptCommand() : nullptr;
        // Commands 7 to 9 that lead to a cell the building covers are refused here, before any
        // door is opened for them.
        if (command != nullptr && command->m_nCom >= 7 && command->m_nCom <= 9 &&
            OccupiesCell(command->m_pos1.x, command->m_pos1.y, command->m_pos1.z))
            return ApproachRefused;
        int32_t out = -1;
        const int32_t answer = RequestEntry(unit, out);
        if (answer == 0)
            return out;
        if (answer == -1)
            return ApproachWait;
        if (unit != m_pUnitInside)
            return -1;
    }
    CMoveable* moveable = MoveableOf(unit);
    const CShort3& at = unit->GetPosition();
    CShort3 point;
    CByte3 direction;
    if (m_nState == DoorLeaving)
        GetExitPoint(point, direction);
    else if (m_nState == DoorEntering)
        GetAimPoint(point, direction);
    else
        return -1;
    // Cells are compared, not exact positions. A unit that has reached the cell but is still busy
    // has to finish before it counts as arrived.
    if (at.GetCellX() == point.GetCellX() && at.GetCellY() == point.GetCellY())
    {
        if (moveable != nullptr && moveable->IsBusy() != 0)
            return ApproachBusy;
        if (m_nState == DoorLeaving)
        {
            OnObjMOut(unit);
            return ApproachLeft;
        }
        OnUnitEntered(unit);
        return -1;
    }
    // Only the signs matter, so a unit goes diagonally until one axis matches. From cell (10, 10)
    // to (13, 11) the step is (1, 1), index 6; once y matches it is (1, 0), index 1.
    return DirectionIndex(Sign(point.GetCellX() - at.GetCellX()), Sign(point.GetCellY() - at.GetCellY()));
}

// Completes a unit's way out: marks, onward command, notices to the unit and the owner, then the
// door. The unit stays registered as the one inside until all of that is done, since the flyer
// test compares against m_pUnitInside.
void CBuilding::OnObjMOut(CGeneric* unit)
{
    RestoreDoorwayMarks();
    auto* mapObject = unit != nullptr ? unit->AsMapObject() : nullptr;
    NetTraceLog4("CBuilding::OnObjMOut: netnum=%d, unitnetnum=%d, iff=%d, tick=%d\n", GetNetNum(),
                 mapObject != nullptr ? mapObject->GetNetNum() : -1,
                 GetOwner() != nullptr ? GetOwner()->GetNumber() : -1, static_cast<int32_t>(CGame::GetGameTick()));
    CMoveable* moveable = MoveableOf(unit);
    if (moveable != nullptr && moveable == m_pUnitInside &&
        moveable->GetMovementKindOfUnit() == CMoveable::MovementFlying)
        moveable->SetSecondMode(0);
    if (auto* active = dynamic_cast<CActive*>(unit); active != nullptr)
    {
        auto* command = new CCommand(static_cast<uint16_t>(CommandMoveAttack));
        // An exit cell set in m_ptTowerExit wins over the assembly point; x = 0 stands for none
        // set.
        if (m_ptTowerExit.x != 0)
            command->m_pos1 = CByte3(static_cast<uint8_t>(m_ptTowerExit.x), static_cast<uint8_t>(m_ptTowerExit.y),
                                     static_cast<uint8_t>(m_ptTowerExit.z));
        else
            command->m_pos1 = CByte3(static_cast<uint8_t>(m_ptAssembly[0]), static_cast<uint8_t>(m_ptAssembly[1]),
                                     static_cast<uint8_t>(m_ptAssembly[2]));
        active->SetCommand(command);
        // Gives up the reference held here since the command was created.
        command->Release();
    }
    const bool producing = m_nKind == KindFactory || m_nKind == KindRefinery;
    if (moveable != nullptr)
        moveable->OnLeftBuilding(this, producing ? 2 : 0);
    if (producing && GetOwner() != nullptr && unit != nullptr)
    {
        const bool harvester = IsA(unit->GetClassId(), ClassIds::Harvester);
        GetOwner()->PostNotice(harvester ? 5 : 4, unit->GetPosition(), unit, nullptr);
    }
    SetUnitInside(nullptr);
    if (DoorAnimates())
    {
        // Closing runs backwards, so it has to start from the last frame.
        m_nState = DoorClosing;
        SetAnimFrame(0, static_cast<uint16_t>(m_pMesh->m_frameCounts[0] - 1));
    }
    else
        m_nState = DoorIdle;
    // Comes last, when the doorway is empty and its state is settled, because it may finish a sale
    // that is already dismantling the building.
    ContinueDismantling();
}

// With an animated door, nothing is decided until it has closed: ProdStep then chooses between
// capture and recycling. Without one, the choice is made at once, and a unit that is neither
// capturing nor in a factory or refinery mounts the building.
void CBuilding::OnUnitEntered(CGeneric* unit)
{
    if (DoorAnimates())
    {
        m_nState = DoorClosing;
        SetAnimFrame(0, static_cast<uint16_t>(m_pMesh->m_frameCounts[0] - 1));
        return;
    }
    if (Captures(unit, this))
    {
        CaptureBy(unit);
        return;
    }
    if (m_nKind == KindFactory || m_nKind == KindRefinery)
    {
        m_nState = DoorRecycle;
        return;
    }
    // Holds the unit while it passes from the doorway to the top, so clearing m_pUnitInside cannot
    // release it too early.
    CRefPtr<CGeneric> held(unit);
    MountUnit(unit);
    SetUnitInside(nullptr);
}

// Cleans up after a unit that disappears in the doorway or on the tower, so that the building does
// not wait for it or keep a pointer to it.
void CBuilding::OnUnitLost(CGeneric* unit)
{
    CMoveable* moveable = MoveableOf(unit);
    // A unit not yet registered still counts as in production for the owner, so that count is
    // taken back.
    if (moveable != nullptr && (moveable->m_dwMoveFlags & CMoveable::MoveRegistered) == 0 && GetOwner() != nullptr)
    {
        GetOwner()->UncountInProduction(unit->GetTypeId());
    }
    SetUnitInside(nullptr);
    if (unit != nullptr && unit == m_pTowerUnit)
    {
        DropTowerUnit();
        UpdateTowerOwner();
    }
    RestoreDoorwayMarks();
    // The frame is left alone, so closing goes on from wherever the door stood.
    m_nState = DoorAnimates() ? DoorClosing : DoorIdle;
    ContinueDismantling();
}

void CBuilding::ContinueDismantling()
{
    // The range covers KindGate, KindTower and the kinds numbered between them, so it depends on
    // the order of the kinds.
    if ((m_bySpecial & SpecialDismantling) != 0 && m_nKind >= KindGate && m_nKind <= KindTower)
        FinishSale();
}

// Finds the side on which units pass, then walks from the exit cell into the footprint and updates
// each cell on the way.
void CBuilding::RestoreDoorwayMarks()
{
    CShort3 entrance;
    CShort3 exit;
    CByte3 direction;
    GetAimPoint(entrance, direction);
    GetExitPoint(exit, direction);
    // The side of the footprint units pass: from the angle of the way from the entrance to the exit.
    const int32_t dx = exit.GetCellX() - entrance.GetCellX();
    const int32_t dy = exit.GetCellY() - entrance.GetCellY();
    // Side 0 points to -y, 1 to +x, 2 to +y and 3 to -x.
    static constexpr int32_t StepX[4] = {0, 1, 0, -1};
    static constexpr int32_t StepY[4] = {-1, 0, 1, 0};
    int32_t side = 0;
    if (dx != 0 || dy != 0)
    {
        const int32_t angle = DirectionAngle(dx, dy);
        // A full turn is 256, and each side takes the quarter around its own direction: 250 and 20
        // give side 0, 64 gives 1, 128 gives 2 and 200 gives 3. If entrance and exit share a cell,
        // side 0 stays.
        side = angle <= 32 || angle >= 224 ? 0 : (angle <= 96 ? 1 : (angle <= 160 ? 2 : 3));
    }
    int32_t x = exit.GetCellX();
    int32_t y = exit.GetCellY();
    const int32_t level = exit.GetLevel();
    // Inward: against the side's outward step, while the footprint covers the cell.
    for (int32_t n = 0; n < 8 && IsCellInside(x, y); ++n)
    {
        // The exit cell itself is exempt, as it may lie just outside the footprint; from the next
        // cell on, leaving the footprint ends the walk. The loop visits at most eight cells.
        if (n > 0 && !OccupiesCell(x, y, level))
            break;
        UpdateMapVisibility(0, x, y, level, 1);
        x -= StepX[side];
        y -= StepY[side];
    }
}
