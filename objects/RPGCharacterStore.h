#pragma once

#include "objects/CRPGCharacterData.h"

#include <cstdint>
#include <string>

// A profile's character stores: the characters of single-player games and those of network games, which the profile
// file keeps, and the characters of the online lobby, which are uploaded instead. Which one applies follows the
// situation: the lobby store in a lobby game, the network store in a network session or game, else the single-player
// store. A list read from the lobby replaces the lobby store.
class CRPGCharacterStore
{
public:
    enum GameType : int32_t
    {
        SinglePlayer = 0,
        Network = 1,
        Lobby = 2,
        GameTypes = 3
    };
    // Seconds after an upload during which another that nobody asked to be at once is held back.
    static constexpr int64_t UploadPeriodSeconds = 300;

    CRPGCharacterList& List(int32_t gameType) { return m_lists[gameType >= 0 && gameType < GameTypes ? gameType : 0]; }
    // The store that applies now.
    CRPGCharacterList& Current();
    static int32_t CurrentGameType();

    // Stores a character into a list: the record with its id is replaced by a copy of it that also keeps every level
    // name of the stored one it lacks (in the stored order). A record whose id is not in the list changes nothing
    // (storing never adds a character), nor does one of less experience than the stored one with onlyIfNewer.
    // 1 when the list changed.
    static int32_t Store(CRPGCharacterList& list, const CRPGCharacterData& record, int32_t onlyIfNewer);

    // What keeping a change of the store in use asks for (save set): in a lobby game an upload of the lobby store,
    // at once with force, else only when the last one is more than UploadPeriodSeconds old (an upload is stamped
    // here); outside one, a save of the profile.
    enum class Keep
    {
        Nothing,
        Upload,
        Save
    };
    Keep KeepChange(int32_t save, int32_t force);
    // The next upload is never held back.
    void ResetUploadTimer() { m_lastUpload = -1; }
    void Clear();

    // The clock of the upload rule, in milliseconds (null: the platform's steady clock); tests set their own.
    static void SetUploadClock(uint64_t (*nowMilliseconds)());

private:
    CRPGCharacterList m_lists[GameTypes];
    // Milliseconds of the upload clock at the last upload; -1: none since the last reset.
    int64_t m_lastUpload = -1;
};

// Writes the lobby store in list form (compressed) and sends it to the lobby as the character item while a session
// is logged in; traces its size. 0 when nothing was sent. Without arguments: the lobby store of the profile that the
// interface service names, under its account.
int32_t SendRPGCharacters();
int32_t SendRPGCharacters(const CRPGCharacterList& lobbyStore, const std::string& account);
// After a login: asks the lobby for the account's character item.
int32_t RequestRPGCharacters();
// A player-data reply of the lobby: taken only for the character item of the logged-in account (names compared
// without case); the body is read as a list (at most MaxLobbyInflated bytes inflated), its records dropped when it
// was written under another account, and the list replaces the profile's lobby store. A body that does not read
// is dropped and the store kept. 1 when the store was replaced.
inline constexpr int64_t MaxLobbyInflated = 16 * 1024 * 1024;
int32_t OnLobbyPlayerData(const char* item, const char* player, const uint8_t* bytes, size_t size);
