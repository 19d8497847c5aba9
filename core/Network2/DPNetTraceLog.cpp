#include "core/Network2/DPNetTraceLog.h"

#include "core/TraceLog.h"

void DPNetTraceLog(const char* text)
{
    TraceLogText(text);
}
