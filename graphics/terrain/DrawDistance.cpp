/*
 * Works out a fog factor for each terrain vertex in view, from 255 for clear to 0 for fully
 * fogged, and keeps the draw distance within its bounds. DrawDistanceStep first stores each
 * vertex's eye distance and starting factor, and in effective white mode WhiteFogOfWar then lowers
 * and smooths those factors. Both read the one settings object that AddDrawDistance changes, so a
 * new distance shows at the next step.
 */
#include "graphics/terrain/DrawDistance.h"

#include "graphics/CDebugScreen.h"
#include "graphics/camera/CProjection.h"
#include "graphics/frame/LevelEnvironment.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainState.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// The largest of three non-negative values plus half the middle one plus a quarter of the smallest.
float Estimate(float a, float b, float c)
{
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    // The second swap may have lifted the largest value into b, hence this third one. The values
    // 1, 2, 4 end as 4, 2, 1 and give 5.25, against a true length of 4.58, without a square root.
    if (a < b)
        std::swap(a, b);
    return a + b * 0.5f + c * 0.25f;
}

// White fog of war: hidden blocks fade over the vertices next to them, the draw distance cuts, and the factors are
// smoothed.
void WhiteFogOfWar(const CW& world, float cx, float cy)
{
    TerrainRendererState& s = TerrainState();
    const TerrainViewRect& r = ViewRect();
    const uint16_t mask = LocalPlayerMask();
    const int32_t left = world.m_rect.left + 1;
    const int32_t right = world.m_rect.right - 1;
    const int32_t top = world.m_rect.top + 1;
    const int32_t bottom = world.m_rect.bottom - 1;
    const auto hidden = [&](int32_t bx, int32_t by)
    {
        return BlockHidden(0, bx, by, mask) ? 1 : 0;
    };
    const float distance = GetDrawDistance().distance;
    for (int32_t y = r.y0; y <= r.y1; ++y)
    {
        for (int32_t x = r.x0; x <= r.x1; ++x)
        {
            float& fog = s.lights[static_cast<size_t>(TerrainVertexIndex(x, y))].fog;
            const int32_t own = hidden(x >> 2, y >> 2);
            // A block is 4 cells wide, so x - 4 lands in the next block; close to the world's edge
            // that neighbour counts as hidden without being looked up.
            const int32_t l = x < left + 3 ? 1 : hidden((x - 4) >> 2, y >> 2);
            const int32_t rt = x > right - 4 ? 1 : hidden((x + 4) >> 2, y >> 2);
            const int32_t u = y < top + 3 ? 1 : hidden(x >> 2, (y - 4) >> 2);
            const int32_t d = y > bottom - 4 ? 1 : hidden(x >> 2, (y + 4) >> 2);
            // Each axis weighs 0 to 4: a vertex in the first or last cell of its block takes one
            // part from its own block and three from the neighbour, the others four from their
            // own.
            const int32_t horizontal = (x & 3) == 0 ? own + 3 * l : (x & 3) == 3 ? own + 3 * rt : 4 * own;
            const int32_t vertical = (y & 3) == 0 ? own + 3 * u : (y & 3) == 3 ? own + 3 * d : 4 * own;
            // A visible block with a hidden left neighbour gives (8 - 3) * 32 = 160 at x & 3 = 0
            // and an inner y. Fully visible gives 256, which the minimum keeps from raising the
            // factor.
            fog = std::min(fog, static_cast<float>((8 - (horizontal + vertical)) * 32));
            const float dx = std::fabs(cx - static_cast<float>(x));
            const float dy = std::fabs(cy - static_cast<float>(y));
            // Needed here too: without atmospheric fog the caller leaves 255 beyond the distance.
            // The cut comes before the smoothing, which works on the finished factors.
            if (std::max(dx, dy) + 0.5f * std::min(dx, dy) > distance)
                fog = 0.0f;
        }
    }
    SmoothVertexLights(&TerrainVertexLight::fog, r.x0, r.y0, r.x1, r.y1, s.smoothFogPasses,
                       std::numeric_limits<float>::infinity());
}

} // namespace

