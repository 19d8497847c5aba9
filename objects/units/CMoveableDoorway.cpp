// A unit and a building's doorway: standing inside, walking out to the exit and in to the entrance.
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"

namespace
{
enum : int32_t
{
    WalkNone = 0,
    WalkOut = 1,
    WalkIn = 2,
};
} // namespace

void CMoveable::EndDoorwayWalk()
{
    m_doorwayWalk = WalkNone;
    if (CBuilding* building = m_pDoorway)
    {
        m_pDoorway = nullptr;
        building->Release();
    }
}

void CMoveable::PlaceInBuilding(CBuilding* building, const CShort3& position, uint8_t direction)
{
    (void)building;
    m_ptLoc = position;
    m_dir.x = direction;
    m_dwUnitState |= StateInsideBuilding;
}

void CMoveable::BeginMoveOut(CBuilding* building, const CShort3& exitPoint)
{
    EndDoorwayWalk();
    if (building == nullptr)
        return;
    building->AddRef();
    m_pDoorway = building;
    m_doorwayPoint = exitPoint;
    m_doorwayWalk = WalkOut;
}

void CMoveable::StartEnterBuilding(CBuilding* building)
{
    EndDoorwayWalk();
    if (building == nullptr)
        return;
    CByte3 direction;
    building->GetAimPoint(m_doorwayPoint, direction);
    building->AddRef();
    m_pDoorway = building;
    m_doorwayWalk = WalkIn;
}

void CMoveable::OnLeftBuilding(CBuilding* building, int32_t how)
{
    (void)building;
    (void)how;
    m_dwUnitState &= ~StateInsideBuilding;
    EndDoorwayWalk();
    // A unit made inside stood off the object grid; out at the exit it joins the map, where the world steps it.
    if (!IsPlaced())
        SetPosition(m_ptLoc, m_dir, PositionEnter | PositionLeave);
}

int32_t CMoveable::GetMovementKindNow() const
{
    return m_wMovementKind == MovementFlying && IsSecondMode() != 0 ? 0 : m_wMovementKind;
}

int32_t CMoveable::HasCommand(int32_t number) const
{
    return m_pCurCommand != nullptr && m_pCurCommand->m_nCom == number ? 1 : 0;
}

int32_t CMoveable::StepDoorway()
{
    if (m_doorwayWalk == WalkNone || m_pDoorway == nullptr)
        return 0;
    CBuilding* building = m_pDoorway;
    building->AddRef();
    m_ptLoc = m_doorwayPoint;
    const int32_t answer = building->GetApproach(this);
    // The unit asks again while it waits, is busy or still has a step to make; anything else ends the walk (let
    // out, taken in, refused).
    const bool again = answer == CBuilding::ApproachWait || answer == CBuilding::ApproachBusy ||
                       (answer >= 0 && answer <= 7);
    if (!again)
        EndDoorwayWalk();
    building->Release();
    return answer;
}
