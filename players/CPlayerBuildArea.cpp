// Where a side may build.
#include "players/CPlayer.h"

int32_t CPlayer::IsInBuildArea(int32_t x, int32_t y, int32_t) const
{
    return IsInBaseRadius(x, y);
}
