#include "core/DeterministicMath.h"

#include <cmath>

namespace
{

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;
constexpr double HalfPi = 0.5 * Pi;

// The sine of |x| <= pi / 2 by its Taylor series to the 17th power (error below 1e-13 there).
double SinKernel(double x)
{
    const double x2 = x * x;
    double sum = 1.0 / 355687428096000.0; // 1 / 17!
    sum = sum * x2 - 1.0 / 1307674368000.0;
    sum = sum * x2 + 1.0 / 6227020800.0;
    sum = sum * x2 - 1.0 / 39916800.0;
    sum = sum * x2 + 1.0 / 362880.0;
    sum = sum * x2 - 1.0 / 5040.0;
    sum = sum * x2 + 1.0 / 120.0;
    sum = sum * x2 - 1.0 / 6.0;
    sum = sum * x2 + 1.0;
    return sum * x;
}

} // namespace

double DeterministicSin(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    // Into [-pi, pi], then folded into [-pi / 2, pi / 2] where sin(pi - x) = sin(x).
    x -= std::floor(x / TwoPi + 0.5) * TwoPi;
    if (x > HalfPi)
        x = Pi - x;
    else if (x < -HalfPi)
        x = -Pi - x;
    return SinKernel(x);
}

double DeterministicCos(double x)
{
    return DeterministicSin(x + HalfPi);
}
