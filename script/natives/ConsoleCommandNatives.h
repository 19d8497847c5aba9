#pragma once

#include <cstdint>

class CNativeTable;

// The scripts' ExecuteConsoleCommand: runs one console line as a restricted line (the entries open to scripts) and
// answers the console's result. Code that another peer sent is data: while a call into a module read from below
// "Download\" runs on this thread, the native answers 0 with a trace line and runs nothing.
int32_t ExecuteConsoleCommandNative(const char* line);

// Binds ExecuteConsoleCommand of the global script class.
void BindConsoleCommandNatives(CNativeTable& table);
