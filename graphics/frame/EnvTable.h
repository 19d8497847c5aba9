#pragma once

#include "core/CDynArray.h"

#include <array>
#include <cstdint>

// A time-keyed table of the level environment: rows of N floats in file order, column 0 a time of day (0 to 255
// over one day), the other columns values that hold at that time. The rows are meant to rise in time.
template <int32_t N>
class EnvTable
{
public:
    using Row = std::array<float, N>;

    // The first pair of consecutive rows whose times bracket t: 0, else -1 (also for fewer than two rows). A pair
    // of rows with the same time is passed over, so the later of them counts.
    int32_t FindPair(float t, Row& first, Row& second) const
    {
        for (int32_t i = 0; i + 1 < rows.GetSize(); ++i)
        {
            const Row& a = rows[i];
            const Row& b = rows[i + 1];
            if (a[0] <= t && t <= b[0] && a[0] != b[0])
            {
                first = a;
                second = b;
                return 0;
            }
        }
        return -1;
    }

    // Each value column runs linearly from the first row's value to the second's; the times of the two differ.
    static void Interpolate(const Row& first, const Row& second, float t, Row& out)
    {
        out[0] = t;
        for (int32_t c = 1; c < N; ++c)
            out[c] = first[c] + (t - first[0]) * (second[c] - first[c]) / (second[0] - first[0]);
    }

    // The values at t: 0 from a bracketing pair; else -1 with the first row before its time and the last row
    // otherwise. An empty table leaves out as it was.
    int32_t Evaluate(float t, Row& out) const
    {
        Row first{};
        Row second{};
        if (FindPair(t, first, second) == 0)
        {
            Interpolate(first, second, t, out);
            return 0;
        }
        if (rows.GetSize() > 0)
            out = t < rows[0][0] ? rows[0] : rows[rows.GetSize() - 1];
        return -1;
    }

    CDynArray<Row> rows;
};
