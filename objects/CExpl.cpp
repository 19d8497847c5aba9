#include "objects/CExpl.h"

#include "objects/ClassIds.h"

CExpl::CExpl(int32_t traceTag, const CShort3& position)
    : m_nTraceTag(traceTag), m_builtAt(position), m_wAnchorKey(AnchorKey)
{
}

uint32_t CExpl::GetClassId() const
{
    return ClassIds::Expl;
}

C1020411::C1020411(int32_t traceTag, const CShort3& position) : CExpl(traceTag, position) {}

uint32_t C1020411::GetClassId() const
{
    return ClassIds::C1020411;
}
