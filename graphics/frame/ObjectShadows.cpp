// The objects' shadows: one terrain decal per object of the static draw list, chosen by the shadow kind bits of its
// type (a round or tree blob, an ellipse that turns with the unit, or the mesh's directional silhouette for the
// current sun), and the top-view silhouette of passive scenery. The frame draws the queued decals after the water.
#include "graphics/RenderSettings.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/Math3D.h"
#include "graphics/device/TerrainDecals.h"
#include "graphics/frame/FrameResources.h"
#include "graphics/frame/ObjectPasses.h"
#include "graphics/frame/ObjectPlacement.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "objects/CGeneric.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/units/CMoveable.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <array>

namespace
{

constexpr int32_t NoShadowPassiveKind = 12;
constexpr uint32_t BridgeCellType = 5;
constexpr uint16_t HeightMask = 0x1FFF;

enum ShadowKind : int32_t
{
    KindDirectional = 0x10000,
    KindRound = 0x20000,
    KindEllipse0 = 0x40000,
    KindEllipse1 = 0x80000,
    KindEllipse2 = 0x100000,
    KindTree = 0x200000,
};

// The frame's shadow pictures, in the order the graphics start loads them.
enum ShadowTexture : int32_t
{
    TextureTree = 0,
    TextureRound = 1,
    TextureEllipse0 = 2,
};

constexpr float BlobHalfSize = 0.24f;
constexpr float EllipseHalfSize = 0.5f;
constexpr float SilhouetteInset = 0.125f;
constexpr float ShadowStretch = 1.125f;

struct Point
{
    float x;
    float y;
};

// A corner of the object's frame through the current model matrix.
Point Transform(const Mat4& m, float cx, float cy)
{
    const Vec4 p = TransformPoint({cx, cy, 0.0f}, m);
    return {p.x, p.y};
}

// The corners (x0, y0), (x1, y0), (x0, y1) and (x1, y1) of a rectangle of the object's frame.
std::array<Point, 4> Corners(const Mat4& m, float x0, float y0, float x1, float y1)
{
    return {Transform(m, x0, y0), Transform(m, x1, y0), Transform(m, x0, y1), Transform(m, x1, y1)};
}

// The terrain cells the four corners cover, and the origin corner.
TerrainMapping Covering(CTexture* texture, uint32_t selector, const std::array<Point, 4>& corners, Point origin)
{
    float minX = corners[0].x;
    float maxX = minX;
    float minY = corners[0].y;
    float maxY = minY;
    for (const Point& p : corners)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    TerrainMapping mapping;
    mapping.texture = texture;
    mapping.selector = selector;
    mapping.x0 = static_cast<int32_t>(minX);
    mapping.y0 = static_cast<int32_t>(minY);
    mapping.x1 = static_cast<int32_t>(maxX + 1.0f);
    mapping.y1 = static_cast<int32_t>(maxY + 1.0f);
    mapping.cx = origin.x;
    mapping.cy = origin.y;
    return mapping;
}

void Keep(int32_t decal)
{
    if (decal >= 0)
        ShadowDecalList().Add(decal);
}

CStaticMesh* StaticMeshOf(CGeneric* object)
{
    CMesh* mesh = MeshOf(object->GetMainMesh());
    return mesh != nullptr && mesh->GetKind() == CMesh::KindStatic ? dynamic_cast<CStaticMesh*>(mesh) : nullptr;
}

// Places the model matrix at the object's position with its z lowered by lower (1/256 cell), unturned.
void PlaceFlat(CGeneric* object, int32_t lower)
{
    const CShort3& p = object->GetPosition();
    WorldTransform.SetRotation(0, 0, 0);
    WorldTransform.SetTranslation(static_cast<float>(static_cast<uint16_t>(p.x)) / 256.0f,
                                  static_cast<float>(static_cast<uint16_t>(p.y)) / 256.0f,
                                  static_cast<float>(p.GetHeight() - lower) / 256.0f);
}

// A square decal of half size h around the placed position, from one of the frame's shadow pictures.
void QueueSquare(CTexture* texture, uint32_t directionIndex, float h)
{
    const Mat4& m = WorldTransform.GetWorld();
    const std::array<Point, 4> corners = Corners(m, -h, -h, h, h);
    TerrainDecal decal;
    decal.mapping = Covering(texture, directionIndex, corners, corners[2]);
    decal.mapping.direction = 0;
    decal.mapping.extents[0] = -h;
    decal.mapping.extents[1] = -h;
    decal.mapping.extents[2] = h;
    decal.mapping.extents[3] = h;
    decal.alpha = 255.0f;
    decal.fog = 1;
    decal.tint = 0;
    GraphDriver.GraphZWrite(0);
    Keep(GraphDriver.GraphDrawTerrainDecal(&decal));
    GraphDriver.GraphZWrite(1);
}

void DrawBlob(CGeneric* object, int32_t texture)
{
    PlaceFlat(object, 0);
    CTexture* picture = GetFrameResources().shadows[texture].Get();
    if (picture == nullptr)
        return;
    TextureSelect(picture, 0, CTextureFrame::FullDetail);
    QueueSquare(picture, 0, BlobHalfSize);
}

void DrawEllipse(CGeneric* object, int32_t style)
{
    PlaceFlat(object, ObjectShadowSettings().heightOffset);
    uint8_t direction = object->GetDirection().x;
    if (IsA(object->GetClassId(), ClassIds::Moveable))
        if (auto* unit = dynamic_cast<CMoveable*>(object))
            unit->GetDisplayFacing(direction);
    // Without its picture the decal would be drawn at once with whatever texture is current.
    CTexture* picture = GetFrameResources().shadows[TextureEllipse0 + style].Get();
    if (picture != nullptr)
        QueueSquare(picture, static_cast<uint32_t>(EllipseDirectionIndex(direction)), EllipseHalfSize);
}

// The mesh's top-view silhouette under a piece of scenery, turned with it.
void DrawSilhouette(CGeneric* object)
{
    CStaticMesh* mesh = StaticMeshOf(object);
    if (mesh == nullptr)
        return;
    // An instance's own hierarchy is empty: the outline is its base mesh's (the extents are copied from it).
    while (mesh->GetBaseMesh() != nullptr)
        mesh = mesh->GetBaseMesh();
    if (mesh->m_pShadowTexture == nullptr)
        mesh->BuildTopShadowTexture();
    CTexture* texture = mesh->m_pShadowTexture;
    if (texture == nullptr)
        return;
    TextureSelect(texture, 0, CTextureFrame::FullDetail);
    GraphDriver.GraphZWrite(0);
    const float left = mesh->m_awExtents[0];
    const float right = mesh->m_awExtents[1];
    const float back = mesh->m_awExtents[2];
    const float front = mesh->m_awExtents[3];
    const float x0 = -SilhouetteInset - left / 256.0f;
    const float x1 = right / 256.0f - SilhouetteInset;
    const float y0 = -SilhouetteInset - back / 256.0f;
    const float y1 = front / 256.0f - SilhouetteInset;
    const Mat4& m = WorldTransform.GetWorld();
    const std::array<Point, 4> corners = Corners(m, x0, y0, x1, y1);
    constexpr float k = ShadowStretch / 256.0f;
    MappedTexture mapped;
    mapped.mapping = Covering(texture, 0, corners, corners[0]);
    mapped.mapping.direction = (64 - object->GetDirection().x) & 255;
    mapped.mapping.extents[0] = right * k;
    mapped.mapping.extents[1] = back * k;
    mapped.mapping.extents[2] = -left * k;
    mapped.mapping.extents[3] = -front * k;
    mapped.color[0] = mapped.color[1] = mapped.color[2] = 0.0f;
    mapped.color[3] = 255.0f;
    mapped.fog = 1;
    Keep(GraphDriver.GraphDrawMappedTexture(&mapped));
    GraphDriver.GraphZWrite(1);
}

// The mesh's outline cast along the sun, for a building standing in one of the four quarter turns.
void DrawDirectional(CGeneric* object)
{
    CStaticMesh* mesh = StaticMeshOf(object);
    if (mesh == nullptr)
        return;
    const int32_t d = object->GetDirection().x;
    RendererLightState& light = GetLightState();
    float bounds[4] = {};
    CTexture* texture =
        mesh->GetShadowTexture(d / 64, static_cast<uint32_t>(light.timeOfDay), light.sunDirection, bounds);
    if (texture == nullptr)
        return;
    CTexture* test =
        ObjectShadowSettings().textureTest != 0 ? TextureLoad(ShadowTestTextureName, 1, nullptr, -1) : nullptr;
    CTexture* shown = test != nullptr ? test : texture;
    TextureSelect(shown, 0, CTextureFrame::FullDetail);
    GraphDriver.GraphZWrite(0);
    const float minX = bounds[0] * ShadowStretch;
    const float maxX = bounds[1] * ShadowStretch;
    const float minY = bounds[2] * ShadowStretch;
    const float maxY = bounds[3] * ShadowStretch;
    const Mat4& m = WorldTransform.GetWorld();
    const std::array<Point, 4> corners = Corners(m, minX, minY, maxX, maxY);
    // Only the four quarter turns cast this shadow: the direction code and the order of the extents by quarter.
    const float across[4] = {minY, maxX, maxY, minX};
    const float along[4] = {maxX, minY, minX, maxY};
    if (d % 64 == 0)
    {
        MappedTexture mapped;
        mapped.mapping = Covering(shown, 0, corners, corners[1]);
        mapped.mapping.direction = (192 - d) & 255;
        const float* extents = d % 128 == 0 ? across : along;
        std::copy(extents, extents + 4, mapped.mapping.extents);
        Keep(GraphDriver.GraphDrawMappedTextureMasked(&mapped));
    }
    GraphDriver.GraphZWrite(1);
    if (test != nullptr)
        TextureRelease(test);
    TextureRelease(texture);
}

bool OnBridgeCell(const CShort3& p)
{
    const int32_t x = p.GetCellX();
    const int32_t y = p.GetCellY();
    return p.GetLevel() == 0 && IsCellInside(x, y) &&
           (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask) == BridgeCellType;
}

bool UnderWater(const CShort3& p)
{
    const int32_t x = p.GetCellX();
    const int32_t y = p.GetCellY();
    return IsCellInside(x, y) && static_cast<uint16_t>(p.z) < (CellLayers().water[CellIndex(x, y)] & HeightMask);
}

void DrawShadowOf(CGeneric* object)
{
    if (IsA(object->GetClassId(), ClassIds::Passive))
    {
        const CParRecord* type = object->GetTypeRecord();
        const int32_t kind = type != nullptr ? type->GetInt(CGeneric::FieldTypeWord) & 15 : 0;
        if (kind == NoShadowPassiveKind)
            return;
        if (kind >= 1 && kind <= 6)
        {
            PlaceObject(object);
            const CShort3& p = object->GetPosition();
            const Mat4& m = WorldTransform.GetWorld();
            WorldTransform.SetTranslation(
                m.m[3][0], m.m[3][1], static_cast<float>(p.GetHeight() - ObjectShadowSettings().heightOffset) / 256.0f);
            DrawSilhouette(object);
            return;
        }
    }
    const CShort3& p = object->GetPosition();
    if (OnBridgeCell(p))
        return;
    switch (object->GetTypeGroupBits())
    {
        case KindDirectional:
            if (p.GetLevel() == 1 || UnderWater(p))
                return;
            PlaceObject(object);
            DrawDirectional(object);
            return;
        case KindRound:
            DrawBlob(object, TextureRound);
            return;
        case KindTree:
            DrawBlob(object, TextureTree);
            return;
        case KindEllipse0:
            DrawEllipse(object, 0);
            return;
        case KindEllipse1:
            DrawEllipse(object, 1);
            return;
        case KindEllipse2:
            DrawEllipse(object, 2);
            return;
        default:
            return;
    }
}

} // namespace

ObjectShadowValues& ObjectShadowSettings()
{
    static ObjectShadowValues values;
    return values;
}

int32_t EllipseDirectionIndex(int32_t direction)
{
    return (8 - (direction & 127) / 16) % 8;
}

void GraphDrawShadows()
{
    const RenderSettingsState& settings = RenderSettings();
    if (settings.meshShadows == 0 || settings.shadows == 0)
        return;
    GraphDriver.GraphTextureWrap(0);
    ShadowDecalList().SetSize(0, -1, 0);
    // The placements made here are the pass's own; what follows finds the matrix and model angles as they were.
    const Mat4 placement = WorldTransform.GetWorld();
    const MeshModelAngles angles = MeshModel();
    CPointerArray& list = StaticDrawList();
    for (int32_t i = 0; i < list.GetSize(); ++i)
        DrawShadowOf(static_cast<CGeneric*>(list[i]));
    WorldTransform.SetWorld(placement);
    MeshModel() = angles;
    GraphDriver.GraphTextureWrap(1);
}
