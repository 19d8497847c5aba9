#pragma once

#include <cstdio>
#include <string>

// The trace log "<computer>-Trace.txt" in the output folder, rewritten at each start of the program. Every writer of
// that file goes through these functions. Lines are written as they come, with CR LF line ends.

// Appends text as given, each LF written as CR LF. Never allocates, so it also serves as the out-of-memory report.
void TraceLogText(const char* text);

namespace tracelog_detail
{
constexpr int TraceLineSize = 2048;
template <class... Args>
void Format(char (&line)[TraceLineSize], const char* format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0)
        std::snprintf(line, sizeof(line), "%s", format);
    else
        std::snprintf(line, sizeof(line), format, args...);
}
} // namespace tracelog_detail

template <class... Args>
void TraceLog(const char* format, const Args&... args)
{
    char line[tracelog_detail::TraceLineSize];
    tracelog_detail::Format(line, format, args...);
    TraceLogText(line);
}

// Opens "<computer>-Trace.txt" in the folder (a backslash- or slash-separated path; empty means the current folder),
// emptying it, and writes the lines traced before. Until a folder is given, lines wait in memory; at the end of the
// process they go to the default folder (TARNHELVE_OUTPUT_DIR, else $XDG_DATA_HOME/tarnhelve/).
void OpenTraceLog(const char* folder);
// Closes the file; later lines wait in memory again.
void CloseTraceLog();
// Drops every line from now on (tools and test programs that must not write files).
void DiscardTraceLog();
// The folder of the program's log files in the platform's form, ending with a separator unless empty: the one given
// to OpenTraceLog, else the default.
std::string GetLogFolder();
