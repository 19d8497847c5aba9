// Walking units: a walk is cut into steps (turn, start off, pass a cell, settle, wait, stop), each of a whole number
// of ticks fixed when it starts; position, facing, lean and frame are interpolated tick by tick. The marks a unit
// leaves on the cells it holds are written here too.
#include "app/state/CGame.h"
#include "objects/CCommand.h"
#include "objects/CParRecord.h"
#include "objects/CellLookups.h"
#include "objects/GroundFollowing.h"
#include "objects/units/CMoveable.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace unitwalk;

// The step kinds.
enum : int32_t
{
    // Geometry of the kinds: a start-off leads from a cell centre to the entry place of the next
    // cell, a pass from one entry place to the next, and a settle from an entry place to the
    // centre. Turn, wait and stop do not move the unit.
    StepTurn = 0,
    StepStartOff = 1,
    StepSettle = 2,
    StepPass = 3,
    StepWait = 4,
    StepStop = 5,
};

// Helpers for PlanNextStep, AdvanceStep and the cell marks. They hold no state of their own; what
// a step needs from tick to tick is kept in the unit.
struct UnitWalk
{
    // Curve codes below CurveLinear name a curve to look up. Both values from there on mean
    // straight interpolation in AdvanceStep.
    static constexpr uint8_t CurveNone = 255;
    static constexpr uint8_t CurveLinear = 254;
    static constexpr int32_t CurveSpan = 48;
    static constexpr int32_t RunningAnimation = 8;
    static constexpr int32_t WaitPoseAnimation = 5;
    static constexpr int32_t CamouflagedWaitPoseAnimation = 16;
    static constexpr int32_t CamouflagedStandAnimation = 4;
    static constexpr uint8_t MovingLook = 0x10;
    static constexpr int32_t UnitMapMark = 16;
    static constexpr int32_t HurryTicks = 100;
    static constexpr int32_t LongWait = 3840;
    static constexpr int32_t LongWaitKept = 200;
    static constexpr uint8_t NoticeMadeWay = 0xF;
    static constexpr int32_t OwnPoint = 77;
    // The step length is kept in 16-bit fields, so a longer one would wrap.
    static constexpr int32_t MaxStepTicks = 65535;

    // The cell type of a level at a cell: level 0 the cell word's type; level 1 type 0 where the level exists, else 15.
    static int32_t CellTypeAt(int32_t x, int32_t y, int32_t level)
    {
        if (!IsCellInside(x, y))
            return 15;
        const uint32_t word = CellLayers().cellWord[CellIndex(x, y)];
        if (level == 0)
            return static_cast<int32_t>(word & CCellLayers::CellTypeMask);
        return (word & (1u << (CCellLayers::LevelPresentShift + level))) != 0 ? 0 : 15;
    }

    static uint32_t MarkAt(int32_t x, int32_t y, int32_t level)
    {
        if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
            return 0;
        return CellOccupancy(CellLayers().cellWord[CellIndex(x, y)], level);
    }

    static bool IsWater(int32_t cellType) { return cellType >= 8 && cellType <= 10; }
    static bool IsShallow(int32_t cellType) { return cellType == 1 || cellType == 3; }

    static int32_t TypeField(const CMoveable& unit, int32_t field, int32_t fallback)
    {
        return unit.m_pTypeRecord != nullptr ? unit.m_pTypeRecord->GetIntOr(field, fallback) : fallback;
    }
    static uint32_t TypeFlags(const CMoveable& unit)
    {
        return static_cast<uint32_t>(TypeField(unit, CMoveable::FieldUnitFlags, 0));
    }
    static bool AnimatedTurning(const CMoveable& unit)
    {
        return (TypeFlags(unit) & CMoveable::TypeFlagAnimatedTurning) != 0;
    }
    static bool Camouflaged(const CMoveable& unit) { return (unit.m_dwMoveFlags & CMoveable::MoveCamouflaged) != 0; }
    // MoveHurryOff cancels only the temporary hurry; a unit with MoveHurry set counts as hurrying
    // regardless.
    static bool InHurry(const CMoveable& unit)
    {
        const uint32_t flags = unit.m_dwMoveFlags;
        return (flags & CMoveable::MoveHurry) != 0 ||
               ((flags & CMoveable::MoveHurryForAWhile) != 0 && (flags & CMoveable::MoveHurryOff) == 0);
    }

    // The terrain step factor of a cell for the unit (1 for a cell type without terrain class).
    static uint32_t FactorAt(CMoveable& unit, int32_t x, int32_t y, int32_t level, int32_t cellType)
    {
        const int32_t terrainClass = TerrainClassOf(cellType);
        if (terrainClass < 0)
            return 1;
        return unit.GetTerrainStepFactor(terrainClass, x, y, level) & 0xFFFF;
    }

    // A frame is taken only below the main mesh's frame count.
    static void SetFrame(CMoveable& unit, uint16_t frame)
    {
        if (frame < unit.GetChannelLength(0))
            unit.m_awFrames[0] = frame;
    }

    // The pose of a unit that waits to walk on: the first frame of the walk lead-in.
    static void WaitPose(CMoveable& unit)
    {
        const uint16_t first = static_cast<uint16_t>(
            unit.GetAnimation(Camouflaged(unit) ? CamouflagedWaitPoseAnimation : WaitPoseAnimation).first);
        unit.m_wAnimLast = first;
        SetFrame(unit, first);
    }

