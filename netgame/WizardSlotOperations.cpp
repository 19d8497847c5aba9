// Operations the slot rows and the welcome call whose work belongs to the set-up pages and the level tables. Until
// that work fills them they do nothing.
#include "netgame/CNetworkWizard.h"

void CNetworkWizard::RedrawSetupMap() {}
