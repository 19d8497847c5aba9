// Writes its arguments to the trace log, one line each, without choosing a folder, and ends. Usage:
// trace_helper <line>...
#include "core/TraceLog.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        TraceLog("%s\n", argv[i]);
    return 0;
}
