#include "objects/CMoveable.h"

#include "app/state/GameFlowValues.h"
#include "objects/CBuilding.h"
#include "objects/ClassIds.h"

void CMoveable::EnterBuilding(CBuilding* building, int32_t)
{
    if (building == nullptr)
        return;
    m_pEntered = building;
    building->AddUnitInside(this);
}

int32_t CRPGUnit::Step(int32_t flags)
{
    m_dwLastStepGameTick = g_nGameTick.load();
    return CMoveable::Step(flags);
}

uint32_t CRPGUnit::GetClassId() const
{
    return ClassIds::RPGUnit;
}

uint32_t CShopUnit::GetClassId() const
{
    return ClassIds::ShopUnit;
}

int32_t CMoveable::IsSteppingInto(int32_t x, int32_t y, int32_t level) const
{
    return (m_dwUnitState & StateMoving) != 0 && m_ptLoc.GetLevel() == level && m_ptLoc.GetCellX() + m_stepDx == x &&
                   m_ptLoc.GetCellY() + m_stepDy == y
               ? 1
               : 0;
}

int32_t CMoveable::IsFlying()
{
    return GetMovementKind() == MovementFlying && (m_dwUnitState & (StateLandedA | StateLandedB)) == 0 &&
                   IsHovering() == 0
               ? 1
               : 0;
}

int32_t CMoveable::FliesInBand(int32_t band) const
{
    return GetMovementKind() == MovementFlying && band >= m_nFirstBand && band <= m_nLastBand ? 1 : 0;
}
