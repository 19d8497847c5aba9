/*
 * Turns the active session's slot table into the sides of a mission and starts it as a network
 * game. Players are ranked by session id, and the rank becomes the player number, the side and the
 * index into the setup. The setup is built for the local rank, merged with the pending slots, then
 * given human sides and names. The session's flags change after the game has started.
 */
#include "app/NetMissionStart.h"

#include "app/state/CGame.h"
#include "app/state/CGameSetupInfo.h"
#include "app/state/PendingSlots.h"
#include "core/GameRandom.h"
#include "core/Network2/CDPNetBase.h"
#include "core/TraceLog.h"
#include "script/runtime/CScriptInstance.h"

#include <algorithm>
#include <vector>

int32_t StartNetworkMission(const char* name, uint32_t seed)
{
    if (name == nullptr || !CDPNetBase::IsActive())
    {
        TraceLog("Game.StartMission: side -1 starts a network game only in an active session\n");
        return 0;
    }
    // One lock spans the reading of the slots and the renumbering, so both work on the same list
    // of players.
    CDPNetBase::Lock();
    struct SPlayer
    {
        uint32_t dpnid = 0;
        int32_t slot = -1;
    };
    std::vector<SPlayer> players;
    for (int32_t slot = 0; slot < CDPNetBase::MaxSlots; ++slot)
    {
        const CDPNetBase::SPlayerSlot& entry = CDPNetBase::m_aPlayers[static_cast<size_t>(slot)];
        if ((entry.dwFlags & CDPNetBase::SLOT_ACTIVE) != 0 && entry.dpnid != 0)
            players.push_back({entry.dpnid, slot});
    }
    // Slots holding ids 7, 3 and 9 give the ranks 1, 0 and 2. The slot index travels along because
    // the name is fetched by slot later.
    std::sort(players.begin(), players.end(), [](const SPlayer& a, const SPlayer& b) { return a.dpnid < b.dpnid; });
    int32_t localSide = -1;
    for (size_t rank = 0; rank < players.size(); ++rank)
    {
        CDPNetBase::SetPlayerNumber(players[rank].dpnid, static_cast<int32_t>(rank));
        if (players[rank].dpnid == CDPNetBase::GetLocalId())
            localSide = static_cast<int32_t>(rank);
    }
    CDPNetBase::Unlock();
    CGameSetupInfo setup;
    if (localSide < 0 || !BuildMissionSetup(name, localSide, setup))
    {
        ClearPendingSlots();
        TraceLog("Game.StartMission: the mission \"%s\" has no side for this peer\n", name);
        return 0;
    }
    // The sides no peer takes are what "Game.Slot" chose (a human side stays open for a player joining later), or
    // the computer's.
    ApplyPendingSlots(setup);
    // From here on the setup may hold script instances; the failure paths below destroy them, and
    // the null keeps a dead pointer out of the setup.
    const auto dropScripts = [&setup]
    {
        for (CScriptInstance*& script : setup.slotScripts)
        {
            CScriptInstance::Destroy(script);
            script = nullptr;
        }
    };
    for (size_t rank = 0; rank < players.size(); ++rank)
    {
        uint32_t& slot = setup.slots[rank];
        if (CGameSetupInfo::IsClosed(slot))
        {
            TraceLog("Game.StartMission: the mission \"%s\" sets fewer sides than the session has players\n", name);
            dropScripts();
            return 0;
        }
        // The race survives the masking; the kind is rewritten as human, and LocalHuman marks this
        // peer's own rank.
        const uint32_t race = slot & ~CGameSetupInfo::KindMask & ~CGameSetupInfo::LocalHuman;
        slot = CGameSetupInfo::KindHuman | race |
               (static_cast<int32_t>(rank) == localSide ? CGameSetupInfo::LocalHuman : 0);
        setup.names[rank] = CDPNetBase::m_aPlayers[static_cast<size_t>(players[rank].slot)].strName;
    }
    setup.startFlags |= CGameSetupInfo::FlagNetwork;
    // Has to precede StartGame, so that random draws during the start follow from the shared seed.
    ResetGameSeeds();
    SeedGameRandom(seed);
    if (CGame::StartGame(setup) == 0)
    {
        dropScripts();
        TraceLog("Game.StartMission: the mission \"%s\" does not start as a network game\n", name);
        return 0;
    }
    CDPNetBase::SetSessionFlags(CNetSession::SESSION_STARTING);
    CDPNetBase::StartGame();
    TraceLog("Network game: %s, side %d of %d\n",
             (CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0 ? "host" : "client", localSide,
             static_cast<int32_t>(players.size()));
    return 1;
}
