/*
 * Works out where the water line runs through a world and turns it into a blurred foam texture and
 * a table of wave records. WaterRebuildTextureFor takes ground minus water at each cell, marks the
 * line on a grid of 4 by 4 texels a cell, averages it and packs it into pixels. The same
 * differences decide which cells may swing. The pixels become a texture at once on the device's
 * thread; otherwise they wait under a mutex for queued work, where a newer rebuild replaces an
 * older one. The settings and the texture pointer are function statics shared by all callers.
 */
#include "graphics/terrain/WaterFoam.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "graphics/RenderSettings.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/WaterSurface.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

constexpr float WaveAmplitude = 0.05f;
constexpr float TwoPi = 6.28f;
// 255 / 6.14: a phase in radians to the sine table's 256 steps.
constexpr double PhaseToSteps = 41.53094462540717;

CTexture*& FoamTexture()
{
    static CTexture* texture = nullptr;
    return texture;
}

// A texel offset along an edge of three texels: the crossing parameter rounded.
int32_t Offset(float t)
{
    // The parameter lies in 0..3 here, so adding a half and cutting off rounds it: 1.5 gives 2.
    return static_cast<int32_t>(t + 0.5f);
}

// Where the water line crosses between corners p and q, 0..3 texels from p; false when it does not.
bool Crossing(float p, float q, float& t)
{
    // Equal corners would divide by zero. Such an edge counts as crossed only when it lies exactly
    // at the water line, and then at its start.
    if (q == p)
    {
        t = 0.0f;
        return p == 0.0f;
    }
    // Solves for height 0 on the straight line from p to q. With p = -1 and q = 2, t is 1; with p
    // = 1 and q = 2 it is -3, outside the edge, so there is no crossing.
    t = -3.0f * p / (q - p);
    return t >= 0.0f && t <= 3.0f;
}

int32_t Midpoint(int32_t a, int32_t b)
{
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(a + b) / 2.0));
}

// Collects the line's ends within one half of a cell. Each point is marked on the grid, but only
// the first two are kept for joining.
struct ShorePoints
{
    int32_t count = 0;
    int32_t x[2] = {};
    int32_t y[2] = {};
    void Add(int32_t px, int32_t py, FoamGrid& grid)
    {
        grid.Set(px, py);
        if (count < 2)
        {
            x[count] = px;
            y[count] = py;
            ++count;
        }
    }
};

// Needs exactly two points; a single one stays a lone texel. A squared distance of 2 or less means
// the texels touch, even diagonally, so no line is needed between them.
void JoinShorePoints(const ShorePoints& points, FoamGrid& grid)
{
    if (points.count != 2)
        return;
    const int32_t mx = Midpoint(points.x[0], points.x[1]);
    const int32_t my = Midpoint(points.y[0], points.y[1]);
    grid.Set(mx, my);
    const int32_t dx = points.x[0] - points.x[1];
    const int32_t dy = points.y[0] - points.y[1];
    if (dx * dx + dy * dy <= 2)
    {
        grid.Set(points.x[1], points.y[1]);
        return;
    }
    DrawFoamLine(points.x[0], points.y[0], mx, my, grid);
    DrawFoamLine(mx, my, points.x[1], points.y[1], grid);
}

// The diagonal crossings: a to d, then, when still one point, b to c.
void DiagonalCrossings(int32_t bx, int32_t by, float a, float b, float c, float d, ShorePoints& points,
                       FoamGrid& grid)
{
    // An edge crossing without a partner looks for its other end on the diagonals. With two edge
    // points, or none, this does nothing.
    float t = 0.0f;
    if (points.count == 1 && Crossing(a, d, t))
        points.Add(bx + Offset(t), by + Offset(t), grid);
    if (points.count == 1)
    {
        float t2 = 0.0f;
        if (Crossing(b, c, t2))
        {
            float t1 = 0.0f;
            // The point lies t2 down and 3 - t2 across, since b is the right-hand corner. With b =
            // -1 and c = 2, t2 is 1 and t1 is 2, which gives texel (bx + 2, by + 1).
            if (b != c)
                t1 = -3.0f * c / (b - c);
            points.Add(bx + Offset(t1), by + Offset(t2), grid);
        }
    }
}