    // The running loop of hurry mode, or the walk-table entry.
    static void WalkAnimation(CMoveable& unit, int32_t index)
    {
        if (InHurry(unit) && !Camouflaged(unit))
        {
            if ((unit.m_dwAnimFlags & CMoveable::AnimRunning) != 0)
                return;
            unit.m_dwAnimFlags =
                (unit.m_dwAnimFlags | CMoveable::AnimRunning) & ~(CMoveable::AnimLeadIn | CMoveable::AnimLoop);
            const UnitAnimation running = unit.GetAnimation(RunningAnimation);
            unit.m_wAnimFirst = static_cast<uint16_t>(running.first);
            unit.m_wAnimLast = static_cast<uint16_t>(running.last);
            SetFrame(unit, unit.m_wAnimFirst);
            unit.m_wAnimDelta = static_cast<int16_t>(unit.m_wAnimFirst <= unit.m_wAnimLast ? 1 : -1);
            return;
        }
        unit.m_dwAnimFlags &= ~CMoveable::AnimRunning;
        unit.SelectAnimation(index, 0);
    }

    // The running loop's next frame: from its last frame back to its first.
    static void NextRunningFrame(CMoveable& unit)
    {
        if (unit.m_awFrames[0] == unit.m_wAnimLast)
            SetFrame(unit, static_cast<uint16_t>(unit.GetAnimation(RunningAnimation).first));
        else
            SetFrame(unit, static_cast<uint16_t>(unit.m_awFrames[0] + unit.m_wAnimDelta));
    }

    // Sets position and facing through the map object (grid buckets and owner counts move with it), on the ground.
    static void Place(CMoveable& unit, uint16_t x, uint16_t y, uint8_t facing)
    {
        CShort3 position = unit.m_ptLoc;
        position.SetU(x, y, unit.m_ptLoc.GetUZ());
        CByte3 direction = unit.m_dir;
        direction.x = facing;
        FollowGround(unit, position, direction, unit.m_ptLoc.GetLevel(), 0);
        if (unit.IsPlaced())
            unit.SetPosition(position, direction, CMapObject::PositionEnter | CMapObject::PositionLeave);
        else
        {
            unit.SetPositionRaw(position);
            unit.SetDirectionRaw(direction);
        }
    }

    static void PauseRegeneration(CMoveable& unit) { unit.m_flags &= ~CActive::FlagHPRegen; }
    // Counterpart of the pause at the start of a walk. The flag comes back only for types with a
    // regeneration period, so a walk cannot give regeneration to a unit that never had it.
    static void ResumeRegeneration(CMoveable& unit)
    {
        if (TypeField(unit, CActive::FieldHPRegenPeriod, 0) != 0)
            unit.m_flags |= CActive::FlagHPRegen;
    }

    static void StopPair(CMoveable& unit, CGeneric** pair) { unit.PlayEffectPair(pair, -1, 0, 0, 0, 0); }

    // The terrain effect pair for the cell alone: water, shallow water or none.
    static void TerrainEffectForCell(CMoveable& unit, int32_t cellType)
    {
        const int32_t water = TypeField(unit, CMoveable::FieldWaterEffect, -1);
        const int32_t shallow = TypeField(unit, CMoveable::FieldShallowEffect, -1);
        if (IsWater(cellType) && water != -1)
            unit.PlayEffectPair(unit.m_effectPairA, water, 68, 69, 0, 0);
        else if (IsShallow(cellType) && shallow != -1)
            unit.PlayEffectPair(unit.m_effectPairA, shallow, 64, 65, 0, 0);
        else
            StopPair(unit, unit.m_effectPairA);
    }

    static bool IsDestinationCell(const CMoveable& unit, int32_t x, int32_t y, int32_t level)
    {
        const int32_t destLevel = (unit.m_dwDestFlags & CMoveable::DestLevel) != 0 ? 1 : 0;
        return x == unit.m_destX && y == unit.m_destY && level == destLevel;
    }

    // The unit has just entered a cell on an entry place: the marks move on from the cell behind it.
    static void EnterCell(CMoveable& unit, int32_t x, int32_t y, int32_t level, int32_t cellType)
    {
        const int32_t back = Opposite[unitroute::Head(unit.m_route)];
        const int32_t bx = x + DirectionDx[back];
        const int32_t by = y + DirectionDy[back];
        if (MarkAt(bx, by, level) == CMoveable::MarkReserved)
            unit.SetCellMark(CMoveable::MarkFree, bx, by, level, 1, 0);
        if (!((unit.m_dwMoveFlags & CMoveable::MoveGuided) != 0 && MarkAt(x, y, level) == CMoveable::MarkBlocked))
            unit.SetCellMark(CMoveable::MarkReserved, x, y, level, 1, IsDestinationCell(unit, x, y, level) ? 0 : 1);
        unit.m_dwMoveFlags &= ~CMoveable::MoveAheadReserved;
        unit.UpdateMapVisibility(UnitMapMark, bx, by, level, 0);
        unit.UpdateMapVisibility(UnitMapMark, x, y, level, 1);
        unit.TrackEffect(cellType, unit.m_ptLoc.GetUX(), unit.m_ptLoc.GetUY(), level);
        const int32_t behindType = CellTypeAt(bx, by, level);
        const int32_t water = TypeField(unit, CMoveable::FieldWaterEffect, -1);
        const int32_t shallow = TypeField(unit, CMoveable::FieldShallowEffect, -1);
        // The effect starts on the border from dry ground and then runs on: going from one water
        // cell to the next does not restart it. The shallow branch does the same for its own
        // cells.
        if (IsWater(cellType) && water != -1)
        {
            if (!IsWater(behindType))
                unit.PlayEffectPair(unit.m_effectPairA, water, 68, 69, 0, 0);
        }
        else if (IsShallow(cellType) && shallow != -1)
        {
            if (!(level == 0 && IsShallow(behindType)))
                unit.PlayEffectPair(unit.m_effectPairA, shallow, 64, 65, 0, 0);
        }
        else
            StopPair(unit, unit.m_effectPairA);
        // The move between grid buckets, with the owner's counts, is made by the position change at the step's end.
    }

