/*
 * Keeps the profiling timers in one static object and enters their addresses into the profiler
 * table by name.
 */
#include "app/ShellTimers.h"

#include "core/CTimerTable.h"

ShellTimers& GetShellTimers()
{
    // Static storage keeps the addresses handed to the table valid until exit.
    static ShellTimers timers;
    return timers;
}

void RegisterShellTimers()
{
    ShellTimers& t = GetShellTimers();
    CTimerTable& table = CTimerTable::Instance();
    table.Register("CGameInterface", &t.gameInterface);
    table.Register("CProjection", &t.projection);
    table.Register("CGameRenderer", &t.gameRenderer);
    table.Register("NetBaseInterfaceStep", &t.netBaseInterfaceStep);
    table.Register("NetBaseGameStep", &t.netBaseGameStep);
    table.Register("CGameSound", &t.gameSound);
    table.Register("CGame", &t.game);
}
