#include "objects/C411.h"

#include "app/state/GameFlowValues.h"
#include "graphics/services/CParticleSet.h"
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

void CMissile::Init(int32_t kind, CGeneric*, int32_t flag)
{
    m_nKind = kind;
    m_nFlag = flag;
}

void CMissile::SetTarget(const CShort3& point)
{
    m_target = point;
}

C411::~C411()
{
    delete m_pParticleSet;
}

int32_t C411::Step(int32_t)
{
    if (m_nTicksLeft <= 0)
        return 1;
    if (--m_nTicksLeft > 0)
        return 1;
    UnregisterNet(0);
    return 0;
}

int32_t C411::IsWithinLifetime()
{
    return m_nTicksLeft <= m_nLifetime ? 1 : 0;
}

void* C411::GetParticleSet()
{
    return m_pParticleSet;
}

int32_t C411::SetLifetime(int32_t ticks)
{
    m_nTicksLeft = ticks;
    m_nLifetime = ticks;
    return 1;
}

int32_t C411::StepParticles()
{
    if (g_bFullTick == 0 || m_pParticleSet == nullptr)
        return 1;
    return m_pParticleSet->Step() != 0 ? 1 : 0;
}

void C411::SetParticleSet(CParticleSet* set)
{
    if (set != m_pParticleSet)
        delete m_pParticleSet;
    m_pParticleSet = set;
}

uint32_t CMissile::Unlink()
{
    m_pShooter.Clear();
    return C411::Unlink();
}
