// Operations the slot rows and the welcome call whose work belongs to the set-up pages, the heroes and the level
// tables. Until that work fills them they do nothing.
#include "netgame/CNetworkWizard.h"

int32_t CNetworkWizard::UpdateHeroInfo(SSlot& /*slot*/)
{
    return 1;
}

void CNetworkWizard::RedrawSetupMap() {}
