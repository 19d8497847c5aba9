/*
 * Checks the cells that TraceCellLine lists between two end cells, and their order. A helper runs
 * the trace and reduces its output to x/y pairs, which the tests compare with hand-written lists
 * or check for connectedness. In the cases here, mode 1 gives a thin path of edge-sharing cells,
 * while modes 0 and 2 add cells beside it.
 */
#include "objects/CellLineTrace.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using Cells = std::vector<std::pair<int, int>>;

Cells Trace(int x0, int y0, int x1, int y1, int mode)
{
    CShort3Array out;
    out.Add(CShort3(99, 99, 7)); // the output starts empty whatever it held
    TraceCellLine(CShort3(static_cast<int16_t>(x0), static_cast<int16_t>(y0), 5),
                  CShort3(static_cast<int16_t>(x1), static_cast<int16_t>(y1), 5), mode, out);
    Cells cells;
    for (int32_t i = 0; i < out.GetSize(); ++i)
    {
        // Both ends go in with z 5, so a zero here shows that the input level is not carried into
        // the output.
        EXPECT_EQ(out[i].z, 0);
        cells.emplace_back(out[i].x, out[i].y);
    }
    return cells;
}

struct LineCase
{
    int x0, y0, x1, y1, mode;
    Cells expected;
};

TEST(CellLineTraceTest, TracesBothModes)
{
    // Order counts, as whole vectors are compared. A mode 1 path has |dx| + |dy| + 1 cells: (0,0)
    // to (5,2) gives 5 + 2 + 1 = 8.
    const std::vector<LineCase> cases = {
        {3, 3, 3, 3, 1, {{3, 3}}},
        {3, 3, 3, 3, 0, {{3, 3}, {2, 3}}},
        {10, 10, 13, 10, 1, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
        {10, 10, 13, 10, 0, {{10, 10}, {10, 9}, {11, 10}, {11, 9}, {12, 10}, {12, 9}, {13, 10}, {13, 9}}},
        {10, 10, 10, 13, 2, {{10, 10}, {9, 10}, {10, 11}, {9, 11}, {10, 12}, {9, 12}, {10, 13}, {9, 13}}},
        {0, 0, 2, 2, 1, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {0, 0, 2, 2, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 1}, {2, 2}, {1, 2}}},
        {0, 0, 5, 2, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {5, 2}}},
        {0, 0, 5, 2, 0,
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {4, 3}, {5, 2},
          {5, 3}}},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(Trace(c.x0, c.y0, c.x1, c.y1, c.mode), c.expected)
            << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ") mode " << c.mode;
}

TEST(CellLineTraceTest, LongReversedLineStaysConnected)
{
    const Cells cells = Trace(200, 7, 3, 180, 1);
    // Stops the test here on an empty result, since front() and back() need at least one cell.
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), std::make_pair(200, 7));
    // The truncated step may stop a long line a few cells short of its end, never beyond it.
    EXPECT_EQ(cells.back().second, 180);
    EXPECT_LE(std::abs(cells.back().first - 3), 2);
    // A sum of exactly 1 rules out diagonal steps, gaps and a cell repeated in succession.
    for (size_t i = 1; i < cells.size(); ++i)
        EXPECT_EQ(std::abs(cells[i].first - cells[i - 1].first) + std::abs(cells[i].second - cells[i - 1].second), 1)
            << "step " << i;
}

} // namespace
