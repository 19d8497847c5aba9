/*
 * Hands lines to the program's trace log, ignoring null and cutting text longer than
 * NetTraceLineLimit characters beforehand.
 */
#include "core/Network2/DPNetTraceLog.h"

#include "core/Network2/services/DPNetTraceLog2.h"
#include "core/TraceLog.h"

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
