#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The debug text screen: lines of text drawn over the frame at fixed places.
class CDebugScreen
{
public:
    static constexpr int32_t RowLength = 256;
    static constexpr int32_t MaxRows = 192;

    // Puts a text at a column and row of the screen.
    static void PrintAt(int32_t column, int32_t row, const char* text);
    // Writes a text (taken as it stands, never as a format) at the writing position: a line feed moves to the start
    // of the next row, a tab to the next column that is a multiple of 8; past the last row the rows scroll up by one.
    // Script reports arrive here.
    static void Print(const char* text);
    // The rows written by Print so far, the first on top.
    static const std::vector<std::string>& GetRows();
    static void ClearRows();
};

void DebugTextInit();
void DebugTextDone();
