// Where a unit walks to and how it stands: destinations and the stop at the next cell, leaving a building, sleeping
// and camouflage, the hover idle of flyers, the type's regeneration, the air-band queries and the reference points.
#include "graphics/services/CMeshInfo.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/NetNumbers.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/equipment/CMagic.h"
#include "objects/units/CMoveable.h"
#include "objects/units/ScriptOrder.h"
#include "objects/units/UnitCurves.h"
#include "objects/units/UnitRoute.h"
#include "players/CPlayer.h"
#include "world/CellLayers.h"

#include <algorithm>

using namespace unitwalk;

// Packs destinations into m_destX, m_destY and m_dwDestFlags, and works out where a unit caught in
// the middle of a step can come to rest. GetStopCell is the common base: SetupMove, PlanStop and
// GetStopPosition build on it, and it reads the ahead reservation, the route head and the low byte
// of m_airRoute. The posture methods switch bits of m_dwMoveFlags; MapPostureFrame reads the
// camouflage bit, so it has to run after SetPosture2. The air-band queries and reference points
// are worked out from the unit's current fields without changing them. UnitPosture holds the
// helpers, which write animation fields and floor heights directly.
struct UnitPosture
{
    // A direction byte fits the low eight of these nine bits; LeaveBuilding passes 256, which sets
    // just the ninth.
    static constexpr uint32_t DestFacingBits = 0x1FF;
    static constexpr uint32_t DestOptionBits = 0xF000;
    static constexpr int32_t DestRetryShift = 20;
    static constexpr int32_t DestAirBandShift = 28;
    static constexpr uint32_t MoveHeightChange = 0x40;
    static constexpr uint32_t MoveIgnoresDestinations = 0x40000;
    static constexpr uint32_t MoveFlyerWithoutBand = 0x400;
    static constexpr uint32_t MoveBandStep = 0x20;
    static constexpr uint8_t AsleepLook = 0x20;
    static constexpr int32_t StateWalking = 10;
    static constexpr int32_t SleepAnimation = 34;
    static constexpr int32_t HoverSegmentA = 27;
    static constexpr int32_t HoverSegmentB = 28;
    static constexpr int32_t HoverEnd = 29;
    static constexpr int32_t AttachBase = 36;
    static constexpr int32_t UpperLevelFloor = 2048;

    static bool InAir(const CMoveable& unit) { return unit.GetWalkMovementKind() == CMoveable::MovementFlying; }

    // The ground part of the standing height of a cell: the terrain on level 0, the upper floor below it.
    static int32_t Ground(int32_t x, int32_t y, int32_t level)
    {
        return level == 0 ? CellLayers().height[CellIndex(x, y)] : UpperLevelFloor;
    }

    // Callers pass only the unit's own share of the height: on level 1 a height of 50 stores 2048
    // + 50 = 2098. A cell or level outside the map is ignored, which keeps the index into the
    // layers valid.
    static void SetStandingHeight(int32_t x, int32_t y, int32_t level, int32_t height)
    {
        if (!IsCellInside(x, y) || level < 0 || level >= CCellLayers::Levels)
            return;
        FloorHeight(CellLayers(), level, CellIndex(x, y)) = static_cast<uint16_t>(Ground(x, y, level) + height);
    }

    // A turn in place without a curve, neither waiting for nor making way.
    static bool OnlyTurning(const CMoveable& unit)
    {
        return unit.m_stepDFacing != 0 && unit.m_curveCode == 255 &&
               (unit.m_dwMoveFlags & (CMoveable::MoveWaitingAhead | CMoveable::MoveMakingWay)) == 0;
    }

    // Writes the animation fields directly and clears the running, lead-in and loop bits, so a
    // caller that wants one of them must set it afterwards. An animation whose first frame lies
    // above its last plays backwards with a delta of -1.
    static void Play(CMoveable& unit, int32_t number)
    {
        const UnitAnimation animation = unit.GetAnimation(number);
        unit.m_dwAnimFlags &= ~(CMoveable::AnimRunning | CMoveable::AnimLeadIn | CMoveable::AnimLoop);
        unit.m_wAnimFirst = static_cast<uint16_t>(animation.first);
        unit.m_wAnimLast = static_cast<uint16_t>(animation.last);
        unit.m_wAnimDelta = static_cast<int16_t>(unit.m_wAnimFirst <= unit.m_wAnimLast ? 1 : -1);
        // A first frame beyond the channel leaves the old frame showing, although the range has
        // already changed.
        if (unit.m_wAnimFirst < unit.GetChannelLength(0))
            unit.m_awFrames[0] = unit.m_wAnimFirst;
    }

