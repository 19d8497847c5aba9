/*
 * Moves and draws falling particles that are kept in blocks, one block per visible cell, in a
 * separate store for each view. A pass goes through DrawWeather, which clips the view to the map,
 * has UpdateWeatherDropStore match the blocks to that rectangle, prepares the shared values of the
 * frame and calls StepCell for each cell. StepCell adds, moves, replaces or removes particles and
 * hands them to DrawDrop. The layout must be updated before the cell map is read, because the
 * map's indices depend on the rectangle.
 */
#include "graphics/terrain/WeatherDrops.h"

#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameState.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/setup/FrameRate.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

constexpr int32_t MostDrops = 15;
constexpr int32_t DensityFull = 255;
constexpr float RainFall = -0.3f;
constexpr float SnowFall = -0.05f;
constexpr float SnowFlakeHeight = 0.05f;
constexpr float SmallestFlake = 2.0f;
constexpr float LargestFlake = 6.0f;
constexpr int32_t ReplacedHeightRange = 32000;
constexpr float Thousandth = 0.001f;
constexpr int32_t OffsetSteps = 64;

std::array<WeatherDropStore, WeatherStoreCount>& Stores()
{
    static std::array<WeatherDropStore, WeatherStoreCount> stores;
    return stores;
}

bool Inside(const WeatherCellRect& r, int32_t x, int32_t y)
{
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// The early return matters for inverted rectangles: sides of -2 and -3 would otherwise multiply to
// 6 cells.
uint32_t CellCount(const WeatherCellRect& r)
{
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return 0;
    return static_cast<uint32_t>(r.y1 - r.y0) * static_cast<uint32_t>(r.x1 - r.x0);
}

uint32_t MapIndex(const WeatherCellRect& r, int32_t x, int32_t y)
{
    return static_cast<uint32_t>((y - r.y0) * (r.x1 - r.x0) + (x - r.x0));
}

bool BlockStays(const WeatherDropBlock& b, const WeatherCellRect& oldRect, const WeatherCellRect& newRect)
{
    if (b.cellX == WeatherFreeCell && b.cellY == WeatherFreeCell)
        return false;
    return Inside(oldRect, b.cellX, b.cellY) && Inside(newRect, b.cellX, b.cellY);
}

// What one frame of a pass shares.
struct WeatherFrame
{
    float dx = 0.0f;
    float dy = 0.0f;
    float base = 0.0f;
    float o = 1.0f;
    float eyeZ = 0.0f;
    bool animate = false;
    float first[4] = {};
    float second[4] = {};
};

// The slot sets the speed, from 1.00 to 1.56 times the base, repeating every 8 slots: slot 3 of
// rain at 20 frames per second falls 1.24 * 0.3 = 0.372 per frame. The result is negative, so it
// is added to z.
float Fall(const WeatherFrame& f, uint32_t slot)
{
    return (1.0f + 0.08f * static_cast<float>(slot % 8)) * f.base;
}

// The random height range of a new particle: a camera below a thousandth of a unit still gets a range of one.
int32_t NewDropHeightRange(float eyeZ)
{
    // The result is used as a divisor for the remainder, so it must not be zero.
    return std::max(1, static_cast<int32_t>(1000.0f * eyeZ));
}

float RandomOffset()
{
    return static_cast<float>(FrameRand() % OffsetSteps) / static_cast<float>(OffsetSteps);
}

int32_t CornerGround(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? CellLayers().height[CellIndex(x, y)] : 0;
}

// Leaving the rectangle counts as landing too, and that test comes first so that the casts see
// only coordinates in range. Otherwise one of the cell's four corners above the particle is
// enough: a corner height of 512 stops it once z is below 2.0.
bool Lands(const WeatherDrop& d, const WeatherCellRect& r)
{
    if (!(static_cast<float>(r.x0) <= d.x && d.x <= static_cast<float>(r.x1) && static_cast<float>(r.y0) <= d.y &&
          d.y <= static_cast<float>(r.y1)))
        return true;
    const auto cx = static_cast<int32_t>(d.x);
    const auto cy = static_cast<int32_t>(d.y);
    const float top = 256.0f * d.z;
    return static_cast<float>(CornerGround(cx, cy)) > top || static_cast<float>(CornerGround(cx + 1, cy)) > top ||
           static_cast<float>(CornerGround(cx, cy + 1)) > top || static_cast<float>(CornerGround(cx + 1, cy + 1)) > top;
}

GraphTriangleVertex Vertex(float x, float y, float depth, const float* colour)
{
    GraphTriangleVertex v;
    v.x = x;
    v.y = y;
    v.z = depth;
    v.r = colour[0];
    v.g = colour[1];
    v.b = colour[2];
    v.a = colour[3];
    v.u = 0.0f;
    v.v = 0.0f;
    return v;
}

void DrawDrop(const WeatherDrop& d, uint32_t slot, const WeatherFrame& f, bool snow)
{
    TerrainVertexScreen head;
    ProjectTerrainVertex(d.x, d.y, d.z, head);
    const auto width = static_cast<float>(GraphDevice().screenWidth);
    const auto height = static_cast<float>(GraphDevice().screenHeight);
    if (!(head.depth > 0.0f && head.depth < 1.0f && head.x >= 0.0f && head.x < width && head.y >= 0.0f &&
          head.y < height))
        return;
    if (!snow)
    {
        // The frame's motion was divided by f.o, so multiplying by it here keeps the streak length
        // independent of the frame rate. With length 4, slot 0 of rain spans 1.2 height units both
        // at 20 frames per second (0.3 * 4) and at 30 (0.2 * 6).
        const float s = RainStreakLength() * f.o;
        TerrainVertexScreen tail;
        ProjectTerrainVertex(d.x - f.dx * s, d.y - f.dy * s, d.z - Fall(f, slot) * s, tail);
        const GraphTriangleVertex t[3] = {Vertex(head.x, head.y, head.depth, f.first),
                                          Vertex(head.x + 1.0f, head.y, head.depth, f.first),
                                          Vertex(tail.x, tail.y, tail.depth, f.second)};
        GraphDriver.GraphDrawTriangleRGBA(t);
        return;
    }
    TerrainVertexScreen top;
    ProjectTerrainVertex(d.x, d.y, d.z + SnowFlakeHeight, top);
    const float ax = std::fabs(top.x - head.x);
    const float ay = std::fabs(top.y - head.y);
    // The larger side plus half the smaller approximates the distance without a square root:
    // offsets of 3 and 4 pixels give 5.5, where the exact value is 5.
    const float size = std::clamp(std::max(ax, ay) + 0.5f * std::min(ax, ay), SmallestFlake, LargestFlake);
    const GraphTriangleVertex t[3] = {Vertex(head.x, head.y, head.depth, f.first),
                                      Vertex(head.x + size, head.y, head.depth, f.second),
                                      Vertex(head.x, head.y + size, head.depth, f.second)};
    GraphDriver.GraphDrawTriangleRGBA(t);
}

void StepCell(WeatherDropBlock& b, int32_t x, int32_t y, const WeatherCellRect& r, const WeatherFrame& f, bool snow)
{
    const CCellLayers& cells = CellLayers();
    // Integer division rounds down: density 255 asks for 15 particles, 128 for 7, and anything
    // below 17 for none.
    const auto target = static_cast<uint32_t>(
        MostDrops * cells.cloudDensity[BlockIndex(x >> CCellLayers::BlockShift, y >> CCellLayers::BlockShift)] /
        DensityFull);
    // At most one particle is added per call, so a cell fills over several frames. A world that is
    // not animating adds none and only redraws those it has.
    if (f.animate && b.count < target && b.count < WeatherDropsPerBlock)
    {
        WeatherDrop& d = b.drops[b.count++];
        d.z = static_cast<float>(FrameRand() % NewDropHeightRange(f.eyeZ)) * Thousandth;
        d.y = static_cast<float>(y) + RandomOffset();
        d.x = static_cast<float>(x) + RandomOffset();
    }
    for (uint32_t i = 0; i < b.count; ++i)
    {
        if (f.animate)
        {
            WeatherDrop& d = b.drops[i];
            d.x += f.dx;
            d.y += f.dy;
            d.z += Fall(f, i);
            if (Lands(d, r))
            {
                // Surplus particles go only when they land, so thinning weather finishes falling.
                // The last particle fills the gap: with 5 particles and a target of 3, a landing
                // in slot 1 moves slot 4 there and leaves 4. If the landed one was itself the
                // last, the loop must stop, or the removed particle would still be drawn.
                if (b.count > target)
                {
                    d = b.drops[b.count - 1];
                    --b.count;
                    if (i == b.count)
                        break;
                }
                else
                {
                    // The particle starts again in the block's own cell, so drifting with the wind
                    // does not empty it. The offsets reach at most 63/64 and stay inside that
                    // cell.
                    d.z = static_cast<float>(FrameRand() % ReplacedHeightRange) * Thousandth;
                    d.y = static_cast<float>(b.cellY) + RandomOffset();
                    d.x = static_cast<float>(b.cellX) + RandomOffset();
                }
            }
        }
        DrawDrop(b.drops[i], i, f, snow);
    }
}

void DrawWeather(bool snow)
{
    const TerrainRendererState& state = TerrainState();
    const TerrainViewRect& view = ViewRect();
    CW* world = DrawnWorld();
    if (state.ready == 0 || state.features[snow ? FeatureSnow : FeatureRain] == 0 || world == nullptr || view.y0 == -1)
        return;
    if ((snow ? world->HasSnow() : world->HasWeatherEffect()) == 0)
        return;
    WeatherDropStore* store = GetWeatherDropStore(CProjection::GetCurrentViewIndex());
    if (store == nullptr)
        return;
    // The upper bounds are exclusive and stop at Size - 1, so the far corners of the last cell, at
    // x + 1 and y + 1, are still map cells.
    const WeatherCellRect rect{std::max(view.x0, 0), std::max(view.y0, 0), std::min(view.x1, CCellLayers::Size - 1),
                               std::min(view.y1, CCellLayers::Size - 1)};
    UpdateWeatherDropStore(*store, rect);

    WeatherFrame f;
    // The factor is 1 at 20 frames per second and 3 at 60, where each step is a third as long. A
    // rate of zero falls back to 1, which avoids dividing by zero below.
    f.o = PublishedFrameRate() * 0.05f;
    if (!(f.o > 0.0f))
        f.o = 1.0f;
    const SWind& wind = world->GetWind();
    f.dx = static_cast<float>(wind.ix) * 0.025f / f.o;
    f.dy = static_cast<float>(wind.iy) * 0.025f / f.o;
    f.base = (snow ? SnowFall : RainFall) / f.o;
    f.animate = Frame().worldAnimating != 0;
    float eyeX = 0.0f;
    float eyeY = 0.0f;
    CProjection::GetEyePos(eyeX, eyeY, f.eyeZ);
    const RendererLightState& light = GetLightState();
    const float* start = snow ? light.snowStart : light.rainStart;
    const float* end = snow ? light.snowEnd : light.rainEnd;
    for (int32_t c = 0; c < 3; ++c)
    {
        f.first[c] = std::min(start[c], 1.0f) * 255.0f;
        f.second[c] = end[c] * 255.0f;
    }
    f.first[3] = start[3];
    f.second[3] = end[3];

    GraphDriver.GraphTextureEnable(0);
    GraphDriver.GraphBlendAlpha();
    for (int32_t x = rect.x0; x < rect.x1; ++x)
    {
        for (int32_t y = rect.y0; y < rect.y1; ++y)
        {
            const uint32_t block = store->cellMap[MapIndex(rect, x, y)];
            StepCell(store->blocks[block], x, y, rect, f, snow);
        }
    }
    GraphDriver.GraphBlendOff();
    GraphDriver.GraphTextureEnable(1);
}

} // namespace

