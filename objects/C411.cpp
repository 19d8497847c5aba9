#include "objects/C411.h"

#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "graphics/services/CParticleSet.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"

namespace
{

// Words of a missile's type record.
constexpr int32_t KindField = 33;
constexpr int32_t SpeedField = 34;
constexpr int32_t BeamTicksField = 35;

int32_t Tick()
{
    return static_cast<int32_t>(g_nGameTick.load());
}

} // namespace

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

void CMissile::Init(int32_t range, CGeneric* shooter, int32_t aimAtTowerUnit)
{
    int32_t x = -1;
    int32_t y = -1;
    int32_t z = -1;
    int32_t netNumber = -1;
    if (shooter != nullptr)
    {
        const CShort3& at = shooter->GetPosition();
        x = at.GetUX();
        y = at.GetUY();
        z = at.GetUZ();
        auto* mapObject = dynamic_cast<CMapObject*>(shooter);
        netNumber = mapObject != nullptr ? mapObject->GetNetNum() : -1;
    }
    NetTraceLog5("CMissile::Init: ID=0x%X, shooterPos=(0x%x, 0x%x, 0x%x), netnum=%d, tick=%d\n", GetTypeId(), x, y, z,
                 netNumber, Tick());
    m_pShooter = shooter;
    m_nAimAtTowerUnit = aimAtTowerUnit;
    // Until it flies the missile lives as long as its flight would last, then leaves the map.
    const CParRecord* record = GetParamRecord(GetTypeId());
    const int32_t kind = record != nullptr ? record->GetInt(KindField) : 0;
    m_nRange = kind == 3 || kind == 4 ? static_cast<int32_t>(static_cast<int64_t>(range) * 3 / 2) : range;
    if (kind == 6 || kind == 7)
    {
        SetLifetime(record->GetInt(BeamTicksField));
        return;
    }
    const auto speed = static_cast<uint32_t>(record != nullptr ? record->GetInt(SpeedField) : 0);
    const int64_t distance = static_cast<int64_t>(m_nRange) * 256;
    SetLifetime(speed == 0 ? 1 : static_cast<int32_t>(static_cast<uint32_t>(distance + distance / 3) / speed));
}

void CMissile::SetTarget(const CShort3& point)
{
    m_target = point;
    m_pTarget.Clear();
    NetTraceLog5("CMissile::SetTarget: ptPoint=(0x%x, 0x%x, 0x%x), tick=%d\n", point.GetUX(), point.GetUY(),
                 point.GetUZ(), Tick());
}

void CMissile::SetTargetObject(CGeneric* target, int32_t part)
{
    if (target == nullptr)
        return;
    const CShort3& at = target->GetPosition();
    auto* mapObject = dynamic_cast<CMapObject*>(target);
    NetTraceLog5("CMissile::SetTarget: pStorLoc=(0x%x, 0x%x, 0x%x), targNetNum=%d, tick=%d\n", at.GetUX(), at.GetUY(),
                 at.GetUZ(), mapObject != nullptr ? mapObject->GetNetNum() : -1, Tick());
    m_nTargetPart = part;
    CShort3 aim;
    target->GetAttachPos(part, 0, 0, aim);
    SetTarget(aim);
    m_pTarget = target;
}

uint32_t CMissile::Unlink()
{
    m_pTarget.Clear();
    m_pShooter.Clear();
    m_pCredited = nullptr;
    return C411::Unlink();
}

void CMissile::OnWorldRemoved(CW* world)
{
    for (CRefPtr<CGeneric>* held : {&m_pTarget, &m_pShooter})
    {
        CPlayer* owner = held->Get() != nullptr ? held->Get()->GetPlayer() : nullptr;
        if (owner != nullptr && owner->GetWorld() == world)
            held->Clear();
    }
    if (m_pCredited != nullptr && m_pCredited->GetWorld() == world)
        m_pCredited = nullptr;
    C411::OnWorldRemoved(world);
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
