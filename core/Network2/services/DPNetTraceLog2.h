#pragma once

#include "core/Format.h"

#include <cstddef>
#include <string>

// The second trace log of network play ("<computer>-Trace2b.txt" in the log folder): the game set-up's failures and
// its slot lines. The file is emptied by the first line of the process (or the first after the log folder changed)
// and kept open; every line is flushed. A text
// longer than NetTraceLineLimit characters is cut there.
inline constexpr size_t NetTraceLineLimit = 2047;

// Appends the text as it stands.
void DPNetTraceLog2(const char* text);
// Formats with the program's printf rules, then appends.
template <class... Args>
requires(sizeof...(Args) > 0) void DPNetTraceLog2(const char* format, const Args&... args)
{
    DPNetTraceLog2(StrFormat(format, args...).c_str());
}
// The file the lines go to.
std::string DPNetTraceLog2Path();
// Closes the file; the next line empties it and starts again (as a new process would).
void CloseDPNetTraceLog2();