WeatherDropStore* GetWeatherDropStore(int32_t view)
{
    if (view < 0 || view >= WeatherStoreCount)
        return nullptr;
    return &Stores()[static_cast<size_t>(view)];
}

void ResetWeatherDropStores()
{
    // A fresh store has an empty rectangle, so its next update treats each visible cell as
    // entering.
    for (WeatherDropStore& s : Stores())
        s = WeatherDropStore();
}

void UpdateWeatherDropStore(WeatherDropStore& store, const WeatherCellRect& rect)
{
    const WeatherCellRect old = store.rect;
    store.rect = rect;
    const uint32_t n = CellCount(rect);
    if (n > store.blocks.size())
        store.blocks.resize(n);
    if (n > store.cellMap.size())
        store.cellMap.resize(n, 0);
    if (rect == old)
        return;
    if (store.scratch.size() < n)
        store.scratch.resize(store.cellMap.size(), 0);
    // A cell that enters takes the next block whose cell does not stay in view.
    size_t j = 0;
    for (int32_t x = rect.x0; x < rect.x1; ++x)
    {
        for (int32_t y = rect.y0; y < rect.y1; ++y)
        {
            const uint32_t k = MapIndex(rect, x, y);
            if (Inside(old, x, y))
            {
                // A cell's index changes with the rectangle, so the new map is built apart from
                // the old one, which is still being read. When x moves from 10..20 to 11..21 with
                // y0 = 5, cell (12, 6) goes from index 12 to 11.
                store.scratch[k] = store.cellMap[MapIndex(old, x, y)];
                continue;
            }
            // j only moves forward, so a block handed out in this pass is not considered again.
            while (j < store.blocks.size() && BlockStays(store.blocks[j], old, rect))
                ++j;
            if (j == store.blocks.size())
                store.blocks.emplace_back();
            // The block keeps its former particles. Those outside the rectangle count as landed at
            // the next animated step and are then restarted in the new cell or removed.
            WeatherDropBlock& b = store.blocks[j];
            b.cellX = static_cast<uint16_t>(x);
            b.cellY = static_cast<uint16_t>(y);
            store.scratch[k] = static_cast<uint32_t>(j);
            ++j;
        }
    }
    std::swap(store.cellMap, store.scratch);
    // Blocks left over from cells out of view are marked free. With a stale cell, a block could
    // later pass BlockStays, once that cell had been back in view, although another block serves
    // it.
    for (; j < store.blocks.size(); ++j)
    {
        WeatherDropBlock& b = store.blocks[j];
        if (!Inside(rect, b.cellX, b.cellY))
        {
            b.cellX = WeatherFreeCell;
            b.cellY = WeatherFreeCell;
        }
    }
}

float& RainStreakLength()
{
    static float length = 4.0f;
    return length;
}

void DrawRain()
{
    DrawWeather(false);
}

// Steps the same store as DrawRain, so a frame that runs both passes moves the particles twice.
void DrawSnow()
{
    DrawWeather(true);
}
