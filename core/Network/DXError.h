#pragma once

#include <cstdint>
#include <string>

// "<source>(<line>) : DX Error : <name of the result>\n": the line a failing session or voice call reports.
std::string DXErrorLine(const char* source, int32_t line, uint32_t result);
// Reports a failing session or voice call to standard error and the network trace; the caller goes on.
void ReportDXError(const char* source, int32_t line, uint32_t result);
