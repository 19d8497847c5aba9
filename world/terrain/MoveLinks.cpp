// Movement links between ground cells, and the water: dry corners, cells under the liquid and shore cells.
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/terrain/CellTypeWrite.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <cstdlib>

namespace terrain
{

namespace
{

constexpr uint16_t WaterLevelMask = 0x1FFF;

uint32_t TypeAt(int32_t x, int32_t y)
{
    return CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask;
}

int32_t H(int32_t x, int32_t y)
{
    return CellLayers().height[CellIndex(x, y)];
}

int32_t WaterAt(int32_t x, int32_t y)
{
    return CellLayers().water[CellIndex(x, y)] & WaterLevelMask;
}

bool Blocks(uint32_t type)
{
    return type == TypeImpassable || type == TypeBlocked;
}

bool WithinTolerance(int32_t step, int32_t across, int32_t tolerance)
{
    return std::abs(step - across) <= tolerance;
}

// Whether the corners a cell's links read stand at one height: row holds the corners x - 1 .. x + 1 of the cell's
// row, above x - 1 .. x + 2 of the row above, below x .. x + 1 of the row below.
bool Flat(const uint16_t* row, const uint16_t* above, const uint16_t* below)
{
    const uint16_t h = row[1];
    return row[0] == h && row[2] == h && above[0] == h && above[1] == h && above[2] == h && above[3] == h &&
           below[0] == h && below[1] == h;
}

// Whether corners x0 .. x1 (inclusive) of row y hold no water.
bool DryCorners(int32_t x0, int32_t x1, int32_t y)
{
    const uint16_t* row = CellLayers().water + CellIndex(0, y);
    uint32_t any = 0;
    for (int32_t x = x0; x <= x1; ++x)
        any |= row[x] & WaterLevelMask;
    return any == 0;
}

void SetBits(uint32_t& word, uint32_t bits, bool on)
{
    word = on ? word | bits : word & ~bits;
}

// A cell of the border strip: no link leads into it.
void UnlinkBorderCell(const CW& world, int32_t x, int32_t y)
{
    CCellLayers& layers = CellLayers();
    const CInt4& r = world.m_rect;
    uint32_t& word = layers.cellWord[CellIndex(x, y)];
    if (y > r.top)
    {
        word &= ~LinkAbove;
        if (x > r.left)
            word &= ~LinkAboveLeft;
        if (x < r.right - 1)
            word &= ~LinkAboveRight;
    }
    if (y < r.bottom - 1)
        layers.cellWord[CellIndex(x, y + 1)] &= ~LinkAbove;
    if (x > r.left)
        word &= ~LinkLeft;
    if (x < r.right - 1)
        layers.cellWord[CellIndex(x + 1, y)] &= ~LinkLeft;
}

// Clears the four links a cell stores and the four its neighbours store towards it.
void UnlinkAll(int32_t x, int32_t y)
{
    CCellLayers& layers = CellLayers();
    layers.cellWord[CellIndex(x, y)] &= ~MoveLinks;
    if (x + 1 < CCellLayers::Size)
        layers.cellWord[CellIndex(x + 1, y)] &= ~LinkLeft;
    if (y + 1 < CCellLayers::Size)
    {
        layers.cellWord[CellIndex(x, y + 1)] &= ~LinkAbove;
        if (x + 1 < CCellLayers::Size)
            layers.cellWord[CellIndex(x + 1, y + 1)] &= ~LinkAboveLeft;
        if (x > 0)
            layers.cellWord[CellIndex(x - 1, y + 1)] &= ~LinkAboveRight;
    }
}

} // namespace

int32_t UpdateMoveLinks(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const CInt4& r = world.m_rect;
    const int32_t border = world.m_nBorder;
    // The limits and the world's edges held here: the writes to the cell words could alias them.
    const int32_t bendLimit = Tunables().bendLimit;
    const int32_t linkTolerance = Tunables().linkTolerance;
    const int32_t diagonalTolerance = Tunables().diagonalTolerance;
    const bool heard = world.CellChangesHeard();
    // With no limit below 0 a cell whose corners and the corners its links read stand at one height has every
    // link its neighbours' types allow.
    const bool flatLinks = bendLimit >= 0 && linkTolerance >= 0 && diagonalTolerance >= 0;
    CCellLayers& layers = CellLayers();
    constexpr int32_t Size = CCellLayers::Size;
    int32_t changed = 0;
    const int32_t xa = std::max(x0, r.left);
    const int32_t xb = std::min(x1, r.right - 1);
    for (int32_t y = std::max(y0, r.top); y <= std::min(y1, r.bottom - 1); ++y)
    {
        if (y <= r.top + border || y >= r.bottom - border - 1)
        {
            for (int32_t x = xa; x <= xb; ++x)
                UnlinkBorderCell(world, x, y);
            continue;
        }
        // The links of the cells inside the world less its border, their corners and their neighbours' words and
        // heights read through row pointers; the cells before a cell in the pass are read as the pass left them (a
        // cell bent too far across its diagonal becomes rock, and its links are cleared).
        uint32_t* words = layers.cellWord + CellIndex(0, y);
        const uint16_t* h0 = layers.height + CellIndex(0, y);
        const uint16_t* h1 = h0 + Size;
        const uint8_t* surface = layers.surface + CellIndex(0, y);
        const bool up = y > r.top + border + 1 && y - 1 > 0;
        const int32_t innerLeft = r.left + border;
        const int32_t innerRight = r.right - border - 1;
        // The diagonal to the cell above-right ends inside the inner cells and the cell space.
        const int32_t lastAboveRight = std::min({r.right - border - 2, r.right - 1, Size - 2});
        const uint32_t* above = up ? words - Size : words;
        const uint16_t* hAbove = up ? h0 - Size : h0;
        for (int32_t x = xa; x <= xb; ++x)
        {
            if (x <= innerLeft || x >= innerRight)
            {
                UnlinkBorderCell(world, x, y);
                continue;
            }
            uint32_t& word = words[x];
            const uint32_t type = word & CCellLayers::CellTypeMask;
            if (type == TypeCellObject)
                continue;
            const uint32_t before = word & MoveLinks;
            uint32_t links = 0;
            if (type != TypeImpassable && type != TypeBlocked && flatLinks && up && x > innerLeft + 1 && x - 1 > 0 &&
                x < lastAboveRight && Flat(h0 + x - 1, hAbove + x - 1, h1 + x))
            {
                // No bend and every second difference 0: each link is open unless its neighbour blocks.
                if (!Blocks(above[x] & CCellLayers::CellTypeMask))
                    links |= LinkAbove;
                if (!Blocks(words[x - 1] & CCellLayers::CellTypeMask))
                    links |= LinkLeft;
                if (!Blocks(above[x - 1] & CCellLayers::CellTypeMask))
                    links |= LinkAboveLeft;
                if (!Blocks(above[x + 1] & CCellLayers::CellTypeMask))
                    links |= LinkAboveRight;
            }
            else if (type != TypeImpassable && type != TypeBlocked)
            {
                const int32_t hA = h0[x];
                const int32_t hB = h0[x + 1];
                const int32_t hC = h1[x];
                const int32_t hD = h1[x + 1];
                const bool flip = (surface[x] & SurfaceFlip) != 0;
                const int32_t bend = flip ? hB + hC - 2 * ((hA + hD) >> 1) : hA + hD - 2 * ((hB + hC) >> 1);
                if (std::abs(bend) > bendLimit)
                {
                    word &= ~MoveLinks;
                    SetLevel0Type(world, TypeImpassable, x, y, heard);
                    if (before != 0)
                        changed = 1;
                    continue;
                }
                const bool back = x > innerLeft + 1 && x - 1 > 0;
                if (up && !Blocks(above[x] & CCellLayers::CellTypeMask) &&
                    WithinTolerance(hA - hAbove[x], hC - hA, linkTolerance))
                    links |= LinkAbove;
                if (back && !Blocks(words[x - 1] & CCellLayers::CellTypeMask) &&
                    WithinTolerance(hA - h0[x - 1], hB - hA, linkTolerance))
                    links |= LinkLeft;
                if (up && back && !Blocks(above[x - 1] & CCellLayers::CellTypeMask) &&
                    WithinTolerance(hA - hAbove[x - 1], hD - hA, diagonalTolerance))
                    links |= LinkAboveLeft;
                if (up && x < lastAboveRight && !Blocks(above[x + 1] & CCellLayers::CellTypeMask) &&
                    WithinTolerance(hB - hAbove[x + 2], hC - hB, diagonalTolerance))
                    links |= LinkAboveRight;
            }
            word = (word & ~MoveLinks) | links;
            if (links != before)
                changed = 1;
        }
    }
    return changed;
}

void RemoveDryWater(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t& removed)
{
    const CInt4& r = world.m_rect;
    x1 = std::min(x1, r.right);
    y1 = std::min(y1, r.bottom);
    for (int32_t y = std::max(y0, r.top); y < y1; ++y)
    {
        // Only a cell with water at a corner has anything to lose: none in a row whose two corner rows are dry.
        if (x1 > std::max(x0, r.left) && y + 1 < CCellLayers::Size && x1 < CCellLayers::Size &&
            DryCorners(std::max(x0, r.left), x1, y) && DryCorners(std::max(x0, r.left), x1, y + 1))
            continue;
        for (int32_t x = std::max(x0, r.left); x < x1; ++x)
        {
            // Only a cell with water at a corner has anything to lose.
            if (WaterAt(x, y) == 0 && WaterAt(x + 1, y) == 0 && WaterAt(x + 1, y + 1) == 0 &&
                WaterAt(x, y + 1) == 0)
                continue;
            bool dry = true;
            for (int32_t cy = y - 1; cy <= y + 2 && dry; ++cy)
            {
                for (int32_t cx = x - 1; cx <= x + 2 && dry; ++cx)
                {
                    if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom && WaterAt(cx, cy) >= H(cx, cy))
                        dry = false;
                }
            }
            if (!dry)
                continue;
            const int32_t corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto& corner : corners)
            {
                if (corner[0] >= CCellLayers::Size || corner[1] >= CCellLayers::Size ||
                    WaterAt(corner[0], corner[1]) == 0)
                    continue;
                world.SetWaterHeight(0, corner[0], corner[1]);
                removed = 1;
            }
        }
    }
}

