/*
 * Precomputes the column span of each disc row for radii 0 to 31 and a list of offsets sorted by
 * distance, so searches read tables instead of taking square roots. Everything sits in one Tables
 * object that Get constructs on its first call and that stays unchanged afterwards. The table
 * getters return references into it, and BuildCircleTables merely triggers the construction early.
 */
#include "objects/CircleTables.h"

#include "objects/UnitGlobals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace circletables
{
namespace
{

struct Tables
{
    int8_t spans[MaxRadius + 1][RowCount][2];
    CShort3Array rings;
    int32_t counts[MaxRadius + 1];

    Tables()
    {
        for (int32_t r = 0; r <= MaxRadius; ++r)
        {
            for (int32_t j = -RowOffset; j <= RowOffset; ++j)
            {
                int8_t* span = spans[r][j + RowOffset];
                const int32_t absJ = j < 0 ? -j : j;
                if (absJ > r)
                {
                    span[0] = 0;
                    span[1] = -1;
                    continue;
                }
                // For r = 5 and j = 3, w = sqrt(16) = 4 and the span is 28 to 36. Radius 1 is set
                // by hand, since the root for j = 1 gives 0 and would lose the corners.
                const int32_t w = r == 1 ? 1 : static_cast<int32_t>(std::sqrt(static_cast<double>(r * r - j * j)));
                span[0] = static_cast<int8_t>(RowOffset - w);
                span[1] = static_cast<int8_t>(RowOffset + w);
            }
        }
        BuildRings();
    }

    void BuildRings()
    {
        struct Entry
        {
            int16_t dx;
            int16_t dy;
            int32_t d;
        };
        // Generated row by row; among equal distances the later-generated offset comes first.
        std::vector<Entry> entries;
        for (int32_t dy = -MaxRadius; dy <= MaxRadius; ++dy)
        {
            for (int32_t dx = -MaxRadius; dx <= MaxRadius; ++dx)
            {
                int32_t d = static_cast<int32_t>(100.0 * std::sqrt(static_cast<double>(dx * dx + dy * dy)));
                // Diagonal neighbours would get 141; as 100 they join the first ring, in line with
                // the square disc of radius 1.
                if ((dx == 1 || dx == -1) && (dy == 1 || dy == -1))
                    d = 100;
                if (d <= 3199)
                    entries.push_back(Entry{static_cast<int16_t>(dx), static_cast<int16_t>(dy), d});
            }
        }
        // The stable sort keeps equal distances in their present order, so the reversal is what
        // puts later offsets ahead.
        std::reverse(entries.begin(), entries.end());
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.d < b.d; });
        int32_t next = 0;
        int32_t threshold = 0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // counts[r] becomes the index of the first entry farther than r * 100: 1 for radius 0,
            // 9 for radius 1, 13 for radius 2. Radius 31 is filled after the loop with the full
            // count, so it includes distances above 3100.
            while (next < MaxRadius && entries[i].d > threshold)
            {
                counts[next++] = static_cast<int32_t>(i);
                threshold += 100;
            }
            rings.Add(CShort3(entries[i].dx, entries[i].dy, static_cast<int16_t>(entries[i].d / 100)));
        }
        while (next <= MaxRadius)
            counts[next++] = static_cast<int32_t>(entries.size());
    }
};

const Tables& Get()
{
    static const Tables tables;
    return tables;
}

} // namespace

void GetCircleSpan(int32_t radius, int32_t row, int32_t& left, int32_t& right)
{
    radius = std::clamp(radius, 0, MaxRadius);
    // The radius is clamped but the row is not: a row outside the table is empty, and a loop from
    // left to right makes no pass.
    if (row < -RowOffset || row > RowOffset)
    {
        left = 0;
        right = -1;
        return;
    }
    const int8_t* span = Get().spans[radius][row + RowOffset];
    left = span[0];
    right = span[1];
}

const CircleRowSpans& GetCircleSpans(int32_t radius)
{
    return Get().spans[std::clamp(radius, 0, MaxRadius)];
}

const CShort3Array& GetRingOffsets()
{
    return Get().rings;
}

int32_t GetRingCount(int32_t radius)
{
    return Get().counts[std::clamp(radius, 0, MaxRadius)];
}

} // namespace circletables

void BuildCircleTables()
{
    circletables::GetRingOffsets();
}
