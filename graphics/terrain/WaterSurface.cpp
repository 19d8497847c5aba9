/*
 * Builds the visible water as one quad per cell and keeps it, with its colour and highlights, in
 * the state that WaterSurface returns. BuildWaterSurface computes the light values first, then
 * walks the view row by row, takes corner positions from MakeCorner and appends vertices and
 * indices. MakeCorner also rewrites the shared terrain screen positions of wet vertices, which the
 * cell overlays read, so a cell's corners must be made before its overlay. The wave records sit in
 * a separate table that the mesh builder only reads.
 */
#include "graphics/terrain/WaterSurface.h"

#include "core/MathTables.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTimers.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

// How far the waves move a wet corner across, and how deep a dry corner beside the water bobs (height units).
constexpr float WaveReach = 0.05f;
constexpr float EdgeBob = 0.02f;

// Allocated on the first call and refilled in place by ClearWaterWaveCells, so a pointer from
// WaterWaveCells stays valid after a clear.
std::unique_ptr<WaterWaveCell[]>& WaveTable()
{
    static std::unique_ptr<WaterWaveCell[]> table = std::make_unique<WaterWaveCell[]>(WaterWaveCellCount);
    return table;
}

const WaterWaveCell StillWave{};

// Only the low 13 bits hold the surface height, in 1/256 height units: a stored 0x2100 gives
// 0x0100 = 256, which is 1.0. There is no bounds test here; Wet makes one before it calls.
int32_t SurfaceAt(const CCellLayers& c, int32_t x, int32_t y)
{
    return c.water[CellIndex(x, y)] & 0x1FFF;
}

// Ground below the water surface; outside the map nothing is wet.
bool Wet(const CCellLayers& c, int32_t x, int32_t y)
{
    return IsCellInside(x, y) && c.height[CellIndex(x, y)] < SurfaceAt(c, x, y);
}

bool WaterMarked(const uint8_t* marks, int32_t x, int32_t y)
{
    return x >= 0 && x < 256 && y >= 0 && y < 256 && (marks[x * 256 + y] & 4) != 0;
}

// Rounds to the nearest integer and keeps the low byte, so a larger value wraps instead of
// saturating: 256 gives 0.
uint32_t NearestByte(float v)
{
    return static_cast<uint32_t>(std::lrintf(v)) & 0xFF;
}

float Clamp01(float v)
{
    return std::max(std::min(v, 1.0f), 0.0f);
}

void ComputeWaterColor(WaterSurfaceState& water)
{
    const RendererLightState& light = GetLightState();
    const float f = std::max(light.sunDirection[2], 0.0f);
    // The light is clamped before the factor is applied: sun 0.8 at a sun height of 0.5 plus
    // ambient 0.3 gives 0.7, which factor 1 turns into 178.5.
    for (int32_t k = 0; k < 3; ++k)
        water.color[k] = Clamp01(light.sunColor[k] * f + light.ambient[k]) * water.colorFactor[k] * 255.0f;
    water.color[3] = water.alpha;
}

// The sun mirrored by a level surface, seen from the eye: 255 x (R . V)^256 per vertex of the view.
void ComputeSpecular(WaterSurfaceState& water, const CCellLayers& cells, const TerrainViewRect& r, int32_t count)
{
    float ex = 0.0f;
    float ey = 0.0f;
    float ez = 0.0f;
    CProjection::GetEyePos(ex, ey, ez);
    const float* sun = GetLightState().sunDirection;
    // Light mirrored by level water keeps the sun's z and reverses x and y. The view vector below
    // runs from the eye to the water, so an exact mirror view gives a dot product of -1; the
    // squarings drop the sign.
    float rx = -sun[0];
    float ry = -sun[1];
    float rz = sun[2];
    const float rl = std::sqrt(rx * rx + ry * ry + rz * rz);
    if (rl > 0.0f)
    {
        rx /= rl;
        ry /= rl;
        rz /= rl;
    }
    water.vertexSpecular.resize(static_cast<size_t>(count));
    int32_t i = 0;
    // Vertices are counted here, not cells, so x1 and y1 are included. The order must match
    // TerrainVertexIndex, by which BuildWaterSurface reads the list back.
    for (int32_t y = r.y0; y <= r.y1; ++y)
    {
        for (int32_t x = r.x0; x <= r.x1 && i < count; ++x, ++i)
        {
            float vx = static_cast<float>(x) - ex;
            float vy = static_cast<float>(y) - ey;
            float vz = static_cast<float>(SurfaceAt(cells, x, y)) / 256.0f - ez;
            const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
            float s = 0.0f;
            if (vl > 0.0f)
                s = (rx * vx + ry * vy + rz * vz) / vl;
            // Eight squarings give the power 256: s = 0.99 becomes about 0.076, rounds to 19 and
            // is stored as 0x131313.
            for (int32_t k = 0; k < 8; ++k)
                s *= s;
            water.vertexSpecular[static_cast<size_t>(i)] = NearestByte(255.0f * s) * 0x010101u;
        }
    }
}

