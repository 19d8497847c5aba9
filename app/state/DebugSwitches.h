#pragma once

#include <cstdint>

// The switch that opens the developers' console commands: off at start, set by a console command, cleared again
// whenever a campaign or a game starts.
int32_t IsDebugSwitchOn();
void SetDebugSwitch();
// Clears the switch and the renderer's developer toggles (every game start).
void ResetDebugSwitches();
