#pragma once

#include <cstdint>
#include <string>

// The debug text screen: lines of text drawn over the frame at fixed places.
class CDebugScreen
{
public:
    static constexpr int32_t Columns = 256;
    static constexpr int32_t Rows = 192;

    // Puts a text at a column and row of the screen (what passes the right edge is cut off).
    static void PrintAt(int32_t column, int32_t row, const char* text);
    // Draws the screen's text over the frame.
    static void Draw();
    // The characters of a row from a column on, up to length of them (spaces where nothing was printed).
    static std::string GetText(int32_t column, int32_t row, int32_t length);
    // Empties the screen.
    static void Clear();
};

void DebugTextInit();
void DebugTextDone();
