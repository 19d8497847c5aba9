/*
 * Offers each marked cell to a small pipeline: DrawSurfaceBoxes tests the switch, the view and the
 * array sizes once, BoxMarked filters the cells, and DrawBox projects four corners, passes them to
 * PickBox and submits two triangles. The vertex lights must already be filled for the current
 * view, because each corner takes its fog from them. At flooded corners the pass also writes into
 * the shared screen positions, so its place among the passes matters. PickBox competes for the
 * same pick record as the terrain.
 */
#include "graphics/terrain/SurfaceBoxes.h"

#include "graphics/camera/CProjection.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/frame/FrameState.h"
#include "graphics/terrain/TerrainPasses.h"
#include "graphics/terrain/TerrainPick.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTranslate.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

// Corners of a box: 0 (x, y), 1 (x, y + 1), 2 (x + 1, y), 3 (x + 1, y + 1).
constexpr int32_t BoxCornerDx[4] = {0, 0, 1, 1};
constexpr int32_t BoxCornerDy[4] = {0, 1, 0, 1};
constexpr float BoxAlpha = 128.0f;
constexpr float HeightUnit = 256.0f;

// One marked corner is enough for the cell. The marks lie column by column, 256 to a column, so
// cell (3, 5) reads entries 773, 774, 1029 and 1030. x and y must stay below 255, which
// BoxArraysFit and the loops of DrawSurfaceBoxes see to.
bool BoxMarked(int32_t x, int32_t y)
{
    const uint8_t* m = TerrainState().cellMarks;
    constexpr uint8_t Visible = 2 | 4;
    return ((m[x * 256 + y] | m[x * 256 + y + 1] | m[(x + 1) * 256 + y] | m[(x + 1) * 256 + y + 1]) & Visible) != 0;
}

// DrawBox indexes the lights and screen positions without a check, so this has to hold first. The
// rectangle includes both ends: x from 10 to 19 needs a viewWidth of 10. A width or count that
// belongs to another rectangle fails here.
bool BoxArraysFit()
{
    const TerrainViewRect& r = ViewRect();
    const TerrainRendererState& s = TerrainState();
    const auto count = static_cast<size_t>(s.viewCount);
    return r.x0 >= 0 && r.y0 >= 0 && r.x1 >= r.x0 && r.y1 >= r.y0 && r.x1 < 256 && r.y1 < 256 &&
           s.viewWidth == r.x1 - r.x0 + 1 && s.viewCount == s.viewWidth * (r.y1 - r.y0 + 1) &&
           s.lights.size() >= count && s.screen.size() >= count;
}

// The box of cell (x, y) under the mouse: the smaller sum of three corner depths wins against the terrain's.
void PickBox(int32_t x, int32_t y, const TerrainVertexScreen* c)
{
    TerrainPickState& pick = TerrainPick();
    if (pick.enabled == 0)
        return;
    const float mx = Frame().mouseX;
    const float my = Frame().mouseY;
    float minX = c[0].x;
    float maxX = minX;
    float minY = c[0].y;
    float maxY = minY;
    for (int32_t k = 1; k < 4; ++k)
    {
        minX = std::min(minX, c[k].x);
        maxX = std::max(maxX, c[k].x);
        minY = std::min(minY, c[k].y);
        maxY = std::max(maxY, c[k].y);
    }
    // A cheap rejection by the bounding rectangle before the exact triangle tests; a cursor
    // exactly on its border does not count.
    if (!(minX < mx && mx < maxX && minY < my && my < maxY))
        return;
    const float p[2] = {mx, my};
    const int32_t triangles[2][3] = {{0, 1, 3}, {0, 3, 2}};
    const int32_t winding = GraphDevice().frontFacePicking;
    for (const auto& t : triangles)
    {
        const float a[2] = {c[t[0]].x, c[t[0]].y};
        const float b[2] = {c[t[1]].x, c[t[1]].y};
        const float e[2] = {c[t[2]].x, c[t[2]].y};
        if (PointInScreenTriangle(a, b, e, p, winding) == 0)
            continue;
        // The sum is compared as it is, not divided by three, so anything else that writes
        // pick.depth must use a sum too. Corner depths of 0.5, 0.5 and 0.6 give 1.6, which beats
        // the starting 1000. A negative stored depth loses to any hit, and a tie keeps the earlier
        // cell.
        const float d = c[t[0]].depth + c[t[1]].depth + c[t[2]].depth;
        if (pick.depth < 0.0f || d < pick.depth)
        {
            pick.x = x;
            pick.y = y;
            pick.level = 0;
            pick.depth = d;
        }
        return;
    }
}

