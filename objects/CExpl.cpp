#include "objects/CExpl.h"

#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ClassIds.h"

namespace
{

template <class T>
T* MakeEffect(uint32_t classId, int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
              uint16_t playerMask)
{
    if (typeId < 0)
        return nullptr;
    const CParRecord* record = GetParamRecord(typeId);
    if (record == nullptr || !IsA(static_cast<uint32_t>(record->GetInt(CGeneric::FieldClassId)), classId))
        return nullptr;
    T* effect = new T(traceTag, position);
    if (effect->InitFromType(typeId) == 0)
    {
        effect->Release();
        return nullptr;
    }
    effect->SetPlayerMask(playerMask);
    effect->SetPosition(position, direction, 1);
    effect->MarkCellForPassive();
    return effect;
}

} // namespace

CExpl::CExpl(int32_t traceTag, const CShort3& position)
    : m_nTraceTag(traceTag), m_builtAt(position), m_wAnchorKey(AnchorKey)
{
}

uint32_t CExpl::GetClassId() const
{
    return ClassIds::Expl;
}

CExpl* CExpl::MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                         uint16_t playerMask)
{
    return MakeEffect<CExpl>(ClassIds::Expl, typeId, traceTag, position, direction, playerMask);
}

C1020411::C1020411(int32_t traceTag, const CShort3& position) : CExpl(traceTag, position) {}

uint32_t C1020411::GetClassId() const
{
    return ClassIds::C1020411;
}

C1020411* C1020411::MakeOfType(int32_t typeId, int32_t traceTag, const CShort3& position, const CByte3& direction,
                               uint16_t playerMask)
{
    return MakeEffect<C1020411>(ClassIds::C1020411, typeId, traceTag, position, direction, playerMask);
}
