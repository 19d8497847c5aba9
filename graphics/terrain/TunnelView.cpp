/*
 * Draws the underground view of the terrain in two passes over the visible cells.
 * GraphDrawTunnelView lights the vertices, then for each marked cell projects its corners, tests
 * it against the mouse and draws floor, overlays and opaque walls; DrawTunnelWalls blends
 * translucent walls in a pass of its own. Both take the wall shape from TunnelWallEndAt, which
 * bends and averages the profiles so that neighbouring walls meet. They work on the per-vertex
 * arrays in TerrainState, which must match the current ViewRect, and the translucent pass reads
 * the colours that LightTunnels leaves there.
 */
#include "app/state/GameFlowValues.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/TextureState.h"
#include "graphics/frame/FrameState.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/TerrainFrame.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "graphics/terrain/TunnelProfiles.h"
#include "graphics/terrain/TunnelView.h"
#include "players/EditorArrows.h"
#include "players/SymbolFrames.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float TunnelFloor = 8.0f;
// Rock quads lie at 7.95, just under the tunnel floor at 8, while arrows and symbols lie 5/256
// above it, so the three do not share one plane.
constexpr float RockLowering = 0.05f;
constexpr float OverlayLift = 5.0f / 256.0f;
// Eye distance that costs the floor texture one step of detail.
constexpr float TunnelDetailStep = 15.0f * 256.0f;
constexpr int32_t FullDetail = 4096;
constexpr int32_t TunnelOverlayFrames = 1024;
// The symbol number is the top six bits of the cell word, 0..63, with 0 for a cell without one.
constexpr uint32_t SymbolShift = 26;

// Outside the map the word is 0, so such cells count as rock without links or symbol, and callers
// may ask for neighbours of border cells unchecked.
uint32_t TunnelCellWord(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? CellLayers().cellWord[CellIndex(x, y)] : 0;
}

// The four sides of a cell, in drawing order right, left, bottom, top: the outward normal, the cell across, and the
// first and second corners clockwise round the cell (offsets from the cell's (x, y)).
struct TunnelSide
{
    int32_t nx;
    int32_t ny;
    int32_t corner[2][2];
};

// The index is the side number that TunnelWallEndAt takes. Side 0 of cell (10, 20) faces cell (11,
// 20) and runs from corner (11, 20) to corner (11, 21).
constexpr TunnelSide TunnelSides[4] = {
    {1, 0, {{1, 0}, {1, 1}}},
    {-1, 0, {{0, 1}, {0, 0}}},
    {0, 1, {{1, 1}, {0, 1}}},
    {0, -1, {{0, 0}, {1, 0}}},
};

float Average(float a, float b)
{
    return (a + b) * 0.5f;
}

// Leaves the vertex's alpha untouched; DrawTranslucentWalls sets it afterwards.
GraphTriangleVertex Corner(const TerrainVertexScreen& s, float r, float g, float b, float u, float v, float fog)
{
    GraphTriangleVertex c;
    c.x = s.x;
    c.y = s.y;
    c.z = s.depth;
    c.r = r;
    c.g = g;
    c.b = b;
    c.u = u;
    c.v = v;
    c.fog = fog;
    return c;
}

// Vertices outside the view have no entry in the arrays, so they are skipped before the index is
// formed.
void ApplyLight(const TunnelLight& light, int32_t x, int32_t y)
{
    const TerrainViewRect& r = ViewRect();
    if (light.present == 0 || x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1)
        return;
    TerrainVertexLight& v = TerrainState().lights[static_cast<size_t>(TerrainVertexIndex(x, y))];
    // The maximum, not the sum: a corner shared by several lit walls gets no brighter than its
    // strongest light, and the order of the cells does not matter.
    for (int32_t c = 0; c < 3; ++c)
        v.added[c] = std::max(v.added[c], light.values[2 + c]);
}

