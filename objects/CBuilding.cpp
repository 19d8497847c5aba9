/*
 * Tracks the units inside a building by counted references and lets them out when it is unlinked
 * or destroyed. Both paths share one release routine, which finds an empty list the second time.
 * The state word and the linked object decide which notice kind applies.
 */
#include "objects/CBuilding.h"

#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"

CBuilding::CBuilding() = default;

CBuilding::~CBuilding()
{
    ReleaseUnitsInside();
}

uint32_t CBuilding::GetClassId() const
{
    return ClassIds::Building;
}

uint32_t CBuilding::Unlink()
{
    ReleaseUnitsInside();
    return CActive::Unlink();
}

bool CBuilding::IsObstacle(int32_t)
{
    return true;
}

void CBuilding::SetEntrancePos(const CShort3& cell)
{
    m_entrance = cell;
    m_hasEntrance = true;
}

int32_t CBuilding::GetEntrancePos(CShort3& cell) const
{
    cell = m_hasEntrance ? m_entrance : CShort3(-1, -1, -1);
    return m_hasEntrance ? 1 : 0;
}

void CBuilding::AddUnitInside(CGeneric* unit)
{
    unit->AddRef();
    m_inside.Add(unit);
}

void CBuilding::ReleaseUnitsInside()
{
    while (m_inside.GetSize() > 0)
    {
        CGeneric* unit = m_inside[m_inside.GetSize() - 1];
        // The unit leaves the list before LeaveBuilding runs, and the reference is given up last,
        // so the unit stays alive during that call.
        m_inside.RemoveAt(m_inside.GetSize() - 1);
        if (auto* moveable = dynamic_cast<CMoveable*>(unit))
            moveable->LeaveBuilding();
        unit->Release();
    }
}

int32_t CBuilding::NoticeKind(int32_t wallKind, int32_t otherKind)
{
    if (m_nBuildingState == 6)
        return wallKind;
    if (m_nBuildingState == 7)
    {
        CMapObject* linked = GetLinkedObject();
        // The class test must precede the cast, as a linked object need not be a building.
        if (linked != nullptr && IsA(linked->GetClassId(), ClassIds::Building) &&
            static_cast<CBuilding*>(linked)->GetKind() == KindWall)
            return wallKind;
    }
    return otherKind;
}
