/*
 * Puts light pools into the added light of the view's vertices. Lines go through WalkLine and
 * AddShare, which sum, so crossing beams get brighter; the other lights go through ForWindow and
 * RaiseTo, which keep the larger value per channel. Because sums and maxima mix in one array, the
 * order of a line and a pool over the same vertex changes the result. The vertex lights must be
 * sized for the current view before any of these calls.
 */
#include "graphics/terrain/TerrainLights.h"

#include "graphics/terrain/TerrainState.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{

// The smallest strength a fading light may have; the window lights drop anything weaker.
constexpr float Faint = 0.05f;

// The largest of three non-negative values plus half the middle one plus a quarter of the smallest.
int32_t Estimate(int32_t a, int32_t b, int32_t c)
{
    // Three exchanges sort the values in falling order without a square root anywhere. 256, 768
    // and 512 give 768 + 256 + 64 = 1088, where the true length is about 958. The result is never
    // below the largest value.
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
    return a + b / 2 + c / 4;
}

int32_t Surface(int32_t x, int32_t y)
{
    const CCellLayers& c = CellLayers();
    const int32_t i = CellIndex(x, y);
    // Whichever is higher, ground or water, so a light over a lake is measured to the water's
    // surface. Only the low 13 bits of the water value count as height.
    return std::max<int32_t>(c.height[i], c.water[i] & 0x1FFF);
}

// No bounds check: callers must have clipped x and y to the view.
float* Added(int32_t x, int32_t y)
{
    return TerrainState().lights[static_cast<size_t>(TerrainVertexIndex(x, y))].added;
}

void AddShare(int32_t x, int32_t y, float share, float r, float g, float b)
{
    float* v = Added(x, y);
    v[0] += share * r;
    v[1] += share * g;
    v[2] += share * b;
}

// The channels are independent: a red light of 0.8 and a blue one of 0.6 on the same vertex leave
// (0.8, 0, 0.6). Applying the same light twice changes nothing.
void RaiseTo(int32_t x, int32_t y, float d, float r, float g, float b)
{
    float* v = Added(x, y);
    v[0] = std::max(v[0], d * r);
    v[1] = std::max(v[1], d * g);
    v[2] = std::max(v[2], d * b);
}

// A window of vertices around (x >> 8, y >> 8) from `before` vertices before to `after` (exclusive), inside the
// view; calls light(X, Y, dx, dy) for each.
template <class Light>
int32_t ForWindow(int32_t x, int32_t y, int32_t before, int32_t after, Light light)
{
    const TerrainViewRect& r = ViewRect();
    // The shift turns 1/256 cell into whole cells. x = 2600 lies in cell 10, so 5 before and 7
    // after give columns 5 to 16, unless the view cuts them.
    const int32_t xs = std::max((x >> 8) - before, r.x0);
    const int32_t xe = std::min((x >> 8) + after, r.x1);
    const int32_t ys = std::max((y >> 8) - before, r.y0);
    const int32_t ye = std::min((y >> 8) + after, r.y1);
    if (TerrainState().viewCount == 0)
        return xs;
    for (int32_t Y = ys; Y < ye; ++Y)
    {
        for (int32_t X = xs; X < xe; ++X)
            light(X, Y, std::abs(x - 256 * X), std::abs(y - 256 * Y));
    }
    return xs;
}

void NearLight(int32_t x, int32_t y, const float* color, float intensity, int32_t before, int32_t after)
{
    ForWindow(x, y, before, after,
              [&](int32_t X, int32_t Y, int32_t dx, int32_t dy)
              {
                  // The fixed 256 stands for the lamp's height, so c is at least 1 and the
                  // brightest vertex gets half the intensity. Two cells away the estimate is 512 +
                  // 128 = 640, c is 2.5 and the light is intensity / 7.25.
                  const float c = static_cast<float>(Estimate(dx, dy, 256)) / 256.0f;
                  float d = intensity / (c * c + 1.0f);
                  if (d < Faint)
                      d = 0.0f;
                  RaiseTo(X, Y, d, color[0], color[1], color[2]);
              });
}