    // Compares only the range, not the current frame, so it still holds once the animation has
    // reached its end; HoverIdleStep asks at exactly that point.
    static bool IsPlaying(const CMoveable& unit, int32_t number)
    {
        const UnitAnimation animation = unit.GetAnimation(number);
        return unit.m_wAnimFirst == static_cast<uint16_t>(animation.first) &&
               unit.m_wAnimLast == static_cast<uint16_t>(animation.last);
    }

    // An animation may run backwards, so its ends are put in order before the comparison.
    static bool Contains(const UnitAnimation& animation, int32_t frame)
    {
        return frame >= std::min(animation.first, animation.last) && frame <= std::max(animation.first, animation.last);
    }
};

// Replaces the whole destination. A negative x means stopping at the cell GetStopCell finds, and
// this works even for a unit that ignores destinations; for such a unit any other call returns x
// and changes nothing.
int32_t CMoveable::SetupMove(int32_t x, int32_t y, int32_t level, int32_t facing, int32_t options, int32_t retry)
{
    const bool inAir = UnitPosture::InAir(*this);
    if (x < 0)
    {
        int32_t stopLevel = 0;
        int32_t stopFacing = 0;
        GetStopCell(x, y, stopLevel, stopFacing);
        // A flyer keeps the level it was given, because for it the value is an air band and not a
        // map level.
        if (!inAir)
            level = stopLevel;
    }
    else if ((m_dwMoveFlags & UnitPosture::MoveIgnoresDestinations) != 0)
        return x;
    if (inAir && level < 0)
        level = 2;
    m_destX = static_cast<uint8_t>(x);
    m_destY = static_cast<uint8_t>(y);
    uint32_t flags = static_cast<uint32_t>(facing) & UnitPosture::DestFacingBits;
    if (!inAir)
        flags |= level != 0 ? DestLevel : 0;
    else
        flags |= (static_cast<uint32_t>(level) & 3) << UnitPosture::DestAirBandShift;
    flags |= static_cast<uint32_t>(options) & UnitPosture::DestOptionBits;
    // A negative retry marks the destination as fixed; otherwise only the low four bits are kept,
    // in bits 20 to 23, so a retry of 20 would be stored as 4.
    if (retry < 0)
        flags |= DestFixed;
    else
        flags |= (static_cast<uint32_t>(retry) & 0xF) << UnitPosture::DestRetryShift;
    m_dwDestFlags = flags;
    SetSequenceMarks(1);
    const bool still = m_stepDX == 0 && m_stepDY == 0;
    if (still && m_stepDFacing == 0 && m_stepDZ == 0)
    {
        // A unit at rest ends its (empty) step with the next tick and plans from where it stands.
        if (m_wStepLeft == 0)
        {
            // With no step running the old targets may be stale. They are set to the present place
            // and facing, so that ending the empty step does not shift or turn the unit.
            m_stepTargetX = m_ptLoc.GetUX();
            m_stepTargetY = m_ptLoc.GetUY();
            m_targetFacing = m_dir.x;
        }
        m_wStepLeft = 1;
    }
    // Not zero only for a unit that stays in its cell but is turning: the turn still under way,
    // cut to a byte, so -1 comes back as 255.
    return still ? static_cast<uint8_t>(m_stepDFacing) : 0;
}