// The wall lights of cell (x, y) into the added light of its corners: the first light at the first end of every
// wall side, the second at the second end.
void LightCell(int32_t x, int32_t y)
{
    if (!IsTunnelCell(x, y))
        return;
    const TunnelRecord& record = TunnelProfiles()[static_cast<size_t>(TunnelNumberAt(x, y))];
    for (const TunnelSide& side : TunnelSides)
    {
        // Only sides towards rock have a wall, and so a wall light.
        if (IsTunnelCell(x + side.nx, y + side.ny))
            continue;
        ApplyLight(record.light1, x + side.corner[0][0], y + side.corner[0][1]);
        ApplyLight(record.light2, x + side.corner[1][0], y + side.corner[1][1]);
    }
}

// Turns ambient level, wall lights and per-vertex brightness into the vertex colours that the
// floor and both wall passes read. Must run before them, on arrays that ViewArraysFit has
// accepted.
void LightTunnels()
{
    TerrainRendererState& state = TerrainState();
    const TerrainViewRect r = ViewRect();
    const float ambient = TunnelAmbientLevel();
    for (TerrainVertexColor& c : state.colors)
        c = {ambient, ambient, ambient};
    for (int32_t y = r.y0; y <= r.y1; ++y)
    {
        for (int32_t x = r.x0; x <= r.x1; ++x)
        {
            const auto v = static_cast<size_t>(TerrainVertexIndex(x, y));
            TerrainVertexColor& color = state.colors[v];
            color = {ambient, ambient, ambient};
            // A cell lights its own four corners, so vertex (x, y) is reached from cells (x - 1, y
            // - 1), (x, y - 1), (x - 1, y) and (x, y). In this order of rows the first three have
            // been handled already when they are in view, and the colour can be finished right
            // after this call.
            LightCell(x, y);
            const TerrainVertexLight& light = state.lights[v];
            // The sum is clamped before the brightness is applied: ambient 0.3 plus light 0.9
            // gives 1.0, which brightness 0.5 turns into 0.5, not 0.6.
            color.r = std::clamp(color.r + light.added[0], 0.0f, 1.0f) * light.brightness;
            color.g = std::clamp(color.g + light.added[1], 0.0f, 1.0f) * light.brightness;
            color.b = std::clamp(color.b + light.added[2], 0.0f, 1.0f) * light.brightness;
        }
    }
}

// True when at least one of the cell's four corners carries the mark of value 2. The marks are
// stored column by column, 256 per x, so x + 1 and y + 1 must stay below 256, which ViewArraysFit
// ensures for the cells of the view.
bool Marked(int32_t x, int32_t y)
{
    const uint8_t* m = TerrainState().cellMarks;
    return ((m[x * 256 + y] | m[x * 256 + y + 1] | m[(x + 1) * 256 + y] | m[(x + 1) * 256 + y + 1]) & 2) != 0;
}

int32_t LowRes()
{
    return TerrainState().features[FeatureLowResTextures] != 0 ? 1 : 0;
}

// Corners of a cell: 0 (x, y), 1 (x + 1, y), 2 (x, y + 1), 3 (x + 1, y + 1).
constexpr int32_t CornerDx[4] = {0, 1, 0, 1};
constexpr int32_t CornerDy[4] = {0, 0, 1, 1};

// Makes (x, y) the picked cell if the mouse lies in its projected floor and the floor is nearer
// than the best hit so far. The corners come in the order of CornerDx and CornerDy.
void PickTunnelCell(int32_t x, int32_t y, const TerrainVertexScreen* floor)
{
    TerrainPickState& pick = TerrainPick();
    if (pick.enabled == 0)
        return;
    const float mx = Frame().mouseX;
    const float my = Frame().mouseY;
    float minX = floor[0].x;
    float maxX = minX;
    float minY = floor[0].y;
    float maxY = minY;
    for (int32_t k = 1; k < 4; ++k)
    {
        minX = std::min(minX, floor[k].x);
        maxX = std::max(maxX, floor[k].x);
        minY = std::min(minY, floor[k].y);
        maxY = std::max(maxY, floor[k].y);
    }
    // A cheap rejection by bounding box before the triangle tests; a mouse exactly on its border
    // does not hit.
    if (!(minX < mx && mx < maxX && minY < my && my < maxY))
        return;
    const float p[2] = {mx, my};
    // The same split along the diagonal 0-3 as in CellTriangles, so picking follows the quad as
    // drawn.
    const int32_t triangles[2][3] = {{0, 2, 3}, {0, 3, 1}};
    const int32_t winding = GraphDevice().frontFacePicking;
    for (const auto& t : triangles)
    {
        const float a[2] = {floor[t[0]].x, floor[t[0]].y};
        const float b[2] = {floor[t[1]].x, floor[t[1]].y};
        const float c[2] = {floor[t[2]].x, floor[t[2]].y};
        if (PointInScreenTriangle(a, b, c, p, winding) == 0)
            continue;
        // Depths are compared as sums over three corners, not averages, so whatever else is stored
        // in pick.depth has to be on that scale. A negative value there accepts any hit.
        const float d = floor[t[0]].depth + floor[t[1]].depth + floor[t[2]].depth;
        if (pick.depth < 0.0f || d < pick.depth)
        {
            pick.x = x;
            pick.y = y;
            pick.level = 1;
            pick.depth = d;
        }
        return;
    }
}