    // A fresh start from a centre: the unit is (again) on its way.
    static void PutOnWay(CMoveable& unit, int32_t x, int32_t y, int32_t level, int32_t cellType)
    {
        unit.m_dwMoveFlags |= CMoveable::MoveOnWay;
        if (!((unit.m_dwMoveFlags & CMoveable::MoveGuided) != 0 && MarkAt(x, y, level) == CMoveable::MarkBlocked))
            unit.SetCellMark(CMoveable::MarkReserved, x, y, level, 1, 1);
        unit.SetStateFlags(MovingLook);
        PauseRegeneration(unit);
        const int32_t motion = TypeField(unit, CMoveable::FieldMotionEffect, -1);
        if (motion != -1)
            unit.PlayEffectPair(unit.m_effectPairB, motion, 66, 67, 0, 0);
        TerrainEffectForCell(unit, cellType);
    }

    // Whether the command after the current one in the list is a move that keeps the unit walking.
    static bool WalkCommandFollows(const CMoveable& unit)
    {
        const CPtrArray<CCommand>& list = unit.GetCommandList();
        const int32_t index = unit.GetCommandIndex() == CActive::ListStartsNext ? 0 : unit.GetCommandIndex() + 1;
        if (index < 0 || index >= list.GetSize() || list[index] == nullptr)
            return false;
        switch (list[index]->m_nCom)
        {
        case 7:
        case 8:
        case 9:
        case 14:
        case 100:
        case 106:
            return true;
        default:
            return false;
        }
    }

    // Ends a walk at a cell centre. The block for the on-way flag runs once per walk, so a unit
    // that is already standing does not have its mark, regeneration and effects set again.
    static void Stop(CMoveable& unit, int32_t x, int32_t y, int32_t level, int32_t cellType)
    {
        unit.m_curveCode = CurveNone;
        unit.SetSequenceMarks(0);
        uint32_t& flags = unit.m_dwMoveFlags;
        if ((flags & CMoveable::MoveOnWay) != 0)
        {
            flags &= ~CMoveable::MoveOnWay;
            if (unit.GetRollMode() == CMoveable::RollSways)
                unit.m_dir.z = 0;
            if (!((flags & CMoveable::MoveGuided) != 0 && MarkAt(x, y, level) == CMoveable::MarkBlocked))
                unit.SetCellMark((flags & CMoveable::MoveBusy) != 0 ? CMoveable::MarkBusy : CMoveable::MarkStanding,
                                 x, y, level, 1, 0);
            unit.ClearStateFlags(MovingLook);
            ResumeRegeneration(unit);
            StopPair(unit, unit.m_effectPairB);
            const int32_t idle = TypeField(unit, CMoveable::FieldWaterIdleEffect, -1);
            if (IsWater(cellType) && idle != -1)
                unit.PlayEffectPair(unit.m_effectPairA, idle, 68, 69, 0, 0);
            else
                StopPair(unit, unit.m_effectPairA);
        }
        // Destination and planned destination become the cell the unit stands on, so nothing is
        // left to walk to. A guided unit keeps its destination.
        if ((flags & CMoveable::MoveGuided) == 0)
        {
            unit.m_destX = unit.m_planDestX = static_cast<uint8_t>(x);
            unit.m_destY = unit.m_planDestY = static_cast<uint8_t>(y);
            unit.m_dwDestFlags = (unit.m_dwDestFlags & ~(CMoveable::DestLevel | CMoveable::DestPlanLevel)) |
                                 (level != 0 ? CMoveable::DestLevel | CMoveable::DestPlanLevel : 0);
        }
        if ((flags & CMoveable::MoveKeepsPose) == 0)
        {
            const bool running = (unit.m_dwAnimFlags & CMoveable::AnimRunning) != 0;
            unit.m_dwAnimFlags &= ~(CMoveable::AnimRunning | CMoveable::AnimLeadIn | CMoveable::AnimLoop);
            flags &= ~CMoveable::MoveRunFrameKept;
            // Three possible poses: a runner with both hurry flags set keeps its running frame, a
            // unit with another walk next in its list takes the wait pose so that it does not
            // stand up between two moves, and any other takes its standing frame.
            if (running && (flags & CMoveable::MoveHurry) != 0 && (flags & CMoveable::MoveHurryOff) != 0)
                flags |= CMoveable::MoveRunFrameKept;
            else if (WalkCommandFollows(unit))
                WaitPose(unit);
            else
                unit.SetStandingFrame(1);
        }
        unit.ForgetRegionPath();
    }

    // The turn done in one step toward a difference u: all of it for body kind 1 or below 32, else 32 toward it
    // (toward larger angles for u = -128).
    static int32_t TurnPart(int32_t u, int32_t bodyKind)
    {
        if (bodyKind == 1 || std::abs(u) < 32)
            return u;
        return u > 0 || u == -128 ? 32 : -32;
    }

