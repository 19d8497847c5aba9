#include "core/StableAtan2.h"

namespace
{

constexpr double Pi = 3.14159265358979323846;
constexpr double Sqrt3 = 1.73205080756887729353;
// tan(pi / 12): above it the argument is moved down by pi / 6.
constexpr double TanPiBy12 = 0.26794919243112270647;
// Terms of the series x - x^3/3 + x^5/5 - ...; at |x| <= tan(pi / 12) the first left out is below 1e-18.
constexpr int SeriesTerms = 15;

// atan of 0 <= x.
double AtanNonNegative(double x)
{
    const bool inverted = x > 1.0;
    if (inverted)
        x = 1.0 / x;
    const bool shifted = x > TanPiBy12;
    if (shifted)
        x = (x * Sqrt3 - 1.0) / (x + Sqrt3);
    const double x2 = x * x;
    double sum = 1.0 / (2 * SeriesTerms - 1);
    for (int n = SeriesTerms - 2; n >= 0; --n)
        sum = 1.0 / (2 * n + 1) - x2 * sum;
    double result = x * sum;
    if (shifted)
        result += Pi / 6;
    if (inverted)
        result = Pi / 2 - result;
    return result;
}

} // namespace

double StableAtan2(double y, double x)
{
    if (x == 0.0)
    {
        if (y == 0.0)
            return 0.0;
        return y > 0.0 ? Pi / 2 : -Pi / 2;
    }
    const double ay = y < 0.0 ? -y : y;
    const double ax = x < 0.0 ? -x : x;
    double angle = AtanNonNegative(ay / ax);
    if (x < 0.0)
        angle = Pi - angle;
    return y < 0.0 ? -angle : angle;
}
