// Target cells of the computer player's own orders kept on the world's map.
#include "ai/CAIPlayer.h"
#include "players/CPlayer.h"
#include "world/CW.h"

#include <algorithm>

void CAIPlayer::ClampToWorldMap(int32_t& x, int32_t& y) const
{
    const CW* world = m_pPlayer != nullptr ? m_pPlayer->GetWorld() : nullptr;
    if (world == nullptr)
        return;
    const CInt4& rect = world->m_rect;
    x = std::clamp(x, rect.left, std::max(rect.left, rect.right - 1));
    y = std::clamp(y, rect.top, std::max(rect.top, rect.bottom - 1));
}