// The foam is computed wherever the world changes; the device sees the pixels on its own thread.
struct PendingFoam
{
    // Guards all the fields below; the rebuilding thread and the device's thread both touch them.
    std::mutex mutex;
    bool pending = false;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

PendingFoam& Pending()
{
    static PendingFoam pending;
    return pending;
}

void ApplyFoamTexture(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    CTexture*& texture = FoamTexture();
    CTextureFrame* frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    // A texture of the right size is reused; one of another size is released first and a new one
    // made.
    if (frame == nullptr || frame->m_width != width || frame->m_height != height)
    {
        ReleaseWaterFoamTexture();
        texture = TextureCreate(width, height, 1, 0, nullptr, -1);
        frame = texture != nullptr ? texture->GetFrame(0) : nullptr;
    }
    if (frame == nullptr)
        return;
    // The frame's lock: when it is let go the device copy is dropped, so the next use uploads the new pixels.
    uint32_t* out = frame->Lock();
    if (out != nullptr && static_cast<size_t>(frame->GetPixelWords()) >= pixels.size())
        std::copy(pixels.begin(), pixels.end(), out);
    frame->Unlock();
    // Selecting is that next use, so the upload happens now and not in the middle of drawing.
    TextureSelect(texture, 0, CTextureFrame::FullDetail);
}

void ApplyPendingFoam(void* /*context*/)
{
    PendingFoam& pending = Pending();
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    {
        // The pixels are swapped out under the lock and uploaded after it is let go, so a rebuild
        // on another thread does not wait for the device.
        std::lock_guard<std::mutex> lock(pending.mutex);
        if (!pending.pending)
            return;
        pending.pending = false;
        width = pending.width;
        height = pending.height;
        pixels.swap(pending.pixels);
    }
    // Foam may have been switched off since the work was queued; the pixels are then dropped.
    if (WaterFoamOn())
        ApplyFoamTexture(width, height, pixels);
}

} // namespace

WaterSettingsState& WaterSettings()
{
    static WaterSettingsState settings;
    return settings;
}

// The console keeps pointers to these fields, which works because the settings are a static that
// is never moved or destroyed before the program ends.
void RegisterWaterConsoleEntries()
{
    WaterSettingsState& s = WaterSettings();
    CConsoleVar caustics;
    caustics.InitFloat(ConsoleNames::WaterCaustics, &s.causticsStrength)
        .SetHelp("Strength of the light patterns on the water (0: none).");
    RegisterConsoleVar(caustics);
    CConsoleVar foam;
    foam.InitInt(ConsoleNames::WaterFoam, &s.foamStrength).SetHelp("Brightness of the foam along the shores (0: none).");
    RegisterConsoleVar(foam);
    CConsoleVar blur;
    blur.InitInt(ConsoleNames::WaterFoamBlur, &s.foamBlur).SetHelp("How often the shore foam is blurred.");
    RegisterConsoleVar(blur);
    CConsoleVar debug;
    debug.InitInt(ConsoleNames::WaterFoamDebug, &s.foamDebug).SetHelp("1: shows the foam texture on the screen.");
    RegisterConsoleVar(debug);
}

bool WaterFoamOn()
{
    return RenderSettings().waterFoam != 0;
}

void DrawFoamLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FoamGrid& grid)
{
    const int32_t mx = Midpoint(x0, x1);
    const int32_t my = Midpoint(y0, y1);
    grid.Set(mx, my);
    // Above 2, some axis spans at least two texels, so each half is shorter and the recursion
    // ends. From (0, 0) to (3, 0) the midpoint is 2, and the halves fill in 0, 1 and 3. The start
    // texel is not marked as such; JoinShorePoints passes points that are already set.
    if ((y0 - y1) * (y0 - y1) + (x0 - x1) * (x0 - x1) > 2)
    {
        DrawFoamLine(x0, y0, mx, my, grid);
        DrawFoamLine(mx, my, x1, y1, grid);
        return;
    }
    grid.Set(x1, y1);
}

