#pragma once

#include "objects/CRPGCharacterData.h"

#include <cstdint>
#include <string>

// A profile's character lists, one per game type: campaigns, single levels and network games. The network list is
// the one in use while a lobby session is logged in, and a list read from the lobby replaces it.
class CRPGCharacterStore
{
public:
    enum GameType : int32_t
    {
        Campaign = 0,
        Skirmish = 1,
        Network = 2,
        GameTypes = 3
    };
    // Seconds between two uploads that nobody asked to be at once.
    static constexpr int64_t UploadPeriodSeconds = 300;

    CRPGCharacterList& List(int32_t gameType) { return m_lists[gameType >= 0 && gameType < GameTypes ? gameType : 0]; }
    // The list of the game type now: the network list in a lobby session, else the campaign or single-level list.
    CRPGCharacterList& Current();
    static int32_t CurrentGameType();

    // Merges the record into the list by its id; with keepMoreExperienced a stored copy with more experience stays.
    // A new record is appended while the list holds fewer than its maximum. 1 when the list changed.
    static int32_t Merge(CRPGCharacterList& list, const CRPGCharacterData& record, int32_t keepMoreExperienced);

    // Whether an upload not asked for at once is due, at the given time in seconds; stamps it when so.
    bool TakeUploadSlot(int64_t nowSeconds, bool now);
    void Clear();

private:
    CRPGCharacterList m_lists[GameTypes];
    int64_t m_lastUpload = -1;
};

// Writes the current store in list form (compressed) and sends it to the lobby as the character item while a session
// is logged in; traces its size. 0 when nothing was sent.
int32_t SendRPGCharacters();
// After a login: asks the lobby for the account's character item.
int32_t RequestRPGCharacters();
// A player-data reply of the lobby: taken only for the character item of the logged-in account (names compared
// without case); the body is read as a list (at most MaxLobbyInflated bytes inflated), its records dropped when it
// was written under another account, and the list replaces the profile's network store. A body that does not read
// is dropped and the store kept. 1 when the store was replaced.
inline constexpr int64_t MaxLobbyInflated = 16 * 1024 * 1024;
int32_t OnLobbyPlayerData(const char* item, const char* player, const uint8_t* bytes, size_t size);