// Finds the cell in which the unit can stop. Without a reservation that is its own cell; with one
// it is the cell ahead, since the unit is already committed to it. The result is 1 only when a
// reservation exists but the unit is still turning in place, so the caller may give the
// reservation up.
int32_t CMoveable::GetStopCell(int32_t& x, int32_t& y, int32_t& level, int32_t& facing) const
{
    x = m_ptLoc.GetCellX();
    y = m_ptLoc.GetCellY();
    level = m_ptLoc.GetLevel();
    facing = m_targetFacing;
    const bool reserved = (m_dwMoveFlags & MoveAheadReserved) != 0;
    const int32_t head = unitroute::Head(m_route);
    if (UnitPosture::InAir(*this))
    {
        // The low byte of m_airRoute holds the current band in its low half and a target band in
        // its high half, so a value above 15 means a target is set. A flyer that keeps its band
        // stops over its own cell.
        const bool changingBand =
            (m_dwMoveFlags & (UnitPosture::MoveBandStep | UnitPosture::MoveHeightChange)) != 0 ||
            (m_airRoute & 0xFF) > 15;
        if (!(reserved && changingBand))
            return 0;
        if (UnitPosture::OnlyTurning(*this))
            return 1;
        x += DirectionDx[head];
        y += DirectionDy[head];
        return 0;
    }
    if (!reserved)
        return 0;
    if (UnitPosture::OnlyTurning(*this))
        return 1;
    x += DirectionDx[head];
    y += DirectionDy[head];
    // A walker that finishes its step ends up looking along it, so the route's direction replaces
    // the target facing; the flyer branch leaves the facing alone.
    facing = DirectionAngle[head];
    return 0;
}

// Turns the stop cell into the new destination. When the unit is only turning, it first frees the
// cell reserved ahead, which would otherwise stay marked for a unit that never enters it.
void CMoveable::PlanStop(int32_t& x, int32_t& y, int32_t& level, int32_t& facing)
{
    const bool inAir = UnitPosture::InAir(*this);
    if (GetStopCell(x, y, level, facing) == 1)
    {
        if (!inAir)
        {
            const int32_t head = unitroute::Head(m_route);
            const int32_t bx = x + DirectionDx[head];
            const int32_t by = y + DirectionDy[head];
            // A guided unit leaves a blocked mark ahead in place; OnKilled likewise treats a
            // blocked cell as the guide's.
            const bool keepsBlock =
                (m_dwMoveFlags & MoveGuided) != 0 && IsCellInside(bx, by) &&
                CellOccupancy(CellLayers().cellWord[CellIndex(bx, by)], level) == static_cast<uint32_t>(MarkBlocked);
            if (!keepsBlock)
                SetCellMark(MarkFree, bx, by, level, 1, 0);
        }
        // A flyer's band reservation ahead is given up with the air bands.
        m_dwMoveFlags &= ~MoveAheadReserved;
    }
    m_destX = static_cast<uint8_t>(x);
    m_destY = static_cast<uint8_t>(y);
    // The stored facing is wiped and replaced by DestNoFacing, so the unit stops without a final
    // turn; the facing from GetStopCell goes back to the caller only.
    m_dwDestFlags = (m_dwDestFlags & ~UnitPosture::DestFacingBits) | DestNoFacing | DestStayOnNewCell | DestNoHold;
    SetYielding(1);
    if (!inAir)
        m_dwDestFlags = (m_dwDestFlags & ~DestLevel) | (level != 0 ? DestLevel : 0);
}

int32_t CMoveable::IsReservedAhead(int32_t x, int32_t y, int32_t level) const
{
    if ((m_dwMoveFlags & MoveAheadReserved) == 0 || level != m_ptLoc.GetLevel())
        return 0;
    const int32_t head = unitroute::Head(m_route);
    return x == m_ptLoc.GetCellX() + DirectionDx[head] && y == m_ptLoc.GetCellY() + DirectionDy[head] ? 1 : 0;
}

// Gives the centre of the stop cell. The height is the unit's own while it stands and is looked up
// for the stop cell while it is on its way.
void CMoveable::GetStopPosition(CShort3& out)
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    int32_t facing = 0;
    GetStopCell(x, y, level, facing);
    uint16_t z = m_ptLoc.GetUZ();
    // The level sits above the 13 height bits: level 1 with a height of 2100 gives 8192 + 2100 =
    // 10292.
    if ((m_dwMoveFlags & MoveOnWay) != 0)
        z = static_cast<uint16_t>((level << 13) | (GetCellHeight(x, y, level != 0 ? 1 : 0) & 0x1FFF));
    // A cell is 256 units wide, so cell 10 has its centre at 2688.
    out.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), z);
}