// Treats the cell as two halves: first the edges meeting at a, then those meeting at d. Each half
// joins its own two points. With a = -1 and the other corners 2 in cell (0, 0), the crossings are
// (1, 0) and (0, 1); the second half finds none and draws nothing.
void MarkShoreCell(int32_t x, int32_t y, float a, float b, float c, float d, FoamGrid& grid)
{
    const int32_t bx = 4 * x;
    const int32_t by = 4 * y;
    float t = 0.0f;
    ShorePoints first;
    if (Crossing(a, b, t))
        first.Add(bx + Offset(t), by, grid);
    if (Crossing(a, c, t))
        first.Add(bx, by + Offset(t), grid);
    DiagonalCrossings(bx, by, a, b, c, d, first, grid);
    JoinShorePoints(first, grid);

    ShorePoints second;
    if (Crossing(b, d, t))
        second.Add(bx + 3, by + Offset(t), grid);
    if (Crossing(c, d, t))
        second.Add(bx + Offset(t), by + 3, grid);
    DiagonalCrossings(bx, by, a, b, c, d, second, grid);
    JoinShorePoints(second, grid);
}

CTexture* WaterFoamTexture()
{
    return FoamTexture();
}

void ReleaseWaterFoamTexture()
{
    CTexture*& texture = FoamTexture();
    if (texture != nullptr)
        TextureRelease(texture);
    texture = nullptr;
}

void WaterRebuildTexture()
{
    WaterRebuildTextureFor(DrawnWorld());
}