// Two triangles of a cell quad in the floor's order ((x, y + 1), (x + 1, y + 1), (x, y)) and ((x, y),
// (x + 1, y + 1), (x + 1, y)).
template <class Draw>
void CellTriangles(const GraphTriangleVertex* q, Draw draw)
{
    const GraphTriangleVertex first[3] = {q[2], q[3], q[0]};
    const GraphTriangleVertex second[3] = {q[0], q[3], q[1]};
    draw(first);
    draw(second);
}

// Maps the square low..high onto the quad; keeping low above 0 and high below 1 stays off the
// texture's border. Turned swaps both axes, which is half a turn: corner 0 gets (high, high)
// instead of (low, low).
void SetUv(GraphTriangleVertex* q, float low, float high, bool turned)
{
    for (int32_t k = 0; k < 4; ++k)
    {
        const bool right = CornerDx[k] != 0;
        const bool down = CornerDy[k] != 0;
        q[k].u = (right != turned) ? high : low;
        q[k].v = (down != turned) ? high : low;
    }
}

// Draws movement arrows, then the symbol, over one cell. The lifted corners must have been
// projected whenever arrows are on or the cell has a symbol.
void DrawOverlays(int32_t x, int32_t y, const TerrainVertexScreen* lifted, bool arrows)
{
    TerrainRendererState& state = TerrainState();
    GraphTriangleVertex q[4];
    for (int32_t k = 0; k < 4; ++k)
    {
        // Overlays are shaded grey by the vertex brightness alone; ambient level and wall lights
        // do not tint them.
        const TerrainVertexLight& l = state.lights[static_cast<size_t>(TerrainVertexIndex(x + CornerDx[k], y + CornerDy[k]))];
        q[k] = Corner(lifted[k], l.brightness, l.brightness, l.brightness, 0.0f, 0.0f, l.fog);
    }
    const int32_t detail = FullDetail - LowRes();
    const auto queue = [](const GraphTriangleVertex* t) { GraphDriver.GraphDrawTriangleFog(t, 1); };
    const float low = 1.0f / 32.0f;
    const float high = 31.0f / 32.0f;
    if (arrows)
    {
        // A cell stores links in four directions, bits 8 to 11; the opposite four are found in the
        // neighbours. If only bit 9 of cell (x + 1, y) is set, stored is 2, and picture 2 is drawn
        // turned. Each mask of 1..15 serves directly as the picture number, and 0 draws nothing.
        const uint32_t own = TunnelCellWord(x, y) >> 8 & 0xF;
        // The links stored in the neighbours point this way: their picture is turned by half a turn.
        const uint32_t stored = (TunnelCellWord(x, y + 1) >> 8 & 1) | (TunnelCellWord(x + 1, y) >> 9 & 1) << 1 |
                                (TunnelCellWord(x + 1, y + 1) >> 10 & 1) << 2 |
                                (TunnelCellWord(x - 1, y + 1) >> 11 & 1) << 3;
        const uint32_t masks[2] = {own, stored};
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            if (masks[pass] == 0)
                continue;
            GraphTextureSelect(TerrainTextures().arrows.Get(), masks[pass], detail);
            SetUv(q, low, high, pass == 1);
            CellTriangles(q, queue);
        }
    }
    const int32_t symbol = SymbolFrame(TunnelCellWord(x, y) >> SymbolShift);
    if (symbol >= 0)
    {
        GraphTextureSelect(TerrainTextures().symbols.Get(), static_cast<uint32_t>(symbol), detail);
        SetUv(q, low, high, false);
        CellTriangles(q, queue);
    }
}

