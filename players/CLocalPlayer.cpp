#include "players/CLocalPlayer.h"

void CLocalPlayer::TickStep(uint32_t /*worldStepFlags*/) {}
