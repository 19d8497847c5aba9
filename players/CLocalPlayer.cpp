#include "players/CLocalPlayer.h"

#include "objects/ClassIds.h"

uint32_t CLocalPlayer::GetClassId() const
{
    return ClassIds::LocalPlayer;
}

void CLocalPlayer::TickStep(uint32_t /*worldStepFlags*/) {}
