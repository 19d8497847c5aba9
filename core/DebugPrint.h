#pragma once

#include "core/Format.h"

#include <cstdint>

// The debug output: lines for developers, on stderr when TARNHELVE_DEBUG_STDERR is set, else in
// "<computer>-Debug.txt" in the log folder (rewritten at each start) once the trace log has chosen that folder.

// Writes text to the debug output as it is, whatever the quiet switch says.
void OutputDebugText(const char* text);

// The console's quiet switch: when not 0, DebugPrint writes nothing.
extern int32_t DebugPrintQuiet;

template <class... Args>
void DebugPrint(const char* format, const Args&... args)
{
    if (DebugPrintQuiet != 0)
        return;
    OutputDebugText(StrFormat(format, args...));
}