// Walks a line (positions in 1/256 cell) one cell at a time along its major axis a, from the lower end, within
// [aMin, aMax]; each step's light is shared between the two cells the line passes between on the minor axis b,
// those outside [bMin, bMax] left out. Answers the last step's cell.
template <class Share>
int32_t WalkLine(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t aMin, int32_t aMax, int32_t bMin,
                 int32_t bMax, bool any, Share&& share)
{
    // Both coordinates are exchanged together, so each end stays paired and the walk can always
    // count upwards.
    if (a1 < a0)
    {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    // Cells of b per 1/256 cell of a. a0 and a1 must differ; AddLineLight guarantees it.
    const float slope = static_cast<float>(b1 - b0) / static_cast<float>(a1 - a0) / 256.0f;
    const int32_t last = std::min(a1 >> 8, aMax);
    for (int32_t A = std::max(a0 >> 8, aMin); any && A <= last; ++A)
    {
        // Where the line crosses grid line A, in cells. From (300, 512) to (812, 768) the slope is
        // 0.00195 and A = 2 gives B = 2.41, so cell 2 gets 0.59 of the light and cell 3 gets 0.41.
        const float B = static_cast<float>(256 * A - a0) * slope + static_cast<float>(b0) / 256.0f;
        const auto u = static_cast<int32_t>(B);
        const float f = B - static_cast<float>(u);
        if (u < bMin || u > bMax)
            continue;
        share(A, u, 1.0f - f);
        if (u < bMax)
            share(A, u + 1, f);
    }
    return last;
}

} // namespace

int32_t AddLineLight(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float r, float g, float b)
{
    const TerrainViewRect& v = ViewRect();
    const bool any = TerrainState().viewCount != 0;
    // Walking the longer axis touches each grid line once and leaves no gaps. For steep lines x
    // and y change places in the call, and the lambda puts them back.
    if (std::abs(x1 - x0) < std::abs(y1 - y0))
        return WalkLine(y0, x0, y1, x1, v.y0, v.y1, v.x0, v.x1, any,
                        [&](int32_t Y, int32_t X, float share) { AddShare(X, Y, share, r, g, b); });
    // Only a segment of no length gets here with equal x, as steep ones have already left;
    // WalkLine would divide by zero.
    if (x0 == x1)
        return x1;
    return WalkLine(x0, y0, x1, y1, v.x0, v.x1, v.y0, v.y1, any,
                    [&](int32_t X, int32_t Y, float share) { AddShare(X, Y, share, r, g, b); });
}

void AddPointLight(int32_t x, int32_t y, int32_t z, float r, float g, float b)
{
    ForWindow(x, y, 5, 7,
              [&](int32_t X, int32_t Y, int32_t dx, int32_t dy)
              {
                  const float c = static_cast<float>(Estimate(dx, dy, std::abs(z - Surface(X, Y)))) / 256.0f;
                  // At the light itself d is 1. It falls below Faint once c passes about 4.36
                  // cells, so the 12 x 12 window cuts off nothing visible.
                  float d = 1.0f / (c * c + 1.0f);
                  if (d < Faint)
                      d = 0.0f;
                  RaiseTo(X, Y, d, r, g, b);
              });
}

int32_t AddRadiusLight(int32_t x, int32_t y, int32_t z, int32_t radius, float r, float g, float b,
                              float intensity)
{
    if (radius < 1)
        return 0;
    const int32_t n = radius >> 8;
    const float reach = static_cast<float>(radius) / 512.0f;
    return ForWindow(x, y, n, n + 2,
                     [&](int32_t X, int32_t Y, int32_t dx, int32_t dy)
                     {
                         const int32_t c = Estimate(dx, dy, std::abs(z - Surface(X, Y)));
                         // The pool ends half a cell inside the radius, so a radius below 128
                         // lights nothing. With radius 1024 reach is 2, the limit is 896, and an
                         // estimate of 512 gives 2 / (2 + 4), a third of the intensity.
                         if (c > radius - 128)
                             return;
                         const float fc = static_cast<float>(c);
                         const float e = reach * intensity / (reach + fc * fc / 65536.0f);
                         if (e > Faint)
                             RaiseTo(X, Y, e, r, g, b);
                     });
}

void AddNearLight(int32_t x, int32_t y, const float* color, float intensity)
{
    NearLight(x, y, color, intensity, 5, 7);
}

void AddNearLightSmall(int32_t x, int32_t y, const float* color, float intensity)
{
    // Here the window ends the pool, not the fading: three cells away an intensity of 1 would
    // still give 1 / 13.25 = 0.075, above Faint.
    NearLight(x, y, color, intensity, 2, 3);
}
