// The voices a side's objects speak for the local player.
#include "players/CPlayer.h"

#include "sound/services/CSoundService.h"

void CPlayer::PlayUnitVoice(CGeneric*, CSoundSet* set, int32_t kind, int32_t wounded, const CShort3* position)
{
    SoundService().PlayVoice(set, kind, wounded, position);
}

int32_t CPlayer::AcceptsPendingVoice(CGeneric*, int32_t)
{
    return 1;
}
