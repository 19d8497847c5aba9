#include "graphics/device/MeshTransforms.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CTimerTable.h"
#include "core/ConsoleNames.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/ProjectionState.h"
#include "graphics/device/CWorldTransform.h"
#include "graphics/device/GraphDevice.h"
#include "graphics/device/PendingEntries.h"
#include "graphics/device/ScreenVertex.h"
#include "graphics/meshes/CMeshVertex.h"
#include "graphics/resources/CMatrix4.h"
#include "graphics/setup/GraphSetup.h"
#include "graphics/terrain/TerrainState.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

constexpr float ScreenMargin = 200.0f;
constexpr float NearestDepth = 0.001f;
constexpr uint16_t NoLink = 0xFFFF;
constexpr uint32_t NoFog = 0xFF000000;
constexpr float TunnelGround = -100.0f;
constexpr float HeightUnit = 0.00390625f;
constexpr uint32_t HeightMask = 0x1FFF;
// Coordinates are limited before they become integers, so that damaged placements stay defined.
constexpr float CoordinateLimit = 1.0e6f;

enum : int32_t
{
    RecordLightR = 0,
    RecordBrightness = 3,
    RecordFog = 4,
    RecordFactor = 5,
    RecordX = 6,
    RecordY = 7,
    RecordDepth = 8,
};

// Round half to even for |value| below 2^22 (adding and taking away 1.5 x 2^23 leaves the integer part in the
// default rounding mode); larger values are limited first, so the result stays defined.
float RoundEven(float value)
{
    constexpr float Shift = 12582912.0f;
    const float limited = std::min(std::max(-4194304.0f, value), 4194304.0f);
    const float shifted = limited + Shift;
    return shifted - Shift;
}

// A colour channel 0..255, rounded half to even (not a number gives 0).
uint32_t ColorByte(float value)
{
    constexpr float Shift = 12582912.0f;
    const float limited = std::min(std::max(0.0f, value), 255.0f);
    return static_cast<uint32_t>(static_cast<int32_t>((limited + Shift) - Shift));
}

float Clamp01(float value)
{
    return std::min(std::max(0.0f, value), 1.0f);
}

uint32_t FogWord(float fog)
{
    return ColorByte(fog) << 24;
}

int32_t ToIndex(float value)
{
    return static_cast<int32_t>(std::min(std::max(-CoordinateLimit, value), CoordinateLimit));
}

// The screen arrays hold at least n entries.
bool Reserve(int32_t n)
{
    if (n <= 0)
        return false;
    ScreenArrays& screen = Screen();
    if (screen.vertices.GetSize() < n)
        screen.vertices.SetSize(n, -1, 0);
    if (screen.clip.GetSize() < n)
        screen.clip.SetSize(n, -1, 0);
    return true;
}

// Projection of object points through the world-view-projection matrix onto the viewport.
struct Projector
{
    Mat4 m;
    float scaleX, scaleY, offsetX, offsetY;
    float depthScale, depthOffset;
    float right, bottom;

    Projector()
    {
        m = WorldTransform.GetWorldViewProjection();
        const ViewportTransform& v = Projection().viewport;
        scaleX = v.scaleX;
        scaleY = v.scaleY;
        offsetX = v.halfWidth;
        offsetY = v.halfHeight;
        const GraphDeviceState& device = GraphDevice();
        depthScale = device.depthScale;
        depthOffset = device.depthOffset;
        const GraphSetupState& setup = GraphSetupData();
        right = setup.screenWidthF + ScreenMargin;
        bottom = setup.screenHeightF + ScreenMargin;
    }

    // Screen x, y and depth into the record; answers the off-screen flag.
    int32_t Project(const Vec3& p, ClipRecord& record, float nearest) const
    {
        const float X = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        const float Y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        const float Z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
        const float W = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        const float q = 1.0f / W;
        const float x = scaleX * (X * q) + offsetX;
        const float y = scaleY * (Y * q) + offsetY;
        const float d = Z * q;
        record.values[RecordX] = x;
        record.values[RecordY] = y;
        record.values[RecordDepth] = d;
        const bool off = x < -ScreenMargin || y < -ScreenMargin || x > right || y > bottom || d > 1.0f || d < nearest;
        return off ? 1 : 0;
    }
};

