#include "core/StableAtan2.h"

namespace
{

constexpr double Pi = 3.14159265358979323846;
constexpr double Sqrt3 = 1.73205080756887729353;
// tan(pi / 12): above it the argument is moved down by pi / 6.
constexpr double TanPiBy12 = 0.26794919243112270647;
// Terms of the series x - x^3/3 + x^5/5 - ...; at |x| <= tan(pi / 12) the first left out is below 1e-18.
constexpr int SeriesTerms = 15;
// The coarse form's terms: the first left out is below 2e-10.
constexpr int CoarseSeriesTerms = 7;

// atan of num / den (0 <= num, 0 < den) from the series' first `Terms` terms. The full form divides, then inverts a
// quotient above 1; the coarse one divides the smaller by the larger at once.
template <int Terms>
double AtanNonNegative(double num, double den)
{
    bool inverted = false;
    double x = 0.0;
    if constexpr (Terms == SeriesTerms)
    {
        x = num / den;
        inverted = x > 1.0;
        if (inverted)
            x = 1.0 / x;
    }
    else
    {
        inverted = num > den;
        x = inverted ? den / num : num / den;
    }
    const bool shifted = x > TanPiBy12;
    if (shifted)
        x = (x * Sqrt3 - 1.0) / (x + Sqrt3);
    const double x2 = x * x;
    double sum = 1.0 / (2 * Terms - 1);
    for (int n = Terms - 2; n >= 0; --n)
        sum = 1.0 / (2 * n + 1) - x2 * sum;
    double result = x * sum;
    if (shifted)
        result += Pi / 6;
    if (inverted)
        result = Pi / 2 - result;
    return result;
}

template <int Terms>
double Atan2(double y, double x)
{
    if (x == 0.0)
    {
        if (y == 0.0)
            return 0.0;
        return y > 0.0 ? Pi / 2 : -Pi / 2;
    }
    const double ay = y < 0.0 ? -y : y;
    const double ax = x < 0.0 ? -x : x;
    double angle = AtanNonNegative<Terms>(ay, ax);
    if (x < 0.0)
        angle = Pi - angle;
    return y < 0.0 ? -angle : angle;
}

} // namespace

double StableAtan2(double y, double x)
{
    return Atan2<SeriesTerms>(y, x);
}

double CoarseStableAtan2(double y, double x)
{
    return Atan2<CoarseSeriesTerms>(y, x);
}
