// Forgetting in the place memories: each loss a place remembers is dropped once its lifetime has run out, and a place
// without losses goes. (A loss is recorded by CAIPlayer::RememberPlace with the notifications.)
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"

void CAIPlayer::ForgetOldPlaceEvents(CAIPlaceMemory& memory)
{
    const int64_t now = CGame::GetGameTick();
    for (int32_t i = 0; i < memory.GetSize();)
    {
        CAIPlace& place = memory[i];
        CIntArray& ticks = place.ticks;
        int32_t kept = 0;
        for (int32_t k = 0; k < ticks.GetSize(); ++k)
        {
            if (static_cast<int64_t>(ticks[k]) + place.lifetime > now)
                ticks[kept++] = ticks[k];
        }
        ticks.SetSize(kept, -1, 1);
        if (kept == 0)
            memory.RemoveAt(i);
        else
            ++i;
    }
}

int32_t CountRememberedLosses(const CShort3& cell, const CAIPlaceMemory& memory)
{
    const int32_t at = FindRememberedPlace(cell, memory);
    return at >= 0 ? memory[at].ticks.GetSize() : 0;
}
