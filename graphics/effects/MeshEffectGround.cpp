// The effect kinds drawn as more than one quad or through other operations: the jagged bolts, the ground effects
// (decals on the surface, flat quads in the tunnels) and the scaled mesh.
#include "app/state/GameFlowValues.h"
#include "core/CCycleCounter.h"
#include "core/MathTables.h"
#include "core/TraceLog.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDriver.h"
#include "graphics/device/MeshTransforms.h"
#include "graphics/device/TerrainDecals.h"
#include "graphics/device/TextureState.h"
#include "graphics/effects/CMeshEffect.h"
#include "graphics/effects/MeshEffectDrawing.h"
#include "graphics/frame/FrameRandom.h"
#include "graphics/meshes/CMeshCache.h"
#include "graphics/meshes/CMeshObject.h"
#include "graphics/meshes/CStaticMesh.h"
#include "graphics/meshes/MeshDrawState.h"
#include "graphics/meshes/StaticMeshLods.h"
#include "graphics/resources/CTextureManager.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "objects/CGeneric.h"
#include "objects/CMapObject.h"
#include "objects/CParRecord.h"

#include <algorithm>
#include <cmath>

using namespace EffectDrawing;

namespace
{

constexpr int32_t BoltRows = 31;
constexpr int32_t MaxBoltRows = 31;
constexpr float BoltHeight = 12.0f;
constexpr float MappedTunnelHeight = 0.01f;
constexpr uint32_t PassiveClass = 0x211;
constexpr uint32_t GroundTintFlag = 0x20000000;
constexpr int32_t RandomMask = 63;
constexpr int32_t RandomOffset = 16;

float g_trackTunnelHeight = 0.015625f;

struct MapPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float h = 0.0f;
};

MapPoint CellsOf(const CShort3& p)
{
    return {static_cast<float>(static_cast<uint16_t>(p.x)) / 256.0f,
            static_cast<float>(static_cast<uint16_t>(p.y)) / 256.0f,
            static_cast<float>(static_cast<uint16_t>(p.z) & 0x1FFF) / 256.0f};
}

CMeshEffect::Rect Between(const CMeshEffect::Rect& a, const CMeshEffect::Rect& b, float f)
{
    const float g = 1.0f - f;
    return {a.x0 * g + b.x0 * f, a.y0 * g + b.y0 * f, a.x1 * g + b.x1 * f, a.y1 * g + b.y1 * f};
}

struct BoltCell
{
    float uL = 0.0f;
    float uR = 1.0f;
    float vT = 0.0f;
    float vB = 1.0f;
};

BoltCell AtlasCellOf(const CMeshEffect& effect, int32_t frame)
{
    const int32_t columns = effect.m_nColumns > 0 ? effect.m_nColumns : 1;
    BoltCell cell;
    cell.uL = effect.m_fColumnStep * static_cast<float>(frame % columns);
    cell.uR = cell.uL + effect.m_fColumnStep;
    cell.vT = effect.m_fRowStep * static_cast<float>(frame / columns);
    cell.vB = cell.vT + effect.m_fRowStep;
    return cell;
}

// The strip of a bolt: rows of two corners (B on the side of +s, A on the side of -s), one segment between rows.
void DrawBoltStrip(const CMeshEffect& effect, const Vec3* b, const Vec3* a, int32_t rows, const BoltCell& cell,
                   Paint paint)
{
    if (effect.m_pTexture == nullptr)
        GraphDriver.GraphTextureEnable(0);
    else
        GraphTextureSelect(effect.m_pTexture, MeshTransforms().appearance, 4096);
    if (effect.m_bAdditive != 0)
    {
        GraphDriver.GraphBlendAdd();
        paint.fog = 255.0f;
    }
    else
        GraphDriver.GraphBlendAlpha();
    ScreenPoint sb[MaxBoltRows];
    ScreenPoint sa[MaxBoltRows];
    for (int32_t i = 0; i < rows; ++i)
    {
        sb[i] = Project(b[i], false);
        sa[i] = Project(a[i], false);
    }
    GraphDriver.GraphZWrite(0);
    for (int32_t i = 0; i + 1 < rows; ++i)
    {
        Triangle(Corner(sb[i], paint, cell.uL, cell.vB), Corner(sb[i + 1], paint, cell.uL, cell.vT),
                 Corner(sa[i], paint, cell.uR, cell.vB), 1);
        Triangle(Corner(sa[i], paint, cell.uR, cell.vB), Corner(sb[i + 1], paint, cell.uL, cell.vT),
                 Corner(sa[i + 1], paint, cell.uR, cell.vT), 1);
    }
    GraphDriver.GraphBlendOff();
    GraphDriver.GraphZWrite(1);
    if (effect.m_pTexture == nullptr)
        GraphDriver.GraphTextureEnable(1);
}

