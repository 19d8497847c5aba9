// The free-place search against a plain breadth-first search written out here, on random grids of many blocked
// cells, and the searches that reach every cell of the grid.
#include "objects/CGeneric.h"
#include "objects/FreePlaceSearch.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <ostream>
#include <random>
#include <vector>

namespace
{

constexpr uint32_t FreeGroundWord = 0;           // cell type 0, nothing on it
constexpr uint32_t BlockedWord = 5 | (1u << 12); // cell type 5 with an object on level 0
constexpr uint32_t LevelOneBit = 1u << 19;

bool IsFreeForTest(uint32_t word, int32_t level)
{
    if (level == 0)
    {
        const uint32_t type = word & 0xF;
        return ((word >> 12) & 7) == 0 && (type <= 4 || type == 7);
    }
    return ((word >> 15) & 7) == 0 && (word & LevelOneBit) != 0;
}

struct SFound
{
    bool found = false;
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const SFound&) const = default;
};

void PrintTo(const SFound& found, std::ostream* out)
{
    if (found.found)
        *out << "(" << found.x << ", " << found.y << ")";
    else
        *out << "none";
}

// The search as a reader of its rules would write it: a queue, a visited set, the wanted cell first, then the
// neighbours right, left, down, up, down-right, down-left, up-right, up-left inside the inner rectangle.
SFound PlainSearch(const CW& world, int32_t x, int32_t y, int32_t level)
{
    const CInt4& rect = world.m_rect;
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
        return {};
    const int32_t minX = rect.left + world.m_nBorder;
    const int32_t maxX = rect.right - world.m_nBorder;
    const int32_t minY = rect.top + world.m_nBorder;
    const int32_t maxY = rect.bottom - world.m_nBorder;
    std::vector<bool> seen(CCellLayers::Cells, false);
    std::deque<std::pair<int32_t, int32_t>> queue{{x, y}};
    seen[CellIndex(x, y)] = true;
    while (!queue.empty())
    {
        const auto [cx, cy] = queue.front();
        queue.pop_front();
        if (IsFreeForTest(CellLayers().cellWord[CellIndex(cx, cy)], level))
            return {true, cx, cy};
        const struct
        {
            int32_t dx, dy;
            bool allowed;
        } steps[] = {
            {1, 0, cx < maxX},
            {-1, 0, cx > minX},
            {0, 1, cy < maxY},
            {0, -1, cy > minY},
            {1, 1, cx < maxX && cy < maxY},
            {-1, 1, cx > minX && cy < maxY},
            {1, -1, cx < maxX && cy > minY},
            {-1, -1, cx > minX && cy > minY},
        };
        for (const auto& step : steps)
        {
            const int32_t nx = cx + step.dx;
            const int32_t ny = cy + step.dy;
            if (step.allowed && !seen[CellIndex(nx, ny)])
            {
                seen[CellIndex(nx, ny)] = true;
                queue.emplace_back(nx, ny);
            }
        }
    }
    return {};
}

SFound Search(CW& world, CGeneric& object, int32_t x, int32_t y, int32_t level)
{
    SFound result;
    int32_t outX = -1;
    int32_t outY = -1;
    result.found = FindFreePlaceNear(&world, &object, x, y, level, outX, outY) != 0;
    if (result.found)
    {
        result.x = outX;
        result.y = outY;
    }
    return result;
}

class FreePlaceSearch : public ::testing::Test
{
protected:
    FreePlaceSearch() { ResetCellLayersForTests(); }
    ~FreePlaceSearch() override { ResetCellLayersForTests(); }

    void FillWorld(uint32_t word)
    {
        for (uint32_t& cell : CellLayers().cellWord)
            cell = word;
    }
    static void SetCell(int32_t x, int32_t y, uint32_t word) { CellLayers().cellWord[CellIndex(x, y)] = word; }

    CW m_world;
    // Anything that is not a moveable unit reads the cell words.
    CGeneric m_object;
};

TEST_F(FreePlaceSearch, FindsTheSameCellAsAPlainBreadthFirstSearchOnRandomGrids)
{
    int32_t found = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        std::mt19937 random(seed);
        FillWorld(BlockedWord);
        const int32_t width = 8 + static_cast<int32_t>(random() % 72);
        const int32_t height = 8 + static_cast<int32_t>(random() % 72);
        const int32_t left = static_cast<int32_t>(random() % (CCellLayers::Size - width + 1));
        const int32_t top = static_cast<int32_t>(random() % (CCellLayers::Size - height + 1));
        m_world.m_rect = CInt4(left, top, left + width, top + height);
        m_world.m_nBorder = 1 + static_cast<int32_t>(random() % 4);
        // Between 80 and 99.6 per cent of the cells are surely blocked; the others take any word at all.
        const uint32_t blockedPerMille = 800 + random() % 197;
        for (int32_t y = top; y < top + height; ++y)
        {
            for (int32_t x = left; x < left + width; ++x)
            {
                if (random() % 1000 >= blockedPerMille)
                    SetCell(x, y, static_cast<uint32_t>(random()) & 0x000FFFFF);
            }
        }
        for (int32_t start = 0; start < 8; ++start)
        {
            // Some starts in the border, and a few just outside the map.
            const int32_t x = left - 1 + static_cast<int32_t>(random() % (width + 2));
            const int32_t y = top - 1 + static_cast<int32_t>(random() % (height + 2));
            const int32_t level = static_cast<int32_t>(random() % 2);
            if (!IsCellInside(x, y))
                continue;
            const SFound expected = PlainSearch(m_world, x, y, level);
            EXPECT_EQ(Search(m_world, m_object, x, y, level), expected)
                << "seed " << seed << " start " << x << "," << y << " level " << level;
            found += expected.found ? 1 : 0;
        }
    }
    // The grids are neither all full nor all empty.
    EXPECT_GT(found, 500);
    EXPECT_LT(found, 2300);
}

