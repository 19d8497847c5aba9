#pragma once

#include <cstdint>

namespace platform
{

// Turns fatal signals into crash reports (see CrashReportFile). For SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and
// SIGABRT the handler runs on an alternate signal stack (so a stack overflow is reported too), writes the exception
// code and name the game has always reported for the fault, the registers and the call stack with the loaded
// modules, then restores the default action and raises the signal again, so the process ends as it would have.
class CrashHandler
{
public:
    // Idempotent. Also prepares the calling thread (the main thread).
    static void Install();
    static bool IsInstalled();
    // Ends the process with SIGABRT without a second report (for callers that have written their own).
    [[noreturn]] static void AbortWithoutReport();
    // Gives the calling thread its own alternate signal stack; every thread that may fault calls it once.
    static void PrepareThread();

    // The exception code reported for a signal and its si_code; faultNearStack marks a segmentation fault at the
    // stack pointer (a stack overflow).
    static uint32_t ExceptionCode(int signal, int code, bool faultNearStack);
    // The symbolic name of a code, null for codes without one.
    static const char* ExceptionName(uint32_t code);
};

} // namespace platform
