#pragma once

// One line for the network session's trace; it shares the program's trace log.
void DPNetTraceLog(const char* text);
