#pragma once

#include <cstdint>

// The developers' console command that kills what stands on a cell, as a hit that takes all its hit points would:
// "Game.DestroyAt X Y" kills the object on the cell (X, Y) of level 0 of the shown world and traces what it killed.
// It needs the common gate (DeveloperConsole.h), is closed to scripts and refused in network games; it answers 1 when
// it killed something, else 0 with the reason in the trace log.
int32_t ConsoleDestroyAt(const char* text);

void RegisterDestroyAtCommand();
