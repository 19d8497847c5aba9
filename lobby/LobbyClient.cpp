/*
 * Holds one atomic flag, false until set, that threads can share without a lock.
 */
#include "lobby/LobbyClient.h"

#include <atomic>

namespace
{

std::atomic<bool> g_startedForLobbyGame{false};

} // namespace

void LobbyClientGameStep() {}

bool IsStartedForLobbyGame()
{
    return g_startedForLobbyGame.load();
}

void SetStartedForLobbyGame(bool started)
{
    g_startedForLobbyGame = started;
}
