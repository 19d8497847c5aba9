#pragma once

#include "app/state/RecordArrays.h"
#include "core/CStr.h"
#include "ui/services/CStatisticsTable.h"

#include <cstdint>

// What an ended world hands to the statistics screen and to the next level: its players' statistics, its
// statistics columns and the name of the level to come.
struct CLevelTransfer
{
    CPlayerStatisticsArray statistics;
    // Prepared in a campaign: the campaign's own levels take no statistics over.
    int32_t blocked = 0;
    // The race of this machine's player when the transfer was prepared.
    int32_t localRace = 0;
    // The level to come as given at preparation (a copy; a save stores whether there is one).
    CStr nextLevel;
    int32_t hasNextLevel = 0;
    int32_t spare = 0;
    CStatisticsTable table;
    int32_t rpgMarker = 0;
    // The level to load next (empty when none).
    CStr nextLevelName;
};

CLevelTransfer& LevelTransfer();
// Collects the statistics of world `worldIndex` for the level to come; with a player id, that player's mission ends.
void PrepareLevelTransfer(int32_t worldIndex, const char* nextLevel, int32_t playerId);
// 1 when statistics wait for the next level (never for a campaign's own).
int32_t IsLevelTransferPending();
// Empties the statistics and unblocks; with full set the statistics columns and the next level's name go too.
void ClearLevelTransfer(int32_t full);
