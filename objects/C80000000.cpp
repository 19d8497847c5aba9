#include "objects/C80000000.h"

#include "objects/ClassIds.h"

uint32_t C80000000::GetClassId() const
{
    return ClassIds::C80000000;
}

int32_t C80000000::SetHolderObject(CGeneric* object)
{
    InitFromType(static_cast<int32_t>(NoTypeId));
    SetHolder(object);
    return 1;
}