// Draws a cell's floor from the projections in state.screen, so the caller must have projected
// these corners for this very cell. Rock becomes a plain black quad, a tunnel cell is textured and
// lit.
void DrawFloor(int32_t x, int32_t y, bool rock, bool editor)
{
    TerrainRendererState& state = TerrainState();
    GraphTriangleVertex q[4];
    for (int32_t k = 0; k < 4; ++k)
    {
        const auto v = static_cast<size_t>(TerrainVertexIndex(x + CornerDx[k], y + CornerDy[k]));
        const TerrainVertexColor& c = state.colors[v];
        q[k] = rock ? Corner(state.screen[v], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f)
                    : Corner(state.screen[v], c.r, c.g, c.b, 0.0f, 0.0f, state.lights[v].fog);
    }
    SetUv(q, 1.0f / 64.0f, 63.0f / 64.0f, false);
    if (rock)
    {
        GraphDriver.GraphTextureEnable(0);
        CellTriangles(q, [](const GraphTriangleVertex* t) { GraphDriver.GraphDrawTriangleFogPartial(t, 1); });
        // Texturing has to be on again before returning, since the draws that follow rely on it.
        GraphDriver.GraphTextureEnable(1);
        return;
    }
    // Detail follows the distance of corner (x, y) only: at 8000 the quotient 2.08 is cut to 2,
    // giving 4094, or 4093 with low-resolution textures.
    const float eye = state.lights[static_cast<size_t>(TerrainVertexIndex(x, y))].eyeDistance;
    const int32_t detail = FullDetail - static_cast<int32_t>(eye / TunnelDetailStep) - LowRes();
    GraphTextureSelect(TerrainTextures().tunnelFloor.Get(), static_cast<uint32_t>(TunnelNumberAt(x, y)), detail);
    const int32_t batch = editor ? 0 : 1;
    CellTriangles(q, [batch](const GraphTriangleVertex* t) { GraphDriver.GraphDrawTriangleFogPartial(t, batch); });
}

// The opaque walls of a tunnel cell, on every side towards rock.
void DrawOpaqueWalls(int32_t x, int32_t y)
{
    TerrainRendererState& state = TerrainState();
    const int32_t n = TunnelNumberAt(x, y);
    for (int32_t side = 0; side < 4; ++side)
    {
        const TunnelSide& s = TunnelSides[side];
        if (IsTunnelCell(x + s.nx, y + s.ny))
            continue;
        GraphTriangleVertex ends[2][TunnelPointCount];
        for (int32_t end = 0; end < 2; ++end)
        {
            const TunnelWallEnd e = TunnelWallEndAt(x, y, side, end);
            const auto v = static_cast<size_t>(TerrainVertexIndex(e.cornerX, e.cornerY));
            const TerrainVertexColor& c = state.colors[v];
            for (int32_t i = 0; i < TunnelPointCount; ++i)
            {
                const TunnelWallPoint& p = e.points[i];
                // Point 0 takes the corner as just projected for the floor and ignores its own
                // offset and height, so the wall's foot joins the floor without a gap. This holds
                // only while the cell's corners are still in state.screen, before the next cell
                // overwrites them.
                TerrainVertexScreen projected = state.screen[v];
                if (i > 0)
                    ProjectTerrainVertex(p.x, p.y, TunnelFloor + p.height, projected);
                ends[end][i] = Corner(projected, c.r * p.brightness, c.g * p.brightness, c.b * p.brightness,
                                      end == 0 ? 1.0f / 64.0f : 63.0f / 64.0f, 1.0f - p.row, 255.0f);
            }
        }
        // The texture is that of the cell's own tunnel number, even where the shape is averaged
        // with a neighbour's.
        GraphTextureSelect(TerrainTextures().tunnelWall.Get(), static_cast<uint32_t>(n), FullDetail - LowRes());
        // Six points at each end make five quads, ten triangles in all. Their winding decides the
        // side they are seen from, as the draw call culls.
        for (int32_t i = 0; i + 1 < TunnelPointCount; ++i)
        {
            const GraphTriangleVertex a[3] = {ends[1][i], ends[1][i + 1], ends[0][i]};
            const GraphTriangleVertex b[3] = {ends[0][i], ends[1][i + 1], ends[0][i + 1]};
            GraphDriver.GraphDrawTriangleFogCulled(a);
            GraphDriver.GraphDrawTriangleFogCulled(b);
        }
    }
}

