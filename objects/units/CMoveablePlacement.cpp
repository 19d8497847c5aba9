// Where a unit stands: whether it may stand on a cell, placing it there with its marks, putting the marks back when
// it enters the world and taking them off when it leaves the map or the world. A unit on the map is in its owner's
// unit lists (unit flag MoveRegistered) from its first placing until it leaves the world.
#include "objects/CParRecord.h"
#include "objects/GroundFollowing.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

using namespace unitwalk;

namespace
{

// Minimap mark radius of flyers and of the other units.
constexpr int32_t FlyerMapMark = 32;
constexpr int32_t GroundMapMark = 16;
// Unit flags: the unit has no air band (a flyer held at its ground position), it is dying, it is dead.
constexpr uint32_t MoveWithoutBand = 0x400;
constexpr uint32_t MoveDying = 0x80000;
constexpr uint32_t MoveDead = 0x100000;
// Look flag of a unit on its way.
constexpr uint8_t MovingLook = 0x10;
// Owner list kinds: placed (and removed), placed as a reinforcement.
constexpr int32_t ListedByPlacing = 1;
constexpr int32_t ListedAsReinforcement = 2;

uint32_t MarkOf(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return 0;
    return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
}

// The terrain class of a cell on a level (-1: none): the cell type on level 0; class 0 on a higher level that
// exists in the cell.
int32_t TerrainClassAt(int32_t x, int32_t y, int32_t level)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return -1;
    const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
    if (level == 0)
        return TerrainClassOf(static_cast<int32_t>(word & CCellLayers::CellTypeMask));
    return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 0 : -1;
}

} // namespace

int32_t CMoveable::CanTypeStandOnCell(int32_t x, int32_t y, int32_t level, const CParRecord* type)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels || MarkOf(x, y, level) != MarkFree)
        return 0;
    const int32_t terrainClass = TerrainClassAt(x, y, level);
    if (terrainClass < 0)
        return 0;
    if (type == nullptr)
        return 0;
    if ((static_cast<uint32_t>(type->GetIntOr(UnitTypeFields::SurfaceBits, 0)) >> UnitTypeFields::StandsAnywhereShift &
         0xFF) != 0)
        return 1;
    return TerrainClassValue(type, terrainClass) != 0 ? 1 : 0;
}

int32_t CMoveable::TerrainClassValue(const CParRecord* type, int32_t terrainClass)
{
    if (type == nullptr || terrainClass < 0 || terrainClass >= UnitTypeFields::TerrainClasses)
        return 0;
    return type->GetIntOr(FieldTerrainFactors + terrainClass, 0);
}

int32_t CMoveable::CanStandOnCell(int32_t x, int32_t y, int32_t level)
{
    return CanTypeStandOnCell(x, y, level, m_pTypeRecord);
}

