#pragma once

#include <cstdint>

// "Script.Run NAME [STEPS]": runs a script module from the console (closed to level scripts).
void RegisterScriptConsoleCommands();
// The command itself: loads the module, makes an instance without an engine object, calls command 3, steps it
// STEPS times (1 without, at most MaxSteps) and destroys it, printing the steps, the last sleep count and whether
// it faulted. 1, or 0 when the line names no module that loads.
int32_t RunScriptCommand(const char* text);
