// Where a side may build.
#include "players/CPlayer.h"

int32_t CPlayer::IsInBuildArea(int32_t, int32_t, int32_t) const
{
    return 1;
}
