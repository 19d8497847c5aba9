#pragma once

#include "core/Format.h"
#include "core/Network/DXError.h"

#include <cstdint>
#include <string>

// One line for the network session's trace; it shares the program's trace log ("<computer>-Trace.txt"). A text
// longer than 2047 characters is cut there.
void DPNetTraceLog(const char* text);
template <class... Args>
requires(sizeof...(Args) > 0) void DPNetTraceLog(const char* format, const Args&... args)
{
    DPNetTraceLog(StrFormat(format, args...).c_str());
}
// DXErrorLine and ReportDXError, the lines of failing session calls, come with the voice code's (DXError.h).