Paint BoltPaint(const CMeshEffect& effect, CGeneric* owner, float alpha, uint32_t flags)
{
    (void)owner;
    Paint paint;
    for (int32_t i = 0; i < 3; ++i)
        paint.colour[i] = effect.m_clColor[i] * ColourUnit();
    paint.colour[3] = alpha;
    paint.fog = (flags & CMeshEffect::FlagNoFog) != 0 ? 255.0f : FogUnderWorld();
    return paint;
}

bool Underground()
{
    return CProjection::GetCurrentCamera().tunnel != 0;
}

// The map corners of a ground effect: the rectangle's corners (y0, x0), (y1, x0), (y0, x1), (y1, x1) taken along
// the world matrix's first two axes, the first of them the mapping origin, and the cells they cover.
TerrainMapping GroundMapping(const CMeshEffect& effect, const CMeshEffect::Rect& r, CGeneric* owner)
{
    const Mat4& m = WorldTransform.GetWorld();
    const float pq[4][2] = {{r.y0, r.x0}, {r.y1, r.x0}, {r.y0, r.x1}, {r.y1, r.x1}};
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    TerrainMapping mapping;
    for (int32_t i = 0; i < 4; ++i)
    {
        const float x = pq[i][0] * m.m[0][0] + pq[i][1] * m.m[1][0] + m.m[3][0];
        const float y = pq[i][0] * m.m[0][1] + pq[i][1] * m.m[1][1] + m.m[3][1];
        if (i == 0)
        {
            mapping.cx = x;
            mapping.cy = y;
            minX = maxX = x;
            minY = maxY = y;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    mapping.x0 = static_cast<int32_t>(minX);
    mapping.y0 = static_cast<int32_t>(minY);
    mapping.x1 = static_cast<int32_t>(maxX + 1.0f);
    mapping.y1 = static_cast<int32_t>(maxY + 1.0f);
    const int32_t d = owner != nullptr ? owner->GetDirection().x & 255 : MeshModel().direction & 255;
    mapping.direction = (64 - d) & 255;
    mapping.extents[0] = effect.m_rcSize.y1;
    mapping.extents[1] = -effect.m_rcSize.x0;
    mapping.extents[2] = effect.m_rcSize.y0;
    mapping.extents[3] = -effect.m_rcSize.x1;
    return mapping;
}

int32_t GroundTint(CGeneric* owner)
{
    if (owner == nullptr || (static_cast<uint16_t>(owner->GetPosition().z) >> 13 & 7) != 0 ||
        (owner->GetClassId() & PassiveClass) != PassiveClass)
        return 0;
    const CParRecord* type = owner->GetTypeRecord();
    const uint32_t flags = type != nullptr ? static_cast<uint32_t>(type->GetInt(CGeneric::FieldTypeWord)) : 0u;
    return (flags & GroundTintFlag) != 0 ? 1 : 0;
}

// A quad lying on the ground at a height above the world matrix, with the whole texture ((0, 0) at the corner
// (x0, y0)), drawn at once.
void DrawTunnelQuad(const CMeshEffect::Rect& r, float height, const Paint& paint)
{
    const ScreenPoint p0 = Project({r.x0, r.y1, height}, true);
    const ScreenPoint p1 = Project({r.x1, r.y1, height}, true);
    const ScreenPoint p2 = Project({r.x0, r.y0, height}, true);
    const ScreenPoint p3 = Project({r.x1, r.y0, height}, true);
    const GraphTriangleVertex c0 = Corner(p0, paint, 0.0f, 1.0f);
    const GraphTriangleVertex c1 = Corner(p1, paint, 1.0f, 1.0f);
    const GraphTriangleVertex c2 = Corner(p2, paint, 0.0f, 0.0f);
    const GraphTriangleVertex c3 = Corner(p3, paint, 1.0f, 0.0f);
    Triangle(c0, c1, c2, 1);
    Triangle(c2, c1, c3, 1);
}

// A light-map cell coordinate of a track's tunnel quad: raised by 0.1 when its fraction exceeds 0.9, truncated.
int32_t LightCell(float v)
{
    if (v - std::floor(v) > 0.9f)
        v += 0.1f;
    return static_cast<int32_t>(v);
}

void SelectGroundTexture(const CMeshEffect& effect, int32_t frame)
{
    if (effect.m_pTexture == nullptr)
        GraphDriver.GraphTextureEnable(0);
    else
        GraphTextureSelect(effect.m_pTexture, static_cast<uint32_t>(frame), 4096);
}

// Ground effects blend by their additive flag and write no depth while they draw.
void BeginGroundBlend(const CMeshEffect& effect)
{
    if (effect.m_bAdditive != 0)
        GraphDriver.GraphBlendAdd();
    else
        GraphDriver.GraphBlendAlpha();
    GraphDriver.GraphZWrite(0);
}

// A decal on the surface over the rectangle r, tinted like the ground under a passive owner that asks for it.
void DrawGroundDecal(const CMeshEffect& effect, const CMeshEffect::Rect& r, CGeneric* owner, float alpha)
{
    TerrainDecal decal;
    decal.mapping = GroundMapping(effect, r, owner);
    decal.alpha = alpha;
    decal.fog = effect.m_bAdditive == 0 ? 1 : 0;
    decal.tint = GroundTint(owner);
    GraphDriver.GraphDrawTerrainDecal(&decal);
}

} // namespace

int32_t CMeshEffect::BloodFrame(int32_t r, int32_t n)
{
    const auto pick = static_cast<int32_t>(static_cast<float>(r) / 32767.0f * static_cast<float>(n));
    // The largest draw would name the frame after the last.
    return std::max(0, std::min(pick, n - 1));
}

float& EffectTrackTunnelHeight()
{
    return g_trackTunnelHeight;
}

int32_t CMeshEffect::DrawLighting(CGeneric* owner, uint32_t flags)
{
    if (owner == nullptr)
        return 0;
    const MapPoint o = CellsOf(owner->GetPosition());
    const CCamera& camera = CProjection::GetCurrentCamera();
    const int32_t a = static_cast<int32_t>(camera.yawByte & 255);
    const CByte3& angles = owner->GetDirection();
    const int32_t b = (256 - angles.y) & 255;
    const int32_t c = angles.z & 255;
    const float sa = SinTable[a];
    const float ca = CosTable[a];
    const float sb = SinTable[b];
    const float cb = CosTable[b];
    const float sc = SinTable[c];
    const float cc = CosTable[c];
    Mat4 m;
    const float rows[3][3] = {{sa * cb, -ca * cb, -sb},
                              {ca * cc - sa * sb * sc, sa * cc + ca * sb * sc, -cb * sc},
                              {ca * sc + sa * sb * cc, sa * sc - ca * sb * cc, cb * cc}};
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            m.m[i][j] = rows[i][j];
    }
    m.m[3][0] = o.x;
    m.m[3][1] = o.y;
    m.m[3][2] = o.h;
    m.m[3][3] = 1.0f;
    WorldTransform.SetWorld(m);
    WorldTransform.angles[0] = static_cast<uint8_t>(a);
    WorldTransform.angles[1] = angles.y;
    WorldTransform.angles[2] = angles.z;
    MeshModelAngles& model = MeshModel();
    model.direction = a;
    model.pitch = angles.y;
    model.roll = angles.z;
    MeshTransforms().flatBrightness = 1.0f;
    CShort3 target;
    owner->GetTargetPoint(target);
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame == -1)
        return 0;
    const MapPoint t = CellsOf(target);
    const float top = t.h + BoltHeight;
    const float sx = m_fHalfWidth * ca;
    const float sy = m_fHalfWidth * sa;
    const uint32_t seed = static_cast<uint32_t>(static_cast<uint16_t>(target.x)) *
                          static_cast<uint32_t>(static_cast<uint16_t>(target.y)) * g_nGameTick.load();
    FrameSeedRandom(seed);
    float jitter[BoltRows][2] = {};
    for (int32_t i = 1; i <= 15; ++i)
    {
        const float l = static_cast<float>((FrameRand() & RandomMask) - RandomOffset);
        jitter[i][0] = jitter[i - 1][0] + sx * l / 16.0f;
        jitter[i][1] = jitter[i - 1][1] + sy * l / 16.0f;
    }
    for (int32_t i = 16; i < BoltRows - 1; ++i)
    {
        jitter[i][0] = jitter[30 - i][0];
        jitter[i][1] = jitter[30 - i][1];
    }
    Vec3 rowB[BoltRows];
    Vec3 rowA[BoltRows];
    for (int32_t i = 0; i < BoltRows; ++i)
    {
        const float height = i == 0 ? top : i == BoltRows - 1 ? t.h : top - BoltHeight * static_cast<float>(i) / 31.0f;
        rowB[i] = {t.x + jitter[i][0] + sx, t.y + jitter[i][1] + sy, height};
        rowA[i] = {t.x + jitter[i][0] - sx, t.y + jitter[i][1] - sy, height};
    }
    DrawBoltStrip(*this, rowB, rowA, BoltRows, AtlasCellOf(*this, frame),
                  BoltPaint(*this, owner, AlphaOf(owner, f), flags));
    return 0;
}

