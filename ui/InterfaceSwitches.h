#pragma once

#include <cstdint>

// The console's switches of the interface (Interface.LoadSet, .WorldView, .Show, .ShowMessages, .Compass and
// .Cursor). Each does nothing for a window or view that is absent.
int32_t LoadInterfaceSetCommand(const char* name);
void SetWorldViewCommand(int32_t tunnel);
void ShowInterfaceCommand(int32_t show);
void ShowMessageWindowsCommand(int32_t show);
void CompassCommand(int32_t on);
void CursorCommand(int32_t on);

void RegisterInterfaceSwitchConsoleEntries();
