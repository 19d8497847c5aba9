#include "objects/CExplosionSequence.h"

#include "app/state/CGame.h"
#include "objects/ClassIds.h"

uint32_t CExplosionSequence::GetClassId() const
{
    return ClassIds::ExplosionSequence;
}

int32_t CExplosionSequence::Start(int32_t typeId, CW* world, const CShort3& position, const CByte3& angles,
                                  int32_t value)
{
    m_nTypeId = typeId;
    m_pWorld = world != nullptr ? world : CGame::GetCurrentWorld();
    m_position = position;
    m_angles = angles;
    m_nValue = value;
    return 1;
}

int32_t CExplosionSequence::Step()
{
    return 0;
}
