/*
 * Estimates distances without square roots and walks straight lines in fixed integer steps to test
 * sight. Both line tests scale the difference of the end points to one step, then sample the
 * shared cell layers until a sample blocks or the steps run out. The end points themselves are not
 * sampled.
 */
#include "objects/active/SightLines.h"

#include "objects/Footprints.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cstdlib>

namespace sight
{

namespace
{

constexpr int32_t RayStep = 256;
constexpr int32_t TunnelStep = 167;

} // namespace

int32_t OctagonalDistance3(int32_t dx, int32_t dy, int32_t dz)
{
    // Sorted ascending, so v[2] is the largest: (300, -100, 40) gives 300 + 50 + 10 = 360.
    int32_t v[3] = {std::abs(dx), std::abs(dy), std::abs(dz)};
    std::sort(v, v + 3);
    return v[2] + v[1] / 2 + v[0] / 4;
}

int32_t Distance2(const CShort3& a, const CShort3& b)
{
    return ApproxDistance(b.GetUX() - a.GetUX(), b.GetUY() - a.GetUY());
}

int32_t Distance3(const CShort3& a, const CShort3& b)
{
    return OctagonalDistance3(b.GetUX() - a.GetUX(), b.GetUY() - a.GetUY(), b.GetUZ() - a.GetUZ());
}

bool IsTerrainLineClear(const CShort3& a, int32_t ha, const CShort3& b, int32_t hb)
{
    const int32_t dx = b.GetUX() - a.GetUX();
    const int32_t dy = b.GetUY() - a.GetUY();
    const int32_t dz = hb - ha;
    const int32_t g = OctagonalDistance3(dx, dy, dz);
    // Coinciding points count as clear, which also keeps the divisions below from dividing by
    // zero.
    if (g == 0)
        return true;
    const auto sx = static_cast<int16_t>(dx * RayStep / g);
    const auto sy = static_cast<int16_t>(dy * RayStep / g);
    const auto sz = static_cast<int16_t>(dz * RayStep / g);
    auto x = static_cast<uint16_t>(a.GetUX());
    auto y = static_cast<uint16_t>(a.GetUY());
    auto z = static_cast<uint16_t>(ha);
    const uint16_t* height = CellLayers().height;
    // One step fewer than fit in the distance: g = 1024 tests 3 points, and below 512 none is
    // tested and the line is clear.
    for (int32_t n = g / RayStep - 1; n > 0; --n)
    {
        x = static_cast<uint16_t>(x + sx);
        y = static_cast<uint16_t>(y + sy);
        z = static_cast<uint16_t>(z + sz);
        // The cell ahead of the ray's cell; past the last cell of the space it reads the last.
        const int32_t index = std::min((y >> 8) * CCellLayers::Size + (x >> 8) + 1, CCellLayers::Cells - 1);
        if (z < height[index])
            return false;
    }
    return true;
}

bool IsTunnelLineClear(const CShort3& a, const CShort3& b)
{
    const int32_t dx = b.GetUX() - a.GetUX();
    const int32_t dy = b.GetUY() - a.GetUY();
    const int32_t e = ApproxDistance(dx, dy);
    if (e == 0)
        return true;
    const int32_t sx = dx * TunnelStep / e;
    const int32_t sy = dy * TunnelStep / e;
    int32_t x = a.GetUX();
    int32_t y = a.GetUY();
    const uint32_t* cells = CellLayers().cellWord;
    // With e = 1024 this is 1024 / 167 - 1 = 5 samples; below 334 there are none.
    for (int32_t n = e / TunnelStep - 1; n > 0; --n)
    {
        x += sx;
        y += sy;
        // The mask wraps the running sum to 16 bits, so the cell stays within 0 to 255 even for a
        // negative sum.
        const int32_t cx = (x & 0xFFFF) >> 8;
        const int32_t cy = (y & 0xFFFF) >> 8;
        if ((cells[CellIndex(cx, cy)] & CCellLayers::TunnelDug) == 0)
            return false;
    }
    return true;
}

} // namespace sight