int32_t CMoveable::IsAtOrEntering(const CShort3& point)
{
    if (point.GetLevel() != m_ptLoc.GetLevel())
        return 0;
    if (point.GetCellX() == m_ptLoc.GetCellX() && point.GetCellY() == m_ptLoc.GetCellY())
        return 1;
    return IsReservedAhead(point.GetCellX(), point.GetCellY(), point.GetLevel());
}

// Puts the unit at the exit with no step, curve, route or air band left over, then sets it
// walking. The position comes first, and registering waits until the movement fields are clean.
void CMoveable::PlaceForLeaving(const CShort3& point, uint8_t direction, int32_t registerIt, int32_t setDestination)
{
    SetPosition(point, CByte3(direction, 0, 0), PositionEnter | PositionLeave);
    m_lean = 0;
    m_stepTargetX = point.GetUX();
    m_stepTargetY = point.GetUY();
    m_stepTargetZ = static_cast<uint16_t>(point.GetHeight());
    m_targetFacing = direction;
    m_stepDX = m_stepDY = m_stepDZ = 0;
    m_lastFlightStepMoved = 0;
    m_stepDFacing = 0;
    m_curveSpan = 0;
    m_wStepTicks = m_wStepLeft = 0;
    m_curveStart = 0;
    m_wHeightTotal = m_wHeightTicks = 0;
    m_curveCode = 255;
    m_route = static_cast<uint64_t>(DirectionOfFacing(direction));
    m_savedRoute = 0;
    m_airRoute = 0;
    makeWayGeneration = 0;
    makeWayCost = 0;
    m_stepCode = 0;
    m_wStepAux = 0;
    // Only the end of the range is moved, to the first frame of animation 16 when camouflaged or 5
    // when not.
    m_wAnimLast = static_cast<uint16_t>(GetAnimation((m_dwMoveFlags & MoveCamouflaged) != 0 ? 16 : 5).first);
    SetYielding(1);
    if (setDestination != 0)
    {
        m_destX = static_cast<uint8_t>(point.GetCellX());
        m_destY = static_cast<uint8_t>(point.GetCellY());
        // Subtracting 512 keeps the direction in the low nine bits and sets every bit above them:
        // direction 64 becomes 0xFFFFFE40. The level bits are therefore on and must be cleared
        // below for a ground-level exit.
        m_dwDestFlags = static_cast<uint32_t>(static_cast<int32_t>(direction) - 512);
        if (GetWalkMovementKind() != MovementFlying)
        {
            if (point.GetUZ() <= 8191)
                m_dwDestFlags &= ~(DestLevel | DestPlanLevel);
        }
        else if (m_wMovementKind == MovementFlying)
            m_dwMoveFlags |= UnitPosture::MoveFlyerWithoutBand;
    }
    if (registerIt != 0)
        RegisterNet(this);
    // From here on OnKilled looks for a guide to tell if the unit dies, and PlanStop spares a
    // blocked cell ahead.
    m_dwMoveFlags |= MoveGuided;
    SetYielding(1);
    SetState(UnitPosture::StateWalking);
}

// Moves the destination to the given point unless the object already stands on the present
// destination cell and level.
void CMoveable::SetLeavingTarget(CGeneric* object, const CShort3& point)
{
    if (object == nullptr)
        return;
    const CShort3& at = object->GetPosition();
    const int32_t destLevel = (m_dwDestFlags & DestLevel) != 0 ? 1 : 0;
    if (at.GetCellX() == m_destX && at.GetCellY() == m_destY && at.GetLevel() == destLevel)
        return;
    // The parts of a many-part object are not looked at yet: the object's own position decides.
    m_destX = static_cast<uint8_t>(point.GetCellX());
    m_destY = static_cast<uint8_t>(point.GetCellY());
    // Heights from 8192 up belong to level 1. A flyer or an upper-level point gets every flag set,
    // while a walker on the ground loses only DestLevel and keeps the rest.
    if (UnitPosture::InAir(*this) || point.GetUZ() >= 8192)
        m_dwDestFlags = 0xFFFFFFFFu;
    else
        m_dwDestFlags &= ~DestLevel;
}

