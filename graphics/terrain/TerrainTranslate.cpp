/*
 * Turns the lit vertices of the visible rectangle into screen quads, queued in chains for drawing.
 * TerrainTranslate first finishes the colour of each vertex, shifts it by its wave and projects
 * it; it then walks the cells, tests them against the mouse and queues tile, overlay and resource
 * quads. The chain heads finally go to BuildWaterSurface. The view must be found and lit anew
 * before each run, because the colours are scaled in place from 0..1 to 0..255.
 */
#include "graphics/terrain/TerrainTranslate.h"

#include "core/CTimerTable.h"
#include "core/MathTables.h"
#include "graphics/GraphicsHooks.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/Math3D.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/frame/FrameState.h"
#include "graphics/terrain/TerrainFrame.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/TerrainTimers.h"
#include "graphics/terrain/WaterSurface.h"
#include "players/SymbolFrames.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>

namespace
{

// Ground deeper than this under the water is raised to it (1/256 height units).
constexpr int32_t DeepWater = 512;
// Pixels a corner may lie outside the screen before its whole quad is dropped.
constexpr float ScreenMargin = 2000.0f;
// 1/255, which brings the product of two 0..255 values back to 0..255.
constexpr float InverseColorUnit = 0.003921569f;
constexpr uint32_t Opaque = 0xFF000000u;

// Corner (u, v) pairs per orientation, as 0 = low inset, 1 = high inset; corners 0..3 are (x, y), (x, y + 1),
// (x + 1, y), (x + 1, y + 1).
constexpr uint8_t OrientationCorners[8][4][2] = {
    {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}},
    {{1, 0}, {0, 0}, {1, 1}, {0, 1}}, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}, {{1, 1}, {0, 1}, {1, 0}, {0, 0}},
    {{1, 0}, {1, 1}, {0, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
};

// Texture coordinates of the four corners for each of the eight orientations, worked out once per
// pair of insets so that a quad needs only a lookup.
struct UvTable
{
    float uv[8][4][2] = {};

    void Build(float low, float high)
    {
        for (int32_t o = 0; o < 8; ++o)
        {
            for (int32_t c = 0; c < 4; ++c)
            {
                for (int32_t k = 0; k < 2; ++k)
                    uv[o][c][k] = OrientationCorners[o][c][k] != 0 ? high : low;
            }
        }
    }
};

// Rounds instead of truncating, then keeps the low byte. The input must lie in 0..255: 256 would
// wrap to 0.
uint32_t Nearest(float v)
{
    return static_cast<uint32_t>(std::lrintf(v)) & 0xFF;
}

int32_t WaterAt(const CCellLayers& c, int32_t x, int32_t y)
{
    return c.water[CellIndex(x, y)] & 0x1FFF;
}

bool Dry(const CCellLayers& c, int32_t x, int32_t y)
{
    // Water level with the ground counts as dry, the same rule by which TerrainTranslate adds
    // light to a vertex.
    return WaterAt(c, x, y) <= c.height[CellIndex(x, y)];
}

uint32_t CellWord(const CCellLayers& c, int32_t x, int32_t y)
{
    // Cells outside the map read as 0, so the overlay code can ask for neighbours at the edge
    // without a check of its own.
    return IsCellInside(x, y) ? c.cellWord[CellIndex(x, y)] : 0;
}

// The diffuse colour of a corner from its 0..255 vertex colour and its tint (-1: none).
uint32_t TintedColor(const TerrainVertexColor& color, uint32_t tint)
{
    // All bits set means no tint, so the vertex colour passes unscaled.
    if (tint == 0xFFFFFFFFu)
        return Opaque | Nearest(color.r) << 16 | Nearest(color.g) << 8 | Nearest(color.b);
    // Tint 128 on colour 100 gives 12800 / 255, rounded to 50. The mask drops the higher channels
    // that the callers' shifts leave in t.
    const auto channel = [](uint32_t t, float v) { return Nearest(static_cast<float>(t & 0xFF) * v * InverseColorUnit); };
    return Opaque | channel(tint >> 16, color.r) << 16 | channel(tint >> 8, color.g) << 8 | channel(tint, color.b);
}

uint64_t s_translateTimer = 0;
bool s_timerRegistered = false;
UvTable s_overlayUv;
bool s_overlayBuilt = false;

// Working data of one cell. Its four-element arrays all use the corner order of
// OrientationCorners, and the quad is queued more than once with other texture coordinates.
struct CellContext
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t vertex[4] = {};
    uint32_t tint[4] = {};
    ScreenVertex quad[4] = {};
    uint32_t tileWord = 0;
    int32_t diagonal = 0;
};

