/*
 * Works out which records of a command list get a button, with which style set and in which
 * rectangle, and where a page turned by one column begins. LayoutCommandPage walks the list from a
 * given record and returns plain rectangles; it makes no controls. The paging functions return a
 * record index of the kind it takes as its first. Nothing is kept between calls, so layout and
 * paging agree only when given the same list, row count and choice.
 */
#include "ui/CommandPanelLayout.h"

#include <algorithm>

namespace
{

constexpr int32_t PositionGroup = 50;

bool SetExists(int32_t number, const SCommandChoice& choice)
{
    // A negative number is turned down here, so the callback is not asked about it.
    if (number < 0)
        return false;
    return choice.styleSetExists != nullptr ? choice.styleSetExists(number) : true;
}

// Stricter than CommandRecordShows, which paging uses alone: a record without a usable style set
// gets no button, yet still counts as a paging step.
bool Stays(const CCommandButton& record, const SCommandChoice& choice)
{
    return CommandRecordShows(record, choice) && CommandRecordStyleSet(record, choice) >= 0;
}

int32_t Column(const CCommandButton& record, int32_t rows)
{
    return rows > 0 ? record.Position() / rows : record.Position();
}

} // namespace

bool IsSingleObjectCommand(int32_t command)
{
    return command == 24 || command == 36 || command == 47;
}

bool CommandRecordShows(const CCommandButton& record, const SCommandChoice& choice)
{
    if (record.Hidden())
        return false;
    if (choice.simple && record.AdvancedOnly())
        return false;
    return !(choice.mode == PanelMode::Group && IsSingleObjectCommand(record.Command()));
}

int32_t CommandRecordStyleSet(const CCommandButton& record, const SCommandChoice& choice)
{
    // A missing alternative falls back to the normal set; -1 results only when that one is missing
    // too.
    if (record.Alternative() && SetExists(record.AltStyleSet(), choice))
        return record.AltStyleSet();
    return SetExists(record.StyleSet(), choice) ? record.StyleSet() : -1;
}

SCommandPage LayoutCommandPage(const CCommandButtonArray& list, int32_t first, const SCommandGrid& grid,
                               const SCommandChoice& choice)
{
    SCommandPage page;
    const int32_t count = list.GetSize();
    // At least one row, since the position is divided by this below.
    const int32_t rows = grid.rows > 0 ? grid.rows : 1;
    const int32_t columnHeight = rows * grid.cellHeight + (rows - 1) * grid.gap;
    int32_t x = grid.area.left;
    int32_t stopped = -1;
    for (int32_t index = std::max(first, 0); index < count; ++index)
    {
        const CCommandButton& record = list[index];
        if (!Stays(record, choice))
            continue;
        // Look ahead to the next record that gets a button, because the column break depends on
        // its position.
        int32_t next = index + 1;
        while (next < count && !Stays(list[next], choice))
            ++next;
        const int32_t row = record.Position() % rows;
        const int32_t top = grid.area.top + row * (grid.cellHeight + grid.gap);
        page.buttons.push_back(SPlacedCommand{index, CommandRecordStyleSet(record, choice),
                                              SIfRect{x, top, x + grid.cellWidth, top + grid.cellHeight}});

        const int32_t e = record.Position();
        const int32_t g = next < count ? list[next].Position() : -1;
        // With two rows, positions 0 and 1 share a column. A bottom row (1 to 2), a skipped
        // position (0 to 2) or a repeated one (0 to 0, which would overlap) starts a new column.
        const bool sameColumn = row != rows - 1 && g - e <= 1 && g != e && g / PositionGroup <= e / PositionGroup;
        if (!sameColumn)
            x += grid.cellWidth + grid.gap;
        // Positions 49 and 50 fall into groups 0 and 1, so a separator goes between them if it
        // fits.
        if (g / PositionGroup > e / PositionGroup && grid.separatorWidth > 0 &&
            x + grid.separatorWidth <= grid.area.right)
        {
            page.separators.push_back(SIfRect{x, grid.area.top, x + grid.separatorWidth, grid.area.top + columnHeight});
            x += grid.separatorWidth + grid.gap;
        }
        // Tested after placing, so even a too narrow area gets one button.
        if (grid.area.right < x + grid.cellWidth)
        {
            stopped = index;
            break;
        }
    }
    page.lastRecord = count - 1;
    if (stopped >= 0)
    {
        // Stopping early counts only if a later record could show; otherwise the page reaches the
        // list's end.
        for (int32_t index = stopped + 1; index < count; ++index)
        {
            if (CommandRecordShows(list[index], choice))
            {
                page.lastRecord = stopped;
                break;
            }
        }
    }
    page.nextX = x;
    return page;
}

int32_t PageBackFirst(const CCommandButtonArray& list, int32_t first, int32_t rows, const SCommandChoice& choice)
{
    const int32_t count = list.GetSize();
    if (first <= 0)
        return first;
    int32_t start = first;
    while (start < count && !CommandRecordShows(list[start], choice))
        ++start;
    if (start >= count)
        return first;
    // The nearest showable record before the page, and the earliest of its column's run.
    int32_t nearest = start - 1;
    while (nearest >= 0 && !CommandRecordShows(list[nearest], choice))
        --nearest;
    if (nearest < 0)
        return 0;
    const int32_t column = Column(list[nearest], rows);
    int32_t earliest = nearest;
    // With two rows and positions 0 to 4 at the same indexes, first 4 gives nearest 3 in column 1,
    // and this scan ends at 2.
    for (int32_t index = nearest - 1; index >= 0; --index)
    {
        if (!CommandRecordShows(list[index], choice))
            continue;
        if (Column(list[index], rows) != column)
            break;
        earliest = index;
    }
    for (int32_t index = earliest - 1; index >= 0; --index)
    {
        if (CommandRecordShows(list[index], choice))
            return earliest;
    }
    // Going to 0 instead of the earliest record takes in leading records that cannot show, and the
    // next call returns at once.
    return 0;
}

int32_t PageForwardFirst(const CCommandButtonArray& list, int32_t first, int32_t rows, const SCommandChoice& choice)
{
    const int32_t count = list.GetSize();
    int32_t start = std::max(first, 0);
    while (start < count && !CommandRecordShows(list[start], choice))
        ++start;
    if (start >= count)
        return count;
    const int32_t column = Column(list[start], rows);
    for (int32_t index = start + 1; index < count; ++index)
    {
        if (CommandRecordShows(list[index], choice) && Column(list[index], rows) != column)
            return index;
    }
    return count;
}
