#include "objects/C411.h"

#include "objects/ClassIds.h"

uint32_t C411::GetClassId() const
{
    return ClassIds::C411;
}

uint32_t C40411::GetClassId() const
{
    return ClassIds::C40411;
}

void C40411::Setup(CGeneric*, const CShort3& position, const CByte3& direction, CPlayer* owner)
{
    SetPlayer(owner);
    SetPosition(position, direction, PositionEnter);
}

CSmoke::CSmoke(int32_t traceTag, const CShort3& position) : m_nTraceTag(traceTag)
{
    m_ptLoc = position;
}

uint32_t CSmoke::Unlink()
{
    m_pAttached.Clear();
    return C411::Unlink();
}

uint32_t CSmoke::GetClassId() const
{
    return ClassIds::Smoke;
}

uint32_t CSmokeFire::GetClassId() const
{
    return ClassIds::SmokeFire;
}

uint32_t CMissile::GetClassId() const
{
    return ClassIds::Missile;
}