    // The base time of a turn by the whole difference u on a cell of the factor.
    static float TurnBase(const UnitStepTiming& timing, int32_t u, uint32_t factor)
    {
        const int32_t size = std::abs(u);
        const int32_t k = size >> 5;
        if (k > 0)
            return (1.0f + static_cast<float>(size - 32 * k) / 32.0f) * static_cast<float>(timing.turn[k - 1]);
        float base = static_cast<float>(size) / 32.0f * static_cast<float>(timing.turn[0]);
        // A small turn whose time would be cut to 0 ticks is raised to just over one. With factor
        // 4 the base becomes 2.1; the scaled value 8, times 8, over 64, is one tick.
        if (factor != 0 && static_cast<int64_t>(base * static_cast<float>(factor) * 8.0f / 64.0f) == 0)
            base = 64.0f / (8.0f * static_cast<float>(factor)) + 0.1f;
        return base;
    }

    // M before its multiplier: trunc(factor x base), 0 where that is no number.
    static int64_t Scaled(uint32_t factor, float base)
    {
        const float product = static_cast<float>(factor) * base;
        return std::isfinite(product) ? static_cast<int64_t>(product) : 0;
    }

    // The multiplier of a kind-1 to kind-3 step: its curve's, else straight along or across the grid by w.
    static int64_t StepMultiplier(const UnitStepTiming& timing, uint8_t curveCode, int32_t w)
    {
        if (curveCode < CurveLinear)
            return timing.curveFactor[std::min<int32_t>(curveCode & 0xF, UnitCurveFactors - 1)];
        return w / 4 == 0 ? timing.straightFactor : timing.diagonalFactor;
    }

    // The lower bound of 1 matters as much as the upper: AdvanceStep divides by the length.
    static int32_t ClampLength(int64_t length)
    {
        return static_cast<int32_t>(std::clamp<int64_t>(length, 1, MaxStepTicks));
    }

    // The target lies in the neighbouring cell, at the place opposite to the direction of travel,
    // which is the side the unit comes in from. Positions count 256 per cell: from column 10 with
    // a step of 1, x is 11 * 256 plus the low part of that place.
    static void EntryPlaceToward(int32_t x, int32_t y, int32_t w, uint16_t& outX, uint16_t& outY)
    {
        const int32_t place = Opposite[w];
        outX = static_cast<uint16_t>((x + DirectionDx[w]) * 256 + PlaceLowX[place]);
        outY = static_cast<uint16_t>((y + DirectionDy[w]) * 256 + PlaceLowY[place]);
    }

    // The end of the running step.
    static void EndStep(CMoveable& unit)
    {
        Place(unit, unit.m_stepTargetX, unit.m_stepTargetY, unit.m_targetFacing);
        if ((unit.m_dwAnimFlags & CMoveable::AnimRunning) != 0)
            NextRunningFrame(unit);
        else if ((unit.m_dwAnimFlags & (CMoveable::AnimLeadIn | CMoveable::AnimLoop)) != 0)
            unit.AdvanceAnimation();
        else
            SetFrame(unit, unit.m_wAnimLast);
        // An animated turn shows its turning through frames while the facing stays put. Now that
        // the facing has been set, the standing frame has to replace the last turning frame.
        if (AnimatedTurning(unit) && unit.m_stepDX == 0 && unit.m_stepDY == 0 && unit.m_stepDFacing != 0)
            unit.SetStandingFrame(1);
    }
};

int32_t CMoveable::GetBodyKind() const
{
    return UnitWalk::TypeField(*this, FieldBodyKind, 0) & 0xFF;
}

// A flyer on the ground counts as a walker, so it writes command sequences to the cells like other
// ground units.
int32_t CMoveable::GetWalkMovementKind() const
{
    if (m_wMovementKind == MovementFlying && (m_dwMoveFlags & MoveFlyerOnGround) != 0)
        return 0;
    return m_wMovementKind;
}

// The lowest set bit of the variants picks the animation: bits 1 and 2 set give animation 1, none
// set gives 0. If the frame lies beyond the mesh's frame count, neither the current nor the last
// frame changes.
void CMoveable::SetStandingFrame(int32_t alsoEnd)
{
    int32_t animation = 0;
    if (UnitWalk::Camouflaged(*this))
        animation = UnitWalk::CamouflagedStandAnimation;
    else
    {
        for (int32_t bit = 0; bit < 4; ++bit)
        {
            if ((m_walkVariants & (1u << bit)) != 0)
            {
                animation = bit;
                break;
            }
        }
    }
    const uint16_t first = static_cast<uint16_t>(GetAnimation(animation).first);
    if (first >= GetChannelLength(0))
        return;
    m_awFrames[0] = first;
    if (alsoEnd != 0)
        m_wAnimLast = first;
}

void CMoveable::SetCellMark(int32_t mark, int32_t x, int32_t y, int32_t level, int32_t withHeight,
                            int32_t withSequence)
{
    SetCellMarkWithHeight(mark, x, y, level, withHeight, m_wHeightOffset, withSequence);
}

// Changes the occupancy of one level within the cell word. The level tag is rewritten too: it gets
// the command sequence only for a reservation by a non-flying unit with a script command, and 0
// otherwise, so any other mark also wipes an old sequence.
void CMoveable::SetCellMarkWithHeight(int32_t mark, int32_t x, int32_t y, int32_t level, int32_t withHeight,
                                      int32_t heightOffset, int32_t withSequence)
{
    if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
        return;
    CCellLayers& layers = CellLayers();
    const int32_t index = CellIndex(x, y);
    layers.cellWord[index] = WithCellOccupancy(layers.cellWord[index], level, static_cast<uint32_t>(mark));
    const CCommand* command = GetScriptCommand();
    const bool sequence =
        mark == MarkReserved && withSequence != 0 && GetWalkMovementKind() != MovementFlying && command != nullptr;
    layers.levelTag[level][index] = sequence ? command->m_wSequence : 0;
    if (withHeight != 0)
        SetCellOccupancyAndHeight(mark, x, y, level, heightOffset);
}

