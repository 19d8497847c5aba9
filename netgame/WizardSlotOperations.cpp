// Operations the slot rows and the welcome call whose work belongs to the set-up pages, the heroes and the level
// tables. Until that work fills them they do nothing.
#include "netgame/CNetworkWizard.h"

int32_t CNetworkWizard::UpdateHeroInfo(SSlot& /*slot*/)
{
    return 1;
}

void CNetworkWizard::RedrawSetupMap() {}

int32_t CNetworkWizard::HostPageProc(CIfDialog* /*dialog*/, int32_t /*event*/, int32_t /*first*/, int32_t /*second*/)
{
    return 1;
}

int32_t CNetworkWizard::WriteLevelList(CStream& /*stream*/)
{
    return 1;
}
