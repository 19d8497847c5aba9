#include "graphics/CDebugScreen.h"

#include <algorithm>

namespace
{
constexpr int32_t TabWidth = 8;

struct PrintGrid
{
    std::vector<std::string> rows{std::string()};
};

PrintGrid& Grid()
{
    static PrintGrid grid;
    return grid;
}

void NewRow(PrintGrid& grid)
{
    grid.rows.emplace_back();
    if (static_cast<int32_t>(grid.rows.size()) > CDebugScreen::MaxRows)
    {
        grid.rows.erase(grid.rows.begin());
    }
}
} // namespace

void CDebugScreen::PrintAt(int32_t /*column*/, int32_t /*row*/, const char* /*text*/) {}

void CDebugScreen::Print(const char* text)
{
    if (text == nullptr)
    {
        return;
    }
    PrintGrid& grid = Grid();
    for (const char* c = text; *c != '\0'; ++c)
    {
        std::string& row = grid.rows.back();
        if (*c == '\n')
        {
            NewRow(grid);
        }
        else if (*c == '\t')
        {
            const size_t next = (row.size() / TabWidth + 1) * TabWidth;
            row.resize(std::min<size_t>(next, RowLength), ' ');
        }
        else if (static_cast<int32_t>(row.size()) < RowLength)
        {
            row.push_back(*c);
        }
    }
}

const std::vector<std::string>& CDebugScreen::GetRows()
{
    return Grid().rows;
}

void CDebugScreen::ClearRows()
{
    Grid().rows.assign(1, std::string());
}

void DebugTextInit() {}

void DebugTextDone() {}