struct WaterCorner
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The water position of vertex (vx, vy). A wet corner whose four neighbours are wet as well is moved by its wave on
// the screen (the stored position stays); a dry corner bobs below the surface.
WaterCorner MakeCorner(const CCellLayers& cells, int32_t vx, int32_t vy, int32_t left, int32_t top, uint32_t t)
{
    WaterCorner c;
    c.x = static_cast<float>(vx);
    c.y = static_cast<float>(vy);
    c.z = static_cast<float>(SurfaceAt(cells, vx, vy)) / 256.0f;
    const WaterWaveCell& wave = WaterWaveCellAt(vx, vy, left, top);
    if (Wet(cells, vx, vy))
    {
        float px = c.x;
        float py = c.y;
        if (Wet(cells, vx - 1, vy) && Wet(cells, vx, vy - 1) && Wet(cells, vx + 1, vy) && Wet(cells, vx, vy + 1))
        {
            // The mask wraps the sum into the 256-step tables: phase 250 with t = 10 gives 260, so
            // step 4.
            const uint32_t k = (static_cast<uint32_t>(wave.phase) + t) & 0xFF;
            px += SinTable[k] * WaveReach;
            py += CosTable[k] * WaveReach;
        }
        ProjectTerrainVertex(px, py, c.z,
                             TerrainState().screen[static_cast<size_t>(TerrainVertexIndex(vx, vy))]);
    }
    else
    {
        const uint32_t k = (static_cast<uint32_t>(wave.edgePhase) + t) & 0xFF;
        // The cosine minus 1 lies between -2 and 0, so the corner sinks by at most 0.04 and does
        // not rise above the surface height.
        c.z += (CosTable[k] - 1.0f) * EdgeBob;
    }
    return c;
}

} // namespace

WaterWaveCell* WaterWaveCells()
{
    return WaveTable().get();
}

// Both offsets are tested because a dy of 256 would land on the first record of the next column.
const WaterWaveCell& WaterWaveCellAt(int32_t x, int32_t y, int32_t left, int32_t top)
{
    const int32_t dx = x - left;
    const int32_t dy = y - top;
    if (dx < 0 || dx >= 256 || dy < 0 || dy >= 256)
        return StillWave;
    return WaveTable()[static_cast<size_t>(dx * 256 + dy)];
}

void ClearWaterWaveCells()
{
    std::fill_n(WaveTable().get(), WaterWaveCellCount, WaterWaveCell{});
}

WaterSurfaceState& WaterSurface()
{
    static WaterSurfaceState state;
    return state;
}

void ResetWaterSurface()
{
    WaterSurface() = WaterSurfaceState();
}

// Doubles from 2 until n fits: 100 gives 128, 300 gives 512.
int32_t WaterMapSpan(int32_t n)
{
    if (n <= 2 || n > 512)
        return n;
    int32_t p = 2;
    while (p < n)
        p *= 2;
    return p;
}

