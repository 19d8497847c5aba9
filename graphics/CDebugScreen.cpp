#include "graphics/CDebugScreen.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{

using Grid = std::array<std::array<char, CDebugScreen::Columns>, CDebugScreen::Rows>;

Grid& Cells()
{
    static Grid cells = []
    {
        Grid grid;
        for (auto& row : grid)
            row.fill(' ');
        return grid;
    }();
    return cells;
}

} // namespace

void CDebugScreen::PrintAt(int32_t column, int32_t row, const char* text)
{
    if (text == nullptr || row < 0 || row >= Rows || column < 0 || column >= Columns)
        return;
    const int32_t length = std::min(static_cast<int32_t>(std::strlen(text)), Columns - column);
    std::copy_n(text, length, Cells()[row].begin() + column);
}

// The screen's text is kept; it is drawn once the screen has its glyphs.
void CDebugScreen::Draw() {}

std::string CDebugScreen::GetText(int32_t column, int32_t row, int32_t length)
{
    if (row < 0 || row >= Rows || column < 0 || column >= Columns || length <= 0)
        return std::string();
    length = std::min(length, Columns - column);
    return std::string(Cells()[row].begin() + column, Cells()[row].begin() + column + length);
}

void CDebugScreen::Clear()
{
    for (auto& row : Cells())
        row.fill(' ');
}

void DebugTextInit() {}

void DebugTextDone() {}
