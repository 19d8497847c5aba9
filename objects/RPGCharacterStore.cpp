/*
 * Chooses which of a profile's character lists applies, merges a changed character back into a
 * list, and exchanges the lobby list with the lobby service. KeepChange only answers what the
 * caller should do and stamps the upload time; the sending is a separate call to
 * SendRPGCharacters. Incoming lists pass through OnLobbyPlayerData, which filters them before one
 * replaces the lobby store. The upload clock is shared by all stores, while each store holds its
 * own last stamp.
 */
#include "objects/RPGCharacterStore.h"

#include "app/state/CGame.h"
#include "core/Network2/services/NetSession.h"
#include "core/TraceLog.h"
#include "lobby/services/LobbyServices.h"
#include "platform/Clock.h"
#include "ui/services/CInterfaceService.h"

#include <algorithm>
#include <strings.h>

namespace
{

constexpr int64_t MillisecondsPerSecond = 1000;

uint64_t SteadyMilliseconds()
{
    return platform::MonotonicNanoseconds() / 1000000u;
}

uint64_t (*g_uploadClock)() = &SteadyMilliseconds;

} // namespace

CRPGCharacterList& CRPGCharacterStore::Current()
{
    return List(CurrentGameType());
}

int32_t CRPGCharacterStore::CurrentGameType()
{
    // The lobby is tested first, so a joined lobby game counts as Lobby even while a network
    // session runs.
    if (LobbyService().GetJoinedGameSlot() != -1)
        return Lobby;
    if (NetSession().InSession() || CGame::GetState() == CGame::StateNetwork)
        return Network;
    return SinglePlayer;
}

int32_t CRPGCharacterStore::Store(CRPGCharacterList& list, const CRPGCharacterData& record, int32_t onlyIfNewer)
{
    CRPGCharacterData* stored = list.Find(record.m_id);
    if (stored == nullptr)
        return 0;
    // Equal experience still stores; only a strictly lower value is turned away.
    if (onlyIfNewer != 0 && stored->m_dExperience > record.m_dExperience)
        return 0;
    // The fields are the record's own; its packed copy follows them.
    CRPGCharacterData merged = record;
    bool added = false;
    for (const std::string& name : stored->m_levelNames)
    {
        // The new record's names come first and the missing stored ones follow: new {A, C} with
        // stored {A, B} gives A, C, B. At MaxEntries the remaining stored names are left out.
        if (static_cast<int32_t>(merged.m_levelNames.size()) >= CRPGCharacterData::MaxEntries)
            break;
        if (std::find(merged.m_levelNames.begin(), merged.m_levelNames.end(), name) == merged.m_levelNames.end())
        {
            merged.m_levelNames.push_back(name);
            added = true;
        }
    }
    // The copy brought the record's packed form along, which falls behind the fields only once a
    // name is appended.
    if (added)
        merged.Pack();
    *stored = merged;
    return 1;
}

CRPGCharacterStore::Keep CRPGCharacterStore::KeepChange(int32_t save, int32_t force)
{
    if (save == 0)
        return Keep::Nothing;
    if (CurrentGameType() != Lobby)
        return Keep::Save;
    const auto now = static_cast<int64_t>(g_uploadClock());
    // The division drops the fraction: 300999 ms counts as 300 seconds and is held back, 301000 ms
    // uploads. A negative stamp skips the wait.
    if (force == 0 && m_lastUpload >= 0 && (now - m_lastUpload) / MillisecondsPerSecond <= UploadPeriodSeconds)
        return Keep::Nothing;
    // Forced uploads are stamped too, so they restart the period.
    m_lastUpload = now;
    return Keep::Upload;
}

void CRPGCharacterStore::Clear()
{
    for (CRPGCharacterList& list : m_lists)
        list = CRPGCharacterList();
    m_lastUpload = -1;
}

void CRPGCharacterStore::SetUploadClock(uint64_t (*nowMilliseconds)())
{
    g_uploadClock = nowMilliseconds != nullptr ? nowMilliseconds : &SteadyMilliseconds;
}

int32_t SendRPGCharacters()
{
    CRPGCharacterStore* stores = InterfaceService().GetRPGCharacterStores();
    if (stores == nullptr)
        return 0;
    return SendRPGCharacters(stores->List(CRPGCharacterStore::Lobby), InterfaceService().ProfileAccountName().c_str());
}

int32_t SendRPGCharacters(const CRPGCharacterList& lobbyStore, const std::string& account)
{
    CLobbyService& lobby = LobbyService();
    if (lobby.IsLoggedIn() == 0)
        return 0;
    const std::vector<uint8_t> bytes = PackRPGCharacterList(lobbyStore, account);
    TraceLog("SendRPGCharacters(Size=%d)\n", static_cast<int32_t>(bytes.size()));
    return lobby.SetPlayerData(lobby.GetAccountName(), RPGCharacterItemName, bytes);
}

int32_t RequestRPGCharacters()
{
    CLobbyService& lobby = LobbyService();
    if (lobby.IsLoggedIn() == 0)
        return 0;
    return lobby.RequestPlayerData(lobby.GetAccountName(), RPGCharacterItemName);
}

int32_t OnLobbyPlayerData(const char* item, const char* player, const uint8_t* bytes, size_t size)
{
    CLobbyService& lobby = LobbyService();
    if (item == nullptr || player == nullptr || strcasecmp(item, RPGCharacterItemName) != 0 ||
        lobby.IsLoggedIn() == 0 || strcasecmp(player, lobby.GetAccountName().c_str()) != 0)
        return 0;
    CRPGCharacterList list;
    // Reading into a local list leaves the profile's store untouched when the body fails.
    if (UnpackRPGCharacterList(bytes, size, list, MaxLobbyInflated) == 0)
    {
        TraceLog("Lobby characters of %s dropped: the list does not read\n", player);
        return 0;
    }
    // A list written under another account still replaces the store, but with no records, and the
    // answer is 1.
    if (list.accountName != InterfaceService().ProfileAccountName().c_str())
        list.records.clear();
    InterfaceService().ReplaceLobbyRPGCharacterStore(list);
    return 1;
}