DrawDistanceSettings& GetDrawDistance()
{
    static DrawDistanceSettings settings;
    return settings;
}

// Computed on each call, so a changed p counts at once: 0 gives 5, 200 gives about 127.
float DrawDistanceLowerBound()
{
    const float p = GetDrawDistance().minDistance;
    return p * p * p / 65536.0f + 5.0f;
}

// From 50, a delta of -20 stops at 38.52 with the default p. The lock is not looked at here, so a
// caller that honours it must test it first.
void AddDrawDistance(float delta)
{
    DrawDistanceSettings& s = GetDrawDistance();
    // The lower bound first: an upper bound set below it wins.
    s.distance = std::min(std::max(s.distance + delta, DrawDistanceLowerBound()), s.maxDistance);
}

void DrawDistanceStep()
{
    TerrainRendererState& s = TerrainState();
    const CW* world = DrawnWorld();
    // Leaves the factors and windowInside as the last step set them.
    if (world == nullptr || s.viewCount == 0)
        return;
    DrawDistanceSettings& settings = GetDrawDistance();
    const CCamera& camera = CProjection::GetCurrentCamera();
    const bool tunnel = camera.tunnel != 0;
    const int32_t blackFog = GetLevelEnvironment().blackFog;
    const int32_t mode = FogModeSetting();
    // White mode counts as black here under the same two conditions as in GetFogMode; mode 0 still
    // gets atmospheric fog.
    const bool atmospheric =
        s.features[FeatureAtmosphericFog] != 0 && mode != FogBlack && !(mode == FogWhite && (blackFog != 0 || tunnel));
    float ex = 0.0f;
    float ey = 0.0f;
    float ez = 0.0f;
    CProjection::GetEyePos(ex, ey, ez);
    const float cx = camera.x;
    const float cy = camera.y;
    const float* curve = GetLightState().fogCurve;
    const CCellLayers& cells = CellLayers();
    const TerrainViewRect& r = ViewRect();
    float farthest = 0.0f;
    for (int32_t y = r.y0; y <= r.y1; ++y)
    {
        for (int32_t x = r.x0; x <= r.x1; ++x)
        {
            TerrainVertexLight& v = s.lights[static_cast<size_t>(TerrainVertexIndex(x, y))];
            const int32_t i = CellIndex(x, y);
            // The low 13 bits of the water word are its height; 256 height units make one cell.
            const int32_t surface = std::max<int32_t>(cells.height[i], cells.water[i] & 0x1FFF);
            const float f = std::fabs(ez - static_cast<float>(surface) / 256.0f);
            const float g = std::fabs(ey - static_cast<float>(y));
            const float j = std::fabs(ex - static_cast<float>(x));
            v.eyeDistance = Estimate(f, g, j);
            const float dx = std::fabs(cx - static_cast<float>(x));
            const float dy = std::fabs(cy - static_cast<float>(y));
            // Offsets of 30 and 40 cells give 55 instead of 50, so diagonal vertices are cut
            // somewhat early.
            const float p = std::max(dx, dy) + 0.5f * std::min(dx, dy);
            farthest = std::max(farthest, p);
            if (!atmospheric)
            {
                v.fog = 255.0f;
                continue;
            }
            const float q = std::max(v.eyeDistance, 0.0f);
            // The curve holds scale, exponent and offset in that order; a result of 55 leaves a
            // factor of 200.
            const float n = std::clamp(std::pow(q, curve[1]) * curve[0] + curve[2], 0.0f, 255.0f);
            v.fog = p > settings.distance ? 0.0f : 255.0f - n;
        }
    }
    if (mode == FogWhite && blackFog == 0 && !tunnel)
        WhiteFogOfWar(*world, cx, cy);
    // With a distance of 50, a farthest vertex at 45 sets it and one at 47 does not.
    settings.windowInside = farthest + 3.0f < settings.distance ? 1 : 0;
    CDebugScreen::PrintAt(5, 11, "DrawDistance : %2.2f", static_cast<double>(settings.distance));
}
