// Writes one line to the game-step trace (channel 8) in a folder, as a network game would, and ends. Usage:
// nettrace_helper <folder> <line>
#include "core/NetTraceLog.h"
#include "core/TraceLog.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    OpenTraceLog(argv[1]);
    SetNetTraceGameQuery([]() -> int32_t { return 1; });
    SetNetTraceSwitch(8, 1);
    NetTraceLog8("%s\n", argv[2]);
    return 0;
}
