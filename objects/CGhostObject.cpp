#include "objects/CGhostObject.h"

#include "objects/ClassIds.h"

uint32_t CGhostObject::GetClassId() const
{
    return ClassIds::GhostObject;
}
