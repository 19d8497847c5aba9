#pragma once

#include "core/Format.h"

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

// "<source>(<line>) : DX Error : <name of the result>\n": the line a failing session call reports.
std::string DXErrorLine(const char* source, int32_t line, uint32_t result);
// Reports a failing session call to standard error and the network trace; the caller goes on.
void ReportDXError(const char* source, int32_t line, uint32_t result);
