/*
 * Lays a texture over terrain cells by building one screen-space quad per covered cell from grid
 * points that are already projected. The three entry points share LayTexture and differ in corner
 * colour, fog and texture mapping. With a texture in the mapping the quads are queued on a chain
 * whose head is returned; without one each quad goes through the vertex and index rings and is
 * drawn immediately. The terrain state's screen positions, lights and cell marks have to be filled
 * for the current view beforehand.
 */
#include "graphics/device/TerrainDecals.h"

#include "core/MathTables.h"
#include "graphics/device/DrawCounters.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/RenderStates.h"
#include "graphics/device/ScreenDrawing.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTimers.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float ScreenMargin = 2000.0f;
constexpr uint8_t CoveredMarks = 6;
constexpr uint32_t Opaque = 0xFF000000u;
// Corners are numbered 0 (x, y), 1 (x, y + 1), 2 (x + 1, y) and 3 (x + 1, y + 1). This split
// shares the edge 0-3, the other one the edge 1-2, and both keep the same winding.
constexpr uint16_t MainSplit[6] = {0, 2, 3, 1, 0, 3};
constexpr uint16_t DiagonalSplit[6] = {0, 2, 1, 1, 2, 3};

enum class DecalKind
{
    Lit,
    Colored,
    Masked,
};

// Rounds to the nearest whole number and keeps the low byte without clamping, so the input has to
// lie in 0..255: 254.6 gives 255, but 256 gives 0.
uint32_t Channel(float v)
{
    return static_cast<uint32_t>(std::lrintf(v)) & 0xFF;
}

