/*
 * Passes each non-null text to the installed sink, or to standard error while there is none; the
 * atomic pointer lets threads install and report concurrently.
 */
#include "platform/Diagnostics.h"

#include <atomic>
#include <cstdio>

namespace platform
{

namespace
{

std::atomic<DiagnosticSink> g_sink{nullptr};

} // namespace

void SetDiagnosticSink(DiagnosticSink sink)
{
    g_sink.store(sink);
}

void ReportDiagnostic(const char* text)
{
    if (text == nullptr)
        return;
    if (DiagnosticSink sink = g_sink.load())
        sink(text);
    else
        std::fputs(text, stderr);
}

} // namespace platform
