// Operations of the set-up pages, the level and game-type tables and the game start that the set-up messages call.
// Their own work fills them; until then they do nothing and answer success.
#include "netgame/CNetworkWizard.h"

int32_t CNetworkWizard::ApplySessionSetup(const uint8_t* /*message*/)
{
    return 1;
}

int32_t CNetworkWizard::ApplySettings(const uint8_t* /*message*/)
{
    return 1;
}

int32_t CNetworkWizard::UpdateGameDescription()
{
    return 1;
}

int32_t CNetworkWizard::FillGameTypeOptions()
{
    return 1;
}

int32_t CNetworkWizard::UpdateSlots()
{
    return 1;
}

int32_t CNetworkWizard::StartNetworkGame()
{
    return 1;
}

int32_t CNetworkWizard::FillLevelList(int32_t /*player*/)
{
    return 1;
}

int32_t CNetworkWizard::ReadLevelList(const std::vector<uint8_t>& /*inflated*/)
{
    return 1;
}

int32_t CNetworkWizard::RefreshTableNames()
{
    return 1;
}

int32_t CNetworkWizard::UpdateStartButton()
{
    return 1;
}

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

int32_t CNetStartTask::Step()
{
    // The countdown's sends and the start belong to the game start; until then the task waits while listed.
    return IsActive() != 0 ? 1 : 0;
}
