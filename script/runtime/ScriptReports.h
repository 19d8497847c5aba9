#pragma once

// Where natives tell the developer about misuse and missing pieces: the debug text screen once the program
// installs it, nowhere before.
using ScriptReportSink = void (*)(const char* text);
void SetScriptReportSink(ScriptReportSink sink);
void ReportScriptText(const char* text);
