/*
 * Passes report text to one replaceable global sink and drops it while that is null.
 */
#include "script/runtime/ScriptReports.h"

namespace
{
ScriptReportSink g_sink = nullptr;
} // namespace

void SetScriptReportSink(ScriptReportSink sink)
{
    g_sink = sink;
}

void ReportScriptText(const char* text)
{
    if (g_sink != nullptr)
    {
        g_sink(text);
    }
}