// World x and y of an object point.
void WorldXY(const Mat4& w, const Vec3& p, float& wx, float& wy)
{
    wx = p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0];
    wy = p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1];
}

// The light map's cells around a cell: the next one in the row and the ones of the next row. At the map's last
// column and row the cell itself stands in for the missing neighbours.
void Accumulate(LightMapSample& s, const TerrainVertexLight& c, float weight)
{
    s.color[0] += weight * c.added[0];
    s.color[1] += weight * c.added[1];
    s.color[2] += weight * c.added[2];
    s.brightness += weight * c.brightness;
    s.fog += weight * c.fog;
}

LightMapSample Interpolate(const TerrainVertexLight* l, int32_t cell, int32_t right, int32_t down, int32_t diagonal,
                           float fx, float fy)
{
    LightMapSample s;
    s.brightness = 0.0f;
    s.fog = 0.0f;
    switch (LightMapMode(l[cell]))
    {
    case 1:
        Accumulate(s, l[cell], 1.0f - fy);
        Accumulate(s, l[down], fy);
        break;
    case 2:
        Accumulate(s, l[cell], 1.0f - fx);
        Accumulate(s, l[right], fx);
        break;
    case 3:
        Accumulate(s, l[cell], 1.0f);
        break;
    default:
        Accumulate(s, l[cell], (1.0f - fx) * (1.0f - fy));
        Accumulate(s, l[right], fx * (1.0f - fy));
        Accumulate(s, l[down], (1.0f - fx) * fy);
        Accumulate(s, l[diagonal], fx * fy);
        break;
    }
    return s;
}

bool HasLightMap(const DeviceTerrainState& map)
{
    return map.width > 0 && map.rows > 0 &&
           map.lights.size() >= static_cast<size_t>(map.width) * static_cast<size_t>(map.rows);
}

// The effect transform's sample: the cell number is clamped as a whole, not per axis.
LightMapSample SampleLightMapFlat(float wx, float wy)
{
    const DeviceTerrainState& map = DeviceTerrain();
    if (!HasLightMap(map))
        return {};
    const float ix = RoundEven(wx - 0.5f);
    const float iy = RoundEven(wy - 0.5f);
    const int32_t last = map.width * map.rows - 1;
    const int64_t raw = static_cast<int64_t>(ToIndex(iy) - map.y0) * map.width - map.x0 + ToIndex(ix);
    const int32_t cell = static_cast<int32_t>(std::clamp<int64_t>(raw, 0, last));
    const int32_t right = std::min(cell + 1, last);
    const int32_t down = std::min(cell + map.width, last);
    const int32_t diagonal = std::min(cell + map.width + 1, last);
    return Interpolate(map.lights.data(), cell, right, down, diagonal, wx - ix, wy - iy);
}

// The position owner of vertex i (itself when the link is damaged).
int32_t OwnerOf(const CMeshVertex* v, int32_t i, int32_t n)
{
    const int32_t o = static_cast<uint16_t>(v[i].positionHead);
    return o < n ? o : i;
}

// Fills the screen vertex of every vertex from its position owner: position, depth, fog and off-screen flag.
void CopyFromOwners(const CMeshVertex* v, int32_t n, const Projector& p, bool fogged)
{
    ScreenVertex* out = Screen().vertices.GetData();
    ClipRecord* clip = Screen().clip.GetData();
    for (int32_t i = 0; i < n; ++i)
    {
        const ClipRecord& r = clip[OwnerOf(v, i, n)];
        ScreenVertex& s = out[i];
        s.x = r.values[RecordX];
        s.y = r.values[RecordY];
        s.z = r.values[RecordDepth] * p.depthScale + p.depthOffset;
        s.rhw = 1.0f;
        s.specular = fogged ? FogWord(r.values[RecordFog]) : NoFog;
        clip[i].offScreen = r.offScreen;
    }
}

