#include "players/CLocalPlayer.h"

// The talk layout is ready (1) or left (0): the mission hears it as a talk event, like the talk window's own.
void CLocalPlayer::ReportTalkLayout(int32_t value)
{
    ReportTalkPause(value);
}
