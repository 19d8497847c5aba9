// A running game opened to players who join it while it runs.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/Network2/CDPNetBase.h"
#include "core/TraceLog.h"
#include "lobby/services/LobbyServices.h"
#include "netgame/CNetworkWizard.h"
#include "world/CW.h"

// Opens a game already under way to further players. OpenRunningGame allows joining first; on the
// hosting computer it then publishes the session data that MakeRunningGameData packs, a flag byte
// followed by the level name, and, when logged in to the lobby, passes on the name and the player
// count. A computer that does not host stops after allowing joiners.
std::vector<uint8_t> CNetworkWizard::MakeRunningGameData(bool rolePlaying, const CWStr& levelName)
{
    std::vector<uint8_t> data;
    data.push_back(static_cast<uint8_t>(CDPNetBase::SessionDataStarted | CDPNetBase::SessionDataAcceptsJoiners |
                                        (rolePlaying ? CDPNetBase::SessionDataRolePlaying : 0)));
    const char16_t* name = levelName.c_str();
    // The loop runs one step past the name to write its ending zero, low byte first: "AB" gives 41
    // 00 42 00 00 00, and an empty name still gives two zero bytes.
    for (int32_t i = 0; i <= levelName.GetLength(); ++i)
    {
        const char16_t c = i < levelName.GetLength() ? name[i] : u'\0';
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    return data;
}

int32_t CNetworkWizard::OpenRunningGame()
{
    CDPNetBase::AllowJoining();
    const CW* world = CGame::GetWorld(0);
    const CWStr levelName = world != nullptr ? world->m_wsName : CWStr();
    // The game's players: the places of the first eight that are taken.
    constexpr int32_t RunningGamePlaces = 8;
    int32_t players = 0;
    for (int32_t i = 0; i < RunningGamePlaces; ++i)
        players += CGame::GetPlayer(i) != nullptr ? 1 : 0;
    if ((CDPNetBase::GetSessionFlags() & CNetSession::SESSION_HOSTING) != 0)
    {
        const std::vector<uint8_t> data = MakeRunningGameData(g_bRPGGame.load() != 0, levelName);
        // A failed write is logged and nothing more: the lobby is still updated and the result is
        // still 1.
        if (CDPNetBase::SetSessionData(data.data(), static_cast<int32_t>(data.size())) == 0)
            TraceLog("Net: the running game's session data could not be written\n");
        if (LobbyService().IsLoggedIn() != 0)
            LobbyService().UpdateGameInfo(levelName, players);
    }
    TraceLog("Net: the running game takes joiners\n");
    return 1;
}
