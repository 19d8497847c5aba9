// Where the other players sit and the ground routes of the computer player's builders to them.
#include "ai/CAIPlayer.h"

int32_t CAIPlayer::ComputeRoute(CShort3, CShort3, int32_t, int32_t, CAIRoute&)
{
    return 0;
}

CAIRoute* CAIPlayer::GetEnemyRoute(int32_t, int32_t, int32_t)
{
    return nullptr;
}

int32_t CAIPlayer::FindEnemyRoute(int32_t, int32_t) const
{
    return -1;
}

CPlayer* CAIPlayer::GetPlayerInWorld(int32_t) const
{
    return nullptr;
}

CAIPlayer* CAIPlayer::GetAIInGame(int32_t) const
{
    return nullptr;
}

void CAIPlayer::DeclareRelation(int32_t, int32_t) {}

int32_t CountRememberedLosses(const CShort3&, const CAIPlaceMemory&)
{
    return 0;
}