void BuildWaterSurface(const CW& world, const CCellLayers& cells, TerrainChainHeads& chains, uint32_t t,
                       int32_t drawArrows)
{
    WaterSurfaceState& water = WaterSurface();
    TerrainRendererState& state = TerrainState();
    const GraphDeviceState& device = GraphDevice();
    const TerrainViewRect r = ViewRect();
    ComputeWaterColor(water);
    ComputeSpecular(water, cells, r, state.viewCount);

    const int32_t left = world.m_rect.left;
    const int32_t top = world.m_rect.top;
    const auto spanX = static_cast<float>(WaterMapSpan(world.m_rect.right - left));
    const auto spanY = static_cast<float>(WaterMapSpan(world.m_rect.bottom - top));
    water.vertices.clear();
    water.indices.clear();
    TerrainTimers& timers = GetTerrainTimers();
    const uint8_t* marks = state.cellMarks;
    for (int32_t y = r.y0; y < r.y1; ++y)
    {
        // The right-hand corners of one cell serve as the left-hand corners of the next. The flag
        // starts false in each row and is cleared by a skipped cell, since the kept corners then
        // do not touch the cell that follows.
        bool previous = false;
        WaterCorner corner[4];
        for (int32_t x = r.x0; x < r.x1; ++x)
        {
            // The cell, or one to its right or below, shows water: a one-cell margin of land takes part.
            bool takesPart = false;
            // The search covers 3 by 3 cells starting at (x, y): if only cell (5, 5) is marked,
            // cells 3..5 by 3..5 are built.
            for (int32_t vy = y; vy <= y + 2 && !takesPart; ++vy)
            {
                for (int32_t vx = x; vx <= x + 2 && !takesPart; ++vx)
                    takesPart = WaterMarked(marks, vx, vy);
            }
            if (!takesPart)
            {
                previous = false;
                continue;
            }
            if (previous)
            {
                corner[0] = corner[2];
                corner[1] = corner[3];
            }
            else
            {
                corner[0] = MakeCorner(cells, x, y, left, top, t);
                corner[1] = MakeCorner(cells, x, y + 1, left, top, t);
            }
            corner[2] = MakeCorner(cells, x + 1, y, left, top, t);
            corner[3] = MakeCorner(cells, x + 1, y + 1, left, top, t);

            const int32_t cornerX[4] = {x, x, x + 1, x + 1};
            const int32_t cornerY[4] = {y, y + 1, y, y + 1};
            const auto a = static_cast<float>(x % 8);
            const auto b = static_cast<float>(y % 8);
            const auto mx = static_cast<float>(x - left);
            const auto my = static_cast<float>(y - top);
            size_t vertexIndex[4] = {};
            // Cells do not share vertices, because the texture pairs differ at a common corner: u2
            // is 1 for the cell on its left and 0 for the cell on its right.
            WaterVertex quad[4];
            for (int32_t k = 0; k < 4; ++k)
            {
                const int32_t across = k >> 1;
                const int32_t down = k & 1;
                vertexIndex[k] = static_cast<size_t>(TerrainVertexIndex(cornerX[k], cornerY[k]));
                const float fog = state.lights[vertexIndex[k]].fog;
                WaterVertex& v = quad[k];
                v.x = corner[k].x;
                v.y = corner[k].y;
                v.z = corner[k].z;
                v.diffuse = NearestByte(fog) * 0x01010101u;
                // The highlight leaves the top byte zero, so adding the fog there cannot disturb
                // it. Fog is truncated here but rounded for the diffuse colour: 127.6 gives 127
                // here and 128 there.
                v.specular = (static_cast<uint32_t>(static_cast<int32_t>(fog)) << 24) +
                             water.vertexSpecular[vertexIndex[k]];
                v.u0 = (a + static_cast<float>(across)) / 8.0f;
                v.v0 = (b + static_cast<float>(down)) / 8.0f;
                v.u1 = (mx + static_cast<float>(across)) / spanX;
                v.v1 = (my + static_cast<float>(down)) / spanY;
                v.u2 = static_cast<float>(across);
                v.v2 = static_cast<float>(down);
            }
            {
                CTerrainTimer timer(timers.drawWaterQuad);
                // Must be taken before the insert. A run of 10000 is a multiple of 4, so no quad
                // straddles two runs: the quad starting at vertex 9996 uses indices up to 9999,
                // and the next one starts again at 0.
                const auto base = static_cast<uint16_t>(water.vertices.size() % WaterSurfaceState::WaterRunVertices);
                water.vertices.insert(water.vertices.end(), std::begin(quad), std::end(quad));
                for (const uint16_t k : {0, 1, 2, 2, 1, 3})
                    water.indices.push_back(static_cast<uint16_t>(base + k));
            }
            previous = true;

            // Wet corners have just been projected again by MakeCorner, so the overlays follow the
            // moved water; dry corners keep the screen position they already had.
            ScreenVertex overlay[4];
            for (int32_t k = 0; k < 4; ++k)
            {
                const TerrainVertexScreen& s = state.screen[vertexIndex[k]];
                ScreenVertex& v = overlay[k];
                v.x = s.x;
                v.y = s.y;
                v.z = s.depth * device.depthScale + device.depthOffset;
                v.rhw = 1.0f;
                v.diffuse = TerrainGrey(state.lights[vertexIndex[k]].brightness);
                v.specular = quad[0].specular;
            }
            QueueCellOverlays(chains, cells, x, y, overlay, 0, drawArrows);
        }
    }
}

// The shift puts red at bit 16, green at 8 and blue at 0: a tint of (0.5, 0.5, 0.5) gives 33, 98
// and 105, so 0x80216269.
uint32_t WaterBaseColor(const float* skyTint)
{
    constexpr float Base[3] = {66.0f, 196.0f, 210.0f};
    uint32_t word = 128u << 24;
    for (int32_t k = 0; k < 3; ++k)
    {
        const float v = std::clamp(Base[k] * skyTint[k], 0.0f, 255.0f);
        word |= static_cast<uint32_t>(v) << (16 - 8 * k);
    }
    return word;
}
