#pragma once

#include "core/INTERFACE3/CIfStyleSet.h"
#include "objects/CShortcutList.h"

#include <cstdint>
#include <vector>

// Where the command panel puts the buttons of the local player's command list: a grid of cells, rows per column,
// each record in the row its position gives; consecutive positions of one group of 50 share a column, a new group
// starts a column after a separator. One page runs from a first record to the area's right edge; paging moves the
// first record by one column.

// What the panel shows: nothing, one unit, several objects, one building.
namespace PanelMode
{
inline constexpr int32_t Nothing = 0;
inline constexpr int32_t Single = 1;
inline constexpr int32_t Group = 2;
inline constexpr int32_t Building = 3;
} // namespace PanelMode

struct SCommandGrid
{
    // The buttons' area on the screen.
    SIfRect area;
    int32_t cellWidth = 16;
    int32_t cellHeight = 16;
    int32_t rows = 2;
    int32_t gap = 0;
    // The group separator's width; 0 when the style file has no separator look (style set 50).
    int32_t separatorWidth = 0;
};

struct SCommandChoice
{
    int32_t mode = PanelMode::Single;
    bool simple = false;
    // Whether a style set exists (null: every non-negative number).
    bool (*styleSetExists)(int32_t number) = nullptr;
};

struct SPlacedCommand
{
    int32_t record = 0;
    int32_t styleSet = -1;
    SIfRect rect;
};

struct SCommandPage
{
    std::vector<SPlacedCommand> buttons;
    std::vector<SIfRect> separators;
    // The last record that got a button when records that could show follow the page, else the list's last index.
    int32_t lastRecord = -1;
    // Where the next column would start (a production button's place).
    int32_t nextX = 0;
};

// Commands that several objects together never show.
bool IsSingleObjectCommand(int32_t command);
// Whether a record can show at all (hidden, advanced-only in the simple mode, single-object commands in a group);
// its style set is not asked.
bool CommandRecordShows(const CCommandButton& record, const SCommandChoice& choice);
// The style set a record's button takes: the alternative one when the record asks for it and it exists; -1 when the
// chosen one does not exist.
int32_t CommandRecordStyleSet(const CCommandButton& record, const SCommandChoice& choice);

SCommandPage LayoutCommandPage(const CCommandButtonArray& list, int32_t first, const SCommandGrid& grid,
                               const SCommandChoice& choice);
// The first record of the page one column back (0 when nothing showable lies before it); first itself when it is 0
// or nothing from it on can show.
int32_t PageBackFirst(const CCommandButtonArray& list, int32_t first, int32_t rows, const SCommandChoice& choice);
// The first record of the next column after the first showable record from first on (the record count when none).
int32_t PageForwardFirst(const CCommandButtonArray& list, int32_t first, int32_t rows, const SCommandChoice& choice);
