#include "core/Network2/DPNetTraceLog.h"

#include "core/Network2/services/DPNetTraceLog2.h"
#include "core/TraceLog.h"
#include "platform/net/PeerSessionTypes.h"

#include <cstdio>
#include <cstring>

void DPNetTraceLog(const char* text)
{
    if (text == nullptr)
        return;
    if (std::strlen(text) <= NetTraceLineLimit)
    {
        TraceLogText(text);
        return;
    }
    TraceLogText(std::string(text, NetTraceLineLimit).c_str());
}

std::string DXErrorLine(const char* source, int32_t line, uint32_t result)
{
    return std::string(source != nullptr ? source : "") + "(" + std::to_string(line) +
           ") : DX Error : " + platform::net::ResultName(result) + "\n";
}

void ReportDXError(const char* source, int32_t line, uint32_t result)
{
    const std::string text = DXErrorLine(source, line, result);
    std::fputs(text.c_str(), stderr);
    DPNetTraceLog(text.c_str());
}