// With every cell of the grid blocked but one corner, the search goes over the whole grid to the opposite corner.
TEST_F(FreePlaceSearch, AWholeGridSearchFindsTheOnlyFreeCornerCell)
{
    m_world.m_rect = CInt4(0, 0, CCellLayers::Size, CCellLayers::Size);
    m_world.m_nBorder = 0;
    const struct
    {
        int32_t startX, startY, freeX, freeY;
    } cases[] = {{0, 0, 255, 255}, {255, 255, 0, 0}, {0, 255, 255, 0}, {128, 3, 0, 255}};
    for (const auto& c : cases)
    {
        FillWorld(BlockedWord);
        SetCell(c.freeX, c.freeY, FreeGroundWord);
        EXPECT_EQ(Search(m_world, m_object, c.startX, c.startY, 0), (SFound{true, c.freeX, c.freeY}))
            << c.startX << "," << c.startY;
    }
    // Nothing free at all: every cell is tried once and the answer is none.
    FillWorld(BlockedWord);
    EXPECT_EQ(Search(m_world, m_object, 17, 200, 0), SFound{});
}

TEST_F(FreePlaceSearch, KeepsToTheMapAndStepsOnlyInward)
{
    FillWorld(BlockedWord);
    m_world.m_rect = CInt4(10, 10, 74, 74);
    m_world.m_nBorder = 4;
    // Started in the left border: the free cell further out is never reached, the one inward is.
    SetCell(10, 40, FreeGroundWord);
    SetCell(30, 40, FreeGroundWord);
    EXPECT_EQ(Search(m_world, m_object, 11, 40, 0), (SFound{true, 30, 40}));
    SetCell(30, 40, BlockedWord);
    EXPECT_EQ(Search(m_world, m_object, 11, 40, 0), SFound{});
    // The border cells between the start and the inner rectangle are looked at.
    SetCell(12, 43, FreeGroundWord);
    EXPECT_EQ(Search(m_world, m_object, 11, 40, 0), (SFound{true, 12, 43}));
    SetCell(12, 43, BlockedWord);
    SetCell(10, 40, BlockedWord);

    // Without a border the search still never leaves the map: the free cells just outside it stay out of reach.
    m_world.m_nBorder = 0;
    for (int32_t i = 9; i <= 74; ++i)
    {
        SetCell(i, 9, FreeGroundWord);
        SetCell(i, 74, FreeGroundWord);
        SetCell(9, i, FreeGroundWord);
        SetCell(74, i, FreeGroundWord);
    }
    EXPECT_EQ(Search(m_world, m_object, 73, 73, 0), SFound{});
    EXPECT_EQ(Search(m_world, m_object, 10, 10, 0), SFound{});

    // A wanted cell outside the map, a level that is no map level and a missing object find nothing.
    SetCell(40, 40, FreeGroundWord);
    int32_t x = -1;
    int32_t y = -1;
    EXPECT_EQ(FindFreePlaceNear(&m_world, &m_object, 74, 40, 0, x, y), 0);
    EXPECT_EQ(FindFreePlaceNear(&m_world, &m_object, 40, 40, 2, x, y), 0);
    EXPECT_EQ(FindFreePlaceNear(&m_world, &m_object, 40, 40, -1, x, y), 0);
    EXPECT_EQ(FindFreePlaceNear(&m_world, nullptr, 40, 40, 0, x, y), 0);
    EXPECT_EQ(FindFreePlaceNear(nullptr, &m_object, 40, 40, 0, x, y), 0);
    EXPECT_EQ(Search(m_world, m_object, 40, 40, 0), (SFound{true, 40, 40}));
}

// The ground rules of an object that is no unit: the cell types it may stand on, and the level's own cell bits.
TEST_F(FreePlaceSearch, ReadsTheCellTypeAndTheOccupancyOfTheLevel)
{
    m_world.m_rect = CInt4(0, 0, 64, 64);
    m_world.m_nBorder = 1;
    const struct
    {
        uint32_t word;
        int32_t level;
        bool free;
    } cases[] = {
        {0, 0, true},         {4, 0, true},  {7, 0, true},          {5, 0, false},         {6, 0, false},
        {8, 0, false},        {15, 0, false}, {1u << 12, 0, false},  {1u << 15, 0, true},   {0, 1, false},
        {LevelOneBit, 1, true}, {LevelOneBit | (1u << 15), 1, false}, {LevelOneBit | 5, 1, true},
    };
    for (const auto& c : cases)
    {
        FillWorld(BlockedWord);
        SetCell(20, 20, c.word);
        const SFound result = Search(m_world, m_object, 20, 20, c.level);
        EXPECT_EQ(result.found, c.free) << std::hex << c.word << " level " << c.level;
    }
}

} // namespace
