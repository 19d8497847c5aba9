#include "graphics/CDebugScreen.h"

void CDebugScreen::PrintAt(int32_t /*column*/, int32_t /*row*/, const char* /*text*/) {}

void CDebugScreen::Print(const char* /*text*/) {}

void DebugTextInit() {}

void DebugTextDone() {}