void ScrollTextureCoordinates(const CMeshVertex* v, int32_t n, uint32_t flags, uint32_t counter, bool both)
{
    ScreenVertex* out = Screen().vertices.GetData();
    float offset = 0.0f;
    if ((flags & MeshTextureScroll4) != 0)
        offset = static_cast<float>((counter >> 3) & 3) * 0.25f;
    if ((flags & MeshTextureScroll64) != 0 && (both || (flags & MeshTextureScroll4) == 0))
        offset += static_cast<float>(counter & 63) * 0.015625f;
    for (int32_t i = 0; i < n; ++i)
    {
        out[i].u = v[i].u + offset;
        out[i].v = v[i].v;
    }
}

// N.L of every vertex with the light direction turned into object space; vertices with an earlier twin normal copy
// its factor.
void DiffuseFactors(const CMeshVertex* v, int32_t n)
{
    const GraphSetupState& setup = GraphSetupData();
    const Mat4& w = WorldTransform.GetWorld();
    const float* L = setup.lightDirection;
    float l[3];
    for (int32_t r = 0; r < 3; ++r)
        l[r] = L[0] * w.m[r][0] + L[1] * w.m[r][1] + L[2] * w.m[r][2];
    ClipRecord* clip = Screen().clip.GetData();
    for (int32_t i = 0; i < n; ++i)
    {
        const uint16_t owner = static_cast<uint16_t>(v[i].sameNormal);
        if (owner != NoLink && owner < i)
        {
            clip[i].values[RecordFactor] = clip[owner].values[RecordFactor];
            continue;
        }
        const float f = v[i].normal.x * l[0] + v[i].normal.y * l[1] + v[i].normal.z * l[2];
        clip[i].values[RecordFactor] = f > 0.0f ? f : 0.0f;
    }
}

// Steps 2 to 5 of the game-view and preview transforms; the game view also samples the light map and keeps the
// screen bounds of the position owners.
struct Bounds
{
    float minX = 10000.0f;
    float minY = 10000.0f;
    float maxX = -10000.0f;
    float maxY = -10000.0f;
};

void TransformOwners(const CMeshVertex* v, int32_t n, const Projector& p, bool lightMap, Bounds& bounds)
{
    ClipRecord* clip = Screen().clip.GetData();
    const Mat4& world = WorldTransform.GetWorld();
    const float weight = MeshTransforms().lightMapWeight;
    // The chain reaches every owner once; a damaged chain stops after n steps.
    int32_t i = 0;
    for (int32_t steps = 0; steps < n && i < n; ++steps)
    {
        ClipRecord& r = clip[i];
        if (lightMap)
        {
            float wx;
            float wy;
            WorldXY(world, v[i].position, wx, wy);
            const LightMapSample s = SampleLightMap(wx, wy);
            r.values[RecordLightR] = s.color[0] * weight;
            r.values[RecordLightR + 1] = s.color[1] * weight;
            r.values[RecordLightR + 2] = s.color[2] * weight;
            r.values[RecordBrightness] = s.brightness;
            r.values[RecordFog] = s.fog;
        }
        r.offScreen = p.Project(v[i].position, r, NearestDepth);
        if (lightMap)
        {
            const float x = r.values[RecordX];
            const float y = r.values[RecordY];
            bounds.minX = std::min(bounds.minX, x);
            bounds.maxX = std::max(bounds.maxX, x);
            bounds.minY = std::min(bounds.minY, y);
            bounds.maxY = std::max(bounds.maxY, y);
        }
        const uint16_t next = static_cast<uint16_t>(v[i].nextHead);
        if (next == NoLink)
            break;
        i = next;
    }
}

} // namespace

