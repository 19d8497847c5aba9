#pragma once

#include "core/Format.h"

#include <string>

// The trace log "<computer>-Trace.txt" in the output folder, rewritten at each start of the program. Every writer of
// that file goes through these functions. Lines are written as they come, with CR LF line ends.

// Appends text as given, each LF written as CR LF. Never allocates.
void TraceLogText(const char* text);
// The out-of-memory report: the trace log, and standard error while the trace file is not open.
void TraceLogOutOfMemory(const char* text);

// Formats with the program's printf rules (see core/Format.h) and appends the text.
template <class... Args>
void TraceLog(const char* format, const Args&... args)
{
    TraceLogText(StrFormat(format, args...));
}

// Opens "<computer>-Trace.txt" in the folder (a backslash- or slash-separated path; empty means the current folder),
// emptying it, and writes the lines traced before. Until a folder is given, lines wait in memory; at the end of the
// process they go to the default folder (TARNHELVE_OUTPUT_DIR, else $XDG_DATA_HOME/tarnhelve/).
void OpenTraceLog(const char* folder);
// Closes the file; later lines wait in memory again.
void CloseTraceLog();
// Drops every line from now on (tools and test programs that must not write files).
void DiscardTraceLog();
// Sends every line (and those waiting) to standard error from now on: tools that report what they refuse without
// touching the game's trace log.
void TraceLogToStandardError();
// The folder of the program's log files in the platform's form, ending with a separator unless empty: the one given
// to OpenTraceLog, else the default.
std::string GetLogFolder();
// True, with the folder, once the trace log has a file name (OpenTraceLog, or the end of a process with lines
// waiting).
bool GetChosenLogFolder(std::string& folder);
