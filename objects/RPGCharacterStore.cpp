#include "objects/RPGCharacterStore.h"

#include "app/state/CGame.h"
#include "core/TraceLog.h"
#include "lobby/services/LobbyServices.h"
#include "ui/services/CInterfaceService.h"

#include <strings.h>

CRPGCharacterList& CRPGCharacterStore::Current()
{
    return List(CurrentGameType());
}

int32_t CRPGCharacterStore::CurrentGameType()
{
    if (LobbyService().IsLoggedIn() != 0)
        return Network;
    return CGame::GetCampaignKind() >= 0 ? Campaign : Skirmish;
}

int32_t CRPGCharacterStore::Merge(CRPGCharacterList& list, const CRPGCharacterData& record, int32_t keepMoreExperienced)
{
    if (CRPGCharacterData* stored = list.Find(record.m_id))
    {
        if (keepMoreExperienced != 0 && stored->m_dExperience > record.m_dExperience)
            return 0;
        *stored = record;
        return 1;
    }
    if (static_cast<int32_t>(list.records.size()) >= CRPGCharacterList::MaxRecords)
    {
        TraceLog("RPG character store full: character not stored\n");
        return 0;
    }
    list.records.push_back(record);
    return 1;
}

bool CRPGCharacterStore::TakeUploadSlot(int64_t nowSeconds, bool now)
{
    if (!now && m_lastUpload >= 0 && nowSeconds - m_lastUpload <= UploadPeriodSeconds)
        return false;
    m_lastUpload = nowSeconds;
    return true;
}

void CRPGCharacterStore::Clear()
{
    for (CRPGCharacterList& list : m_lists)
        list = CRPGCharacterList();
    m_lastUpload = -1;
}

int32_t SendRPGCharacters()
{
    CLobbyService& lobby = LobbyService();
    CRPGCharacterList* store = InterfaceService().GetRPGCharacterStore();
    if (lobby.IsLoggedIn() == 0 || store == nullptr)
        return 0;
    const std::vector<uint8_t> bytes =
        PackRPGCharacterList(*store, InterfaceService().ProfileAccountName().c_str());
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
    if (UnpackRPGCharacterList(bytes, size, list, MaxLobbyInflated) == 0)
    {
        TraceLog("Lobby characters of %s dropped: the list does not read\n", player);
        return 0;
    }
    if (list.accountName != InterfaceService().ProfileAccountName().c_str())
        list.records.clear();
    InterfaceService().ReplaceNetworkRPGCharacterStore(list);
    return 1;
}
