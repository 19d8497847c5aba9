#pragma once

#include <cstdint>

// The process-wide objects that live for the whole run, brought up in a fixed order before the entry function and
// torn down in the reverse order after it: the single-instance lock, the data-path check, the crash filter, the
// profiler, the settings, the splash, the file system, the archive check, the console, then the registration lists
// (console entries, classes, pools, timers). Nothing depends on the order of static initialisers.

// False when the process must end now with exitCode (another instance runs, or the game is not installed).
bool StaticStartup(int32_t& exitCode);
void StaticShutdown();