// Writes the current command's sequence, or 0 to clear it, to the unit's own cell and to the cell
// ahead if that is reserved. The unit must stand inside the map; just the cell ahead, which may
// lie past the edge, is tested.
void CMoveable::SetSequenceMarks(int32_t on)
{
    if (GetWalkMovementKind() == MovementFlying)
        return;
    const int32_t level = m_ptLoc.GetLevel();
    if (level < 0 || level >= CCellLayers::Levels)
        return;
    const CCommand* command = GetScriptCommand();
    const uint16_t sequence = on != 0 && command != nullptr ? command->m_wSequence : 0;
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    CellLayers().levelTag[level][CellIndex(x, y)] = sequence;
    if ((m_dwMoveFlags & MoveAheadReserved) != 0)
    {
        const int32_t head = unitroute::Head(m_route);
        const int32_t ax = x + DirectionDx[head];
        const int32_t ay = y + DirectionDy[head];
        if (IsCellInside(ax, ay))
            CellLayers().levelTag[level][CellIndex(ax, ay)] = sequence;
    }
}

// Chooses the next step and stores its target, length, curve and animation for AdvanceStep to
// play. The unit must have finished its last step, so it is at an entry place or at a centre; the
// two cases have different kinds of step open to them. The result is 1 in every case.
int32_t CMoveable::PlanNextStep()
{
    const uint16_t x = m_ptLoc.GetUX();
    const uint16_t y = m_ptLoc.GetUY();
    const int32_t cx = x >> 8;
    const int32_t cy = y >> 8;
    const int32_t level = m_ptLoc.GetLevel();
    const int32_t cellType = UnitWalk::CellTypeAt(cx, cy, level);
    const int32_t place = PlaceOf(x, y);
    const uint8_t facing = m_dir.x;
    const int32_t ownDirection = DirectionOfFacing(facing);
    const int32_t bodyKind = GetBodyKind();
    const UnitStepTiming timing = ReadUnitStepTiming(m_pAnimRec);

    int32_t kind = StepStop;
    int32_t w = 0;
    int32_t u = 0;
    int32_t minTicks = -1;
    int32_t waitTicks = 0;
    bool fresh = false;
    if (place < PlaceCentre)
    {
        UnitWalk::EnterCell(*this, cx, cy, level, cellType);
        w = NextRouteDirection(cx, cy, level, 1, minTicks);
        // Settling is the fallback at an entry place. If the route gives no direction, whether for
        // a stop, an arrival or a wait, or if the next direction leads back, the unit first goes
        // to the centre, where the route is asked again. Otherwise the pass code gives the curve.
        kind = StepSettle;
        if (w >= 0 && w < Directions && PassCode[place][w] != CodeBack)
        {
            kind = StepPass;
            m_curveCode = PassCode[place][w];
        }
    }
    else
    {
        // After a pure turn the unit is already on its way, so the start-up work is not repeated
        // between the parts of a longer turn. After any other step, a wait included, the centre
        // counts as a fresh start.
        fresh = !(m_stepDX == 0 && m_stepDY == 0 && m_stepDFacing != 0);
        w = NextRouteDirection(cx, cy, level, 0, minTicks);
        if (w >= 0 && w < Directions)
        {
            // The cast to eight bits wraps the difference to the shorter way round: an angle of 16
            // seen from facing 240 gives 32, not -224.
            u = static_cast<int8_t>(DirectionAngle[w] - facing);
            m_curveCode = UnitWalk::CurveNone;
            kind = u == 0 ? StepStartOff : StepTurn;
        }
        else if (w == RouteStop)
            kind = StepStop;
        else if (w == RouteArrived)
        {
            // The low byte of the destination flags is the facing wanted on arrival. The unit
            // turns toward it, in several steps if needed, and stops once it matches or if no
            // facing was asked for.
            const uint8_t wanted = static_cast<uint8_t>(m_dwDestFlags);
            if ((m_dwDestFlags & DestNoFacing) == 0 && wanted != facing)
            {
                kind = StepTurn;
                u = static_cast<int8_t>(wanted - facing);
                m_route = unitroute::WithHead(m_route, DirectionOfFacing(wanted)) | unitroute::FlagB;
            }
            else
            {
                if ((m_dwDestFlags & DestNoHold) == 0)
                    SetYielding(0);
                kind = StepStop;
            }
        }
        else
        {
            // Any other result is a waiting time with its sign turned: -40 means 40 ticks. If the
            // unit does not yet face the route head, has no directions counted in its route and no
            // wait flag set, it uses the time to turn that way instead.
            waitTicks = -w;
            const int32_t head = unitroute::Head(m_route);
            if ((m_dwMoveFlags & MoveWaitKinds) != 0 || unitroute::Count(m_route) > 0 || head == ownDirection)
                kind = StepWait;
            else
            {
                kind = StepTurn;
                u = static_cast<int8_t>(DirectionAngle[head] - facing);
            }
        }
    }

    // The temporary hurry ends more than 100 ticks after the kept tick. The running animation goes
    // with it, unless MoveHurry is set and keeps the unit running.
    if ((m_dwMoveFlags & MoveHurryForAWhile) != 0 &&
        static_cast<int32_t>(CGame::GetGameTick() - GetKeptTick()) > UnitWalk::HurryTicks)
    {
        m_dwMoveFlags &= ~MoveHurryForAWhile;
        if ((m_dwMoveFlags & MoveHurry) == 0)
            m_dwAnimFlags &= ~AnimRunning;
    }

    const uint32_t factor = UnitWalk::FactorAt(*this, cx, cy, level, cellType);
    uint16_t targetX = x;
    uint16_t targetY = y;
    uint8_t targetFacing = facing;
    int64_t m = 0;
    switch (kind)
    {
    case StepTurn:
    {
        targetFacing = static_cast<uint8_t>(facing + UnitWalk::TurnPart(u, bodyKind));
        m_curveCode = UnitWalk::CurveNone;
        m = UnitWalk::Scaled(factor, UnitWalk::TurnBase(timing, u, factor));
        // Turn animations come as four sizes, with 4 added for negative turns. A difference of -70
        // gives k = 2 and entry 1 + 4 = 5. The half turn of -128 stays among the positive ones
        // with entry 3, as TurnPart turns it that way.
        const int32_t k = std::abs(u) >> 5;
        SelectAnimation(0, std::max(k - 1, 0) + (u < 0 && u != -128 ? 4 : 0));
        m_dwAnimFlags &= ~AnimRunning;
        break;
    }
    case StepStartOff:
        UnitWalk::EntryPlaceToward(cx, cy, w, targetX, targetY);
        targetFacing = DirectionAngle[w];
        m_curveStart = UnitWalk::CurveSpan;
        m_curveSpan = UnitWalk::CurveSpan;
        UnitWalk::WalkAnimation(*this, 1);
        if (bodyKind == 1)
            m_curveCode = UnitWalk::CurveNone;
        m = static_cast<int64_t>(factor) * timing.startOff;
        break;
    case StepSettle:
        targetX = static_cast<uint16_t>(cx * 256 + 128);
        targetY = static_cast<uint16_t>(cy * 256 + 128);
        // A settling curve is read from its far end back toward its start, hence the start of 0
        // and the negative span. The code depends on the unit's present direction, because it
        // comes in along that one.
        m_curveStart = 0;
        m_curveSpan = -UnitWalk::CurveSpan;
        m_curveCode = static_cast<uint8_t>(SettleCode[ownDirection] | CodeReversed);
        UnitWalk::WalkAnimation(*this, 2);
        if (bodyKind == 1)
            m_curveCode = UnitWalk::CurveNone;
        m = static_cast<int64_t>(factor) * timing.settle;
        break;
    case StepPass:
        UnitWalk::EntryPlaceToward(cx, cy, w, targetX, targetY);
        targetFacing = DirectionAngle[w];
        if (m_curveCode < UnitWalk::CurveLinear)
        {
            // Reversed codes run through the curve points backwards, so start and span change
            // along with them. With a straight code the two values are not used.
            const bool reversed = (m_curveCode & CodeReversed) != 0;
            m_curveStart = reversed ? 0 : UnitWalk::CurveSpan;
            m_curveSpan = static_cast<int8_t>(reversed ? -UnitWalk::CurveSpan : UnitWalk::CurveSpan);
        }
        else
            m_curveStart = 0, m_curveSpan = 0;
        UnitWalk::WalkAnimation(*this, 3);
        m = static_cast<int64_t>(factor) * timing.pass;
        break;
    case StepWait:
        m_curveCode = UnitWalk::CurveLinear;
        m_curveStart = 0;
        m_curveSpan = 0;
        // The wait pose is taken only when a walking animation was running; a unit that was
        // already waiting or standing keeps its frame.
        if ((m_dwAnimFlags & (AnimRunning | AnimLeadIn | AnimLoop)) != 0)
        {
            m_dwAnimFlags &= ~(AnimRunning | AnimLeadIn | AnimLoop);
            UnitWalk::WaitPose(*this);
        }
        // The factor of 8 here, the 8 applied below and the division by 64 cancel out, so a wait
        // of 40 gives 320, then 2560, and 40 ticks in the end.
        m = 8 * static_cast<int64_t>(waitTicks);
        break;
    // m stays 0 for a stop, so the clamp gives it a length of one tick unless minTicks asks for
    // more.
    default:
        UnitWalk::Stop(*this, cx, cy, level, cellType);
        break;
    }
    if (fresh && kind != StepStop && IsPlaced())
        UnitWalk::PutOnWay(*this, cx, cy, level, cellType);

    // From here on m counts 64ths of a tick. For turns, a terrain factor of 8 is neutral: 8 * 20 *
    // 8 / 64 = 20 ticks. Moving steps take the multiplier of their curve or direction in place of
    // the 8.
    if (kind == StepTurn || kind == StepWait || kind == StepStop)
        m *= 8;
    else
        m *= UnitWalk::StepMultiplier(timing, m_curveCode, w);
    int64_t length = m / 64;
    if (minTicks > 0 && kind != StepTurn)
        length = std::max<int64_t>(length, minTicks);
    int32_t ticks = UnitWalk::ClampLength(length);
    // GetMoveTicks is applied to steps that cover ground, not to turns, waits and stops. Its
    // result is clamped again, since it must still fit the 16-bit fields and be at least 1.
    if (kind != StepTurn && kind != StepWait && kind != StepStop)
        ticks = UnitWalk::ClampLength(GetMoveTicks(ticks));
    // For an animated turn the length is the number of frames between first and last, so that the
    // animation plays one frame a tick. If both are the same, the computed time stays.
    if (kind == StepTurn && UnitWalk::AnimatedTurning(*this))
    {
        const int32_t animated = std::abs(static_cast<int32_t>(m_wAnimLast) - static_cast<int32_t>(m_wAnimFirst));
        if (animated > 0)
            ticks = animated;
    }
    m_wStepTicks = static_cast<uint16_t>(ticks);
    m_wStepLeft = static_cast<uint16_t>(ticks);

    m_stepTargetX = targetX;
    m_stepTargetY = targetY;
    m_targetFacing = targetFacing;
    // The signs differ on purpose: position is target minus start, facing is start minus target.
    // AdvanceStep accordingly subtracts the remaining part of the position but adds the remaining
    // part of the facing.
    m_stepDX = static_cast<int16_t>(targetX - x);
    m_stepDY = static_cast<int16_t>(targetY - y);
    m_stepDFacing = static_cast<int8_t>(facing - targetFacing);
    // Without a running, lead-in or loop animation the frame is interpolated over the step, and
    // this is the distance from the present frame to the last.
    if ((m_dwAnimFlags & (AnimRunning | AnimLeadIn | AnimLoop)) == 0)
        m_wAnimDelta = static_cast<int16_t>(m_wAnimLast - m_awFrames[0]);
    return 1;
}