int32_t CMeshEffect::DrawElectricalCannon(CGeneric* owner, uint32_t flags)
{
    if (owner == nullptr)
        return 0;
    MeshTransforms().flatBrightness = 1.0f;
    CShort3 target;
    owner->GetTargetPoint(target);
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame == -1)
        return 0;
    const CShort3& p = owner->GetPosition();
    const int32_t x = static_cast<uint16_t>(p.x);
    const int32_t y = static_cast<uint16_t>(p.y);
    const int32_t tx = static_cast<uint16_t>(target.x);
    const int32_t ty = static_cast<uint16_t>(target.y);
    const int32_t n = std::clamp(std::abs(y - ty) / 64 + std::abs(x - tx) / 64, 5, 15);
    const int32_t rows = 2 * n + 1;
    const MapPoint o = CellsOf(p);
    const MapPoint t = CellsOf(target);
    const float dx = t.x - o.x;
    const float dy = t.y - o.y;
    const float dh = t.h - o.h;
    const float w = static_cast<float>(rows);
    const int32_t d = owner->GetDirection().x & 255;
    const float sx = m_fHalfWidth * CosTable[d];
    const float sy = m_fHalfWidth * SinTable[d];
    FrameSeedRandom(static_cast<uint32_t>(y) * static_cast<uint32_t>(x) * g_nGameTick.load());
    float jitter[MaxBoltRows][2] = {};
    for (int32_t i = 1; i <= n; ++i)
    {
        const float l = static_cast<float>((FrameRand() & RandomMask) - RandomOffset) / 16.0f;
        jitter[i][0] = jitter[i - 1][0] + l * (dy * 0.5f / w);
        jitter[i][1] = jitter[i - 1][1] + l * (-dx * 0.5f / w);
    }
    for (int32_t i = n + 1; i < 2 * n; ++i)
    {
        jitter[i][0] = jitter[2 * n - i][0];
        jitter[i][1] = jitter[2 * n - i][1];
    }
    Vec3 rowB[MaxBoltRows];
    Vec3 rowA[MaxBoltRows];
    for (int32_t i = 0; i < rows; ++i)
    {
        const float k = i == 0 ? 0.0f : i == 2 * n ? 1.0f : static_cast<float>(i) / w;
        const float cx = o.x + dx * k + jitter[i][0];
        const float cy = o.y + dy * k + jitter[i][1];
        const float ch = o.h + dh * k;
        rowB[i] = {cx + sx, cy + sy, ch};
        rowA[i] = {cx - sx, cy - sy, ch};
    }
    DrawBoltStrip(*this, rowB, rowA, rows, AtlasCellOf(*this, frame),
                  BoltPaint(*this, owner, AlphaOf(owner, f), flags));
    return 0;
}

