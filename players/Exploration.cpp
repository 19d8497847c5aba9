#include "players/Exploration.h"

#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

void ExploreBucket(int32_t bx, int32_t by, int32_t level, uint16_t playerMask)
{
    if (bx < 0 || by < 0 || bx >= CCellLayers::Blocks || by >= CCellLayers::Blocks || level < 0 ||
        level >= CCellLayers::Levels)
        return;
    uint16_t& hidden = CellLayers().hiddenMask[level][BlockIndex(bx, by)];
    const uint16_t uncovered = hidden & playerMask;
    if (uncovered == 0)
        return;
    hidden = static_cast<uint16_t>(hidden & ~playerMask);
    // The mission hears which players had map revealed after the world's tick.
    if (CW* world = CGame::GetCurrentWorld(); world != nullptr && world->m_script != nullptr)
        world->m_script->AddRevealedPlayers(uncovered);
    if ((uncovered & GetLocalPlayerMask()) != 0)
    {
        const int32_t x = bx << CCellLayers::BlockShift;
        const int32_t y = by << CCellLayers::BlockShift;
        MiniMapRedrawRect(x, y, x + 4, y + 4, level, 0);
    }
}

uint16_t GetLocalPlayerMask()
{
    const CLocalPlayer* local = CGame::GetLocalController();
    const CGamePlayer* side = local != nullptr ? local->GetGamePlayer() : nullptr;
    return side != nullptr ? side->m_iff : 0;
}
