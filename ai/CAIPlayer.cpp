#include "ai/CAIPlayer.h"

#include "objects/ClassIds.h"

uint32_t CAIPlayer::GetClassId() const
{
    return ClassIds::AIPlayer;
}

int32_t CAIPlayer::Step(uint32_t)
{
    return 1;
}

uint32_t C1002::GetClassId() const
{
    return ClassIds::C1002;
}