uint32_t ColorWord(float r, float g, float b, float a)
{
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

// The colour of a corner of grid point g at map corner (x, y).
uint32_t CornerColor(DecalKind kind, const TerrainDecal* decal, const MappedTexture* mapped, int32_t g, int32_t x,
                     int32_t y)
{
    // Lit reads decal and Colored reads mapped; the entry points pass null for the other one.
    switch (kind)
    {
    case DecalKind::Lit:
    {
        const TerrainVertexColor& c = TerrainState().colors[static_cast<size_t>(g)];
        float rgb[3] = {c.r, c.g, c.b};
        const uint32_t tint = CellLayers().tint[CellIndex(x, y)];
        if (decal->tint != 0 && tint != CCellLayers::NoTint)
        {
            // The tint scales each channel by its own byte, red from the highest of the three: 200
            // with a tint byte of 128 becomes about 100.4.
            for (int32_t k = 0; k < 3; ++k)
                rgb[k] = rgb[k] * static_cast<float>(tint >> (16 - 8 * k) & 0xFF) / 255.0f;
        }
        return ColorWord(rgb[0], rgb[1], rgb[2], decal->alpha);
    }
    case DecalKind::Colored:
        return ColorWord(mapped->color[0], mapped->color[1], mapped->color[2], mapped->color[3]);
    case DecalKind::Masked:
        break;
    }
    return 0xFFFFFFFFu;
}

void DrawAtOnce(const ScreenVertex* quad, int32_t diagonal)
{
    GraphDeviceState& state = GraphDevice();
    state.trianglesSubmitted += 2;
    state.trianglesDrawn += 2;
    const int32_t vertexAt = RingAppendVertices(quad, 4);
    const int32_t indexAt = RingAppendIndices(diagonal != 0 ? DiagonalSplit : MainSplit, 6);
    if (vertexAt < 0 || indexAt < 0 || state.device == nullptr)
    {
        state.lastResult = -1;
        return;
    }
    GraphApplyStates(platform::GfxVertexFormat::Screen);
    CountDraw(2);
    state.device->DrawIndexed(platform::GfxPrimitive::Triangles, platform::GfxVertexFormat::Screen,
                              state.ringVertexBuffer, state.ringIndexBuffer, vertexAt,
                              static_cast<uint32_t>(indexAt), 6);
    state.lastResult = 0;
}

int32_t LayTexture(DecalKind kind, const TerrainMapping& m, const TerrainDecal* decal, const MappedTexture* mapped,
                   int32_t fog)
{
    int32_t head = -1;
    const float width = m.extents[2] - m.extents[0];
    const float height = m.extents[3] - m.extents[1];
    const TerrainViewRect& view = ViewRect();
    const TerrainRendererState& terrain = TerrainState();
    if (width == 0.0f || height == 0.0f || view.x0 < 0 || terrain.viewCount <= 0 ||
        static_cast<int32_t>(terrain.screen.size()) < terrain.viewCount)
        return head;
    // Set after the early return, so each path that turns wrapping off also reaches the call at
    // the end that turns it on.
    GraphDriver.GraphTextureWrap(0);
    const int32_t x0 = std::max(m.x0, view.x0);
    const int32_t x1 = std::min(m.x1, view.x1);
    const int32_t y0 = std::max(m.y0, view.y0);
    const int32_t y1 = std::min(m.y1, view.y1);
    const GraphDeviceState& device = GraphDevice();
    const auto screenWidth = static_cast<float>(device.screenWidth);
    const auto screenHeight = static_cast<float>(device.screenHeight);
    // The mask folds a direction outside 0..255 back into the tables, so -64 reads entry 192.
    const auto d = static_cast<uint32_t>(m.direction) & 0xFF;
    const float cosD = CosTable[d];
    const float sinD = SinTable[d];
    const uint8_t* marks = terrain.cellMarks;
    const CCellLayers& cells = CellLayers();
    for (int32_t x = x0; x < x1; ++x)
    {
        for (int32_t y = y0; y < y1; ++y)
        {
            // A cell counts as covered when at least one of its four corners carries either mark
            // bit. The marks are stored column by column, 256 to a column.
            if (((marks[x * 256 + y] | marks[(x + 1) * 256 + y] | marks[x * 256 + y + 1] |
                  marks[(x + 1) * 256 + y + 1]) &
                 CoveredMarks) == 0)
                continue;
            const int32_t cornerX[4] = {x, x, x + 1, x + 1};
            const int32_t cornerY[4] = {y, y + 1, y, y + 1};
            ScreenVertex quad[4];
            bool onScreen = true;
            for (int32_t k = 0; k < 4; ++k)
            {
                const int32_t g = TerrainVertexIndex(cornerX[k], cornerY[k]);
                const TerrainVertexScreen& s = terrain.screen[static_cast<size_t>(g)];
                ScreenVertex& v = quad[k];
                v.x = s.x;
                v.y = s.y;
                v.z = s.depth * device.depthScale + device.depthOffset;
                v.rhw = 1.0f;
                // One corner beyond the margin, or with a negative depth, drops the whole cell.
                onScreen = onScreen && v.x >= -ScreenMargin && v.x <= screenWidth + ScreenMargin &&
                           v.y >= -ScreenMargin && v.y <= screenHeight + ScreenMargin && v.z >= 0.0f;
                const float dx = static_cast<float>(cornerX[k]) - m.cx;
                const float dy = static_cast<float>(cornerY[k]) - m.cy;
                // The masked form divides by the extents first and turns afterwards; the other
                // turns first, then divides and moves u by 1. With cosD 1, sinD 0, width 4 and dx
                // 2, u is -0.5 here and 1.5 below.
                if (kind == DecalKind::Masked)
                {
                    v.u = -dx * cosD / width + dy * sinD / height;
                    v.v = -dx * sinD / width - dy * cosD / height;
                }
                else
                {
                    v.u = 1.0f + (dx * cosD - dy * sinD) / width;
                    v.v = -(dx * sinD + dy * cosD) / height;
                }
                v.diffuse = CornerColor(kind, decal, mapped, g, cornerX[k], cornerY[k]);
                v.specular = fog != 0 ? Channel(terrain.lights[static_cast<size_t>(g)].fog) << 24 : Opaque;
            }
            if (!onScreen)
                continue;
            // Bit 15 of the tile word chooses the edge along which the cell is split.
            const int32_t diagonal = (cells.tileWord[CellIndex(x, y)] & 0x8000) != 0 ? 1 : 0;
            CTerrainTimer timer(GetTerrainTimers().drawMappedTextureUP);
            if (m.texture == nullptr)
                DrawAtOnce(quad, diagonal);
            else
                TerrainQuadAdd(head, m.texture, static_cast<int32_t>(m.selector), diagonal, quad);
        }
    }
    GraphDriver.GraphTextureWrap(1);
    return head;
}

} // namespace

int32_t GraphDrawTerrainDecal(const TerrainDecal* decal)
{
    CTerrainTimer timer(GetTerrainTimers().drawMappedTexture);
    return LayTexture(DecalKind::Lit, decal->mapping, decal, nullptr, decal->fog);
}

int32_t GraphDrawMappedTexture(const MappedTexture* mapping)
{
    CTerrainTimer timer(GetTerrainTimers().drawMappedTexture);
    return LayTexture(DecalKind::Colored, mapping->mapping, nullptr, mapping, mapping->fog);
}

// The mapping's own colour and fog are not used: the corners are white and fog is passed as 1.
int32_t GraphDrawMappedTextureMasked(const MappedTexture* mapping)
{
    return LayTexture(DecalKind::Masked, mapping->mapping, nullptr, mapping, 1);
}