int32_t CMeshEffect::DrawMappedExplosion(CGeneric* owner)
{
    MeshTransforms().flatBrightness = 1.0f;
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame < 0)
        return 0;
    SelectGroundTexture(*this, frame);
    BeginGroundBlend(*this);
    Paint paint;
    for (int32_t i = 0; i < 3; ++i)
        paint.colour[i] = m_clColor[i] * ColourUnit();
    paint.colour[3] = AlphaOf(owner, f);
    const Rect r = Between(m_rcSize, m_rcSize2, f);
    if (!Underground())
    {
        MappedTexture mapped;
        mapped.mapping = GroundMapping(*this, r, owner);
        std::copy(paint.colour, paint.colour + 4, mapped.color);
        mapped.fog = m_bAdditive == 0 ? 1 : 0;
        GraphDriver.GraphDrawMappedTexture(&mapped);
    }
    else
    {
        paint.fog = owner != nullptr ? FogUnderWorld() : 255.0f;
        DrawTunnelQuad(r, MappedTunnelHeight, paint);
    }
    GraphDriver.GraphZWrite(1);
    GraphDriver.GraphBlendOff();
    RestoreTexturing();
    return 0;
}

int32_t CMeshEffect::DrawTrack(CGeneric* owner)
{
    MeshTransforms().flatBrightness = 1.0f;
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame < 0)
        return 0;
    SelectGroundTexture(*this, frame);
    BeginGroundBlend(*this);
    const float alpha = AlphaOf(owner, f);
    const Rect r = Between(m_rcSize, m_rcSize2, f);
    if (!Underground())
    {
        DrawGroundDecal(*this, r, owner, alpha);
    }
    else
    {
        const Mat4& m = WorldTransform.GetWorld();
        const int32_t X0 = LightCell(m.m[3][0] + r.x0);
        const int32_t X1 = LightCell(m.m[3][0] + r.x1);
        const int32_t Y0 = LightCell(m.m[3][1] + r.y0);
        const int32_t Y1 = LightCell(m.m[3][1] + r.y1);
        // The light-map cells of the corners (x1, y1), (x1, y0), (x0, y1), (x0, y0) by the quadrant of the
        // object's direction.
        const int32_t cells[4][4][2] = {{{X0, Y1}, {X1, Y1}, {X0, Y0}, {X1, Y0}},
                                        {{X1, Y1}, {X1, Y0}, {X0, Y1}, {X0, Y0}},
                                        {{X1, Y0}, {X0, Y0}, {X1, Y1}, {X0, Y1}},
                                        {{X0, Y0}, {X0, Y1}, {X1, Y0}, {X1, Y1}}};
        const int32_t q = (MeshModel().direction & 255) / 64;
        Paint paints[4];
        for (int32_t i = 0; i < 4; ++i)
        {
            const LightMapSample light =
                SampleLightMap(static_cast<float>(cells[q][i][0]), static_cast<float>(cells[q][i][1]));
            std::copy(light.color, light.color + 3, paints[i].colour);
            paints[i].colour[3] = alpha;
            paints[i].fog = light.fog;
        }
        const float c = g_trackTunnelHeight;
        const ScreenPoint p11 = Project({r.x1, r.y1, c}, true);
        const ScreenPoint p10 = Project({r.x1, r.y0, c}, true);
        const ScreenPoint p01 = Project({r.x0, r.y1, c}, true);
        const ScreenPoint p00 = Project({r.x0, r.y0, c}, true);
        const GraphTriangleVertex c11 = Corner(p11, paints[0], 1.0f, 0.0f);
        const GraphTriangleVertex c10 = Corner(p10, paints[1], 1.0f, 1.0f);
        const GraphTriangleVertex c01 = Corner(p01, paints[2], 0.0f, 0.0f);
        const GraphTriangleVertex c00 = Corner(p00, paints[3], 0.0f, 1.0f);
        const int32_t batch = g_nGameState.load() == GameStateEditor ? 0 : 1;
        Triangle(c11, c01, c10, batch);
        Triangle(c10, c01, c00, batch);
    }
    GraphDriver.GraphZWrite(1);
    GraphDriver.GraphBlendOff();
    RestoreTexturing();
    return 0;
}

