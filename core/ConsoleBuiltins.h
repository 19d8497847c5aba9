#pragma once

#include <cstdint>

class CConsole;

// The console's own commands: listing entries by a wildcard pattern, listing and removing scheduled lines.
// Registered from the start-up registration list; answers 1 when all three were added.
int32_t RegisterConsoleBuiltins(CConsole& console);

// Callbacks of the built-in commands; they work on the process's console (CConsole::GetInstance).
void ConsoleListCommands(const char* pattern);
int32_t ConsoleListScheduled(const char* range);
int32_t ConsoleRemoveScheduled(const char* range);
