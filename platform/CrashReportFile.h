#pragma once

#include "platform/SafeText.h"

#include <cstddef>
#include <cstdint>

namespace platform
{

// The crash report file: plain text with CR LF line ends, appended across runs. The first line a process writes
// to it is preceded by a header (a line of asterisks, the program's path, the program file's time, the current
// time, a separator). Everything that runs while a report is written is safe inside a signal handler: the file
// name, the program's path and the time zone are prepared beforehand; lines are formatted in fixed buffers and
// written with write(). If the file cannot be made, the line goes nowhere and the next line tries again.
class CrashReportFile
{
public:
    static constexpr const char* kSeparator = "------------------------------------------------------------------\r\n";
    // Deepest call stack a report walks.
    static constexpr int kMaxFrames = 256;

    // The file the next report line goes to (empty: reports go nowhere). Call outside signal handlers.
    static void SetPath(const char* path);
    static const char* GetPath();
    // Takes the program's path and time and the time zone for the header. Call outside signal handlers.
    static void PrepareHeader();

    static void Write(const char* text);
    static void Write(const char* text, size_t length);
    static void Write(const SafeText& text) { Write(text.Data(), text.Length()); }

    // One line per address; a "Module: <file>    Timestamp: <hex>" line comes first whenever the module changes
    // (ignoring case). The walk stops at the first address outside any loaded object.
    static void WriteCallStack(void* const* addresses, int count);
    // "Module: <file>    Base: 0x<hex>    Timestamp: <hex>" for every loaded object.
    static void WriteLoadedModules();
    // "ASSERTION FAILED" with the file, line, message and the call stack starting at caller (a return address;
    // null starts at the reporting function's own caller).
    static void WriteAssertion(const char* file, int32_t line, const char* message, const void* caller);

    static void Close();

    // "Sun Dec 13 07:23:05 2026": the form of the C library's asctime without its line feed.
    static void FormatTime(int64_t localSeconds, SafeText& out);
};

} // namespace platform