MeshTransformState& MeshTransforms()
{
    static MeshTransformState state;
    return state;
}

int32_t LightMapMode(const TerrainVertexLight& light)
{
    return std::bit_cast<int32_t>(light.edge);
}

LightMapSample SampleLightMap(float wx, float wy)
{
    const DeviceTerrainState& map = DeviceTerrain();
    if (!HasLightMap(map))
        return {};
    const float ix = RoundEven(wx - 0.5f);
    const float iy = RoundEven(wy - 0.5f);
    const int32_t cx = std::clamp(ToIndex(ix) - map.x0, 0, map.width - 1);
    const int32_t cy = std::clamp(ToIndex(iy) - map.y0, 0, map.rows - 1);
    const int32_t cell = cy * map.width + cx;
    const int32_t right = cx + 1 < map.width ? cell + 1 : cell;
    const int32_t down = cy + 1 < map.rows ? cell + map.width : cell;
    const int32_t diagonal = cy + 1 < map.rows ? right + map.width : right;
    return Interpolate(map.lights.data(), cell, right, down, diagonal, wx - ix, wy - iy);
}

float MeshGroundHeight(float x, float y)
{
    const int32_t cx = std::clamp(ToIndex(RoundEven(x)), 0, CCellLayers::Size - 1);
    const int32_t cy = std::clamp(ToIndex(RoundEven(y)), 0, CCellLayers::Size - 1);
    return static_cast<float>(CellLayers().height[CellIndex(cx, cy)] & HeightMask) * HeightUnit;
}

namespace
{

// The steps the lit transforms share: screen positions (with the screen bounds when asked), scrolled texture
// coordinates and the diffuse factors. False when there is nothing to transform.
bool TransformForLighting(const MeshTransformDesc* mesh, bool trackBounds, Bounds& bounds)
{
    MeshTransformState& state = MeshTransforms();
    const int32_t n = mesh->vertexCount;
    state.vertexCount = n;
    if (!Reserve(n) || mesh->vertices == nullptr)
        return false;
    const CMeshVertex* v = mesh->vertices;
    const Projector projector;
    {
        CTimerScope timer(GetMeshPipelineTimer(TimerCalcObjectVertices));
        TransformOwners(v, n, projector, trackBounds, bounds);
        CopyFromOwners(v, n, projector, trackBounds);
    }
    {
        CTimerScope timer(GetMeshPipelineTimer(TimerTextureAnimation));
        ScrollTextureCoordinates(v, n, mesh->textureFlags, state.currentFrame, false);
    }
    {
        CTimerScope timer(GetMeshPipelineTimer(TimerCalcObjectNormals));
        DiffuseFactors(v, n);
    }
    return true;
}

} // namespace

