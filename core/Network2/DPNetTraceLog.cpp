#include "core/Network2/DPNetTraceLog.h"

void DPNetTraceLog(const char* text)
{
    (void)text;
}