int32_t CMoveable::PlaceAtCellEx(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t value,
                                 int32_t registerIt, int32_t reinforcement)
{
    if (CanStandOnCell(x, y, level) == 0)
        return 0;
    const bool flyer = m_wMovementKind == MovementFlying;
    m_lean = 0;
    CScriptedActive::CreatePos(x, y, level, facing, value, registerIt);
    SetCellMark((m_dwMoveFlags & MoveBusy) != 0 ? MarkBusy : MarkStanding, x, y, level, 1, 0);
    UpdateMapVisibility(flyer ? FlyerMapMark : GroundMapMark, x, y, level, 1);

    m_stepTargetX = m_ptLoc.GetUX();
    m_stepTargetY = m_ptLoc.GetUY();
    m_stepTargetZ = static_cast<uint16_t>(m_ptLoc.GetHeight());
    m_destX = m_planDestX = static_cast<uint8_t>(x);
    m_destY = m_planDestY = static_cast<uint8_t>(y);
    m_targetFacing = m_turnBase = static_cast<uint8_t>(facing);
    m_curveCode = 255;
    m_wStepTicks = m_wStepLeft = 0;
    m_curveStart = 0;
    m_bySpinPhase = 0;
    m_wHeightTotal = m_wHeightTicks = 0;
    m_stepDX = m_stepDY = m_stepDZ = 0;
    m_lastFlightStepMoved = 0;
    m_stepDFacing = 0;
    m_curveSpan = 0;
    m_stepDx = m_stepDy = 0;
    m_dwDestFlags = static_cast<uint32_t>(facing) & ~DestNoFacing;
    if (!flyer && level > 0)
        m_dwDestFlags |= DestLevel | DestPlanLevel;
    if (flyer)
        m_dwMoveFlags |= MoveWithoutBand;
    m_airRoute = m_route = m_savedRoute = 0;
    ForgetRegionPath();
    makeWayGeneration = 0;
    makeWayCost = 0;
    m_stepCode = 0;
    m_wStepAux = 0;
    m_dwMoveFlags &= ~(MoveOnWay | MoveAheadReserved);
    // The cell placing leaves the height part of z 0. A unit placed while the game runs has no terrain pass after
    // it, but a load settles every unit: it takes the height of its ground now, or it would rise across a save.
    SettleOnGround();

    EndSpecialAction();
    if ((m_dwMoveFlags & MoveRegistered) == 0)
    {
        if (CPlayer* owner = GetPlayer())
            owner->OnUnitCreated(this, reinforcement != 0 ? ListedAsReinforcement : ListedByPlacing, nullptr);
        m_dwMoveFlags |= MoveRegistered;
    }
    // A flyer takes the lowest free air band of its cell and leaves its ground cell; with none free it stays
    // landed at its ground position.
    if (flyer && PlaceInLowestBand() != 0)
    {
        m_dwMoveFlags &= ~MoveWithoutBand;
        SetCellMark(MarkFree, x, y, level, 1, 0);
        m_stepTargetZ = static_cast<uint16_t>(m_ptLoc.GetHeight());
    }
    return 1;
}

int32_t CMoveable::CreatePos(int32_t cellX, int32_t cellY, int32_t level, int32_t alpha, int32_t value,
                             int32_t registerFlag)
{
    return PlaceAtCellEx(cellX, cellY, level, alpha, value, registerFlag, 0);
}

int32_t CMoveable::SettleOnGround()
{
    if (!IsPlaced() || m_wMovementKind == MovementFlying ||
        (m_dwMoveFlags & (MoveOnWay | MoveHeightChange | MoveDying | MoveDead)) != 0)
        return 0;
    CShort3 position = m_ptLoc;
    CByte3 direction = m_dir;
    FollowGround(*this, position, direction, m_ptLoc.GetLevel(), 1);
    if (position.GetUZ() == m_ptLoc.GetUZ())
        return 0;
    SetPositionRaw(position);
    m_stepTargetZ = static_cast<uint16_t>(m_ptLoc.GetHeight());
    return 1;
}

int32_t CMoveable::Relocate(int32_t x, int32_t y, int32_t level)
{
    if (!IsPlaced() || CanStandOnCell(x, y, level) == 0)
        return 0;
    LeaveGrid(1, 0);
    return PlaceAtCellEx(x, y, level, m_dir.x, 0, 0, 0);
}

bool CMoveable::IsHeldOnBlockedCell() const
{
    return (m_dwMoveFlags & MoveGuided) != 0 &&
           MarkOf(m_ptLoc.GetCellX(), m_ptLoc.GetCellY(), m_ptLoc.GetLevel()) == static_cast<uint32_t>(MarkBlocked);
}