int32_t CMeshEffect::DrawBlood(CGeneric* owner)
{
    MeshTransforms().flatBrightness = 1.0f;
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame < 0)
        return 0;
    int32_t chosen = 0;
    CMapObject* map = owner != nullptr ? owner->AsMapObject() : nullptr;
    if (map != nullptr)
    {
        if (map->GetEffectFrame() == -1)
        {
            FrameSeedRandom(ReadTickCount());
            const int32_t r = FrameRand();
            map->SetEffectFrame(BloodFrame(r, m_pTexture != nullptr ? m_pTexture->GetFrameCount() : 0));
        }
        chosen = map->GetEffectFrame();
    }
    SelectGroundTexture(*this, chosen);
    BeginGroundBlend(*this);
    const float alpha = AlphaOf(owner, f);
    const Rect r = Between(m_rcSize, m_rcSize2, f);
    if (!Underground())
    {
        DrawGroundDecal(*this, r, owner, alpha);
    }
    else
    {
        Paint paint;
        paint.colour[3] = alpha;
        paint.fog = owner != nullptr ? FogUnderWorld() : 255.0f;
        DrawTunnelQuad(r, MappedTunnelHeight, paint);
    }
    GraphDriver.GraphZWrite(1);
    GraphDriver.GraphBlendOff();
    RestoreTexturing();
    return 0;
}