// The wave records are rebuilt even with foam off; only the texture work is skipped. At most 256
// by 256 cells are handled, counted from the rectangle's left top corner.
void WaterRebuildTextureFor(const CW* world)
{
    if (world == nullptr)
    {
        ReleaseWaterFoamTexture();
        return;
    }
    const int32_t left = world->m_rect.left;
    const int32_t top = world->m_rect.top;
    const int32_t w = std::clamp(world->m_rect.right - left, 0, 256);
    const int32_t h = std::clamp(world->m_rect.bottom - top, 0, 256);
    const int32_t wt = WaterMapSpan(w);
    const int32_t ht = WaterMapSpan(h);
    const bool foam = WaterFoamOn();
    if (!foam)
        ReleaseWaterFoamTexture();

    const CCellLayers& cells = CellLayers();
    std::vector<float> depth(static_cast<size_t>(w) * static_cast<size_t>(h));
    const auto D = [&](int32_t x, int32_t y) -> float& { return depth[static_cast<size_t>(y * w + x)]; };
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            // Only the low 13 bits of the water word count as its level. Ground 100 under water
            // 130 gives -30.
            const int32_t index = CellIndex(left + x, top + y);
            D(x, y) = static_cast<float>(static_cast<int32_t>(cells.height[index]) -
                                         static_cast<int32_t>(cells.water[index] & 0x1FFF));
        }
    }

    FoamGrid grids[2];
    if (foam)
    {
        for (FoamGrid& grid : grids)
        {
            grid.rowLength = 4 * w;
            grid.texels.assign(static_cast<size_t>(16) * static_cast<size_t>(w) * static_cast<size_t>(h), 0.0f);
        }
    }
    struct Wave
    {
        float amplitude = 0.0f;
        float phase = 0.0f;
    };
    std::vector<Wave> waves(depth.size());
    const auto Tw = [&](int32_t x, int32_t y) -> Wave& { return waves[static_cast<size_t>(y * w + x)]; };
    // Leaves out the outermost cells: the corners at x + 1 and y + 1 stay inside the map, and
    // border cells keep a wave of amplitude 0.
    for (int32_t y = 1; y <= h - 2; ++y)
    {
        for (int32_t x = 1; x <= w - 2; ++x)
        {
            const float a = D(x, y);
            const float b = D(x + 1, y);
            const float c = D(x, y + 1);
            const float d = D(x + 1, y + 1);
            // A cell swings only when its four corners are under water. With corner a dry it gets
            // a phase but no swing; with a under water and another corner dry it keeps zeros.
            if (a < 0.0f && b < 0.0f && c < 0.0f && d < 0.0f)
                Tw(x, y) = {WaveAmplitude, static_cast<float>(FrameRand() % 100) * 0.01f * TwoPi};
            else if (a >= 0.0f)
                Tw(x, y) = {0.0f, static_cast<float>(FrameRand() % 100) * 0.01f * TwoPi};
            if (foam)
                MarkShoreCell(x, y, a, b, c, d, grids[0]);
        }
    }

    int32_t last = 0;
    if (foam)
    {
        const int32_t gw = 4 * w;
        const int32_t gh = 4 * h;
        // Reads one grid, writes the other and swaps roles, because averaging in place would mix
        // in texels already blurred. The outermost texels are not written; they are 0 in both
        // grids, as marking starts at cell 1.
        for (int32_t pass = 0; pass < WaterSettings().foamBlur; ++pass)
        {
            const FoamGrid& from = grids[last];
            FoamGrid& to = grids[1 - last];
            for (int32_t j = 1; j <= gh - 2; ++j)
            {
                for (int32_t i = 1; i <= gw - 2; ++i)
                {
                    float sum = 0.0f;
                    for (int32_t dj = -1; dj <= 1; ++dj)
                    {
                        for (int32_t di = -1; di <= 1; ++di)
                            sum += from.At(i + di, j + dj);
                    }
                    to.texels[static_cast<size_t>(j * gw + i)] = sum * 0.11111111f;
                }
            }
            last = 1 - last;
        }
        const int32_t width = 4 * wt;
        const int32_t height = 4 * ht;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        const float strength = static_cast<float>(WaterSettings().foamStrength);
        for (int32_t j = 0; j < gh && j < height; ++j)
        {
            for (int32_t i = 0; i < gw && i < width; ++i)
            {
                // A lone marked texel is 1/9 at its centre after two passes, which at strength 400
                // gives 44; an unblurred one would give 400 and is held at 255.
                const long v = std::clamp(std::lround(strength * grids[last].At(i, j)), 0L, 255L);
                // The multiplication copies the byte into all four channels: 44, or 0x2C, becomes
                // 0x2C2C2C2C.
                pixels[static_cast<size_t>(j * width + i)] = static_cast<uint32_t>(v) * 0x01010101u;
            }
        }
        if (GetGfxDevice() == nullptr || IsDeviceThread())
        {
            ApplyFoamTexture(width, height, pixels);
        }
        else
        {
            PendingFoam& pending = Pending();
            std::lock_guard<std::mutex> lock(pending.mutex);
            // Work already queued will pick up whatever pixels are newest, so a second rebuild
            // before it runs replaces them without queueing again.
            const bool queued = pending.pending;
            pending.pending = true;
            pending.width = width;
            pending.height = height;
            pending.pixels.swap(pixels);
            if (!queued)
                QueueDeviceWork(&ApplyPendingFoam, nullptr);
        }
    }

    WaterWaveCell* cellsOut = WaterWaveCells();
    for (int32_t y = 0; y < h; ++y)
    {
        for (int32_t x = 0; x < w; ++x)
        {
            // This table runs column by column with a fixed step of 256, unlike the grids above:
            // cell (3, 5) is entry 773.
            WaterWaveCell& cell = cellsOut[x * 256 + y];
            const Wave& wave = Tw(x, y);
            // A random draw of 50 is a phase of 3.14, which becomes step 130.
            cell.phase = static_cast<int32_t>(static_cast<double>(wave.phase) * PhaseToSteps);
            // Checked first, so the neighbour reads below stay inside the map.
            const bool inner = x > 0 && x < w - 1 && y > 0 && y < h - 1;
            // True lets the cell keep its amplitude: it and the six neighbours tested here must
            // all swing. This holds the water still for one more cell along the shore.
            const bool calm = inner && Tw(x, y).amplitude != 0.0f && Tw(x + 1, y).amplitude != 0.0f &&
                              Tw(x, y + 1).amplitude != 0.0f && Tw(x + 1, y + 1).amplitude != 0.0f &&
                              Tw(x - 1, y + 1).amplitude != 0.0f && Tw(x, y - 1).amplitude != 0.0f &&
                              Tw(x - 1, y).amplitude != 0.0f;
            cell.amplitude = calm ? wave.amplitude : 0.0f;
            cell.edgePhase = FrameRand() % 256;
        }
    }
}