int32_t CMoveable::LeaveBuilding(CGeneric* exitObject)
{
    if (exitObject == nullptr)
        return 0;
    const CShort3& exit = exitObject->GetPosition();
    // Of the options 0x8FFF only 0x8000 survives the mask in SetupMove, and the retry of -1 makes
    // the destination fixed.
    SetupMove(exit.GetCellX(), exit.GetCellY(), exit.GetLevel(), 256, 0x8FFF, -1);
    SetStateQuiet(UnitPosture::StateWalking);
    return StepState();
}

// Acts only on a real change of the sleep bit, so repeated calls do not touch the floor height or
// the owner's list again; the panel is rebuilt either way.
void CMoveable::SetPosture1(int32_t on)
{
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    if (on != 0 && (m_dwMoveFlags & MoveAsleep) == 0)
    {
        m_dwMoveFlags |= MoveAsleep;
        SetStateFlags(UnitPosture::AsleepLook);
        // A sleeper counts a quarter of its standing height, so an offset of 200 adds 50 to the
        // ground; waking writes the full offset back.
        UnitPosture::SetStandingHeight(x, y, level, m_wHeightOffset / 4);
        if (CPlayer* owner = GetPlayer())
            owner->SetInSleepingList(this, 1);
        // A sleeper's magic shield goes out.
        if (const int32_t magic = FindMagic(CMagic::KindImmortalShield); magic >= 0)
        {
            const int32_t shieldType = static_cast<CMagic*>(GetEquipment(magic))->GetShieldType();
            const int32_t index = shieldType != -1 ? FindEquipmentByType(shieldType) : -1;
            CGeneric* shield = index >= 0 ? GetEquipment(index) : nullptr;
            // The lookup goes by type number, so the class is checked before the cast.
            if (shield != nullptr && IsA(shield->GetClassId(), ClassIds::C10421))
                static_cast<C10421*>(shield)->SwitchOff();
        }
    }
    else if (on == 0 && (m_dwMoveFlags & MoveAsleep) != 0)
    {
        m_dwMoveFlags &= ~MoveAsleep;
        ClearStateFlags(UnitPosture::AsleepLook);
        UnitPosture::SetStandingHeight(x, y, level, m_wHeightOffset);
        if (CPlayer* owner = GetPlayer())
            owner->SetInSleepingList(this, 0);
    }
    m_flags |= FlagPanelRebuild;
}

void CMoveable::SetPosture2(int32_t on)
{
    // The exclusive-or flips the bit, so it may run only when the wanted state differs from the
    // present one.
    if ((on != 0) != ((m_dwMoveFlags & MoveCamouflaged) != 0))
        m_dwMoveFlags ^= MoveCamouflaged;
    m_flags |= FlagPanelRebuild;
}

