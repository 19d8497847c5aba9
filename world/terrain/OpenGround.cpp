// Open ground (cells with room around them) and the pockets of linked cells too small to matter.
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/terrain/CellTypeWrite.h"
#include "world/terrain/TerrainRules.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace terrain
{

namespace
{

constexpr int32_t MaxRadius = OpenGroundReach;
constexpr int32_t DirectionCount = 8;
// The walks hold as many steps as a packed stack of this many directions per word would.
constexpr int32_t DirectionsPerWord = 10;
// Above, right, below, left, above-left, above-right, below-right, below-left.
constexpr int32_t StepX[DirectionCount] = {0, 1, 0, -1, -1, 1, 1, -1};
constexpr int32_t StepY[DirectionCount] = {-1, 0, 1, 0, -1, -1, 1, 1};

bool IsForeign(uint32_t word)
{
    return ((word & OccupancyMask) >> OccupancyShift) == OccupancyObstacle;
}

// Whether a walk for a pocket starts at the cell: not rock, blocked, border, a cell object or under an obstacle.
bool CanStartPocket(uint32_t word)
{
    const uint32_t type = word & CCellLayers::CellTypeMask;
    return type != TypeImpassable && type != TypeBlocked && type != TypeBorder && type != TypeCellObject &&
           !IsForeign(word);
}

// What a cell allows of the squares that hold it: bit 0 open ground, bit 1 open sand, bit 2 open deep water (an
// obstacle allows none).
uint32_t SquareAllows(uint32_t word)
{
    if (IsForeign(word))
        return 0;
    const uint32_t type = word & CCellLayers::CellTypeMask;
    uint32_t allows = 7;
    if (type != TypeGround && type != TypeOpenGround)
        allows &= ~1u;
    if (type > TypeOpenSand && type != TypeSteep)
        allows &= ~2u;
    if (type != TypeDeep && type != TypeOpenDeep)
        allows &= ~4u;
    return allows;
}

// The link from a cell in a direction is stored in the lower or right cell of the pair: the index step to that
// cell, and the link's bit.
constexpr int32_t PocketLinkStep[DirectionCount] = {0, 1, CCellLayers::Size, 0, 0, 0, CCellLayers::Size + 1,
                                                    CCellLayers::Size - 1};
constexpr uint32_t PocketLinkBit[DirectionCount] = {LinkAbove,     LinkLeft,       LinkAbove,     LinkLeft,
                                                    LinkAboveLeft, LinkAboveRight, LinkAboveLeft, LinkAboveRight};

// Whether the link from cell i in a direction is open; the neighbour lies inside the cell space.
bool IsLinked(const uint32_t* words, int32_t i, int32_t d)
{
    return (words[i + PocketLinkStep[d]] & PocketLinkBit[d]) != 0;
}

// The visited bit of every cell and the stack of directions of the depth-first walks (one byte a step).
class CPocketWalker
{
public:
    explicit CPocketWalker(size_t words) : m_capacity(words * DirectionsPerWord), m_stack(new uint8_t[m_capacity])
    {
        std::fill(std::begin(m_visited), std::end(m_visited), 0);
    }

    bool Visited(int32_t x, int32_t y) const { return (m_visited[CellIndex(x, y) >> 5] >> (CellIndex(x, y) & 31)) & 1; }
    void SetVisited(int32_t x, int32_t y, bool on)
    {
        const uint32_t bit = 1u << (CellIndex(x, y) & 31);
        uint32_t& word = m_visited[CellIndex(x, y) >> 5];
        word = on ? word | bit : word & ~bit;
    }

    // Walks the component of (x, y) through open links. The first walk marks cells; with unmark it follows the
    // marked cells and clears them, calling visit on each. count gets the cells reached; false when the stack
    // overflowed.
    template <class Enter, class Visit>
    bool Walk(int32_t x, int32_t y, bool unmark, int32_t& count, Enter enter, Visit visit)
    {
        SetVisited(x, y, !unmark);
        visit(x, y);
        count = 1;
        size_t depth = 0;
        int32_t next = 0;
        const uint32_t* words = CellLayers().cellWord;
        const uint32_t wanted = unmark ? 1u : 0u;
        for (;;)
        {
            bool moved = false;
            const int32_t i = CellIndex(x, y);
            // Only a cell on the edge of the cell space has neighbours outside it.
            const bool edge = x == 0 || y == 0 || x == CCellLayers::Size - 1 || y == CCellLayers::Size - 1;
            for (int32_t d = next; d < DirectionCount; ++d)
            {
                const int32_t nx = x + StepX[d];
                const int32_t ny = y + StepY[d];
                if (edge && (nx < 0 || ny < 0 || nx >= CCellLayers::Size || ny >= CCellLayers::Size))
                    continue;
                if (!IsLinked(words, i, d))
                    continue;
                const int32_t n = i + StepX[d] + StepY[d] * CCellLayers::Size;
                if (((m_visited[n >> 5] >> (n & 31)) & 1u) != wanted || !enter(nx, ny, count))
                    continue;
                if (depth >= m_capacity)
                    return false;
                m_stack[depth++] = static_cast<uint8_t>(d);
                x = nx;
                y = ny;
                SetVisited(x, y, !unmark);
                visit(x, y);
                ++count;
                moved = true;
                break;
            }
            if (moved)
            {
                next = 0;
                continue;
            }
            if (depth == 0)
                return true;
            const int32_t d = m_stack[--depth];
            x -= StepX[d];
            y -= StepY[d];
            next = d + 1;
        }
    }

private:
    uint32_t m_visited[CCellLayers::Cells / 32];
    size_t m_capacity;
    std::unique_ptr<uint8_t[]> m_stack;
};

// Whether every cell that can start a pocket walk in x0..x1, y0..y1 (inclusive) is linked, through cells of that
// rectangle alone, to more than limit cells: then every walk counts more than limit cells (it enters every linked
// cell of the rectangle, and one walk marks the whole of such a group) and no pocket is closed.
bool NoPocketCanClose(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t limit)
{
    const int32_t width = x1 - x0 + 1;
    const int32_t height = y1 - y0 + 1;
    // Every group's root is its first cell in row order: a cell's parent never lies after it.
    static std::vector<int32_t> parent;
    parent.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    int32_t* up = parent.data();
    const auto root = [up](int32_t i)
    {
        while (up[i] != i)
        {
            up[i] = up[up[i]];
            i = up[i];
        }
        return i;
    };
    const uint32_t* words = CellLayers().cellWord;
    for (int32_t y = 0; y < height; ++y)
    {
        const uint32_t* row = words + CellIndex(x0, y0 + y);
        for (int32_t x = 0; x < width; ++x)
        {
            const int32_t i = y * width + x;
            // The root of the cell's group so far (the cell itself until a link joins it to an earlier one).
            int32_t own = i;
            up[i] = i;
            const uint32_t word = row[x];
            if ((word & MoveLinks) == 0)
                continue;
            const auto join = [&](int32_t other)
            {
                // own is a root: a cell whose parent it is lies in its group already.
                if (up[other] == own)
                    return;
                other = root(other);
                if (other == own)
                    return;
                if (other < own)
                    std::swap(other, own);
                up[other] = own;
            };
            if (x > 0 && (word & LinkLeft) != 0)
                join(i - 1);
            if (y > 0)
            {
                if ((word & LinkAbove) != 0)
                    join(i - width);
                if (x > 0 && (word & LinkAboveLeft) != 0)
                    join(i - width - 1);
                if (x + 1 < width && (word & LinkAboveRight) != 0)
                    join(i - width + 1);
            }
        }
    }
    // In row order every parent is already its group's root, so one step finds the root.
    static std::vector<int32_t> size;
    size.assign(parent.size(), 0);
    for (size_t i = 0; i < parent.size(); ++i)
    {
        up[i] = up[up[i]];
        ++size[static_cast<size_t>(up[i])];
    }
    for (int32_t y = 0; y < height; ++y)
    {
        const uint32_t* row = words + CellIndex(x0, y0 + y);
        for (int32_t x = 0; x < width; ++x)
        {
            if (CanStartPocket(row[x]) && size[static_cast<size_t>(up[y * width + x])] <= limit)
                return false;
        }
    }
    return true;
}

} // namespace

void UpdateOpenGround(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t diameter)
{
    const int32_t r = static_cast<int32_t>(std::min<uint32_t>(diameter / 2, MaxRadius));
    const CInt4& rect = world.m_rect;
    const int32_t f = std::max(world.m_nBorder, r);
    const int32_t xa = std::max(x0 - r, rect.left + f);
    const int32_t xb = std::min(x1 + r, rect.right - f - 1);
    const int32_t ya = std::max(y0 - r, rect.top + f);
    const int32_t yb = std::min(y1 + r, rect.bottom - f - 1);
    if (xb - xa < 1 || yb - ya < 1)
        return;
    // What each cell forbids to the squares that hold it, then what each square forbids (rows first). Turning a
    // cell open or closed changes nothing it forbids, so the squares can be read before any cell is set.
    const int32_t width = xb - xa + 1 + 2 * r;
    const int32_t height = yb - ya + 1 + 2 * r;
    static std::vector<uint8_t> forbids;
    static std::vector<uint8_t> rows;
    forbids.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    rows.resize(forbids.size());
    const uint32_t* words = CellLayers().cellWord;
    const bool heard = world.CellChangesHeard();
    for (int32_t j = 0; j < height; ++j)
    {
        const uint32_t* row = words + CellIndex(xa - r, ya - r + j);
        uint8_t* out = &forbids[static_cast<size_t>(j) * static_cast<size_t>(width)];
        for (int32_t i = 0; i < width; ++i)
            out[i] = static_cast<uint8_t>(SquareAllows(row[i]) ^ 7u);
    }
    for (int32_t j = 0; j < height; ++j)
    {
        const uint8_t* in = &forbids[static_cast<size_t>(j) * static_cast<size_t>(width)];
        uint8_t* out = &rows[static_cast<size_t>(j) * static_cast<size_t>(width)];
        // Whole rows at a time, one offset after another.
        std::copy(in, in + width - 2 * r, out + r);
        for (int32_t k = 1; k <= 2 * r; ++k)
        {
            const uint8_t* from = in + k;
            for (int32_t i = 0; i < width - 2 * r; ++i)
                out[r + i] |= from[i];
        }
    }
    // What the square around each cell of a row forbids, by column.
    static std::vector<uint8_t> squares;
    squares.resize(static_cast<size_t>(width));
    for (int32_t y = ya; y <= yb; ++y)
    {
        const auto first = static_cast<size_t>(y - ya) * static_cast<size_t>(width);
        std::copy_n(&rows[first], width, squares.begin());
        for (int32_t j = 1; j <= 2 * r; ++j)
        {
            const uint8_t* from = &rows[first + static_cast<size_t>(j) * static_cast<size_t>(width)];
            for (int32_t i = 0; i < width; ++i)
                squares[static_cast<size_t>(i)] |= from[i];
        }
        for (int32_t x = xa; x <= xb; ++x)
        {
            const uint32_t type = words[CellIndex(x, y)] & CCellLayers::CellTypeMask;
            uint32_t open = 0;
            uint32_t closed = 0;
            uint32_t need = 0;
            switch (type)
            {
            case TypeGround:
            case TypeOpenGround:
                open = TypeOpenGround;
                closed = TypeGround;
                need = 1;
                break;
            case TypeSand:
            case TypeOpenSand:
                open = TypeOpenSand;
                closed = TypeSand;
                need = 2;
                break;
            case TypeDeep:
            case TypeOpenDeep:
                open = TypeOpenDeep;
                closed = TypeDeep;
                need = 4;
                break;
            default:
                continue;
            }
            const uint8_t square = squares[static_cast<size_t>(x - xa + r)];
            const uint32_t wanted = (square & need) == 0 ? open : closed;
            if (wanted != type)
                SetLevel0Type(world, wanted, x, y, heard);
        }
    }
}

int32_t FillPockets(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const CInt4& rect = world.m_rect;
    const auto limit = static_cast<int32_t>(std::min<uint32_t>(world.m_nWorldParam2, CCellLayers::Cells));
    if (x0 > x1 || y0 > y1 || NoPocketCanClose(x0, y0, x1, y1, limit))
        return 0;
    const auto stackWords =
        static_cast<size_t>(rect.right - rect.left + 1) * static_cast<size_t>(rect.bottom - rect.top + 1);
    CPocketWalker walker(stackWords);
    const auto inside = [&](int32_t x, int32_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
    const uint32_t* words = CellLayers().cellWord;
    int32_t result = 0;
    for (int32_t y = y0; y <= y1; ++y)
    {
        for (int32_t x = x0; x <= x1; ++x)
        {
            const uint32_t word = words[CellIndex(x, y)];
            if (!CanStartPocket(word) || walker.Visited(x, y))
                continue;
            int32_t count = 0;
            const bool walked = walker.Walk(
                x, y, false, count,
                [&](int32_t nx, int32_t ny, int32_t reached) { return reached <= limit || inside(nx, ny); },
                [](int32_t, int32_t) {});
            if (!walked)
                return 0;
            if (count > limit)
                continue;
            int32_t again = 0;
            walker.Walk(
                x, y, true, again, [](int32_t, int32_t, int32_t) { return true; },
                [&world, words](int32_t cx, int32_t cy)
                {
                    const uint32_t cellType = words[CellIndex(cx, cy)] & CCellLayers::CellTypeMask;
                    if (cellType == TypeCellObject || cellType == TypeRoad)
                        return;
                    // Cells closed by an earlier start cell of the same pocket are walked again: water stays water.
                    const bool water = cellType == TypeShallow || cellType == TypeDeep || cellType == TypeOpenDeep ||
                                       cellType == TypeWaterPocket;
                    world.SetCellType(water ? TypeWaterPocket : TypeBorder, cx, cy, 0);
                });
            result = 1;
        }
    }
    return result;
}

} // namespace terrain