// Plays one tick of the step; the result is 1 while it runs and 0 once it has ended. The place is
// worked out backwards from the target by the ticks left: target 1000, distance 100, and 3 of 10
// ticks left give 970. Nothing is added up from tick to tick, so no rounding error grows.
int32_t CMoveable::AdvanceStep()
{
    if (m_wStepLeft == 0)
        return 0;
    --m_wStepLeft;
    // A step of no length (only a damaged save holds one) ends at once instead of being divided by.
    if (m_wStepLeft == 0 || m_wStepTicks == 0)
    {
        m_wStepLeft = 0;
        UnitWalk::EndStep(*this);
        return 0;
    }
    if (m_wStepLeft == 1)
        SetScriptSleep(0);
    const int64_t r = m_wStepLeft;
    const int64_t t = m_wStepTicks;
    const uint8_t oldFacing = m_dir.x;
    uint16_t x;
    uint16_t y;
    uint8_t facing;
    if (m_curveCode < UnitWalk::CurveLinear)
    {
        // Half way through 12 ticks, both directions give index 23. With 3 ticks left, a forward
        // curve is at 48 - 12 - 1 = 35 and a reversed one at 0 + 12 - 1 = 11. The points are
        // offsets from the centre of the cell the unit is in.
        const int32_t index = static_cast<int32_t>(m_curveStart - m_curveSpan * r / t - 1);
        const CurvePoint point = MapCurvePoint(m_curveCode, index);
        x = static_cast<uint16_t>(m_ptLoc.GetCellX() * 256 + 128 + point.dx);
        y = static_cast<uint16_t>(m_ptLoc.GetCellY() * 256 + 128 + point.dy);
        facing = point.facing;
    }
    else
    {
        x = static_cast<uint16_t>(m_stepTargetX - m_stepDX * r / t);
        y = static_cast<uint16_t>(m_stepTargetY - m_stepDY * r / t);
        // During an animated turn the stored facing does not change until EndStep, because the
        // frames already show the turning; changing both would turn the unit twice on screen.
        // GetDisplayFacing gives the angle in between.
        const bool pureTurn = m_stepDX == 0 && m_stepDY == 0 && m_stepDFacing != 0;
        facing = pureTurn && UnitWalk::AnimatedTurning(*this)
                     ? oldFacing
                     : static_cast<uint8_t>(m_targetFacing + m_stepDFacing * r / t);
    }
    if ((m_dwAnimFlags & AnimRunning) != 0)
        UnitWalk::NextRunningFrame(*this);
    else if ((m_dwAnimFlags & (AnimLeadIn | AnimLoop)) != 0)
        AdvanceAnimation();
    else
        UnitWalk::SetFrame(*this, static_cast<uint16_t>(m_wAnimLast - m_wAnimDelta * r / t));
    if (m_stepDX != 0 || m_stepDY != 0)
    {
        // The lean moves by 1 a tick toward four times the facing change of this tick. A change of
        // 3 aims at 12, reached after 12 such ticks. Without movement it goes back to 0 at the
        // same pace.
        const int32_t d = static_cast<int8_t>(facing - oldFacing) * 4 - m_lean;
        if (d < 0)
            --m_lean;
        else if (d > 0)
            ++m_lean;
    }
    else if (m_lean != 0)
        m_lean = static_cast<int8_t>(m_lean > 0 ? m_lean - 1 : m_lean + 1);
    UnitWalk::Place(*this, x, y, facing);
    // A very long wait is cut short: one of 5000 ticks ends after 201, when fewer than 4800 are
    // left. Setting the count to 1 makes the next call finish the step normally, so that a new one
    // can be planned.
    if (m_wStepTicks > UnitWalk::LongWait && m_wStepLeft < m_wStepTicks - UnitWalk::LongWaitKept)
    {
        m_wStepLeft = 1;
        if ((m_dwMoveFlags & MoveWaitingAhead) != 0)
        {
            CRefPtr<CMapObject> holder;
            // The unit waited for gets a notice in the upper half of its step code, while the
            // lower half is kept. The holder keeps that unit alive while it is written to.
            if (CMoveable* ahead = UnitWaitedFor(holder);
                ahead != nullptr && (m_stepCode & 0xF) != 0xF)
                ahead->m_stepCode = static_cast<uint8_t>((ahead->m_stepCode & 0x0F) | (UnitWalk::NoticeMadeWay << 4));
            m_dwMoveFlags &= ~MoveWaitingAhead;
        }
    }
    return 1;
}