// Keeps a walking unit at the same point of its stride when camouflage changes. It expects the new
// bit to be set already and searches the set the unit has just left; a frame outside that set
// changes nothing.
void CMoveable::MapPostureFrame()
{
    const bool camouflaged = (m_dwMoveFlags & MoveCamouflaged) != 0;
    if (camouflaged && (m_dwAnimFlags & AnimRunning) != 0)
    {
        m_dwAnimFlags &= ~AnimRunning;
        SelectAnimation(3, 0);
        return;
    }
    // The walk animations are 5 to 15 plain and 16 to 26 camouflaged: the one that holds the frame is swapped for
    // its counterpart in the other set.
    const int32_t frame = m_awFrames[0];
    const int32_t from = camouflaged ? 5 : 16;
    const int32_t offset = camouflaged ? 11 : -11;
    int32_t old = -1;
    // The search stops at the first match, so where two animations share a frame the lower number
    // wins.
    for (int32_t number = from; number < from + 11 && old < 0; ++number)
    {
        if (UnitPosture::Contains(GetAnimation(number), frame))
            old = number;
    }
    if (old < 0)
        return;
    const int32_t counterpart = old + offset;
    const uint32_t typeFlags =
        m_pTypeRecord != nullptr ? static_cast<uint32_t>(m_pTypeRecord->GetInt(FieldUnitFlags)) : 0;
    const bool hurry = (m_dwMoveFlags & MoveHurry) != 0 ||
                       ((m_dwMoveFlags & MoveHurryForAWhile) != 0 && (m_dwMoveFlags & MoveHurryOff) == 0);
    if (!camouflaged && hurry && counterpart >= 5 && counterpart <= 7)
    {
        m_dwAnimFlags &= ~(AnimLeadIn | AnimLoop);
        // A run already in progress is not restarted. Play clears AnimRunning, which is why the
        // bit is set after the call.
        if ((m_dwAnimFlags & AnimRunning) == 0)
        {
            UnitPosture::Play(*this, 8);
            m_dwAnimFlags |= AnimRunning;
        }
        return;
    }
    if ((typeFlags & TypeFlagWalkLeadIn) != 0 &&
        ((counterpart >= 5 && counterpart <= 7) || (counterpart >= 16 && counterpart <= 18)))
    {
        SelectAnimation(3, 0);
        return;
    }
    const UnitAnimation before = GetAnimation(old);
    const UnitAnimation after = GetAnimation(counterpart);
    m_wAnimLast = static_cast<uint16_t>(after.last);
    int32_t placed = after.last;
    // Scales the progress into the new range: frame 110 of 100 to 120 is halfway, so a counterpart
    // of 200 to 210 gives 200 + 10 * 10 / 20 = 205. A single-frame animation on either side would
    // divide by zero or has nothing to scale, so the last frame is used.
    if (before.first != before.last && after.first != after.last)
        placed = after.first + (after.last - after.first) * (frame - before.first) / (before.last - before.first);
    if (placed >= 0 && placed < GetChannelLength(0))
        m_awFrames[0] = static_cast<uint16_t>(placed);
}

// Returns 0 while the unit is still walking, and for flyers. Once it has arrived, it starts the
// sleep animation and returns the lowered standing height that it also writes to the cell.
int32_t CMoveable::StepToPostureSpot()
{
    if (UnitPosture::InAir(*this))
    {
        // Flyers fly to the spot with their flight steps.
        return 0;
    }
    // The next step is planned only when AdvanceStep reports 0, and the arrival test below then
    // sees the result of that planning.
    if (AdvanceStep() == 0)
        PlanNextStep();
    if ((m_dwMoveFlags & MoveOnWay) != 0)
        return 0;
    UnitPosture::Play(*this, UnitPosture::SleepAnimation);
    const int32_t x = m_ptLoc.GetCellX();
    const int32_t y = m_ptLoc.GetCellY();
    const int32_t level = m_ptLoc.GetLevel();
    const int32_t height = m_wHeightOffset / 4;
    UnitPosture::SetStandingHeight(x, y, level, height);
    return UnitPosture::Ground(x, y, level) + height;
}

// Plays the current segment frame by frame and decides only at its last frame. After segment 27 or
// 28 a hovering unit gets the closing segment 29; when that one ends, neither segment matches any
// more and the unit goes idle.
int32_t CMoveable::HoverIdleStep()
{
    if (m_awFrames[0] != m_wAnimLast)
    {
        const uint16_t next = static_cast<uint16_t>(m_awFrames[0] + m_wAnimDelta);
        if (next < GetChannelLength(0))
            m_awFrames[0] = next;
        return 1;
    }
    const int32_t order = GetPendingOrderKind();
    // A waiting order of these kinds skips the closing segment, so the unit goes idle at once.
    const bool movePending = (order >= 2 && order <= 14) || order == 36;
    if (!movePending && UnitPosture::InAir(*this) && GetBodyKind() == 1 &&
        (UnitPosture::IsPlaying(*this, UnitPosture::HoverSegmentA) ||
         UnitPosture::IsPlaying(*this, UnitPosture::HoverSegmentB)))
        UnitPosture::Play(*this, UnitPosture::HoverEnd);
    else
        SetState(StateIdle);
    return 1;
}

void CMoveable::ApplyTypeRegeneration(int32_t add)
{
    if (m_pTypeRecord == nullptr)
        return;
    AdjustHPRegenAmount(m_pTypeRecord->GetInt(FieldHPRegenAmount), add);
    AdjustMagicRegenAmount(m_pTypeRecord->GetInt(FieldMagicRegenAmount), add);
}