void DrawBox(int32_t x, int32_t y, bool underground)
{
    const CCellLayers& cells = CellLayers();
    const int32_t index = CellIndex(x, y);
    const int32_t reference = underground ? TunnelBoxReference : cells.height[index];
    const int32_t surface = underground ? cells.tunnelHeight[index] : cells.referenceHeight[index];
    // Equal heights leave at once, so such a cell is neither drawn nor picked.
    if (surface == reference)
        return;
    const bool raised = surface > reference;
    // One height serves all four corners, so the box is flat even on a slope. A surface of 1536
    // over a reference of 1024 is drawn at 6.0; a surface of 1000 under a reference of 1200 is
    // drawn at (1200 + 512) / 256 = 6.6875, not at its own depth.
    const float height = static_cast<float>(raised ? surface : reference + LoweredBoxLift) / HeightUnit;
    TerrainRendererState& state = TerrainState();
    TerrainVertexScreen corners[4];
    GraphTriangleVertex v[4];
    for (int32_t k = 0; k < 4; ++k)
    {
        const int32_t cx = x + BoxCornerDx[k];
        const int32_t cy = y + BoxCornerDy[k];
        ProjectTerrainVertex(static_cast<float>(cx), static_cast<float>(cy), height, corners[k]);
        const auto vertex = static_cast<size_t>(TerrainVertexIndex(cx, cy));
        const int32_t at = CellIndex(cx, cy);
        // Flooded ground: the water pass and the objects of the frame see the vertex at the box's corner.
        if (cells.height[at] < cells.water[at])
        {
            // Neighbouring boxes share vertices, so a flooded vertex keeps the position written by
            // the last box drawn around it.
            state.screen[vertex].x = corners[k].x;
            state.screen[vertex].y = corners[k].y;
            state.screen[vertex].depth = corners[k].depth;
        }
        GraphTriangleVertex& g = v[k];
        g.x = corners[k].x;
        g.y = corners[k].y;
        g.z = corners[k].depth;
        g.r = raised ? 0.0f : 255.0f;
        g.g = 0.0f;
        g.b = raised ? 255.0f : 0.0f;
        g.a = BoxAlpha;
        g.u = 0.0f;
        g.v = 0.0f;
        g.fog = state.lights[vertex].fog;
    }
    PickBox(x, y, corners);
    // Both halves wind the same way, so a cull mode would keep or drop them together.
    const GraphTriangleVertex first[3] = {v[1], v[3], v[2]};
    const GraphTriangleVertex second[3] = {v[1], v[2], v[0]};
    GraphDriver.GraphDrawTriangleRGBAFog(first, 1);
    GraphDriver.GraphDrawTriangleRGBAFog(second, 1);
}

} // namespace

int32_t& SurfaceBoxesSwitch()
{
    static int32_t on = 0;
    return on;
}

void DrawSurfaceBoxes()
{
    if (TerrainState().ready == 0 || SurfaceBoxesSwitch() == 0 || ViewRect().y0 == -1 || !BoxArraysFit())
        return;
    const bool underground = CProjection::GetCurrentCamera().tunnel != 0;
    const TerrainViewRect r = ViewRect();
    GraphDriver.GraphTextureEnable(0);
    GraphDriver.GraphBlendAlpha();
    // The last row and column of vertices only close the cells before them: vertices 10 to 19 give
    // cells 10 to 18.
    for (int32_t y = r.y0; y < r.y1; ++y)
    {
        for (int32_t x = r.x0; x < r.x1; ++x)
        {
            if (BoxMarked(x, y))
                DrawBox(x, y, underground);
        }
    }
    // Fixed states are set here, not the ones found on entry: later passes start with blending off
    // and texturing on.
    GraphDriver.GraphBlendOff();
    GraphDriver.GraphTextureEnable(1);
}
