#include "app/state/GameFlowValues.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "world/CW.h"

namespace
{

constexpr int32_t CommandTalkLayout = 321;

} // namespace

void CLocalPlayer::ReportTalkLayout(int32_t value)
{
    if (m_pPlayer == nullptr)
        return;
    if (IsNetGame() != 0)
    {
        SendPlayerPair(CommandTalkLayout, value);
        return;
    }
    CW* world = m_pPlayer->GetWorld();
    if (world != nullptr && world->m_script != nullptr)
        world->m_script->SEEPITT(value, m_pPlayer->GetNumber());
}
