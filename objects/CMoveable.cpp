/*
 * Answers where a unit is about to step, how fast it goes and which height bands it holds in
 * flight, and ties it to a building it enters. The step answers add the step offsets to the
 * current cell while StateMoving is set. The flight answers combine the movement kind, the move
 * flags and m_airRoute, whose two lowest hex digits each hold a band number plus one, 0 meaning
 * none.
 */
#include "objects/CMoveable.h"

#include "app/state/GameFlowValues.h"
#include "objects/CBuilding.h"
#include "objects/ClassIds.h"
#include "objects/units/UnitAnimation.h"

#include <algorithm>

void CMoveable::EnterBuilding(CBuilding* building, int32_t)
{
    if (building == nullptr)
        return;
    m_pEntered = building;
    building->AddUnitInside(this);
}

int32_t CMoveable::IsSteppingInto(int32_t x, int32_t y, int32_t level) const
{
    return (m_dwUnitState & StateMoving) != 0 && m_ptLoc.GetLevel() == level && m_ptLoc.GetCellX() + m_stepDx == x &&
                   m_ptLoc.GetCellY() + m_stepDy == y
               ? 1
               : 0;
}

int32_t CMoveable::IsAirborne() const
{
    return GetMovementKind() == MovementFlying && (m_dwMoveFlags & (MoveFlightOff | MoveLanded | MoveLanding)) == 0 ? 1
                                                                                                                    : 0;
}

// Without a step under way, x and y still receive the unit's own cell and the answer is 0.
int32_t CMoveable::GetNextCell(int32_t& x, int32_t& y) const
{
    x = m_ptLoc.GetCellX();
    y = m_ptLoc.GetCellY();
    if ((m_dwUnitState & StateMoving) == 0)
        return 0;
    x += m_stepDx;
    y += m_stepDy;
    return 1;
}

int32_t CMoveable::GetSpeedValue() const
{
    const int32_t factor = ReadUnitStepTiming(m_pAnimRec).straightFactor;
    // Inverse of the factor: 512 gives 128, and 256 gives 256, the same as the fallback that also
    // avoids dividing by zero.
    return factor > 0 ? 65536 / factor : 256;
}

int32_t CMoveable::FindRaisedFirePoint(const CShort3&, int32_t& heightStep) const
{
    heightStep = 0;
    if (IsAirborne() == 0)
        return 0;
    // The highest band of its present range.
    const int32_t low = static_cast<int32_t>(m_airRoute & 0xF);
    const int32_t high = static_cast<int32_t>((m_airRoute >> 4) & 0xF);
    // Either digit may be the larger: 0x42 and 0x24 both give 3.
    heightStep = high != 0 ? std::max(low, high) - 1 : 0;
    return 1;
}

int32_t CMoveable::IsFlying()
{
    // Unlike IsAirborne, this stays true for a flyer that has landed or is landing.
    return GetMovementKind() == MovementFlying && (m_dwMoveFlags & MoveFlightOff) == 0 ? 1 : 0;
}

int32_t CMoveable::IsHovering()
{
    // A flyer holding no bands that is not on its way: landed, or standing on the ground with only its cell.
    return GetMovementKind() == MovementFlying && (m_dwMoveFlags & MoveOnItsWay) == 0 && m_airRoute == 0 ? 1 : 0;
}

int32_t CMoveable::FliesInBand(int32_t band) const
{
    // The bands of its present range, with the margin it holds around them.
    const uint32_t first = static_cast<uint32_t>(m_airRoute & 0xFF);
    if (GetMovementKind() != MovementFlying || (first >> 4) == 0 || (first & 0xF) == 0)
        return 0;
    const int32_t a = static_cast<int32_t>(first & 0xF) - 1;
    const int32_t b = static_cast<int32_t>(first >> 4) - 1;
    const int32_t margin = const_cast<CMoveable*>(this)->GetBandMargin();
    // With 0x42 the bands are 1 to 3, and a margin of 1 widens that to 0 to 4.
    return band >= std::min(a, b) - margin && band <= std::max(a, b) + margin ? 1 : 0;
}
