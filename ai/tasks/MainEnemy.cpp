// The main enemy of a computer player: kept while it is in the game, chosen anew among the players the fewest other
// computer players fight (the nearest first), or named by a script; and the neutrality of computer players that
// spare each other.
#include "ai/CAIPlayer.h"
#include "ai/tasks/SiteSearch.h"
#include "app/state/CGame.h"
#include "objects/CCommand.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"

#include <array>
#include <climits>

namespace
{

// The side-level commands of the natives SetEnemy and SetNeutral.
constexpr uint16_t CommandSetEnemy = 350;
constexpr uint16_t CommandSetNeutral = 351;

} // namespace

// Both relations travel the same way: the own number goes in the first byte of m_pos1 and the
// other side's in the second, so swapping them would reverse who declares. Release gives up this
// function's hold on the command; do not touch it afterwards.
void CAIPlayer::DeclareRelation(int32_t command, int32_t otherNumber)
{
    if (m_pPlayer == nullptr)
        return;
    auto* order = new CCommand(static_cast<uint16_t>(command));
    order->m_pos1 = CByte3(static_cast<uint8_t>(m_pPlayer->GetNumber()), static_cast<uint8_t>(otherNumber), 0);
    m_pPlayer->SetPlayerCommand1(order);
    order->Release();
}

void CAIPlayer::UpdateMainEnemy(int32_t withDiplomacy)
{
    if (m_pPlayer == nullptr)
        return;
    const int32_t own = m_pPlayer->GetNumber();
    const auto considered = [own](int32_t i)
    {
        return i != own && i != NeverComputerA && i != NeverComputerB;
    };
    const auto controlOf = [](int32_t i)
    {
        return CGame::GetPlayer(i)->m_control;
    };

    // This runs before the main enemy is looked at, so a side that picks no enemy automatically
    // still declares neutrality. Both computer players must carry the sparing feature.
    if (withDiplomacy != 0 && (m_dwFeatures & FeatureSpareComputers) != 0)
    {
        for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
        {
            const CPlayer* side = considered(i) ? GetPlayerInWorld(i) : nullptr;
            const CAIPlayer* ai = side != nullptr ? side->GetAI() : nullptr;
            if (ai != nullptr && controlOf(i) == CGamePlayer::ControlComputer &&
                (ai->m_dwFeatures & FeatureSpareComputers) != 0)
                DeclareRelation(CommandSetNeutral, i);
        }
    }
    if ((m_dwFeatures & FeatureAutoMainEnemy) == 0)
        return;
    // A main enemy still in the game ends the update here, including one named through
    // SetMainEnemy. Its control and the features are not checked again.
    if (m_nMainEnemy >= 0 && m_nMainEnemy < CGame::MaxPlayers && GetAIInGame(m_nMainEnemy) != nullptr)
        return;

    m_nMainEnemy = -1;
    std::array<bool, CGame::MaxPlayers> candidate{};
    std::array<int32_t, CGame::MaxPlayers> count{};
    for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
    {
        if (!considered(i) || GetAIInGame(i) == nullptr)
            continue;
        const int32_t control = controlOf(i);
        // With FeatureOnlyComputerEnemies just computer sides qualify. Otherwise humans do, and
        // the remaining sides join them only when this player does not spare computers.
        candidate[i] = (m_dwFeatures & FeatureOnlyComputerEnemies) != 0
                           ? control == CGamePlayer::ControlComputer
                           : control == CGamePlayer::ControlHuman || (m_dwFeatures & FeatureSpareComputers) == 0;
    }
    for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
    {
        const CAIPlayer* ai = considered(i) ? GetAIInGame(i) : nullptr;
        if (ai == nullptr || controlOf(i) != CGamePlayer::ControlComputer)
            continue;
        const int32_t enemy = ai->m_nMainEnemy;
        // The range test must come first, as another player's main enemy may be -1.
        if (enemy >= 0 && enemy < CGame::MaxPlayers && candidate[enemy])
            ++count[enemy];
    }
    int32_t fewest = INT32_MAX;
    for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
    {
        if (candidate[i] && count[i] < fewest)
            fewest = count[i];
    }
    int32_t chosen = -1;
    int32_t nearest = INT32_MAX;
    for (int32_t i = 0; i < CGame::MaxPlayers; ++i)
    {
        // With counts 2, 0 and 0 for candidates 1, 2 and 3, fewest is 0 and only 2 and 3 compete;
        // at distances 40 and 25, side 3 wins. On equal distance the lower number stays.
        if (!candidate[i] || count[i] != fewest)
            continue;
        int32_t x = 0;
        int32_t y = 0;
        GetPlayerPosition(i, x, y);
        const int32_t distance = aisite::OctagonalDistance(x - m_nStartX, y - m_nStartY);
        if (chosen < 0 || distance < nearest)
        {
            chosen = i;
            nearest = distance;
        }
    }
    // Without a candidate m_nMainEnemy stays -1, so the next call searches again.
    if (chosen < 0)
        return;
    m_nMainEnemy = chosen;
    DeclareRelation(CommandSetEnemy, chosen);
}

// A refused number leaves the former main enemy in place. The automatic choice feature plays no
// part here.
void CAIPlayer::SetMainEnemy(int32_t number)
{
    if (m_pPlayer == nullptr || IsComputer() == 0 || !IsInGame() || !IsSwitchedOn() || number < 0 ||
        number >= CGame::MaxPlayers || number == m_pPlayer->GetNumber() || GetPlayerInWorld(number) == nullptr)
        return;
    m_nMainEnemy = number;
    const CGamePlayer* own = m_pPlayer->GetGamePlayer();
    const CGamePlayer* other = CGame::GetPlayer(number);
    // The enemy is already recorded above; only the declaration is skipped when the own enemy mask
    // holds the other side's bit.
    if (own != nullptr && (own->m_enemy & other->m_iff) != 0)
        return;
    DeclareRelation(CommandSetEnemy, number);
}
