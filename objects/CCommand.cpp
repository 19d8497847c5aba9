#include "objects/CCommand.h"

#include "objects/ClassIds.h"

uint32_t CCommand::GetClassId() const
{
    return ClassIds::Command;
}
