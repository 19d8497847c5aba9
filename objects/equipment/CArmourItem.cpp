#include "objects/equipment/CArmourItem.h"

#include "objects/ClassIds.h"

uint32_t CArmourItem::GetClassId() const
{
    return ClassIds::C421;
}

uint32_t C10421::GetClassId() const
{
    return ClassIds::C10421;
}
