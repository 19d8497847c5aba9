#include "core/DeterministicMath.h"

#include <cmath>
#include <limits>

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

namespace
{

// The arcsine of |x| <= 0.5 by its series: the sum of (2n)! / (4^n (n!)^2 (2n + 1)) x^(2n + 1); each term is at most
// a quarter of the one before, so 30 terms leave an error far below the last bit.
double AsinKernel(double x)
{
    const double x2 = x * x;
    double power = x;
    double coefficient = 1.0;
    double sum = x;
    for (int n = 1; n < 30; ++n)
    {
        coefficient *= static_cast<double>(2 * n - 1) / static_cast<double>(2 * n);
        power *= x2;
        sum += coefficient * power / static_cast<double>(2 * n + 1);
    }
    return sum;
}

} // namespace

double DeterministicAsin(double x)
{
    if (!(x >= -1.0 && x <= 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double a = std::fabs(x);
    // Above 0.5: asin(a) = pi / 2 - 2 asin(sqrt((1 - a) / 2)); the square root is exact to the last bit in IEEE.
    const double result = a <= 0.5 ? AsinKernel(a) : HalfPi - 2.0 * AsinKernel(std::sqrt((1.0 - a) * 0.5));
    return x < 0.0 ? -result : result;
}
