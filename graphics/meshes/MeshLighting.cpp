/*
 * Works out the colours and the fog that a model is drawn with, and sorts textures by how they
 * must be drawn. RigidMeshLight starts from the scene's ambient and sun colours, finds the
 * outermost carrier of the object, gathers the terrain light under it, applies the cell's tint and
 * then adds the terrain light. Terrain values come from the per-vertex array of the current view,
 * which is addressed relative to the view's origin. Nothing here keeps state of its own.
 */
#include "graphics/meshes/MeshLighting.h"

#include "graphics/setup/GraphSetup.h"
#include "graphics/services/CTexture.h"
#include "graphics/terrain/TerrainState.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/ClassIds.h"
#include "objects/CParRecord.h"
#include "world/CellLayers.h"

#include <algorithm>

namespace
{

constexpr uint32_t TintFlag = 0x20000000;
constexpr int32_t FootprintReach = 3;

const TerrainVertexLight* ViewVertex(int32_t x, int32_t y)
{
    const DeviceTerrainState& map = DeviceTerrain();
    const int32_t cx = x - map.x0;
    const int32_t cy = y - map.y0;
    // The size test covers an array that does not yet fill the view's rectangle. Rows follow one
    // another: with a width of 40, the vertex 3 right and 2 down from the origin is entry 83.
    if (cx < 0 || cy < 0 || cx >= map.width || cy >= map.rows ||
        map.lights.size() < static_cast<size_t>(map.width) * static_cast<size_t>(map.rows))
        return nullptr;
    return &map.lights[static_cast<size_t>(cy * map.width + cx)];
}

} // namespace

CGeneric* TopCarrier(CGeneric* object)
{
    // The depth limit ends the climb even if the holders form a ring; the object reached by then
    // is the answer.
    for (int32_t depth = 0; object != nullptr && object->GetHolder() != nullptr && depth < CGeneric::MaxHolderDepth;
         ++depth)
        object = object->GetHolder();
    return object;
}

void TerrainLightAt(int32_t x, int32_t y, float out[3])
{
    const TerrainVertexLight* light = ViewVertex(x, y);
    for (int32_t c = 0; c < 3; ++c)
        out[c] = light != nullptr ? light->added[c] : 0.0f;
}

float TerrainFogAt(int32_t x, int32_t y)
{
    const DeviceTerrainState& map = DeviceTerrain();
    // Besides guarding the array, this keeps the clamps below valid: a width of 0 would give an
    // upper bound of -1, under the lower bound.
    if (map.width <= 0 || map.rows <= 0 ||
        map.lights.size() < static_cast<size_t>(map.width) * static_cast<size_t>(map.rows))
        return 255.0f;
    const int32_t cx = std::clamp(x - map.x0, 0, map.width - 1);
    const int32_t cy = std::clamp(y - map.y0, 0, map.rows - 1);
    return map.lights[static_cast<size_t>(cy * map.width + cx)].fog;
}

void ApplyCellTint(CGeneric* object, float ambient[3], float sun[3])
{
    // All bits of Passive must be set in the class id, not just some of them.
    if (object == nullptr || (object->GetClassId() & ClassIds::Passive) != ClassIds::Passive)
        return;
    const CShort3& p = object->GetPosition();
    // Looks at bits 13 to 15 of z: 8191 gives 0 and goes on, 8192 gives 1 and leaves the colours
    // alone.
    if ((p.z >> 13 & 7) != 0)
        return;
    const CParRecord* type = object->GetTypeRecord();
    if (type == nullptr || (static_cast<uint32_t>(type->GetInt(CGeneric::FieldTypeWord)) & TintFlag) == 0)
        return;
    // Going through the unsigned type keeps the upper half of the map positive: position 0x8340
    // lies in cell 131.
    const int32_t x = static_cast<uint16_t>(p.x) >> 8;
    const int32_t y = static_cast<uint16_t>(p.y) >> 8;
    const uint32_t tint = CellLayers().tint[CellIndex(x, y)];
    if (tint == CCellLayers::NoTint)
        return;
    // Red is in bits 16 to 23, then green, then blue. The factors run from 0 to 1, so a tint can
    // darken but not brighten: 0x80FF00 gives about 0.5, 1 and 0.
    const float factors[3] = {static_cast<float>(tint >> 16 & 0xFF) / 255.0f,
                              static_cast<float>(tint >> 8 & 0xFF) / 255.0f, static_cast<float>(tint & 0xFF) / 255.0f};
    for (int32_t c = 0; c < 3; ++c)
    {
        ambient[c] *= factors[c];
        sun[c] *= factors[c];
    }
}

MeshObjectLight RigidMeshLight(CGeneric* object)
{
    MeshObjectLight light;
    const GraphSetupState& scene = GraphSetupData();
    std::copy(scene.meshAmbient, scene.meshAmbient + 3, light.ambient);
    std::copy(scene.sun, scene.sun + 3, light.sun);
    float terrain[3] = {};
    CGeneric* top = TopCarrier(object);
    if (top != nullptr)
    {
        const CShort3& p = top->GetPosition();
        const int32_t x = static_cast<uint16_t>(p.x) >> 8;
        const int32_t y = static_cast<uint16_t>(p.y) >> 8;
        CMapObject* map = top->AsMapObject();
        if (map == nullptr || map->IsSingleCell() != 0)
            TerrainLightAt(x, y, terrain);
        else
        {
            int32_t covered = 0;
            // Tries the 7 by 7 cells around the object and averages those it covers. A covered
            // cell outside the view adds no light but still counts, which lowers the average at
            // the view's edge.
            for (int32_t dy = -FootprintReach; dy <= FootprintReach; ++dy)
            {
                for (int32_t dx = -FootprintReach; dx <= FootprintReach; ++dx)
                {
                    if (!map->FootprintCovers(dx, dy))
                        continue;
                    float cell[3];
                    TerrainLightAt(x + dx, y + dy, cell);
                    for (int32_t c = 0; c < 3; ++c)
                        terrain[c] += cell[c];
                    ++covered;
                }
            }
            for (float& c : terrain)
                c = covered > 0 ? c / static_cast<float>(covered) : 0.0f;
        }
        // Comes before the terrain light is added, so the tint does not touch that light.
        ApplyCellTint(top, light.ambient, light.sun);
    }
    // The inner clamp stops negative terrain light from darkening the model. An ambient of 0.4
    // with terrain light 1.7 becomes 0.4 + 1, which is then held to 1.
    for (int32_t c = 0; c < 3; ++c)
        light.ambient[c] = std::clamp(light.ambient[c] + std::clamp(terrain[c], 0.0f, 1.0f), 0.0f, 1.0f);
    return light;
}

bool IsAlphaTested(const CTexture* texture)
{
    return texture != nullptr && (texture->m_flags & CTexture::FlagSeparateMask) != 0;
}

// A texture with both flags counts as alpha-tested, so no texture falls into both groups.
bool IsBlended(const CTexture* texture)
{
    return texture != nullptr && (texture->m_flags & (CTexture::FlagAlpha | CTexture::FlagSeparateMask)) ==
                                     CTexture::FlagAlpha;
}

bool HasHighlight(const CTexture* texture)
{
    return texture != nullptr && (texture->m_flags & CTexture::FlagParam5) != 0;
}
