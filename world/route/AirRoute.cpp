/*
 * Steers flyers greedily from cell to cell, with no search and no way round an obstacle. Each step
 * is chosen from the remaining distance alone, tested for open air and packed into a route word; a
 * second word can later be joined to the first.
 */
#include "world/route/AirRoute.h"

#include "world/CellLayers.h"
#include "world/route/CellSearch.h"

#include <cstdlib>

namespace airroute
{
namespace
{

constexpr int32_t CountShift = 59;
constexpr uint64_t FlagA = 1ull << 57;
constexpr uint64_t FlagB = 1ull << 58;
constexpr uint16_t BlocksAir = 0xF000;

// The direction numbers of the steps (dx, dy) with dx, dy in -1..1: (0,-1) 0, (1,0) 1, (0,1) 2, (-1,0) 3,
// (-1,-1) 4, (1,-1) 5, (1,1) 6, (-1,1) 7.
int32_t DirectionOf(int32_t dx, int32_t dy)
{
    constexpr int32_t table[3][3] = {{4, 0, 5}, {3, -1, 1}, {7, 2, 6}};
    return table[dy + 1][dx + 1];
}

int32_t Sign(int32_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int32_t Count(uint64_t route)
{
    return static_cast<int32_t>(route >> CountShift);
}

} // namespace

bool IsAirOpen(int32_t x, int32_t y)
{
    if (!IsCellInside(x, y))
        return false;
    const route::SSearchBounds bounds = route::SearchBounds();
    if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
        return false;
    // Values from 0xF000 up block; the bounds tests come first so that the layer is read only for
    // cells of the world.
    return CellLayers().groundClass[CellIndex(x, y)] < BlocksAir;
}

uint64_t FindAirRoute(int32_t x, int32_t y, int32_t destX, int32_t destY, int32_t facingDirection)
{
    (void)facingDirection;
    uint64_t route = 0;
    int32_t count = 0;
    int32_t cx = x;
    int32_t cy = y;
    while (count < MaxDirections && (cx != destX || cy != destY))
    {
        const int32_t ax = std::abs(destX - cx);
        const int32_t ay = std::abs(destY - cy);
        // Diagonal while both differences are large, straight when one is under half the other.
        int32_t dx = Sign(destX - cx);
        int32_t dy = Sign(destY - cy);
        // With 5 across and 2 down left, 2 * 2 < 5 gives a straight step; 4 and 2 then give a
        // diagonal. The whole route is 1, 6, 1, 6, 1.
        if (2 * ax < ay)
            dx = 0;
        else if (2 * ay < ax)
            dy = 0;
        // Only the cell entered is tested, not the start cell or the two beside a diagonal step.
        if (!IsAirOpen(cx + dx, cy + dy))
            break;
        route |= static_cast<uint64_t>(DirectionOf(dx, dy)) << (3 * count);
        ++count;
        cx += dx;
        cy += dy;
    }
    route |= static_cast<uint64_t>(count) << CountShift;
    // A start on the destination gives no directions but still flag A.
    if (cx == destX && cy == destY)
        route |= FlagA;
    return route;
}

uint16_t FindAirRegionPath(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

uint64_t AppendAirRoute(uint64_t route, uint64_t extension)
{
    const int32_t count = Count(route);
    if (count == 0)
        return Count(extension) != 0 ? extension : route;
    const int32_t more = Count(extension);
    int32_t appended = 0;
    // The old count must be cleared before the new one is or-ed in, and flag A now depends on the
    // extension's end.
    uint64_t result = route & ~(FlagA | (0x1Full << CountShift));
    // With 16 directions and an extension of 5, two fit: the count becomes 18 and flag A stays
    // clear.
    while (appended < more && count + appended < MaxDirections)
    {
        const uint64_t direction = (extension >> (3 * appended)) & 7;
        result |= direction << (3 * (count + appended));
        ++appended;
    }
    result |= static_cast<uint64_t>(count + appended) << CountShift;
    if (appended == more && (extension & FlagA) != 0)
        result |= FlagA;
    (void)FlagB;
    return result;
}

} // namespace airroute
