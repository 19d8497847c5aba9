#pragma once

#include <string>

// The second trace log of network play ("<computer>-NetTrace2.txt" in the log folder): the slot lines of a game
// start and the sessions' own lines. Each text is appended as it stands.
void DPNetTraceLog2(const char* text);
// The file the lines go to.
std::string DPNetTraceLog2Path();
