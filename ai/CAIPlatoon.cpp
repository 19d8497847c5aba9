#include "ai/CAIPlatoon.h"

#include "objects/ClassIds.h"

uint32_t CAIPlatoon::GetClassId() const
{
    return ClassIds::AIPlatoon;
}