// Records the cell if the mouse is over it and it is nearer than the one picked so far. The
// bounding box rejects distant cells before the costlier triangle tests.
void PickCell(const CellContext& cell, float depth0)
{
    TerrainPickState& pick = TerrainPick();
    if (pick.enabled == 0)
        return;
    const FrameState& frame = Frame();
    const float mx = frame.mouseX;
    const float my = frame.mouseY;
    float minX = cell.quad[0].x;
    float maxX = minX;
    float minY = cell.quad[0].y;
    float maxY = minY;
    for (const ScreenVertex& v : cell.quad)
    {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    if (!(minX < mx && mx < maxX && minY < my && my < maxY))
        return;
    const float p[2] = {mx, my};
    float c[4][2];
    for (int32_t k = 0; k < 4; ++k)
    {
        c[k][0] = cell.quad[k].x;
        c[k][1] = cell.quad[k].y;
    }
    const int32_t winding = GraphDevice().frontFacePicking;
    // The two triangles share the edge from corner 0 to 3 and list their corners in the same
    // turning sense, so one winding value serves both.
    if (PointInScreenTriangle(c[0], c[1], c[3], p, winding) == 0 &&
        PointInScreenTriangle(c[0], c[3], c[2], p, winding) == 0)
        return;
    // Corner 0 alone gives the depth of the cell. Whatever is compared with pick.depth must carry
    // the same factor of 3.
    const float d = 3.0f * depth0;
    // A negative depth means that nothing has been picked yet.
    if (pick.depth < 0.0f || d < pick.depth)
    {
        pick.x = cell.x;
        pick.y = cell.y;
        pick.level = 0;
        pick.depth = d;
    }
}

// Changes only u and v, so position and colour survive from one queued picture to the next. The
// orientation must be 0..7.
void SetCornerUv(ScreenVertex* quad, const UvTable& table, uint32_t orientation)
{
    for (int32_t k = 0; k < 4; ++k)
    {
        quad[k].u = table.uv[orientation][k][0];
        quad[k].v = table.uv[orientation][k][1];
    }
}

} // namespace

void TerrainChainHeads::Clear()
{
    // Batch 0 is a real batch, so an empty chain needs -1 and zeroed heads would not do.
    std::fill(std::begin(tiles), std::end(tiles), -1);
    std::fill(std::begin(arrows), std::end(arrows), -1);
    std::fill(std::begin(symbols), std::end(symbols), -1);
    std::fill(std::begin(resources), std::end(resources), -1);
}

// Divides by w here and stores depth as plain z / w; the device's depth scale and offset are
// applied later, when the quads are built. The shadow member is left alone.
void ProjectTerrainVertex(float x, float y, float z, TerrainVertexScreen& screen)
{
    const Vec4 v = TransformPoint({x, y, z}, CProjection::GetViewProjectionMatrix());
    const ViewportTransform& vp = CProjection::GetViewportTransform();
    screen.x = v.x / v.w * vp.scaleX + vp.centreX;
    screen.y = v.y / v.w * vp.scaleY + vp.centreY;
    screen.depth = v.z / v.w;
}

uint32_t TerrainGrey(float brightness)
{
    const uint32_t g = Nearest(brightness);
    return Opaque | g << 16 | g << 8 | g;
}