// Returns 1 with an angle in between during an animated turn, else 0 with the stored facing. With
// a target of 64, a difference of 32 and 4 of 8 ticks left, the angle is 64 + 16 = 80. The test
// for a zero length guards the division.
int32_t CMoveable::GetDisplayFacing(uint8_t& facing) const
{
    const bool pureTurn = m_stepDX == 0 && m_stepDY == 0 && m_stepDFacing != 0;
    if (UnitWalk::AnimatedTurning(*this) && (m_dwMoveFlags & MoveOnWay) != 0 && pureTurn && m_wStepTicks != 0)
    {
        const int32_t change = m_stepDFacing == -128 ? 128 : m_stepDFacing;
        facing = static_cast<uint8_t>(m_targetFacing + change * static_cast<int32_t>(m_wStepLeft) / m_wStepTicks);
        return 1;
    }
    facing = m_dir.x;
    return 0;
}

// Plays the route through in local variables, starting from the end of the running step, and adds
// up the ticks; the unit itself is not changed. The sum includes what is left of the running step,
// plus one tick. Null directions count as an empty route.
int32_t CMoveable::EstimateRouteTicks(int32_t count, const uint8_t* directions)
{
    const UnitStepTiming timing = ReadUnitStepTiming(m_pAnimRec);
    const int32_t bodyKind = GetBodyKind();
    uint16_t x = m_stepTargetX;
    uint16_t y = m_stepTargetY;
    uint8_t facing = m_targetFacing;
    uint32_t sum = m_wStepLeft;
    // With the cell ahead already reserved, the route head is a direction the unit is committed
    // to, so it comes before the ones passed in.
    int32_t pending = (m_dwMoveFlags & MoveAheadReserved) != 0 ? unitroute::Head(m_route) : -1;
    int32_t used = 0;
    const int32_t available = directions != nullptr ? std::max(count, 0) : 0;
    // Every step either uses a direction or brings the unit nearer to using one; the bound only guards the loop.
    for (int32_t guard = 0; guard < 16 + 8 * available; ++guard)
    {
        const int32_t place = PlaceOf(x, y);
        const int32_t cx = x >> 8;
        const int32_t cy = y >> 8;
        int32_t kind;
        int32_t w;
        uint8_t code = UnitWalk::CurveNone;
        int32_t u = 0;
        if (place < PlaceCentre)
        {
            if (used >= available)
                return static_cast<int32_t>(sum + 1);
            w = directions[used++] & 7;
            code = PassCode[place][w];
            // If the direction leads back, the unit settles first. The direction has been used up
            // by then, so it stays pending and is walked from the centre after the turn.
            kind = code == CodeBack ? StepSettle : StepPass;
            pending = w;
        }
        else
        {
            if (pending < 0)
            {
                if (used >= available)
                    return static_cast<int32_t>(sum + 1);
                pending = directions[used++] & 7;
            }
            w = pending;
            // The direction stays pending over the parts of a turn: for a difference of 96 the
            // loop makes steps at 96, 64 and 32 before the start-off. A body of kind 1 needs a
            // single one.
            u = static_cast<int8_t>(DirectionAngle[w] - facing);
            kind = u == 0 ? StepStartOff : StepTurn;
        }
        const uint32_t word = IsCellInside(cx, cy) ? CellLayers().cellWord[CellIndex(cx, cy)] : 0;
        // The estimate takes the terrain from level 0, whatever level the unit walks on; a cell
        // outside the map counts as type 0.
        const uint32_t factor =
            UnitWalk::FactorAt(*this, cx, cy, 0, static_cast<int32_t>(word & CCellLayers::CellTypeMask));
        uint16_t targetX = x;
        uint16_t targetY = y;
        uint8_t targetFacing = facing;
        int64_t m = 0;
        switch (kind)
        {
        case StepTurn:
            targetFacing = static_cast<uint8_t>(facing + UnitWalk::TurnPart(u, bodyKind));
            m = UnitWalk::Scaled(factor, UnitWalk::TurnBase(timing, u, factor)) * 8;
            break;
        case StepStartOff:
            UnitWalk::EntryPlaceToward(cx, cy, w, targetX, targetY);
            targetFacing = DirectionAngle[w];
            m = static_cast<int64_t>(factor) * timing.startOff * UnitWalk::StepMultiplier(timing, code, w);
            break;
        case StepSettle:
            targetX = static_cast<uint16_t>(cx * 256 + 128);
            targetY = static_cast<uint16_t>(cy * 256 + 128);
            code = bodyKind == 1 ? UnitWalk::CurveNone
                                 : static_cast<uint8_t>(SettleCode[DirectionOfFacing(facing)] | CodeReversed);
            m = static_cast<int64_t>(factor) * timing.settle * UnitWalk::StepMultiplier(timing, code, w);
            break;
        default:
            UnitWalk::EntryPlaceToward(cx, cy, w, targetX, targetY);
            targetFacing = DirectionAngle[w];
            m = static_cast<int64_t>(factor) * timing.pass * UnitWalk::StepMultiplier(timing, code, w);
            break;
        }
        // Simpler than the planning: GetMoveTicks, the minimum of one tick, minTicks and the frame
        // count of animated turns are left out, so the real walk can take a different time.
        sum += static_cast<uint16_t>(m / 64);
        x = targetX;
        y = targetY;
        facing = targetFacing;
    }
    return static_cast<int32_t>(sum + 1);
}
