#include "players/CGamePlayer.h"

void CGamePlayer::TickStep(uint32_t /*worldStepFlags*/) {}
