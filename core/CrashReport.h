#pragma once

#include "core/CStr.h"
#include "core/Format.h"

#include <cstdint>

// Crash and assertion reports: "<output folder><computer name>.err", appended across runs with a header for each
// process. Faults (segmentation faults, bus errors, arithmetic faults, illegal instructions, traps, aborts) write an
// "Unhandled Exception" report with the registers and the call stack; assertions write an "ASSERTION FAILED"
// report with the call stack from their caller.

// Installs the fault handler (idempotent) and takes the report file's name: the folder given to
// SetCrashReportFolder, else the folder of the log files (TARNHELVE_OUTPUT_DIR, else $XDG_DATA_HOME/tarnhelve/).
void InstallCrashFilter();
// Every thread that may fault calls this once (the installing thread is prepared already), so that even a stack
// overflow on it is reported.
void PrepareThreadForCrashReports();
// The output folder in the program's stored form (backslashes allowed); empty means the current folder.
void SetCrashReportFolder(const char* folder);
CStr GetCrashReportPath();

// Appends text to the report file (cut to 259 characters), opening it with its header first when needed.
void CrashReportPrintText(const char* text);
template <class... Args>
void CrashReportPrint(const char* format, const Args&... args)
{
    CrashReportPrintText(StrFormat(format, args...));
}

// Writes an assertion report whose call stack starts at the caller; the message is cut to 259 characters. Answers 1.
[[gnu::noinline]] int ReportAssertionText(const char* file, int32_t line, const char* message);
template <class... Args>
[[gnu::always_inline]] inline int ReportAssertion(const char* file, int32_t line, const char* format,
                                                  const Args&... args)
{
    return ReportAssertionText(file, line, StrFormat(format, args...));
}

// What a call of a pure virtual function runs: a message box, an assertion report, then the end of the process
// (going on would run an object that is half built or half destroyed).
[[noreturn]] void PureVirtualCall();

// Closes the report file (also done at exit).
void CloseCrashReport();
