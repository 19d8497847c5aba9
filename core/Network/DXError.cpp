/*
 * Formats a failing call's source, line and result name as one line and writes it to standard
 * error and the trace log.
 */
#include "core/Network/DXError.h"

#include "core/TraceLog.h"
#include "platform/net/PeerSessionTypes.h"

#include <cstdio>

std::string DXErrorLine(const char* source, int32_t line, uint32_t result)
{
    // A null source becomes empty text, since a std::string must not be built from null.
    return std::string(source != nullptr ? source : "") + "(" + std::to_string(line) +
           ") : DX Error : " + platform::net::ResultName(result) + "\n";
}

void ReportDXError(const char* source, int32_t line, uint32_t result)
{
    const std::string text = DXErrorLine(source, line, result);
    std::fputs(text.c_str(), stderr);
    // The network trace shares the program's trace log.
    TraceLogText(text.c_str());
}