// Both halves of the entry store a band plus one, and 0 means no band is held. A steady entry of 3
// covers bands 0 to 2.
int32_t CMoveable::OccupiesBand(int32_t band) const
{
    const uint32_t entry = static_cast<uint32_t>(m_airRoute & 0xFF);
    if (!UnitPosture::InAir(*this) || entry == 0)
        return 0;
    const bool changing =
        (m_dwMoveFlags & (UnitPosture::MoveBandStep | UnitPosture::MoveHeightChange)) != 0 || entry > 15;
    if (!changing)
        return band < static_cast<int32_t>(entry) ? 1 : 0;
    const int32_t current = static_cast<int32_t>(entry & 0xF) - 1;
    const int32_t target = entry > 15 ? static_cast<int32_t>(entry >> 4) - 1 : current;
    // During a change the span reaches from two below the lower band to the higher one: entry 0x64
    // has current 3 and target 5, so bands 1 to 5 count.
    return band >= std::min(current, target) - 2 && band <= std::max(current, target) ? 1 : 0;
}

// Leaves low and high untouched when it returns 0, so the caller must check the result before
// using them.
int32_t CMoveable::GetBandRange(int32_t& low, int32_t& high) const
{
    const uint32_t entry = static_cast<uint32_t>(m_airRoute & 0xFF);
    if (!UnitPosture::InAir(*this) || entry == 0)
        return 0;
    const int32_t current = static_cast<int32_t>(entry & 0xF) - 1;
    const bool changing =
        (m_dwMoveFlags & (UnitPosture::MoveBandStep | UnitPosture::MoveHeightChange)) != 0 || entry > 15;
    if (changing)
    {
        const int32_t target = entry > 15 ? static_cast<int32_t>(entry >> 4) - 1 : current;
        // For entry 0x64 this gives 1 to 5, with the lower end held at 0 for bands near the
        // ground.
        low = std::max(0, current - 2);
        high = target;
    }
    else
    {
        low = 0;
        high = std::max(0, static_cast<int32_t>(entry) - 1);
    }
    return 1;
}

void CMoveable::GetTopPosition(CShort3& out)
{
    out = m_ptLoc;
    out.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(), static_cast<uint16_t>(m_ptLoc.GetUZ() + m_wHeightOffset));
}

// The sum includes the level bits of the position, so it is an absolute height and not one above
// the ground.
int32_t CMoveable::GetHitHeight()
{
    return m_ptLoc.GetUZ() + 2 * m_wHeightOffset;
}

// Returns the height added for a sleeper, and 0 for a unit that is awake or whose mesh lacks the
// slot; out is filled in each of these cases.
int32_t CMoveable::GetSlotPosition(int32_t slot, CShort3& out)
{
    if ((m_dwMoveFlags & MoveAsleep) == 0)
    {
        GetAttachPos(slot, 0, 0, out);
        return 0;
    }
    out = m_ptLoc;
    CShort3 offset;
    if (m_pMesh == nullptr || m_pMesh->GetSlotPos(UnitPosture::AttachBase + slot, m_dir.x, offset) == 0)
        return 0;
    // The slot height is quartered to match the lowered sleeper, while the sideways offsets stay
    // whole: an offset of 100 raises the point by 25.
    const int32_t quarter = offset.z / 4;
    out.SetU(static_cast<uint16_t>(m_ptLoc.GetUX() + offset.GetUX()),
             static_cast<uint16_t>(m_ptLoc.GetUY() + offset.GetUY()), static_cast<uint16_t>(m_ptLoc.GetUZ() + quarter));
    return quarter;
}

// Takes only the height from the slot and stays over the unit's own x and y; without a mesh or
// slot the result is the unit's position.
void CMoveable::GetSlot36Position(CShort3& out)
{
    out = m_ptLoc;
    CShort3 offset;
    if (m_pMesh == nullptr || m_pMesh->GetSlotPos(UnitPosture::AttachBase, m_dir.x, offset) == 0)
        return;
    out.SetU(m_ptLoc.GetUX(), m_ptLoc.GetUY(), static_cast<uint16_t>(m_ptLoc.GetUZ() + offset.GetUZ()));
}
