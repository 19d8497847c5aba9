#include "script/mission/CAIW.h"

#include "objects/ClassIds.h"

uint32_t CAIW::GetClassId() const
{
    return ClassIds::AIW;
}
