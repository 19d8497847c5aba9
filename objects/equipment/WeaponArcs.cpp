#include "objects/equipment/WeaponArcs.h"

#include "core/MathTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

int32_t SpaceDistance(int32_t dx, int32_t dy, int32_t dz)
{
    int32_t a = std::abs(dx);
    int32_t b = std::abs(dy);
    int32_t c = std::abs(dz);
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
    return a + b / 2 + c / 4;
}

int32_t ElevationOf(int32_t dx, int32_t dy, int32_t dz)
{
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    const int32_t plane = std::max(ax, ay) + std::min(ax, ay) / 2;
    // Seen from the side, the plane distance points along +x and a rise along -y: 64 is level.
    return 64 - DirectionAngle(plane, -dz);
}

bool ArcApexRise(int32_t horizontal, int32_t arc, int32_t line, int32_t& rise)
{
    rise = 0;
    const int32_t turn = (arc - line) & (DirectionCount - 1);
    if (turn == 0)
        return true;
    const double sine = SinTable[turn];
    if (sine == 0.0)
        return false;
    const double value = static_cast<double>(horizontal) * (1.0 - static_cast<double>(CosTable[turn])) / sine / 2.0;
    // Near half a turn the sine is all but 0 and the rise leaves every height a map can have.
    if (!std::isfinite(value) || std::fabs(value) >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return false;
    rise = static_cast<int32_t>(value);
    return true;
}
