#include "ui/InterfaceOptions.h"

InterfaceOptionsState& InterfaceOptions()
{
    static InterfaceOptionsState state;
    return state;
}

void RefreshInterfacePanels()
{
    ++InterfaceOptions().panelRefreshes;
}

void ReloadGameInterface()
{
    ++InterfaceOptions().interfaceReloads;
}
