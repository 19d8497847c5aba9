#pragma once

#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/TService.h"

#include <cstdint>
#include <vector>

// What the game asks of the lobby client: whether a session is logged in and under which account, and the
// player-data items it stores for an account. The bodies here do the least (no lobby: never logged in); the lobby
// client implements them, tests install a fake.
class CLobbyService
{
public:
    virtual ~CLobbyService() = default;
    // Whether the lobby client exists and is logged in.
    virtual int32_t IsLoggedIn() { return 0; }
    // The logged-in account's name (empty when none).
    virtual CStr GetAccountName() { return CStr(); }
    // The slot of the lobby game the client joined, -1 when none: a lobby game is on while it is not -1.
    virtual int32_t GetJoinedGameSlot() { return -1; }
    // Sends a player-data item of the account with its bytes; 0 when nothing was sent.
    virtual int32_t SetPlayerData(const CStr& account, const char* item, const std::vector<uint8_t>& bytes)
    {
        (void)account, (void)item, (void)bytes;
        return 0;
    }
    // A line typed as a lobby chat command ("/ignore NAME" and the like) during a lobby game: 1 when the lobby took
    // it.
    virtual int32_t RunChatCommand(const CWStr& line)
    {
        (void)line;
        return 0;
    }
    // A lobby game is set (the game was started from the lobby), and a command line sent to the lobby as typed.
    virtual int32_t IsLobbyGameSet() { return 0; }
    virtual int32_t SendLobbyLine(const CStr& line)
    {
        (void)line;
        return 0;
    }
    // Asks for a player-data item of the account; the reply arrives through OnLobbyPlayerData.
    virtual int32_t RequestPlayerData(const CStr& account, const char* item)
    {
        (void)account, (void)item;
        return 0;
    }
    // The result of the running lobby game is still to be reported for the local side (1) or no longer (0).
    virtual void SetLobbyReportFlag(int32_t pending) { (void)pending; }
    // The local side's result of the running lobby game: 0 lost, 1 won, 2 no result.
    virtual void SetLobbyGameResult(int32_t result) { (void)result; }

    // ---- The network set-up wizard's calls. ----
    // Outside a lobby game 0; in one, unless the lobby client handles it, rejoins the lobby channel and shows the
    // lobby's screen.
    virtual int32_t ReturnToLobby() { return 0; }
    // The set-up's game start: the game is about to start, it runs (with whether a computer steers the local
    // side), and in a role-playing game the local hero's name and value. No effect outside a lobby game.
    virtual void ReportGameStart() {}
    virtual void GameStarted(int32_t computerControlled) { (void)computerControlled; }
    virtual void SendCharacterInfo(const CWStr& name, int32_t value) { (void)name, (void)value; }
    // The network provider screen's lobby line: makes the lobby client when there is none and shows the lobby's
    // screens; 0 when there is no lobby to show.
    virtual int32_t OpenLobby() { return 0; }
    // A message on the lobby's screens (a failed connection of a game started from the lobby).
    virtual void ShowLobbyMessage(const CWStr& text) { (void)text; }
    // A running lobby game that takes joiners: its new name and player count for the lobby's game list.
    virtual void UpdateGameInfo(const CWStr& name, int32_t players) { (void)name, (void)players; }
    // This machine became the host of the running lobby game.
    virtual void ReportNewHost() {}
};

inline CLobbyService& LobbyService()
{
    return TService<CLobbyService>::Get();
}

// The player-data item that carries a profile's lobby characters.
inline constexpr char RPGCharacterItemName[] = "TH_RPG_ChData.2.0";
