#pragma once

#include <cstdint>

// The debug text screen: lines of text drawn over the frame at fixed places.
class CDebugScreen
{
public:
    // Puts a text at a column and row of the screen.
    static void PrintAt(int32_t column, int32_t row, const char* text);
    // Writes a text at the cursor.
    static void Print(const char* text);
};

void DebugTextInit();
void DebugTextDone();