int32_t GraphTransformMeshView(const MeshTransformDesc* mesh)
{
    CTimerScope whole(GetMeshPipelineTimer(TimerCalcObjects));
    MeshTransformState& state = MeshTransforms();
    Bounds bounds;
    if (!TransformForLighting(mesh, true, bounds))
        return 0;
    const int32_t n = mesh->vertexCount;
    const CMeshVertex* v = mesh->vertices;
    {
        CTimerScope timer(GetMeshPipelineTimer(TimerCalcObjectLights));
        const GraphSetupState& setup = GraphSetupData();
        const Mat4& world = WorldTransform.GetWorld();
        float ground = MeshGroundHeight(world.m[3][0], world.m[3][1]) - world.m[3][2];
        if (CProjection::GetCurrentCamera().tunnel != 0)
            ground = TunnelGround;
        ScreenVertex* out = Screen().vertices.GetData();
        const ClipRecord* clip = Screen().clip.GetData();
        const float F = state.flatBrightness;
        if ((mesh->textureFlags & MeshTextureFlat) != 0)
        {
            for (int32_t i = 0; i < n; ++i)
            {
                const float B = clip[OwnerOf(v, i, n)].values[RecordBrightness];
                const float t = ground - v[i].position.z;
                const float g = t <= 0.0f ? F * B : std::max(0.0f, (1.0f - t) * F) * B;
                out[i].diffuse = 0xFF000000u | ColorByte(g) * 0x010101u;
            }
        }
        else
        {
            const float sun[3] = {setup.sun[0], setup.sun[1], setup.sun[2]};
            const float ambient[3] = {setup.meshAmbient[0], setup.meshAmbient[1], setup.meshAmbient[2]};
            const float* deepAmbient = setup.undergroundAmbient;
            const float* deepSun = setup.undergroundSun;
            for (int32_t i = 0; i < n; ++i)
            {
                const float* owner = clip[OwnerOf(v, i, n)].values;
                const float B = owner[RecordBrightness];
                const float f = clip[i].values[RecordFactor];
                const float t = ground - v[i].position.z;
                float c[3];
                if (t <= 0.0f)
                {
                    c[0] = sun[0] * f + ambient[0] + owner[RecordLightR];
                    c[1] = sun[1] * f + ambient[1] + owner[RecordLightR + 1];
                    c[2] = sun[2] * f + ambient[2] + owner[RecordLightR + 2];
                }
                else
                {
                    for (int32_t ch = 0; ch < 3; ++ch)
                        c[ch] = ambient[ch] + (deepAmbient[ch] - ambient[ch]) * t +
                                (sun[ch] + (deepSun[ch] - sun[ch]) * t) * f + owner[RecordLightR + ch];
                }
                out[i].diffuse = 0xFF000000u | ColorByte(Clamp01(c[0]) * B) << 16 |
                                 ColorByte(Clamp01(c[1]) * B) << 8 | ColorByte(Clamp01(c[2]) * B);
            }
        }
    }
    const ProjectionState& camera = Projection();
    return bounds.minX <= camera.cursorX && camera.cursorX <= bounds.maxX && bounds.minY <= camera.cursorY &&
                   camera.cursorY <= bounds.maxY
               ? 1
               : 0;
}

int32_t GraphTransformMeshTimed(const MeshTransformDesc* mesh)
{
    CTimerScope whole(GetMeshPipelineTimer(TimerCalcObjects));
    MeshTransformState& state = MeshTransforms();
    Bounds unused;
    if (!TransformForLighting(mesh, false, unused))
        return 1;
    const int32_t n = mesh->vertexCount;
    {
        CTimerScope timer(GetMeshPipelineTimer(TimerCalcObjectLights));
        const GraphSetupState& setup = GraphSetupData();
        ScreenVertex* out = Screen().vertices.GetData();
        const ClipRecord* clip = Screen().clip.GetData();
        const bool flat = (mesh->textureFlags & MeshTextureFlat) != 0;
        const uint32_t grey = ColorByte(255.0f * state.flatBrightness);
        for (int32_t i = 0; i < n; ++i)
        {
            if (flat)
            {
                out[i].diffuse = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
                continue;
            }
            const float f = clip[i].values[RecordFactor];
            uint32_t word = 0xFF000000u;
            for (int32_t ch = 0; ch < 3; ++ch)
            {
                const float c = std::clamp(setup.sun[ch] * f + setup.meshAmbient[ch], 0.0f, 1.0f);
                word |= ColorByte(255.0f * c) << (16 - 8 * ch);
            }
            out[i].diffuse = word;
        }
    }
    return 1;
}