// The translucent walls of a tunnel cell, facing the other way, their alpha from the profiles.
void DrawTranslucentWalls(int32_t x, int32_t y)
{
    TerrainRendererState& state = TerrainState();
    // The RGBA draw is given texture coordinates already multiplied by this scale, unlike the
    // opaque walls.
    const float scale = GraphDevice().textureCoordScale;
    const int32_t n = TunnelNumberAt(x, y);
    for (int32_t side = 0; side < 4; ++side)
    {
        const TunnelSide& s = TunnelSides[side];
        if (IsTunnelCell(x + s.nx, y + s.ny))
            continue;
        GraphTriangleVertex ends[2][TunnelPointCount];
        for (int32_t end = 0; end < 2; ++end)
        {
            const TunnelWallEnd e = TunnelWallEndAt(x, y, side, end);
            const TerrainVertexColor& c = state.colors[static_cast<size_t>(TerrainVertexIndex(e.cornerX, e.cornerY))];
            for (int32_t i = 0; i < TunnelPointCount; ++i)
            {
                const TunnelWallPoint& p = e.points[i];
                TerrainVertexScreen projected;
                // All points are projected afresh, point 0 included with its own offset and
                // height, because state.screen may hold the corner as a neighbouring cell left it.
                ProjectTerrainVertex(p.x, p.y, TunnelFloor + p.height, projected);
                GraphTriangleVertex& g = ends[end][i];
                g = Corner(projected, c.r * p.brightness, c.g * p.brightness, c.b * p.brightness,
                           end == 0 ? scale / 64.0f : 63.0f * scale / 64.0f, scale - scale * p.row, 255.0f);
                g.a = p.extra;
            }
        }
        GraphTextureSelect(TerrainTextures().tunnelWall.Get(), static_cast<uint32_t>(n), FullDetail - LowRes());
        GraphDriver.GraphBlendAlpha();
        for (int32_t i = 0; i + 1 < TunnelPointCount; ++i)
        {
            // The same triangles as in DrawOpaqueWalls with the opposite winding, so culling keeps
            // them where it drops the opaque ones.
            const GraphTriangleVertex a[3] = {ends[1][i + 1], ends[1][i], ends[0][i]};
            const GraphTriangleVertex b[3] = {ends[1][i + 1], ends[0][i], ends[0][i + 1]};
            GraphDriver.GraphDrawTriangleRGBAFogCulled(a);
            GraphDriver.GraphDrawTriangleRGBAFogCulled(b);
        }
    }
}

// Guards the indexing of the draw loops: the rectangle must be valid and below 256, and the arrays
// must have been sized for exactly this view. Vertices 10..20 by 5..9 need a width of 11 and a
// count of 55.
bool ViewArraysFit()
{
    const TerrainViewRect& r = ViewRect();
    const TerrainRendererState& s = TerrainState();
    const auto count = static_cast<size_t>(s.viewCount);
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 >= r.x0 && r.y1 >= r.y0 && r.x1 < 256 && r.y1 < 256 &&
           s.viewWidth == r.x1 - r.x0 + 1 && s.viewCount == s.viewWidth * (r.y1 - r.y0 + 1) &&
           s.colors.size() >= count && s.lights.size() >= count && s.screen.size() >= count;
}

} // namespace

