/*
 * Matches a network save against the players' lists by linear search: each position in use needs a
 * record with both the save's id and that position, in whichever list.
 */
#include "core/Network2/services/NetworkSetupService.h"

#include "app/state/SaveHeader.h"

namespace
{
// The positions a network set-up has.
constexpr int32_t SetupPositions = 8;
} // namespace

int32_t HasNetworkSaveForPlayer(const CGuid& save, int32_t position, const NetSaveLists& lists)
{
    for (const std::vector<SNetSaveRecord>& list : lists)
        for (const SNetSaveRecord& record : list)
            if (record.id == save && record.nPosition == position)
                return 1;
    return 0;
}

int32_t IsNetworkSaveAvailable(const CSavePlayersRecord& save, const NetSaveLists& lists)
{
    if (save.network == 0)
        return 0;
    // Positions not present are skipped, so a network save with none in use passes.
    for (int32_t i = 0; i < SetupPositions; ++i)
        if (save.players[i].present != 0 && HasNetworkSaveForPlayer(save.guid, i, lists) == 0)
            return 0;
    return 1;
}
