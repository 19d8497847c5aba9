/*
 * Keeps one atomic flag that gates the developers' commands; the reset clears the shell's debug
 * toggles along with it.
 */
#include "app/state/DebugSwitches.h"

#include "app/state/ShellHooks.h"

#include <atomic>

namespace
{

std::atomic<int32_t> s_debugSwitch{0};

} // namespace

int32_t IsDebugSwitchOn()
{
    return s_debugSwitch;
}

void SetDebugSwitch()
{
    s_debugSwitch = 1;
}

void ResetDebugSwitches()
{
    s_debugSwitch = 0;
    ShellHooks().ResetDebugToggles();
}