bool IsTunnelCell(int32_t x, int32_t y)
{
    return (TunnelCellWord(x, y) & CCellLayers::TunnelDug) != 0;
}

// The result is within 0..63 for any cell, inside the map or not, so callers index the profile
// table with it unchecked.
int32_t TunnelNumberAt(int32_t x, int32_t y)
{
    return IsCellInside(x, y) ? TunnelNumberOf(CellLayers().tunnelByte[CellIndex(x, y)]) : 0;
}

// Handed out by reference, so a caller can change the level; LightTunnels reads it anew on every
// run.
float& TunnelAmbientLevel()
{
    static float level = 0.3f;
    return level;
}

// Computes the six profile points at one end of a wall, bent and averaged so that they coincide
// with those of the wall it meets there. The side should face rock, which the callers check first.
TunnelWallEnd TunnelWallEndAt(int32_t x, int32_t y, int32_t side, int32_t end)
{
    const TunnelSide& s = TunnelSides[side];
    const int32_t cx = x + s.corner[end][0];
    const int32_t cy = y + s.corner[end][1];
    const int32_t ox = x + s.corner[1 - end][0];
    const int32_t oy = y + s.corner[1 - end][1];
    // Unit step along the wall from this corner towards its other end; subtracting it leads to the
    // cells beyond the corner.
    const int32_t wx = ox - cx;
    const int32_t wy = oy - cy;
    TunnelWallEnd e;
    e.cornerX = cx;
    e.cornerY = cy;
    const int32_t n = TunnelNumberAt(x, y);
    int32_t m = n;
    // The diagonal cell goes first: if it is a tunnel, its wall is the one that meets this corner,
    // even when the next cell along is a tunnel too. Otherwise that next cell continues the wall
    // straight on. With neither, the wall meets another wall of the same cell and the profile
    // stays its own.
    if (IsTunnelCell(x + s.nx - wx, y + s.ny - wy))
    {
        e.d = 1;
        m = TunnelNumberAt(x + s.nx - wx, y + s.ny - wy);
    }
    else if (IsTunnelCell(x - wx, y - wy))
    {
        e.d = 0;
        m = TunnelNumberAt(x - wx, y - wy);
    }
    else
    {
        e.d = -1;
    }
    const TunnelRecord& a = TunnelProfiles()[static_cast<size_t>(n)];
    const TunnelRecord& b = TunnelProfiles()[static_cast<size_t>(m)];
    for (int32_t i = 0; i < TunnelPointCount; ++i)
    {
        const TunnelPoint& p = a.points[i];
        const TunnelPoint& q = b.points[i];
        TunnelWallPoint& w = e.points[i];
        w.offset = Average(p.offset, q.offset);
        w.height = Average(p.height, q.height);
        w.row = Average(p.row, q.row);
        w.brightness = Average(p.brightness, q.brightness);
        w.extra = Average(p.extra, q.extra);
        const auto d = static_cast<float>(e.d);
        // For side 0, end 0 of cell (10, 20) the corner is (11, 20). An offset of 0.2 gives (11.2,
        // 20.2) for d = 1, where the wall shortens round a rock corner, (11.2, 20) for d = 0, and
        // (11.2, 19.8) for d = -1, where it reaches past the corner. The adjoining wall computes
        // the same point from its side.
        w.x = static_cast<float>(cx) + w.offset * static_cast<float>(s.nx) + d * w.offset * static_cast<float>(wx);
        w.y = static_cast<float>(cy) + w.offset * static_cast<float>(s.ny) + d * w.offset * static_cast<float>(wy);
    }
    return e;
}

