#include "script/mission/CAIW.h"

#include "app/state/StubCalls.h"
#include "objects/ClassIds.h"
#include "world/CW.h"

void CAIW::SRFE()
{
    ++m_eventsSent;
    RecordStubCall("CAIW::SRFE %s", m_world != nullptr ? m_world->m_levelName.c_str() : "");
}

uint32_t CAIW::GetClassId() const
{
    return ClassIds::AIW;
}
