/*
 * Holds the player, world and current-world pointers in function-local statics that start out
 * null. The setters take over the caller's reference, even when the number is out of range, and
 * release whatever they displace. The current world is a plain pointer without a reference of its
 * own, so SetWorld clears it when that world is replaced.
 */
#include "app/state/GameTables.h"

#include "players/CGamePlayer.h"
#include "world/CW.h"

#include <array>

namespace
{

std::array<CGamePlayer*, MaxGamePlayers>& Players()
{
    static std::array<CGamePlayer*, MaxGamePlayers> players{};
    return players;
}

std::array<CW*, MaxWorlds>& Worlds()
{
    static std::array<CW*, MaxWorlds> worlds{};
    return worlds;
}

CW*& Current()
{
    static CW* current = nullptr;
    return current;
}

} // namespace

CGamePlayer* GetGamePlayer(int32_t number)
{
    return number >= 0 && number < MaxGamePlayers ? Players()[static_cast<size_t>(number)] : nullptr;
}

void SetGamePlayer(int32_t number, CGamePlayer* player)
{
    if (number < 0 || number >= MaxGamePlayers)
    {
        if (player != nullptr)
            player->Release();
        return;
    }
    CGamePlayer*& slot = Players()[static_cast<size_t>(number)];
    CGamePlayer* old = slot;
    // The slot is written before the old player is released, so a lookup during the release
    // already finds the new entry. Setting the same player again releases nothing.
    slot = player;
    if (old != nullptr && old != player)
        old->Release();
}

void ClearGamePlayers()
{
    for (int32_t number = 0; number < MaxGamePlayers; ++number)
        SetGamePlayer(number, nullptr);
}

CW* GetWorld(int32_t slot)
{
    return slot >= 0 && slot < MaxWorlds ? Worlds()[static_cast<size_t>(slot)] : nullptr;
}

void SetWorld(int32_t slot, CW* world)
{
    if (slot < 0 || slot >= MaxWorlds)
    {
        if (world != nullptr)
            world->Release();
        return;
    }
    CW*& entry = Worlds()[static_cast<size_t>(slot)];
    CW* old = entry;
    entry = world;
    if (world != nullptr)
        world->SetSlot(slot);
    if (old != nullptr && old != world)
    {
        // Cleared before the release, which may drop the last reference and leave the pointer
        // dangling.
        if (Current() == old)
            Current() = nullptr;
        old->Release();
    }
}

void ClearWorlds()
{
    for (int32_t slot = 0; slot < MaxWorlds; ++slot)
        SetWorld(slot, nullptr);
}

CW* GetCurrentWorld()
{
    return Current();
}

void SetCurrentWorld(CW* world)
{
    Current() = world;
}