void GraphDrawTunnelView()
{
    TerrainQuadStore::Instance().Reset();
    // Reset before any early return, so that no hit of the last frame survives as the nearest; the
    // value is far above the depth sums it is meant to lose to.
    TerrainPick().depth = 10000.0f;
    TerrainRendererState& state = TerrainState();
    if (state.tunnelProfilesLoaded == 0)
    {
        // Set before the load, so a missing or damaged file is tried once and not again in every
        // frame.
        state.tunnelProfilesLoaded = 1;
        LoadTunnelProfiles();
    }
    if (state.ready == 0)
        return;
    if (state.features[FeatureTunnelView] == 0)
    {
        ComputeEdgeClasses();
        return;
    }
    if (ViewRect().y0 == -1 || !ViewArraysFit())
        return;
    LightTunnels();
    ComputeEdgeClasses();
    const bool editor = g_nGameState == GameStateEditor;
    const bool arrows = state.features[FeatureMovementArrows] != 0 || (editor && EditorArrowsKeyHeld() != 0);
    if (arrows && TerrainTextures().arrows.Get() == nullptr)
        TerrainTextures().arrows.Adopt(TextureLoad("Textures\\Arrows.tex", 1, nullptr, TunnelOverlayFrames));
    const bool walls = state.features[FeatureTunnels] != 0;
    const TerrainViewRect r = ViewRect();
    // The rectangle counts vertices, so cells stop one short of its end: vertices 10..20 bound
    // cells 10..19.
    for (int32_t y = r.y0; y < r.y1; ++y)
    {
        for (int32_t x = r.x0; x < r.x1; ++x)
        {
            if (!Marked(x, y))
                continue;
            const bool tunnel = IsTunnelCell(x, y);
            const float floor = tunnel ? TunnelFloor : TunnelFloor - RockLowering;
            TerrainVertexScreen corners[4];
            for (int32_t k = 0; k < 4; ++k)
            {
                // Projected per cell instead of once for all, because a vertex between tunnel and
                // rock is needed at both heights. The result stays in state.screen for DrawFloor
                // and DrawOpaqueWalls of this cell only.
                TerrainVertexScreen& s =
                    state.screen[static_cast<size_t>(TerrainVertexIndex(x + CornerDx[k], y + CornerDy[k]))];
                ProjectTerrainVertex(static_cast<float>(x + CornerDx[k]), static_cast<float>(y + CornerDy[k]), floor,
                                     s);
                corners[k] = s;
            }
            const bool symbol = (TunnelCellWord(x, y) >> SymbolShift) != 0;
            TerrainVertexScreen lifted[4];
            if (arrows || symbol)
            {
                for (int32_t k = 0; k < 4; ++k)
                    ProjectTerrainVertex(static_cast<float>(x + CornerDx[k]), static_cast<float>(y + CornerDy[k]),
                                         TunnelFloor + OverlayLift, lifted[k]);
            }
            // Rock cells can be picked as well, so this comes before the split into tunnel and
            // rock.
            PickTunnelCell(x, y, corners);
            if (!tunnel)
            {
                // In the editor rock gets no black quad, but its arrows and symbols are still
                // drawn.
                if (!editor)
                    DrawFloor(x, y, true, editor);
                if (!symbol && !arrows)
                    continue;
            }
            else
            {
                DrawFloor(x, y, false, editor);
            }
            DrawOverlays(x, y, lifted, arrows);
            if (tunnel && walls)
                DrawOpaqueWalls(x, y);
        }
    }
}

// The blended pass. It reuses the vertex colours and therefore belongs after GraphDrawTunnelView
// for the same view; positions it projects itself.
void DrawTunnelWalls()
{
    TerrainRendererState& state = TerrainState();
    if (state.ready == 0)
        return;
    if (state.features[FeatureTunnelView] == 0)
    {
        ComputeEdgeClasses();
        return;
    }
    const bool translucent = state.features[FeatureTransparentTunnels] != 0;
    if (ViewRect().y0 == -1 || (state.features[FeatureTunnelWalls] == 0 && !translucent))
        return;
    // With FeatureTunnelWalls alone, updating the edge classes is all this pass does; drawing
    // needs FeatureTransparentTunnels.
    ComputeEdgeClasses();
    if (!translucent || !ViewArraysFit())
        return;
    const TerrainViewRect r = ViewRect();
    for (int32_t y = r.y0; y < r.y1; ++y)
    {
        for (int32_t x = r.x0; x < r.x1; ++x)
        {
            if (Marked(x, y) && IsTunnelCell(x, y))
                DrawTranslucentWalls(x, y);
        }
    }
}
