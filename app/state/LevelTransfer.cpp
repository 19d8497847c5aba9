/*
 * Gathers what a finished level passes on: player statistics, the local player's race and the next
 * level's name. PrepareLevelTransfer refills one shared record and IsLevelTransferPending reads
 * it. ClearLevelTransfer empties it; only its full form also drops the table and nextLevelName,
 * which PrepareLevelTransfer leaves standing.
 */
#include "app/state/LevelTransfer.h"

#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"

CLevelTransfer& LevelTransfer()
{
    static CLevelTransfer transfer;
    return transfer;
}

namespace
{

void ClearTransferValues(CLevelTransfer& transfer)
{
    transfer.statistics.SetSize(0, -1, 1);
    transfer.blocked = 0;
    transfer.localRace = 0;
    transfer.nextLevel.Empty();
    transfer.hasNextLevel = 0;
    transfer.spare = 0;
}

} // namespace

void PrepareLevelTransfer(int32_t worldIndex, const char* nextLevel, int32_t playerId)
{
    CLevelTransfer& transfer = LevelTransfer();
    ClearTransferValues(transfer);
    // A table that is already filled is kept, so repeated calls do not collect again until a full
    // clear.
    if (transfer.table.IsEmpty())
        transfer.table.Collect(worldIndex);
    // Ends the mission for this player before the statistics are refreshed below; -1 skips the
    // step.
    if (playerId != -1)
    {
        CGamePlayer* gamePlayer = CGame::GetPlayer(playerId);
        if (CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(worldIndex) : nullptr)
            player->EndMission(playerId, 1, 0);
    }
    if (CGame::GetWorld(worldIndex) != nullptr)
    {
        transfer.hasNextLevel = nextLevel != nullptr ? 1 : 0;
        transfer.nextLevel = nextLevel != nullptr ? nextLevel : "";
        for (int32_t number = 0; number < CGame::MaxPlayers; ++number)
        {
            CGamePlayer* gamePlayer = CGame::GetPlayer(number);
            CPlayer* player = gamePlayer != nullptr ? gamePlayer->GetPlayer(worldIndex) : nullptr;
            if (player == nullptr || player->m_bStatisticsEnabled == 0)
                continue;
            // Players without statistics are left out, so this is a place in the list and not a
            // player number: with only players 0 and 3 counted, player 3 lands at 1.
            const int32_t at = transfer.statistics.GetSize();
            transfer.statistics.SetSize(at + 1, -1, 1);
            transfer.statistics[at] = player->RefreshStatistics();
        }
        const CLocalPlayer* controller = CGame::GetLocalController();
        if (controller != nullptr && controller->GetGamePlayer() != nullptr && controller->GetPlayer() != nullptr)
            transfer.localRace = controller->GetGamePlayer()->m_race;
        // In a campaign the record is still filled, but IsLevelTransferPending then answers 0.
        transfer.blocked = CGame::GetState() == CGame::StateCampaign ? 1 : 0;
    }
    transfer.rpgMarker = g_bRPGGame;
}

int32_t IsLevelTransferPending()
{
    const CLevelTransfer& transfer = LevelTransfer();
    return transfer.blocked == 0 && !transfer.statistics.IsEmpty() ? 1 : 0;
}

void ClearLevelTransfer(int32_t full)
{
    CLevelTransfer& transfer = LevelTransfer();
    ClearTransferValues(transfer);
    if (full != 0)
    {
        transfer.table.Clear();
        transfer.nextLevelName.Empty();
    }
}