// Queues the movement arrows and the symbol of one cell. Overwrites u and v of the caller's quad;
// its positions and colours are used as they come.
void QueueCellOverlays(TerrainChainHeads& chains, const CCellLayers& cells, int32_t x, int32_t y, ScreenVertex* quad,
                       int32_t diagonal, int32_t drawArrows)
{
    const TerrainTextureSlots& textures = TerrainTextures();
    if (!s_overlayBuilt)
    {
        // Built once, with the scale found at the first overlay; the tile table is built anew in
        // each pass.
        const float scale = GraphDevice().textureCoordScale;
        s_overlayUv.Build(scale / 32.0f, 31.0f * scale / 32.0f);
        s_overlayBuilt = true;
    }
    if (drawArrows != 0)
    {
        // Bits 4..7 of the cell word are the cell's own four links.
        const uint32_t own = CellWord(cells, x, y) >> 4 & 0xF;
        // Gathers the links that four neighbours store towards this cell, a different bit from
        // each. If only (x + 1, y) has its bit 5 set, the mask is 2.
        const uint32_t stored = (CellWord(cells, x, y + 1) >> 4 & 1) | (CellWord(cells, x + 1, y) >> 5 & 1) << 1 |
                                (CellWord(cells, x + 1, y + 1) >> 6 & 1) << 2 |
                                (CellWord(cells, x - 1, y + 1) >> 7 & 1) << 3;
        const uint32_t arrowMasks[2] = {own, stored};
        // The links stored in the neighbours point the other way: their picture is turned by half a turn.
        const uint32_t arrowOrientations[2] = {0, 2};
        for (int32_t a = 0; a < 2; ++a)
        {
            if (arrowMasks[a] == 0)
                continue;
            SetCornerUv(quad, s_overlayUv, arrowOrientations[a]);
            // The mask of 1..15 is both the chain's index and the picture's frame number.
            TerrainQuadAdd(chains.arrows[arrowMasks[a]], textures.arrows.Get(), static_cast<int32_t>(arrowMasks[a]),
                           diagonal, quad);
        }
    }
    // Bits 20..25 hold the symbol. A frame that is negative or beyond the chain array draws
    // nothing.
    const int32_t symbol = SymbolFrame(CellWord(cells, x, y) >> 20 & 0x3F);
    if (symbol >= 0 && symbol < static_cast<int32_t>(std::size(chains.symbols)))
    {
        SetCornerUv(quad, s_overlayUv, 0);
        TerrainQuadAdd(chains.symbols[symbol], textures.symbols.Get(), symbol, diagonal, quad);
    }
}

// Advances about 4.17 steps a tick through a 256-step wave: tick 100 gives 416, which wraps to
// 160.
uint32_t TerrainWavePhase(uint32_t tick)
{
    const double t = static_cast<double>(static_cast<uint64_t>(tick)) * static_cast<double>(0.033333335f) * 3.0 *
                     static_cast<double>(41.693813f);
    // The largest tick gives about 1.8e10, more than 32 bits hold, so the value passes through 64
    // bits before the mask.
    return static_cast<uint32_t>(static_cast<uint64_t>(t) & 0xFF);
}

// Compares the side of p against each edge with the triangle's own turning sense g. For (0,0),
// (4,0), (0,4) and p = (1,1), g is 16 and the edges give 4, 8 and 4: inside, unless winding is 1.
// Points on an edge count as inside; a triangle without area contains nothing.
int32_t PointInScreenTriangle(const float* a, const float* b, const float* c, const float* p, int32_t winding)
{
    const float abx = b[0] - a[0];
    const float aby = b[1] - a[1];
    const float bcx = c[0] - b[0];
    const float bcy = c[1] - b[1];
    const float g = abx * bcy - aby * bcx;
    const float e1 = aby * (a[0] - p[0]) - abx * (a[1] - p[1]);
    const float e2 = bcy * (b[0] - p[0]) - bcx * (b[1] - p[1]);
    const float cay = a[1] - c[1];
    const float cax = a[0] - c[0];
    const float e3 = cay * (c[0] - p[0]) - cax * (c[1] - p[1]);
    // Winding 1 accepts only triangles with negative g, other values only those with positive g,
    // so a quad facing the other way is not hit.
    if (winding == 1)
        return g < 0.0f && e1 <= 0.0f && e2 <= 0.0f && e3 <= 0.0f ? 1 : 0;
    return g > 0.0f && e1 >= 0.0f && e2 >= 0.0f && e3 >= 0.0f ? 1 : 0;
}

