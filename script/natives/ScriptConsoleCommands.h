#pragma once

#include <cstdint>

// "Script.Run NAME [STEPS] [OBJECT]": runs a script module from the console (closed to level scripts).
void RegisterScriptConsoleCommands();
// The command itself: loads the module, makes an instance on the engine object the line names (none without one),
// calls command 3, steps it STEPS times (1 without, at most MaxSteps) and destroys it, printing the steps, the last
// sleep count and whether it faulted. The object is "world W" (the world's script host), "player P [W]", "unit P I
// [W]" or "building P I [W]" (the I-th entry of side P's list in world W, 0 by default); words that name no object
// (a side outside 0..15, a world outside 0..3, an index past the list, another keyword) print one line and run
// nothing. 1, or 0 when the line names no module that loads or no object.
int32_t RunScriptCommand(const char* text);
// The designers' reloads: the current world's mission script and the campaign script answer their reload's code (0
// when there is none), the reload of every module the number of modules reloaded.
int32_t ReloadMissionScriptCommand();
int32_t ReloadCampaignScriptCommand();
int32_t ReloadAllScriptsCommand();