int32_t GraphTransformMeshAnimUV(const MeshTransformDesc* mesh)
{
    MeshTransformState& state = MeshTransforms();
    const int32_t n = mesh->vertexCount;
    state.vertexCount = n;
    if (!Reserve(n) || mesh->vertices == nullptr)
        return 1;
    const CMeshVertex* v = mesh->vertices;
    const Projector projector;
    const Mat4& world = WorldTransform.GetWorld();
    ScreenVertex* out = Screen().vertices.GetData();
    ClipRecord* clip = Screen().clip.GetData();
    const uint32_t diffuse = (ColorByte(mesh->color[3]) << 24) | (ColorByte(mesh->color[0]) << 16) |
                             (ColorByte(mesh->color[1]) << 8) | ColorByte(mesh->color[2]);
    for (int32_t i = 0; i < n; ++i)
    {
        ClipRecord& r = clip[i];
        float wx;
        float wy;
        WorldXY(world, v[i].position, wx, wy);
        const LightMapSample s = SampleLightMapFlat(wx, wy);
        r.values[RecordBrightness] = s.brightness;
        r.values[RecordFog] = s.fog;
        r.offScreen = projector.Project(v[i].position, r, 0.0f);
        ScreenVertex& sv = out[i];
        sv.x = r.values[RecordX];
        sv.y = r.values[RecordY];
        sv.z = r.values[RecordDepth] * projector.depthScale + projector.depthOffset;
        sv.rhw = 1.0f;
        sv.specular = FogWord(mesh->fogOverride > 0.0f ? mesh->fogOverride : s.fog);
        sv.diffuse = diffuse;
    }
    ScrollTextureCoordinates(v, n, mesh->textureFlags, state.currentFrame, true);
    return 1;
}

int32_t GraphTransformBones(const MeshBonesDesc* skin)
{
    MeshTransformState& state = MeshTransforms();
    const int32_t n = skin->vertexCount;
    state.vertexCount = n;
    if (!Reserve(n) || skin->vertices == nullptr)
        return 1;
    const CMeshVertex* v = skin->vertices;
    ScreenVertex* out = Screen().vertices.GetData();
    ClipRecord* clip = Screen().clip.GetData();
    const Mat4& world = WorldTransform.GetWorld();
    {
        CTimerScope timer(state.bonesTimer);
        CMatrix4 m(world);
        m.Multiply(skin->bone);
        for (int32_t k = 0; k < skin->count; ++k)
        {
            const int32_t j = skin->indices[k];
            if (j < 0 || j >= n)
                continue;
            const Vec4 p = TransformPoint(v[j].position, m);
            clip[j].values[RecordX] = p.x;
            clip[j].values[RecordY] = p.y;
            clip[j].values[RecordDepth] = p.z;
            const float w = skin->weights[k];
            out[j].x += w * p.x;
            out[j].y += w * p.y;
            out[j].z += w * p.z;
        }
    }
    float fog = 255.0f;
    const DeviceTerrainState& map = DeviceTerrain();
    if (HasLightMap(map))
    {
        const int32_t cx = std::clamp(ToIndex(world.m[3][0]) - map.x0, 0, map.width - 1);
        const int32_t cy = std::clamp(ToIndex(world.m[3][1]) - map.y0, 0, map.rows - 1);
        fog = map.lights[static_cast<size_t>(cy * map.width + cx)].fog;
    }
    const uint32_t specular = static_cast<uint32_t>(std::clamp(ToIndex(fog), 0, 255)) << 24;
    const float* ambient = GraphSetupData().meshAmbient;
    const uint32_t diffuse =
        0xFF000000u | (ColorByte(ambient[0] * 255.0f) << 16) | (ColorByte(ambient[1] * 255.0f) << 8) |
        ColorByte(ambient[2] * 255.0f);
    for (int32_t i = 0; i < n; ++i)
    {
        out[i].specular = specular;
        out[i].diffuse = diffuse;
        out[i].rhw = 1.0f;
        out[i].u = v[i].u;
        out[i].v = v[i].v;
    }
    return 1;
}

void RegisterMeshTransformTimers()
{
    CTimerTable::Instance().Register("Bones_Translate_1", &MeshTransforms().bonesTimer);
}

void RegisterMeshTransformConsoleEntries()
{
    CConsoleVar weight;
    weight.InitFloat(ConsoleNames::GraphLightMapWeight, &MeshTransforms().lightMapWeight)
        .SetHelp("How much of the terrain light map's colour meshes take.");
    RegisterConsoleVar(weight);
}