int32_t CMeshEffect::DrawScaleableObject(CGeneric* owner, int32_t detail)
{
    if (m_pMesh == nullptr)
        m_pMesh = CMeshCache::Get(m_strMesh.c_str(), -1);
    if (m_pMesh == nullptr)
        return 0;
    auto* mesh = m_pMesh->GetKind() == KindStatic ? dynamic_cast<CStaticMesh*>(m_pMesh) : nullptr;
    if (mesh == nullptr)
    {
        if (!m_bMeshKindReported)
        {
            m_bMeshKindReported = true;
            TraceLog("Effect %s: mesh %s is not a static mesh and is not drawn\n", m_strName.c_str(),
                     m_strMesh.c_str());
        }
        return 0;
    }
    MeshTransformState& state = MeshTransforms();
    const uint32_t selector = state.appearance;
    float f = 0.0f;
    float g = 1.0f;
    const int32_t frame = GetFrame(owner, f, g);
    if (frame < 0)
        return 0;
    state.appearance = static_cast<uint32_t>(frame);
    SelectGroundTexture(*this, frame);
    MeshTransformDesc desc;
    for (int32_t i = 0; i < 3; ++i)
        desc.color[i] = m_clColor[i] * ColourUnit();
    desc.color[3] = AlphaOf(owner, f);
    desc.fogOverride = -1.0f;
    const float k = m_fScaleStart * g + m_fScaleEnd * f;
    Mat4 m = WorldTransform.GetWorld();
    for (int32_t i = 0; i < 3; ++i)
    {
        for (int32_t j = 0; j < 3; ++j)
            m.m[i][j] *= k;
    }
    WorldTransform.SetWorld(m);
    GraphDriver.GraphTextureWrap(0);
    GraphDriver.GraphZWrite(0);
    if (m_bAdditive != 0)
    {
        GraphDriver.GraphBlendAdd();
        desc.fogOverride = 255.0f;
    }
    else
        GraphDriver.GraphBlendAlpha();
    CTextureManager* manager = CTextureManager::Current();
    if (manager != nullptr)
        manager->SetFrozen(true);
    const CStaticMesh* base = mesh->GetBaseMesh() != nullptr ? mesh->GetBaseMesh() : mesh;
    const CMeshObject& o = base->m_root;
    int32_t level = o.m_nLodCount < 2 ? 0 : GetDrawTypeLod(std::min(detail + 1, MeshLodCount - 1));
    level = std::clamp(level, 0, MeshLodCount - 1);
    // Meshes on the device keep one level on the processor: that one is drawn when the chosen one is not kept.
    for (int32_t l = 0; o.m_aVertices[level].GetSize() == 0 && l < MeshLodCount; ++l)
        level = l;
    const CMeshVertexArray& vertices = o.m_aVertices[level];
    desc.vertices = vertices.GetData();
    desc.vertexCount = std::min(vertices.m_nUsed, vertices.GetSize());
    desc.textureFlags = m_pTexture != nullptr ? m_pTexture->m_flags & 0xFF : 0;
    if (desc.vertexCount > 0)
    {
        GraphDriver.GraphTransformMeshAnimUV(&desc);
        MeshDrawDesc draw;
        draw.texture = m_pTexture;
        draw.faces = {o.m_aFaces[level].GetData(), o.m_aFaces[level].GetSize()};
        draw.passMask = 1;
        draw.first = 0;
        draw.end = -1;
        GraphDriver.GraphDrawMesh(&draw);
    }
    GraphDriver.GraphBlendOff();
    GraphDriver.GraphZWrite(1);
    GraphDriver.GraphTextureWrap(1);
    if (manager != nullptr)
        manager->SetFrozen(false);
    state.appearance = selector;
    RestoreTexturing();
    return 0;
}