void UpdateWaterCells(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t liquidKind)
{
    CCellLayers& layers = CellLayers();
    const int32_t deep = Tunables().deepWater;
    for (int32_t y = y0; y <= y1; ++y)
    {
        // A cell has a corner under the liquid only where a corner holds water above 0.
        if (x0 <= x1 && x1 + 1 < CCellLayers::Size && y + 1 < CCellLayers::Size && DryCorners(x0, x1 + 1, y) &&
            DryCorners(x0, x1 + 1, y + 1))
            continue;
        for (int32_t x = x0; x <= x1; ++x)
        {
            const uint32_t type = TypeAt(x, y);
            if (type == TypeCellObject)
                continue;
            const int32_t corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            int32_t under = 0;
            int32_t deepest = 0;
            for (const auto& corner : corners)
            {
                const int32_t depth = H(corner[0], corner[1]) - WaterAt(corner[0], corner[1]);
                if (depth < 0)
                {
                    ++under;
                    deepest = std::max(deepest, -depth);
                }
            }
            if (under == 0)
                continue;
            if (under == 4)
            {
                uint32_t& word = layers.cellWord[CellIndex(x, y)];
                const auto link = [&](uint32_t bit, int32_t nx, int32_t ny)
                {
                    const uint32_t other = TypeAt(nx, ny);
                    SetBits(word, bit, other != TypeImpassable && other != TypeCellObject && liquidKind != LiquidSolid);
                };
                if (y > y0)
                    link(LinkAbove, x, y - 1);
                if (x > x0)
                    link(LinkLeft, x - 1, y);
                if (x > x0 && y > y0)
                    link(LinkAboveLeft, x - 1, y - 1);
                if (y > y0 && x < x1)
                    link(LinkAboveRight, x + 1, y - 1);
                world.SetCellType(deepest >= deep ? TypeDeep : TypeShallow, x, y, 0);
                continue;
            }
            if (type == TypeImpassable)
                continue;
            if (liquidKind == LiquidSolid)
            {
                world.SetCellType(TypeImpassable, x, y, 0);
                UnlinkAll(x, y);
            }
            else
            {
                world.SetCellType(TypeShore, x, y, 0);
            }
        }
    }
}

} // namespace terrain
