// Operations of the set-up pages, the level and game-type tables and the game start that the set-up messages call.
// Their own work fills them; until then they do nothing and answer success.
#include "netgame/CNetworkWizard.h"

int32_t CNetworkWizard::ChooseSave(const CGuid& /*save*/)
{
    return 1;
}

void CNetworkWizard::OnSessionFound(CHostEntry* /*entry*/, uint32_t /*context*/) {}

void CNetworkWizard::OnConnectResult(int32_t /*result*/, uint32_t /*context*/, const uint8_t* /*data*/,
                                     uint32_t /*size*/)
{
}

void CNetworkWizard::OnLobbyHostMigrated(int32_t /*isNewHost*/, uint32_t /*context*/) {}

int32_t CNetworkWizard::SendHero(int32_t /*hero*/, int32_t /*force*/)
{
    return 1;
}

int32_t CNetworkWizard::SendSaveList()
{
    return 1;
}
