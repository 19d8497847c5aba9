#pragma once

namespace platform
{

// Lines the platform layer reports about refused input (a settings file too large or not a regular file). They go
// to standard error until the trace log installs its writer here.
using DiagnosticSink = void (*)(const char* text);
void SetDiagnosticSink(DiagnosticSink sink);
void ReportDiagnostic(const char* text);

} // namespace platform