void TerrainTranslate(int32_t drawTiles, int32_t drawArrows, int32_t /*unused*/, int32_t drawResources)
{
    CW* world = DrawnWorld();
    if (!HasLocalPlayer() || world == nullptr)
        return;
    const TerrainViewRect r = ViewRect();
    TerrainRendererState& state = TerrainState();
    // Leaves when the rectangle and the recorded sizes disagree, as after ResetTerrainView. Only
    // lights is measured; colors and screen are indexed by the same i and must be as long.
    if (r.x0 < 0 || r.y0 < 0 || r.x1 < r.x0 || r.y1 < r.y0 || state.viewWidth != r.x1 - r.x0 + 1 ||
        static_cast<int32_t>(state.lights.size()) < state.viewCount ||
        state.viewCount != state.viewWidth * (r.y1 - r.y0 + 1))
        return;
    const CCellLayers& cells = CellLayers();
    const int32_t left = world->m_rect.left;
    const int32_t top = world->m_rect.top;
    const GraphicsHooks& hooks = GetGraphicsHooks();
    // Without the hook the tick stays 0 and the waves stand still.
    const uint32_t tick = hooks.getInterfaceTick != nullptr ? hooks.getInterfaceTick() : 0;
    const uint32_t t = TerrainWavePhase(tick);
    if (!s_timerRegistered)
    {
        CTimerTable::Instance().Register("TanslateTerrain", &s_translateTimer);
        s_timerRegistered = true;
    }

    {
        // The enclosing braces end the measurement after the vertex loop; the cell loop below is
        // not counted.
        CTerrainTimer timer(s_translateTimer);
        // Counts along row by row and so matches TerrainVertexIndex(x, y) without computing it.
        int32_t i = 0;
        for (int32_t y = r.y0; y <= r.y1; ++y)
        {
            for (int32_t x = r.x0; x <= r.x1; ++x, ++i)
            {
                TerrainVertexColor& color = state.colors[static_cast<size_t>(i)];
                const TerrainVertexLight& light = state.lights[static_cast<size_t>(i)];
                const int32_t ground = cells.height[CellIndex(x, y)];
                const int32_t water = WaterAt(cells, x, y);
                // Effect and lamp light is added only where the vertex is not under water.
                if (water <= ground)
                {
                    color.r += light.added[0];
                    color.g += light.added[1];
                    color.b += light.added[2];
                }
                // Clamps first, so lava above 1 cannot exceed the brightness: 1.4 at 255 gives
                // 255, and 0.5 at 128 gives 64.
                color.r = std::max(std::min(color.r, 1.0f), 0.0f) * light.brightness;
                color.g = std::max(std::min(color.g, 1.0f), 0.0f) * light.brightness;
                color.b = std::max(std::min(color.b, 1.0f), 0.0f) * light.brightness;
                float dx = 0.0f;
                float dy = 0.0f;
                const WaterWaveCell& wave = WaterWaveCellAt(x, y, left, top);
                if (wave.amplitude != 0.0f)
                {
                    // Wraps the sum of the cell's phase and the common one to the 256 table
                    // entries. Sine for x and cosine for y move the vertex in a circle around its
                    // place.
                    const uint32_t k = (static_cast<uint32_t>(wave.phase) + t) & 0xFF;
                    dx = SinTable[k] * wave.amplitude;
                    dy = CosTable[k] * wave.amplitude;
                }
                // With water at 2000 and ground at 1000 the vertex is drawn at 1488; a depth of
                // exactly 512 keeps the ground.
                const int32_t h = water - ground > DeepWater ? water - DeepWater : ground;
                ProjectTerrainVertex(static_cast<float>(x) + dx, static_cast<float>(y) + dy,
                                     static_cast<float>(h) / 256.0f, state.screen[static_cast<size_t>(i)]);
            }
        }
    }
    ComputeEdgeClasses();

    const GraphDeviceState& device = GraphDevice();
    const float scale = device.textureCoordScale;
    UvTable tileUv;
    // At scale 1 the coordinates run from 1/64 to 63/64.
    tileUv.Build(scale / 64.0f, 63.0f * scale / 64.0f);
    // The screen size follows display-mode changes.
    const auto width = static_cast<float>(device.screenWidth);
    const auto height = static_cast<float>(device.screenHeight);
    const TerrainTextureSlots& textures = TerrainTextures();
    const uint16_t mask = LocalPlayerMask();
    const auto resourceLimit = static_cast<uint32_t>(world->m_byMaxResources);

    TerrainChainHeads chains;
    chains.Clear();
    // Stops one short of the last row and column: those vertices only serve as far corners of the
    // cells before them.
    for (int32_t y = r.y0; y < r.y1; ++y)
    {
        for (int32_t x = r.x0; x < r.x1; ++x)
        {
            const uint8_t* marks = state.cellMarks;
            // Bit 1 is the land mark; one marked corner is enough to keep the cell.
            if (((marks[x * 256 + y] | marks[x * 256 + y + 1] | marks[(x + 1) * 256 + y] |
                  marks[(x + 1) * 256 + y + 1]) &
                 2) == 0)
                continue;
            CellContext cell;
            cell.x = x;
            cell.y = y;
            const int32_t cornerX[4] = {x, x, x + 1, x + 1};
            const int32_t cornerY[4] = {y, y + 1, y, y + 1};
            bool onScreen = true;
            for (int32_t k = 0; k < 4; ++k)
            {
                cell.vertex[k] = TerrainVertexIndex(cornerX[k], cornerY[k]);
                cell.tint[k] = cells.tint[CellIndex(cornerX[k], cornerY[k])];
                const TerrainVertexScreen& s = state.screen[static_cast<size_t>(cell.vertex[k])];
                ScreenVertex& v = cell.quad[k];
                v.x = s.x;
                v.y = s.y;
                v.z = s.depth * device.depthScale + device.depthOffset;
                // The division by w is already done, so the quad is flat screen geometry.
                v.rhw = 1.0f;
                // One failing corner drops the whole quad. On an 800 pixel wide screen x may run
                // from -2000 to 2800.
                onScreen = onScreen && v.x >= -ScreenMargin && v.x <= width + ScreenMargin &&
                           v.y >= -ScreenMargin && v.y <= height + ScreenMargin && v.z >= 0.0f;
            }
            if (!onScreen)
                continue;
            cell.tileWord = cells.tileWord[CellIndex(x, y)];
            // Bits 0..8 are the frame, 9..11 the orientation and 15 the diagonal: 0x8605 is frame
            // 5, orientation 3, split along corners 1 and 2.
            const int32_t frame = static_cast<int32_t>(cell.tileWord & 0x1FF);
            const uint32_t orientation = cell.tileWord >> 9 & 7;
            cell.diagonal = (cell.tileWord & 0x8000) != 0 ? 1 : 0;
            // Comes before the drawTiles test, so picking works with the tiles switched off. It
            // gets the unscaled depth, not the quad's z.
            PickCell(cell, state.screen[static_cast<size_t>(cell.vertex[0])].depth);

            for (int32_t k = 0; k < 4; ++k)
            {
                const auto vi = static_cast<size_t>(cell.vertex[k]);
                cell.quad[k].diffuse = TintedColor(state.colors[vi], cell.tint[k]);
                // The fog factor travels in the top byte of the specular colour, 255 for clear.
                cell.quad[k].specular = Nearest(state.lights[vi].fog) << 24;
            }
            if (drawTiles != 0)
            {
                SetCornerUv(cell.quad, tileUv, orientation);
                TerrainQuadAdd(chains.tiles[frame], textures.tiles.Get(), frame, cell.diagonal, cell.quad);
            }

            // Arrows and symbols appear only if all four corners are dry.
            if (Dry(cells, x, y) && Dry(cells, x, y + 1) && Dry(cells, x + 1, y) && Dry(cells, x + 1, y + 1))
            {
                // A copy, because the resource quad below still needs the tinted colours. The grey
                // follows the fog of war but takes neither light nor tint.
                ScreenVertex grey[4];
                std::copy(std::begin(cell.quad), std::end(cell.quad), grey);
                for (int32_t k = 0; k < 4; ++k)
                    grey[k].diffuse = TerrainGrey(state.lights[static_cast<size_t>(cell.vertex[k])].brightness);
                QueueCellOverlays(chains, cells, x, y, grey, cell.diagonal, drawArrows);
            }

            const uint8_t resource = cells.resource[CellIndex(x, y)];
            const uint32_t amount = resource & 0x7Fu;
            // The low 7 bits select frame and chain, so they must stay below both the world's
            // limit and the chain array's size. Blocks are 4 by 4 cells, hence the shift by 2.
            if (drawResources != 0 && (resource & CCellLayers::ResourceFlag) != 0 && amount < resourceLimit &&
                amount < std::size(chains.resources) && !BlockHidden(0, x >> 2, y >> 2, mask))
            {
                // The turn looks random but depends only on the cell, so it does not flicker
                // between frames: cell (3, 5) reads entry 3 * 6 + 5 = 23.
                const uint32_t turn = NoiseByteTable[static_cast<uint32_t>(x * (y + 1) + y) & 0xFF] % 8;
                SetCornerUv(cell.quad, tileUv, turn);
                TerrainQuadAdd(chains.resources[amount], textures.resources.Get(), static_cast<int32_t>(amount),
                               cell.diagonal, cell.quad);
            }
        }
    }

    // The same rectangle gives the same random sequence. The factors are unsigned so that a large
    // product wraps instead of overflowing.
    FrameSeedRandom(static_cast<uint32_t>(r.y1) * static_cast<uint32_t>(r.y0) * static_cast<uint32_t>(r.x0) *
                    static_cast<uint32_t>(r.x1));
    GraphDriver.GraphTextureEnable(0);
    // Gets the same phase t as the vertices above, which keeps the water in step with the moved
    // ground.
    BuildWaterSurface(*world, cells, chains, t, drawArrows);
}

// Passes its arguments on in order; the third has no effect.
void GraphTranslateTerrain(int32_t a, int32_t b, int32_t c, int32_t d)
{
    TerrainTranslate(a, b, c, d);
}