int32_t CMoveable::ReRegisterNet()
{
    const int32_t result = CScriptedActive::ReRegisterNet();
    if (!IsPlaced() || (m_dwMoveFlags & (MoveDying | MoveDead)) != 0)
        return result;
    const bool flyer = m_wMovementKind == MovementFlying;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    UpdateMapVisibility(flyer ? FlyerMapMark : GroundMapMark, x, y, level, 1);
    if (IsHeldOnBlockedCell())
        return result;
    // A flyer in an air band puts its band marks back with the air bands; every other unit its cell mark.
    if (!flyer || (m_airRoute & 0xF0) == 0)
    {
        const int32_t mark = (m_dwMoveFlags & MoveOnWay) != 0 ? MarkReserved
                             : (m_dwMoveFlags & MoveBusy) != 0 ? MarkBusy
                                                               : MarkStanding;
        if ((m_dwMoveFlags & MoveAsleep) != 0)
            SetCellMarkWithHeight(mark, x, y, level, 1, m_wHeightOffset / 4, 0);
        else
            SetCellMark(mark, x, y, level, 1, 0);
    }
    else
        MarkAirRoute(1);
    // A flyer in the air reserves the cell ahead in its air route's bands, not on the ground.
    if ((m_dwMoveFlags & MoveAheadReserved) != 0 && !(flyer && (m_airRoute & 0xF0) != 0))
    {
        const int32_t head = unitroute::Head(m_route);
        SetCellMark(MarkReserved, x + DirectionDx[head], y + DirectionDy[head], level, 1, 0);
    }
    return result;
}

void CMoveable::LeaveGrid(int32_t withEffects, int32_t removedForGood)
{
    (void)removedForGood;
    const bool flyer = m_wMovementKind == MovementFlying;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if (!IsPlaced())
    {
        UpdateMapVisibility(flyer ? FlyerMapMark : GroundMapMark, x, y, level, 0);
        return;
    }
    if (!IsHeldOnBlockedCell())
    {
        UpdateMapVisibility(flyer ? FlyerMapMark : GroundMapMark, x, y, level, 0);
        // A flyer in the air holds bands, not its ground cell (a ground unit may stand there), nor the ground cell
        // ahead.
        const bool inAir = flyer && (m_airRoute & 0xF0) != 0;
        if (inAir)
            MarkAirRoute(0);
        else
            SetCellMark(MarkFree, x, y, level, 1, 0);
        if (withEffects != 0)
            SetPosition(m_ptLoc, m_dir, CMapObject::PositionLeave);
        if ((m_dwMoveFlags & MoveAheadReserved) != 0 && inAir)
            m_dwMoveFlags &= ~MoveAheadReserved;
        if ((m_dwMoveFlags & MoveAheadReserved) != 0)
        {
            // A guide's own cell (blocked) entered by a guided step keeps its mark.
            const int32_t head = unitroute::Head(m_route);
            const int32_t ax = x + DirectionDx[head];
            const int32_t ay = y + DirectionDy[head];
            if (MarkOf(ax, ay, level) != static_cast<uint32_t>(MarkBlocked))
                SetCellMark(MarkFree, ax, ay, level, 1, 0);
            m_dwMoveFlags &= ~MoveAheadReserved;
        }
        SetSequenceMarks(0);
    }
    NoticeWaitingUnitsOfLeaving(x, y, level);
    EndMovement();
}

void CMoveable::EndMovement()
{
    if ((m_dwMoveFlags & MoveOnWay) == 0)
        return;
    m_dwMoveFlags &= ~MoveOnWay;
    ClearStateFlags(MovingLook);
    ResumeRegeneration();
}

int32_t CMoveable::UnregisterNet(int32_t mode)
{
    AddRef();
    if ((m_dwMoveFlags & (MoveDying | MoveDead)) == 0)
        LeaveGrid(1, 0);
    PlayEffectPair(m_effectPairA, -1, 0, 0, 0, 0);
    PlayEffectPair(m_effectPairB, -1, 0, 0, 0, 0);
    if ((m_dwMoveFlags & MoveRegistered) != 0)
    {
        m_dwMoveFlags &= ~MoveRegistered;
        if (CPlayer* owner = GetPlayer())
            owner->OnUnitDestroyed(this, ListedByPlacing);
    }
    CScriptedActive::UnregisterNet(mode);
    return Release();
}
