/*
 * Prepares the terrain for one frame of the surface view and answers light queries about it.
 * TerrainBuildFrame clears the old quads first and then takes one of two ways: the full
 * translation, or ComputeEdgeClasses alone. ComputeEdgeClasses and GetTerrainLightAt share one
 * layout: vertices stored row by row, viewWidth to a row, viewCount in all.
 */
#include "graphics/terrain/TerrainFrame.h"

#include "graphics/device/GraphDriver.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/services/CTextureService.h"
#include "graphics/terrain/TerrainQuadStore.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTextures.h"
#include "players/EditorArrows.h"

namespace
{

constexpr int32_t OverlayFrames = 1024;

// Cheap to call every frame, since a filled slot is left alone; a slot that is still empty after a
// load is tried again on the next call.
void LoadOnce(FrameTexture& slot, const char* name)
{
    if (slot.Get() == nullptr)
        slot.Adopt(TextureLoad(name, 1, nullptr, OverlayFrames));
}

} // namespace

// The floats are compared exactly, without a tolerance. Fog is left out, so two vertices that
// differ only in fog count as equal.
int32_t LightRecordEqual(const TerrainVertexLight& a, const TerrainVertexLight& b)
{
    return a.added[0] == b.added[0] && a.added[1] == b.added[1] && a.added[2] == b.added[2] &&
                   a.brightness == b.brightness
               ? 1
               : 0;
}

void ComputeEdgeClasses()
{
    TerrainRendererState& state = TerrainState();
    const int32_t w = state.viewWidth;
    const int32_t n = state.viewCount;
    if (w < 2 || n < 2 * w || static_cast<int32_t>(state.lights.size()) < n)
        return;
    std::vector<TerrainVertexLight>& rec = state.lights;
    const auto at = [&](int32_t i) -> const TerrainVertexLight& { return rec[static_cast<size_t>(i)]; };
    // The bound keeps i + w + 1 inside the array: with w = 4 and n = 12, i ends at 6 and reads
    // vertex 11, the last. The loop also runs over the last column, where i + 1 is already the
    // next row; the column loop below replaces those classes.
    for (int32_t i = 0; i <= n - w - 2; ++i)
    {
        int32_t e = 0;
        // Equal top and bottom pairs give 1, and 3 if the diagonal matches too, as then all four
        // corners are equal. Equal left and right pairs give 2. If the top pair matches but the
        // bottom does not, left and right cannot both match, so the else loses no case.
        if (LightRecordEqual(at(i), at(i + 1)) != 0)
        {
            if (LightRecordEqual(at(i + w), at(i + w + 1)) != 0)
                e = LightRecordEqual(at(i + 1), at(i + w)) != 0 ? 3 : 1;
        }
        else if (LightRecordEqual(at(i), at(i + w)) != 0 && LightRecordEqual(at(i + 1), at(i + w + 1)) != 0)
        {
            e = 2;
        }
        SetEdgeClass(rec[static_cast<size_t>(i)], e);
    }
    // On the borders the missing neighbour counts as equal: below for the last row, to the right
    // for the last column. The corner belongs to both and is set last, because the column loop has
    // just given it 1.
    for (int32_t i = n - w; i < n; ++i)
        SetEdgeClass(rec[static_cast<size_t>(i)], 2);
    for (int32_t i = w - 1; i < n; i += w)
        SetEdgeClass(rec[static_cast<size_t>(i)], 1);
    SetEdgeClass(rec[static_cast<size_t>(n - 1)], 3);
}

void GetTerrainLightAt(int32_t x, int32_t y, float* color, float* fog)
{
    const TerrainRendererState& state = TerrainState();
    const TerrainViewRect& r = ViewRect();
    // An x past the right edge runs on into the next row: in a view 10 wide that starts at (0, 0),
    // vertex (10, 0) reads the light of (0, 1).
    const int32_t i = state.viewWidth * (y - r.y0) + x - r.x0;
    if (i >= 0 && i < state.viewCount && i < static_cast<int32_t>(state.colors.size()) &&
        i < static_cast<int32_t>(state.lights.size()))
    {
        const TerrainVertexColor& c = state.colors[static_cast<size_t>(i)];
        color[0] = c.r;
        color[1] = c.g;
        color[2] = c.b;
        *fog = state.lights[static_cast<size_t>(i)].fog;
        return;
    }
    const float* ambient = GetLightState().ambient;
    for (int32_t k = 0; k < 3; ++k)
        color[k] = ambient[k] * 255.0f;
    *fog = 1.0f;
}

void TerrainBuildFrame()
{
    // Done before the ready test, so that a frame without terrain does not keep the quads of the
    // previous one.
    TerrainQuadStore::Instance().Reset();
    TerrainRendererState& state = TerrainState();
    if (state.ready == 0)
        return;
    if (state.features[FeatureTranslation] == 0)
    {
        ComputeEdgeClasses();
        return;
    }
    if (ViewRect().y0 == -1)
        return;
    const int32_t arrows = EditorArrowsKeyHeld() != 0 || state.features[FeatureMovementArrows] != 0 ? 1 : 0;
    const int32_t resources = state.features[FeatureResourceTiles] != 0 ? 1 : 0;
    TerrainTextureSlots& textures = TerrainTextures();
    // The overlay textures are put into their slots before the translation starts, because the
    // call below passes only flags for them.
    if (arrows != 0)
        LoadOnce(textures.arrows, "Textures\\Arrows.tex");
    if (resources != 0)
        LoadOnce(textures.resources, "Terrains\\grass.tex");
    GraphDriver.GraphTranslateTerrain(1, arrows, 0, resources);
}
