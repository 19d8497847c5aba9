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
#include <cstddef>
#include <cstring>
#include <vector>

#include <emmintrin.h>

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

// Adding and taking away 1.5 x 2^23 leaves the integer part of a value below 2^22, rounded half to even in the
// default rounding mode.
constexpr float RoundingShift = 12582912.0f;
constexpr float RoundingLimit = 4194304.0f;

// The clamps below are written as SSE minimum and maximum with their operands in the order that gives exactly
// std::min(std::max(low, v), high): max(v, low) answers low for not a number and +0 for -0, min(high, v) answers v
// unless v > high. The four-lane forms do the same per lane.
[[gnu::always_inline]] inline __m128 Clamp4(__m128 v, __m128 low, __m128 high)
{
    return _mm_min_ps(high, _mm_max_ps(v, low));
}

[[gnu::always_inline]] inline float ClampLane(float v, float low, float high)
{
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(high), _mm_max_ss(_mm_set_ss(v), _mm_set_ss(low))));
}

// Round half to even for |value| below 2^22; larger values are limited first, so the result stays defined.
float RoundEven(float value)
{
    const float shifted = ClampLane(value, -RoundingLimit, RoundingLimit) + RoundingShift;
    return shifted - RoundingShift;
}

// A colour channel 0..255, rounded half to even (not a number gives 0).
[[gnu::always_inline]] inline uint32_t ColorByte(float value)
{
    // Converting in the default rounding mode rounds half to even.
    return static_cast<uint32_t>(_mm_cvtss_si32(_mm_set_ss(ClampLane(value, 0.0f, 255.0f))));
}

uint32_t FogWord(float fog)
{
    return ColorByte(fog) << 24;
}

int32_t ToIndex(float value)
{
    return static_cast<int32_t>(ClampLane(value, -CoordinateLimit, CoordinateLimit));
}

// The set-up every transform shares: records the vertex count and makes the screen arrays hold at least n entries.
// False when there is nothing to transform.
bool BeginTransform(const CMeshVertex* vertices, int32_t n)
{
    MeshTransforms().vertexCount = n;
    if (n <= 0 || vertices == nullptr)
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

    // The screen vertex's position and depth from a projected record.
    void ToScreen(const float* values, ScreenVertex& s) const
    {
        s.x = values[RecordX];
        s.y = values[RecordY];
        s.z = values[RecordDepth] * depthScale + depthOffset;
        s.rhw = 1.0f;
    }
};

// World x and y of an object point.
void WorldXY(const Mat4& w, const Vec3& p, float& wx, float& wy)
{
    wx = p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0];
    wy = p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1];
}

// A light-map sample in lanes: the added colour's r, g, b and the brightness side by side (so that they are computed
// together), then the fog.
struct alignas(16) SampleLanes
{
    float lit[4] = {};
    float fog = 0.0f;

    LightMapSample ToSample() const
    {
        LightMapSample s;
        s.color[0] = lit[0];
        s.color[1] = lit[1];
        s.color[2] = lit[2];
        s.brightness = lit[3];
        s.fog = fog;
        return s;
    }
};

// What a point answers without a light map: no colour, full brightness, no fog.
SampleLanes NoLightMapLanes()
{
    SampleLanes s;
    s.lit[3] = 255.0f;
    s.fog = 255.0f;
    return s;
}

static_assert(offsetof(TerrainVertexLight, added) == 0 && offsetof(TerrainVertexLight, brightness) == 12);

// A sample being summed: colour and brightness in four lanes, the fog beside them.
struct SampleSum
{
    __m128 lit = _mm_setzero_ps();
    float fog = 0.0f;

    // weight: the same in every lane.
    [[gnu::always_inline]] inline void Add(const TerrainVertexLight& c, __m128 weight)
    {
        lit = _mm_add_ps(lit, _mm_mul_ps(weight, _mm_loadu_ps(c.added)));
        fog += _mm_cvtss_f32(weight) * c.fog;
    }

    [[gnu::always_inline]] inline void Add(const TerrainVertexLight& c, float weight)
    {
        Add(c, _mm_set1_ps(weight));
    }

    SampleLanes ToLanes() const
    {
        SampleLanes s;
        _mm_store_ps(s.lit, lit);
        s.fog = fog;
        return s;
    }
};

// The light map's cells around a cell: the next one in the row and the ones of the next row. At the map's last
// column and row the cell itself stands in for the missing neighbours.
// The four-cell blend's weights (1 - fx)(1 - fy), fx (1 - fy), (1 - fx) fy, fx fy of fractions fx, fy (lanes 0 and 1).
[[gnu::always_inline]] inline __m128 BlendWeights(__m128 fxy)
{
    const __m128 both = _mm_unpacklo_ps(_mm_sub_ps(_mm_set1_ps(1.0f), fxy), fxy); // 1 - fx, fx, 1 - fy, fy
    return _mm_mul_ps(_mm_shuffle_ps(both, both, _MM_SHUFFLE(1, 0, 1, 0)),
                      _mm_shuffle_ps(both, both, _MM_SHUFFLE(3, 3, 2, 2)));
}

// As Interpolate below, with the cells given as records and the four-cell blend's weights w (BlendWeights(fxy)).
[[gnu::always_inline]] inline SampleSum InterpolateRecords(const TerrainVertexLight& cell,
                                                           const TerrainVertexLight& right,
                                                           const TerrainVertexLight& down,
                                                           const TerrainVertexLight& diagonal, __m128 fxy, __m128 w)
{
    SampleSum s;
    switch (LightMapMode(cell))
    {
        case 1:
        {
            const float fy = _mm_cvtss_f32(_mm_shuffle_ps(fxy, fxy, _MM_SHUFFLE(1, 1, 1, 1)));
            s.Add(cell, 1.0f - fy);
            s.Add(down, fy);
            break;
        }
        case 2:
        {
            const float fx = _mm_cvtss_f32(fxy);
            s.Add(cell, 1.0f - fx);
            s.Add(right, fx);
            break;
        }
        case 3:
            s.Add(cell, 1.0f);
            break;
        default:
            s.Add(cell, _mm_shuffle_ps(w, w, _MM_SHUFFLE(0, 0, 0, 0)));
            s.Add(right, _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 1, 1, 1)));
            s.Add(down, _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 2, 2)));
            s.Add(diagonal, _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 3)));
            break;
    }
    return s;
}

[[gnu::always_inline]] inline SampleSum Interpolate(const TerrainVertexLight* l, int32_t cell, int32_t right,
                                                    int32_t down, int32_t diagonal, __m128 fxy)
{
    return InterpolateRecords(l[cell], l[right], l[down], l[diagonal], fxy, BlendWeights(fxy));
}

bool HasLightMap(const DeviceTerrainState& map)
{
    return map.width > 0 && map.rows > 0 &&
           map.lights.size() >= static_cast<size_t>(map.width) * static_cast<size_t>(map.rows);
}

// The light map as the game-view sampling reads it, taken once per transform: a point off the map takes the border
// cell on each axis.
class LightMapGrid
{
public:
    LightMapGrid()
    {
        const DeviceTerrainState& map = DeviceTerrain();
        if (!HasLightMap(map))
            return;
        m_lights = map.lights.data();
        m_x0 = map.x0;
        m_y0 = map.y0;
        m_width = map.width;
        m_lastColumn = map.width - 1;
        m_lastRow = map.rows - 1;
    }

    // Whether there is a light map to sample.
    bool Valid() const { return m_lights != nullptr; }

    // The cell of a world coordinate (any lanes): rounded half to even (limited first), as a float.
    [[gnu::always_inline]] static inline __m128 CellOf(__m128 w)
    {
        const __m128 limited = Clamp4(_mm_sub_ps(w, _mm_set1_ps(0.5f)), _mm_set1_ps(-RoundingLimit),
                                      _mm_set1_ps(RoundingLimit));
        return _mm_sub_ps(_mm_add_ps(limited, _mm_set1_ps(RoundingShift)), _mm_set1_ps(RoundingShift));
    }

    // The cell as an integer, limited to the coordinate range.
    [[gnu::always_inline]] static inline __m128i IndexOf(__m128 cell)
    {
        return _mm_cvttps_epi32(Clamp4(cell, _mm_set1_ps(-CoordinateLimit), _mm_set1_ps(CoordinateLimit)));
    }

    // The sample at cell (ix, iy) of the world with the point's fractions fx, fy (lanes 0 and 1).
    [[gnu::always_inline]] inline SampleSum AtIndex(int32_t ix, int32_t iy, __m128 fxy) const
    {
        const int32_t cx = std::clamp(ix - m_x0, 0, m_lastColumn);
        const int32_t cy = std::clamp(iy - m_y0, 0, m_lastRow);
        const int32_t cell = cy * m_width + cx;
        const int32_t right = cx < m_lastColumn ? cell + 1 : cell;
        const int32_t below = cy < m_lastRow ? m_width : 0;
        return Interpolate(m_lights, cell, right, cell + below, right + below, fxy);
    }

    // The cells of four points side by side, found as AtIndex finds them one at a time: the cell, the next one in
    // the row and the ones of the next row.
    // Each as the byte offset of the record from the map's first.
    struct alignas(16) Cells
    {
        uint32_t cell[4];
        uint32_t right[4];
        uint32_t down[4];
        uint32_t diagonal[4];
    };

    // ix, iy: the cell indices of the world (as IndexOf gives them).
    [[gnu::always_inline]] inline void CellsOf(__m128i ix, __m128i iy, Cells& out) const
    {
        const __m128i lastColumn = _mm_set1_epi32(m_lastColumn);
        const __m128i lastRow = _mm_set1_epi32(m_lastRow);
        const __m128i width = _mm_set1_epi32(m_width);
        const __m128i cx = ClampCell(_mm_sub_epi32(ix, _mm_set1_epi32(m_x0)), lastColumn);
        const __m128i cy = ClampCell(_mm_sub_epi32(iy, _mm_set1_epi32(m_y0)), lastRow);
        // cy x width: the low words of the products of lanes 0, 2 and of lanes 1, 3, put back in order.
        const __m128i even = _mm_mul_epu32(cy, width);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(cy, 32), width);
        const __m128i rowStart = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                    _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        const __m128i cell = _mm_add_epi32(rowStart, cx);
        // The comparisons answer -1 where the neighbour exists.
        const __m128i right = _mm_sub_epi32(cell, _mm_cmpgt_epi32(lastColumn, cx));
        const __m128i below = _mm_and_si128(_mm_cmpgt_epi32(lastRow, cy), width);
        _mm_store_si128(reinterpret_cast<__m128i*>(out.cell), ByteOffset(cell));
        _mm_store_si128(reinterpret_cast<__m128i*>(out.right), ByteOffset(right));
        _mm_store_si128(reinterpret_cast<__m128i*>(out.down), ByteOffset(_mm_add_epi32(cell, below)));
        _mm_store_si128(reinterpret_cast<__m128i*>(out.diagonal), ByteOffset(_mm_add_epi32(right, below)));
    }

    // The sample of point k of four cells with its fractions fx, fy (lanes 0 and 1) and its four-cell blend's
    // weights w (BlendWeights(fxy)).
    [[gnu::always_inline]] inline SampleSum AtCells(const Cells& c, int32_t k, __m128 fxy, __m128 w) const
    {
        const char* base = reinterpret_cast<const char*>(m_lights);
        const auto record = [base](uint32_t offset) -> const TerrainVertexLight&
        { return *reinterpret_cast<const TerrainVertexLight*>(base + offset); };
        return InterpolateRecords(record(c.cell[k]), record(c.right[k]), record(c.down[k]), record(c.diagonal[k]),
                                  fxy, w);
    }

    // The sample at world x and y (lanes 0 and 1; the others are not read).
    [[gnu::always_inline]] inline SampleSum At(__m128 wxy) const
    {
        // Both axes side by side: the cell index rounded half to even, the fraction, the index limited and clamped.
        const __m128 ixy = CellOf(wxy);
        const __m128i index = IndexOf(ixy);
        return AtIndex(_mm_cvtsi128_si32(index), _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 1)),
                       _mm_sub_ps(wxy, ixy));
    }

    SampleLanes At(float wx, float wy) const { return At(_mm_setr_ps(wx, wy, 0.0f, 0.0f)).ToLanes(); }

private:
    static_assert(sizeof(TerrainVertexLight) == 28);

    // Cell numbers as byte offsets of their records (28 = 32 - 4); a light map's records stay far below 4 GB.
    [[gnu::always_inline]] static inline __m128i ByteOffset(__m128i cell)
    {
        return _mm_sub_epi32(_mm_slli_epi32(cell, 5), _mm_slli_epi32(cell, 2));
    }

    // Each lane of v limited to 0 .. last (last >= 0), as std::clamp does.
    [[gnu::always_inline]] static inline __m128i ClampCell(__m128i v, __m128i last)
    {
        const __m128i low = _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128()));
        const __m128i over = _mm_cmpgt_epi32(low, last);
        return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, low));
    }

    const TerrainVertexLight* m_lights = nullptr;
    int32_t m_x0 = 0;
    int32_t m_y0 = 0;
    int32_t m_width = 0;
    int32_t m_lastColumn = 0;
    int32_t m_lastRow = 0;
};

// The effect transform's sample: the cell number is clamped as a whole, not per axis.
SampleLanes SampleLightMapFlat(float wx, float wy)
{
    const DeviceTerrainState& map = DeviceTerrain();
    if (!HasLightMap(map))
        return NoLightMapLanes();
    const float ix = RoundEven(wx - 0.5f);
    const float iy = RoundEven(wy - 0.5f);
    const int32_t last = map.width * map.rows - 1;
    const int64_t raw = static_cast<int64_t>(ToIndex(iy) - map.y0) * map.width - map.x0 + ToIndex(ix);
    const int32_t cell = static_cast<int32_t>(std::clamp<int64_t>(raw, 0, last));
    const int32_t right = std::min(cell + 1, last);
    const int32_t down = std::min(cell + map.width, last);
    const int32_t diagonal = std::min(cell + map.width + 1, last);
    return Interpolate(map.lights.data(), cell, right, down, diagonal, _mm_setr_ps(wx - ix, wy - iy, 0.0f, 0.0f))
        .ToLanes();
}

// The position owner of vertex i (itself when the link is damaged).
int32_t OwnerOf(const CMeshVertex* v, int32_t i, int32_t n)
{
    const int32_t o = static_cast<uint16_t>(v[i].positionHead);
    return o < n ? o : i;
}

// The texture coordinates' scroll by the animation counter: the 4-step offset, the 64-step one, or (when both is
// set, as in the effect transform) their sum.
float ScrollOffset(uint32_t flags, uint32_t counter, bool both)
{
    float offset = 0.0f;
    if ((flags & MeshTextureScroll4) != 0)
        offset = static_cast<float>((counter >> 3) & 3) * 0.25f;
    if ((flags & MeshTextureScroll64) != 0 && (both || (flags & MeshTextureScroll4) == 0))
        offset += static_cast<float>(counter & 63) * 0.015625f;
    return offset;
}

void ScrollTextureCoordinates(const CMeshVertex* v, int32_t n, uint32_t flags, uint32_t counter, bool both)
{
    ScreenVertex* out = Screen().vertices.GetData();
    const float offset = ScrollOffset(flags, counter, both);
    for (int32_t i = 0; i < n; ++i)
    {
        out[i].u = v[i].u + offset;
        out[i].v = v[i].v;
    }
}

// The light direction turned into object space.
Vec3 ObjectLightDirection()
{
    const Mat4& w = WorldTransform.GetWorld();
    const float* L = GraphSetupData().lightDirection;
    return {L[0] * w.m[0][0] + L[1] * w.m[0][1] + L[2] * w.m[0][2],
            L[0] * w.m[1][0] + L[1] * w.m[1][1] + L[2] * w.m[1][2],
            L[0] * w.m[2][0] + L[1] * w.m[2][1] + L[2] * w.m[2][2]};
}

// An owner's screen position (x, y, z; rhw is 1) and fog word, as every vertex it owns takes them: one 16-byte entry.
struct alignas(16) OwnerScreen
{
    float x;
    float y;
    float z;
    uint32_t specular;
};
static_assert(sizeof(OwnerScreen) == 16 && offsetof(OwnerScreen, specular) == 12);

// The screen vertex's first half (x, y, z, rhw 1) of an owner's entry.
[[gnu::always_inline]] inline __m128 OwnerPosition(const OwnerScreen& e)
{
    const __m128 entry = _mm_load_ps(&e.x);
    return _mm_shuffle_ps(entry, _mm_unpackhi_ps(entry, _mm_set1_ps(1.0f)), _MM_SHUFFLE(1, 0, 1, 0));
}

static_assert(offsetof(CMeshVertex, v) == offsetof(CMeshVertex, u) + 4);
// Four vertices at a time read the position's z with the normal, and u, v with the link words, as 16 bytes each.
static_assert(offsetof(CMeshVertex, normal) == offsetof(CMeshVertex, position) + 12 &&
              offsetof(CMeshVertex, sameNormal) == offsetof(CMeshVertex, u) + 12 &&
              offsetof(CMeshVertex, positionHead) == offsetof(CMeshVertex, sameNormal) + 2);

// The finisher writes a screen vertex as two halves: x, y, z, rhw, then diffuse, specular, u, v.
static_assert(offsetof(ScreenVertex, rhw) == 12 && offsetof(ScreenVertex, diffuse) == 16 &&
              offsetof(ScreenVertex, specular) == 20 && offsetof(ScreenVertex, u) == 24 &&
              offsetof(ScreenVertex, v) == 28);

// The per-vertex steps of the lit transforms: position, depth, fog and off-screen flag from the position owner, the
// scrolled texture coordinates, the diffuse factor N.L (a vertex with an earlier twin normal copies its factor) and
// the colour light(vertex, owner's record, factor) gives. Vertices are finished in order, a range at a time.
template <typename Light>
class VertexFinisher
{
public:
    VertexFinisher(const MeshTransformDesc* mesh, const Projector& p, bool fogged, const Light& light)
        : m_light(light), m_depthScale(p.depthScale), m_depthOffset(p.depthOffset), m_v(mesh->vertices),
          m_n(mesh->vertexCount), m_out(Screen().vertices.GetData()), m_clip(Screen().clip.GetData()),
          m_offset(ScrollOffset(mesh->textureFlags, MeshTransforms().currentFrame, false)),
          m_l(ObjectLightDirection()), m_fogged(fogged)
    {
    }

    // Vertices from .. to - 1. Behind the owner walk (Fused), `ready` tells per vertex whether its record holds its
    // owner's work (a vertex whose owner is not ready stops the range: false) and a vertex takes its owner's screen
    // position and fog word from `screens`; otherwise both are left out (null).
    template <bool Fused>
    bool Range(int32_t from, int32_t to, const uint8_t* ready, const OwnerScreen* screens) const
    {
        // Local copies: the stores into the screen arrays could otherwise alias them for all the compiler knows.
        const Light light = m_light;
        const float depthScale = m_depthScale;
        const float depthOffset = m_depthOffset;
        const __m128 offset = _mm_set_ss(m_offset);
        const Vec3 l = m_l;
        const bool fogged = m_fogged;
        const CMeshVertex* v = m_v;
        ScreenVertex* out = m_out;
        ClipRecord* clip = m_clip;
        int32_t i = from;
        if constexpr (Fused && requires(const Light& c, __m128 lanes, const float* const* owners) {
                          c.Four(lanes, lanes, owners);
                      })
            i = Fours(light, i, to, ready, screens);
        for (; i < to; ++i)
        {
            const CMeshVertex& vertex = v[i];
            const int32_t o = OwnerOf(v, i, m_n);
            if constexpr (Fused)
                if (ready[o] == 0)
                    return false;
            const ClipRecord& r = clip[o];
            const float* owner = r.values;
            ScreenVertex& s = out[i];
            uint32_t specular;
            if constexpr (Fused)
            {
                _mm_storeu_ps(&s.x, OwnerPosition(screens[o]));
                specular = screens[o].specular;
            }
            else
            {
                s.x = owner[RecordX];
                s.y = owner[RecordY];
                s.z = owner[RecordDepth] * depthScale + depthOffset;
                s.rhw = 1.0f;
                specular = fogged ? FogWord(owner[RecordFog]) : NoFog;
            }
            const uint16_t twin = static_cast<uint16_t>(vertex.sameNormal);
            float f;
            if (twin != NoLink && twin < i)
            {
                f = clip[twin].values[RecordFactor];
            }
            else
            {
                f = vertex.normal.x * l.x + vertex.normal.y * l.y + vertex.normal.z * l.z;
                f = f > 0.0f ? f : 0.0f;
            }
            // Colour, fog word and texture coordinates (the second half of the screen vertex) in one store; the
            // offset is added to u alone, v keeps its bits.
            const __m128 texture =
                _mm_add_ss(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&vertex.u)), offset);
            const __m128i words = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(light(vertex, owner, f))),
                                                     _mm_cvtsi32_si128(static_cast<int32_t>(specular)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&s.diffuse),
                             _mm_unpacklo_epi64(words, _mm_castps_si128(texture)));
            clip[i].offScreen = r.offScreen;
            clip[i].values[RecordFactor] = f;
        }
        return true;
    }

private:
    // Behind the owner walk, four vertices at a time with the vertices in lanes, while all four owners are ready:
    // the same steps per vertex as the one-at-a-time loop, in its order. Answers the first vertex not finished.
    int32_t Fours(const Light& light, int32_t i, int32_t to, const uint8_t* ready, const OwnerScreen* screens) const
    {
        const CMeshVertex* v = m_v;
        const int32_t n = m_n;
        ScreenVertex* out = m_out;
        ClipRecord* clip = m_clip;
        const __m128 lx = _mm_set1_ps(m_l.x);
        const __m128 ly = _mm_set1_ps(m_l.y);
        const __m128 lz = _mm_set1_ps(m_l.z);
        const __m128 offset = _mm_set1_ps(m_offset);
        const __m128i noLink = _mm_set1_epi32(NoLink);
        for (; i + 4 <= to; i += 4)
        {
            const CMeshVertex* g = v + i;
            int32_t o[4];
            int32_t waiting = 0;
            for (int32_t k = 0; k < 4; ++k)
            {
                o[k] = OwnerOf(v, i + k, n);
                waiting |= ready[o[k]] == 0 ? 1 : 0;
            }
            if (waiting != 0)
                break;
            // Per vertex the position's z and the normal, then u, v and the link words (twin normal in the low half).
            __m128 z = _mm_loadu_ps(&g[0].position.z);
            __m128 nx = _mm_loadu_ps(&g[1].position.z);
            __m128 ny = _mm_loadu_ps(&g[2].position.z);
            __m128 nz = _mm_loadu_ps(&g[3].position.z);
            _MM_TRANSPOSE4_PS(z, nx, ny, nz);
            __m128 u = _mm_loadu_ps(&g[0].u);
            __m128 tv = _mm_loadu_ps(&g[1].u);
            __m128 spare = _mm_loadu_ps(&g[2].u);
            __m128 links = _mm_loadu_ps(&g[3].u);
            _MM_TRANSPOSE4_PS(u, tv, spare, links);
            __m128 f = _mm_max_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, lx), _mm_mul_ps(ny, ly)), _mm_mul_ps(nz, lz)),
                                  _mm_setzero_ps());
            // A vertex with an earlier twin normal takes the twin's factor (a twin in this group: its lane's).
            const __m128i twin = _mm_and_si128(_mm_castps_si128(links), _mm_set1_epi32(0xFFFF));
            const __m128i earlier = _mm_andnot_si128(_mm_cmpeq_epi32(twin, noLink),
                                                     _mm_cmplt_epi32(twin, _mm_setr_epi32(i, i + 1, i + 2, i + 3)));
            alignas(16) float factors[4];
            _mm_store_ps(factors, f);
            if (_mm_movemask_ps(_mm_castsi128_ps(earlier)) != 0)
            {
                for (int32_t k = 0; k < 4; ++k)
                {
                    const int32_t t = static_cast<uint16_t>(g[k].sameNormal);
                    if (t != NoLink && t < i + k)
                        factors[k] = t >= i ? factors[t - i] : clip[t].values[RecordFactor];
                }
                f = _mm_load_ps(factors);
            }
            const float* const owners[4] = {clip[o[0]].values, clip[o[1]].values, clip[o[2]].values,
                                            clip[o[3]].values};
            __m128 diffuse = _mm_castsi128_ps(light.Four(z, f, owners));
            __m128 specular = _mm_castsi128_ps(_mm_unpacklo_epi64(
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(screens[o[0]].specular)),
                                   _mm_cvtsi32_si128(static_cast<int32_t>(screens[o[1]].specular))),
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(screens[o[2]].specular)),
                                   _mm_cvtsi32_si128(static_cast<int32_t>(screens[o[3]].specular)))));
            u = _mm_add_ps(u, offset);
            _MM_TRANSPOSE4_PS(diffuse, specular, u, tv);
            const __m128 halves[4] = {diffuse, specular, u, tv};
            for (int32_t k = 0; k < 4; ++k)
            {
                ScreenVertex& s = out[i + k];
                _mm_storeu_ps(&s.x, OwnerPosition(screens[o[k]]));
                _mm_storeu_ps(reinterpret_cast<float*>(&s.diffuse), halves[k]);
                // In order: an owner finished earlier in this group hands on the flag it took.
                clip[i + k].offScreen = clip[o[k]].offScreen;
                clip[i + k].values[RecordFactor] = factors[k];
            }
        }
        return i;
    }

    Light m_light;
    float m_depthScale;
    float m_depthOffset;
    const CMeshVertex* m_v;
    int32_t m_n;
    ScreenVertex* m_out;
    ClipRecord* m_clip;
    float m_offset;
    Vec3 m_l;
    bool m_fogged;
};

// The screen bounds of the position owners.
struct Bounds
{
    float minX = 10000.0f;
    float minY = 10000.0f;
    float maxX = -10000.0f;
    float maxY = -10000.0f;
};

// The rows of a matrix as lanes, for p x M with the products summed in the order of the one-lane form.
struct MatrixLanes
{
    __m128 rows[4];

    explicit MatrixLanes(const Mat4& m)
    {
        for (int32_t r = 0; r < 4; ++r)
            rows[r] = _mm_loadu_ps(m.m[r]);
    }

    // (x, y, z) in lanes 0, 1 and 2 of p.
    [[gnu::always_inline]] inline __m128 Transform(__m128 p) const
    {
        const __m128 x = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, rows[0]), _mm_mul_ps(y, rows[1])), _mm_mul_ps(z, rows[2])),
            rows[3]);
    }
};

// The position owners along their chain: the light-map sample (game view only), screen position, depth and
// off-screen flag, and the screen bounds. The same steps as the projector's and the light-map grid's, with x, y and
// depth side by side in lanes.
// After each group of owners, follow(limit) is asked to finish the vertices before limit (the next owner of the chain,
// or n at its end); it answers how far the vertices are finished, or -1 to give up. An owner below that point would
// change a finished vertex's record: the walk gives up then too (false, bounds unchanged). `ready` (may be null) marks
// the owners done; `screens` (may be null) takes each owner's screen position and fog word (no fog without the light
// map).
template <typename Follow>
bool TransformOwners(const CMeshVertex* v, int32_t n, const Projector& p, bool lightMap, Bounds& bounds, uint8_t* ready,
                     OwnerScreen* screens, const Follow& follow)
{
    ClipRecord* clip = Screen().clip.GetData();
    const Mat4& worldMatrix = WorldTransform.GetWorld();
    const MatrixLanes world(worldMatrix);
    const MatrixLanes projection(p.m);
    const float weight = MeshTransforms().lightMapWeight;
    // The colour takes the light map's weight, the brightness (the fourth lane) stays.
    const __m128 scale = _mm_setr_ps(weight, weight, weight, 1.0f);
    const LightMapGrid grid;
    const bool sample = lightMap && grid.Valid();
    const SampleSum none = [] {
        SampleSum s;
        s.lit = _mm_setr_ps(0.0f, 0.0f, 0.0f, 255.0f);
        s.fog = 255.0f;
        return s;
    }();
    const auto storeSample = [&](ClipRecord& r, const SampleSum& s)
    {
        _mm_storeu_ps(r.values + RecordLightR, _mm_mul_ps(s.lit, scale));
        r.values[RecordFog] = s.fog;
    };

    // Four owners side by side: lane k holds owner order[j + k]; each lane takes the one-owner steps below in
    // the same order, so the results are the same to the bit.
    const auto broadcast = [](float value) { return _mm_set1_ps(value); };
    // Every coefficient in all four lanes, taken once (the record stores could alias the matrices for all the
    // compiler knows): columns x and y of the world matrix, then the four of the projection.
    struct Columns
    {
        __m128 c[4][4];
    };
    const auto columnsOf = [&](const Mat4& t, int32_t first, int32_t count)
    {
        Columns out{};
        for (int32_t c = 0; c < count; ++c)
            for (int32_t r = 0; r < 4; ++r)
                out.c[c][r] = broadcast(t.m[r][first + c]);
        return out;
    };
    const Columns worldColumns = columnsOf(worldMatrix, 0, 2);
    const Columns projectionColumns = columnsOf(p.m, 0, 4);
    const __m128 scaleX = broadcast(p.scaleX);
    const __m128 scaleY = broadcast(p.scaleY);
    const __m128 offsetX = broadcast(p.offsetX);
    const __m128 offsetY = broadcast(p.offsetY);
    const __m128 right = broadcast(p.right);
    const __m128 bottom = broadcast(p.bottom);
    const __m128 depthScale = broadcast(p.depthScale);
    const __m128 depthOffset = broadcast(p.depthOffset);
    __m128 minX = _mm_set1_ps(bounds.minX);
    __m128 minY = _mm_set1_ps(bounds.minY);
    __m128 maxX = _mm_set1_ps(bounds.maxX);
    __m128 maxY = _mm_set1_ps(bounds.maxY);
    const auto four = [&](const int32_t* ids) __attribute__((always_inline))
    {
        __m128 X = _mm_loadu_ps(&v[ids[0]].position.x);
        __m128 Y = _mm_loadu_ps(&v[ids[1]].position.x);
        __m128 Z = _mm_loadu_ps(&v[ids[2]].position.x);
        __m128 unused = _mm_loadu_ps(&v[ids[3]].position.x);
        _MM_TRANSPOSE4_PS(X, Y, Z, unused);
        const auto row = [&](const Columns& t, int32_t c)
        {
            return _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(X, t.c[c][0]), _mm_mul_ps(Y, t.c[c][1])), _mm_mul_ps(Z, t.c[c][2])),
                t.c[c][3]);
        };
        LightMapGrid::Cells cells;
        // The fractions x, y of owner k at 2k, 2k + 1.
        alignas(16) float fractions[8];
        // Owner k's four-cell blend weights, as BlendWeights gives them.
        __m128 blend[4] = {};
        if (sample)
        {
            const __m128 wx = row(worldColumns, 0);
            const __m128 wy = row(worldColumns, 1);
            const __m128 ix = LightMapGrid::CellOf(wx);
            const __m128 iy = LightMapGrid::CellOf(wy);
            const __m128 fx = _mm_sub_ps(wx, ix);
            const __m128 fy = _mm_sub_ps(wy, iy);
            _mm_store_ps(fractions, _mm_unpacklo_ps(fx, fy));
            _mm_store_ps(fractions + 4, _mm_unpackhi_ps(fx, fy));
            grid.CellsOf(LightMapGrid::IndexOf(ix), LightMapGrid::IndexOf(iy), cells);
            // The weights of the four owners side by side, then turned to one owner a vector.
            const __m128 one = _mm_set1_ps(1.0f);
            const __m128 gx = _mm_sub_ps(one, fx);
            const __m128 gy = _mm_sub_ps(one, fy);
            blend[0] = _mm_mul_ps(gx, gy);
            blend[1] = _mm_mul_ps(fx, gy);
            blend[2] = _mm_mul_ps(gx, fy);
            blend[3] = _mm_mul_ps(fx, fy);
            _MM_TRANSPOSE4_PS(blend[0], blend[1], blend[2], blend[3]);
        }
        const __m128 q = _mm_div_ps(_mm_set1_ps(1.0f), row(projectionColumns, 3));
        const __m128 sx = _mm_add_ps(_mm_mul_ps(scaleX, _mm_mul_ps(row(projectionColumns, 0), q)), offsetX);
        const __m128 sy = _mm_add_ps(_mm_mul_ps(scaleY, _mm_mul_ps(row(projectionColumns, 1), q)), offsetY);
        const __m128 d = _mm_mul_ps(row(projectionColumns, 2), q);
        const __m128 low = broadcast(-ScreenMargin);
        const __m128 outside = _mm_or_ps(
            _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(sx, low), _mm_cmplt_ps(sy, low)),
                      _mm_or_ps(_mm_cmpgt_ps(sx, right), _mm_cmpgt_ps(sy, bottom))),
            _mm_or_ps(_mm_cmpgt_ps(d, broadcast(1.0f)), _mm_cmplt_ps(d, broadcast(NearestDepth))));
        const int32_t off = _mm_movemask_ps(outside);
        if (lightMap)
        {
            minX = _mm_min_ps(sx, minX);
            minY = _mm_min_ps(sy, minY);
            maxX = _mm_max_ps(sx, maxX);
            maxY = _mm_max_ps(sy, maxY);
        }
        alignas(16) float depth[4];
        _mm_store_ps(depth, d);
        // Local copies: the record stores could alias the captured values for all the compiler knows.
        const LightMapGrid localGrid = grid;
        const bool withLight = lightMap;
        const bool withSample = sample;
        const __m128 weights = scale;
        const SampleSum blank = none;
        ClipRecord* const records = clip;
        OwnerScreen* const entries = screens;
        // The fog words of the four owners, as FogWord gives them (no fog without the light map).
        __m128i fogWords = _mm_set1_epi32(static_cast<int32_t>(NoFog));
        if (withLight)
        {
            alignas(16) float fogs[4];
#pragma GCC unroll 4
            for (int32_t k = 0; k < 4; ++k)
            {
                ClipRecord& r = records[ids[k]];
                const SampleSum s =
                    withSample ? localGrid.AtCells(cells, k,
                                                   _mm_loadl_pi(_mm_setzero_ps(),
                                                                reinterpret_cast<const __m64*>(fractions + 2 * k)),
                                                   blend[k])
                               : blank;
                _mm_storeu_ps(r.values + RecordLightR, _mm_mul_ps(s.lit, weights));
                r.values[RecordFog] = s.fog;
                fogs[k] = s.fog;
            }
            fogWords = _mm_slli_epi32(
                _mm_cvtps_epi32(Clamp4(_mm_load_ps(fogs), _mm_setzero_ps(), broadcast(255.0f))), 24);
        }
        // Per owner: x, y, the screen depth and the fog word side by side.
        __m128 px = sx;
        __m128 py = sy;
        __m128 pz = _mm_add_ps(_mm_mul_ps(d, depthScale), depthOffset);
        __m128 pw = _mm_castsi128_ps(fogWords);
        _MM_TRANSPOSE4_PS(px, py, pz, pw);
        const __m128 rows[4] = {px, py, pz, pw};
#pragma GCC unroll 4
        for (int32_t k = 0; k < 4; ++k)
        {
            ClipRecord& r = records[ids[k]];
            _mm_storel_pi(reinterpret_cast<__m64*>(r.values + RecordX), rows[k]);
            r.values[RecordDepth] = depth[k];
            r.offScreen = (off >> k) & 1;
            if (entries != nullptr)
                _mm_store_ps(&entries[ids[k]].x, rows[k]);
        }
    };

    // The rest one at a time, with x, y and depth side by side in lanes (adding -0 keeps the depth as it is, a -0
    // too).
    const __m128 screenScale = _mm_setr_ps(p.scaleX, p.scaleY, 1.0f, 0.0f);
    const __m128 screenOffset = _mm_setr_ps(p.offsetX, p.offsetY, -0.0f, 0.0f);
    const __m128 low = _mm_setr_ps(-ScreenMargin, -ScreenMargin, NearestDepth, 0.0f);
    const __m128 high = _mm_setr_ps(p.right, p.bottom, 1.0f, 0.0f);
    __m128 boxMin = _mm_setr_ps(bounds.minX, bounds.minY, 0.0f, 0.0f);
    __m128 boxMax = _mm_setr_ps(bounds.maxX, bounds.maxY, 0.0f, 0.0f);
    const auto one = [&](int32_t i)
    {
        ClipRecord& r = clip[i];
        // The position and the normal's x, which no lane result reads.
        const __m128 position = _mm_loadu_ps(&v[i].position.x);
        if (lightMap)
            storeSample(r, sample ? grid.At(world.Transform(position)) : none);
        const __m128 c = projection.Transform(position);
        const __m128 q = _mm_div_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 screen = _mm_add_ps(_mm_mul_ps(screenScale, _mm_mul_ps(c, q)), screenOffset);
        _mm_storel_pi(reinterpret_cast<__m64*>(r.values + RecordX), screen);
        r.values[RecordDepth] = _mm_cvtss_f32(_mm_movehl_ps(screen, screen));
        const int32_t outside = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(screen, low), _mm_cmpgt_ps(screen, high)));
        r.offScreen = (outside & 7) != 0 ? 1 : 0;
        if (lightMap)
        {
            boxMin = _mm_min_ps(screen, boxMin);
            boxMax = _mm_max_ps(screen, boxMax);
        }
        if (screens != nullptr)
        {
            // Lane 2: the depth; x, y, z, then the fog word.
            const __m128 z = _mm_add_ps(_mm_mul_ps(screen, depthScale), depthOffset);
            const uint32_t fogWord = lightMap ? FogWord(r.values[RecordFog]) : NoFog;
            _mm_store_ps(&screens[i].x,
                         _mm_movelh_ps(screen, _mm_unpackhi_ps(z, _mm_castsi128_ps(_mm_set1_epi32(
                                                                      static_cast<int32_t>(fogWord))))));
        }
    };

    // The owners along their chain, four at a time while there are four. The chain reaches every owner once; a
    // damaged chain stops after n steps.
    int32_t i = 0;
    int32_t steps = 0;
    int32_t finished = 0;
    int32_t groups = 0;
    constexpr int32_t GroupsPerFollow = 8;
    bool more = n > 0;
    while (more)
    {
        int32_t ids[4];
        int32_t k = 0;
        for (; k < 4 && more; ++k)
        {
            if (i < finished)
                return false;
            ids[k] = i;
            const uint16_t next = static_cast<uint16_t>(v[i].nextHead);
            more = next != NoLink && ++steps < n && next < n;
            i = next;
        }
        if (k == 4)
            four(ids);
        else
            for (int32_t e = 0; e < k; ++e)
                one(ids[e]);
        if (ready != nullptr)
            for (int32_t e = 0; e < k; ++e)
                ready[ids[e]] = 1;
        // The vertices follow every few groups (their data is still in the cache then), and at the end.
        if (!more || ++groups == GroupsPerFollow)
        {
            groups = 0;
            finished = follow(more ? std::max(i, finished) : n);
            if (finished < 0)
                return false;
        }
    }
    // The bounds: minima and maxima do not depend on the order the owners come in (a value that is not a number never
    // enters them).
    alignas(16) float lanes[4][4];
    _mm_store_ps(lanes[0], minX);
    _mm_store_ps(lanes[1], minY);
    _mm_store_ps(lanes[2], maxX);
    _mm_store_ps(lanes[3], maxY);
    alignas(16) float lo[4];
    alignas(16) float hi[4];
    _mm_store_ps(lo, boxMin);
    _mm_store_ps(hi, boxMax);
    for (int32_t k = 0; k < 4; ++k)
    {
        lo[0] = std::min(lo[0], lanes[0][k]);
        lo[1] = std::min(lo[1], lanes[1][k]);
        hi[0] = std::max(hi[0], lanes[2][k]);
        hi[1] = std::max(hi[1], lanes[3][k]);
    }
    bounds.minX = lo[0];
    bounds.minY = lo[1];
    bounds.maxX = hi[0];
    bounds.maxY = hi[1];
    return true;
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
    const LightMapGrid grid;
    return grid.Valid() ? grid.At(wx, wy).ToSample() : LightMapSample();
}

float MeshGroundHeight(float x, float y)
{
    const int32_t cx = std::clamp(ToIndex(RoundEven(x)), 0, CCellLayers::Size - 1);
    const int32_t cy = std::clamp(ToIndex(RoundEven(y)), 0, CCellLayers::Size - 1);
    return static_cast<float>(CellLayers().height[CellIndex(cx, cy)] & HeightMask) * HeightUnit;
}

namespace
{

// The steps the lit transforms share: the position owners, then one pass over every vertex that ends with the
// colour light(vertex, owner's record, diffuse factor) gives. The texture scroll and the diffuse factors are part of
// that pass and count to the lights' timer. False when there is nothing to transform.
template <typename Light>
bool TransformLit(const MeshTransformDesc* mesh, bool gameView, Bounds& bounds, const Light& light)
{
    const int32_t n = mesh->vertexCount;
    if (!BeginTransform(mesh->vertices, n))
        return false;
    const Projector projector;
    const VertexFinisher<Light> finisher(mesh, projector, gameView, light);
    {
        // Vertices are finished right behind the owner walk, while their data is still at hand, as long as every
        // vertex's owner comes earlier on the chain (as in every mesh the tools write). The time counts to the
        // vertices' timer.
        CTimerScope timer(GetMeshPipelineTimer(TimerCalcObjectVertices));
        static thread_local std::vector<uint8_t> ready;
        static thread_local std::vector<OwnerScreen> screens;
        ready.assign(static_cast<size_t>(n), 0);
        if (screens.size() < static_cast<size_t>(n))
            screens.resize(static_cast<size_t>(n));
        const auto follow = [&finisher](int32_t finished, int32_t limit)
        {
            return limit <= finished                                                       ? finished
                   : finisher.template Range<true>(finished, limit, ready.data(), screens.data()) ? limit
                                                                                           : -1;
        };
        int32_t finished = 0;
        if (TransformOwners(mesh->vertices, n, projector, gameView, bounds, ready.data(), screens.data(),
                            [&](int32_t limit) { return finished = follow(finished, limit); }))
            return true;
    }
    // Otherwise the owners first, then the vertices: the same results.
    {
        CTimerScope timer(GetMeshPipelineTimer(TimerCalcObjectVertices));
        TransformOwners(mesh->vertices, n, projector, gameView, bounds, nullptr, nullptr, [](int32_t) { return 0; });
    }
    CTimerScope timer(GetMeshPipelineTimer(TimerCalcObjectLights));
    finisher.template Range<false>(0, n, nullptr, nullptr);
    return true;
}

MeshLightChannels SceneLightChannels(const GraphSetupState& setup)
{
    MeshLightChannels c;
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        c.sun[ch] = setup.sun[ch];
        c.ambient[ch] = setup.meshAmbient[ch];
        c.deepSun[ch] = setup.undergroundSun[ch];
        c.deepAmbient[ch] = setup.undergroundAmbient[ch];
    }
    return c;
}

// The game view's vertex colour with the channels side by side in lanes red, green, blue (and the brightness's lane,
// whose result is dropped). Every step is the one-lane form's, in its order, so the words are the same to the bit.
struct ColorLanes
{
    __m128 sun;
    __m128 ambient;
    __m128 sunStep; // towards the under-ground sun
    __m128 ambientStep;

    explicit ColorLanes(const MeshLightChannels& c)
        : sun(_mm_load_ps(c.sun)), ambient(_mm_load_ps(c.ambient)),
          sunStep(_mm_sub_ps(_mm_load_ps(c.deepSun), sun)), ambientStep(_mm_sub_ps(_mm_load_ps(c.deepAmbient), ambient))
    {
    }

    [[gnu::always_inline]] inline uint32_t Color(const float* owner, float f, float t) const
    {
        const __m128 light = _mm_loadu_ps(owner);
        const __m128 F = _mm_set1_ps(f);
        __m128 rgb;
        if (t <= 0.0f)
        {
            rgb = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sun, F), ambient), light);
        }
        else
        {
            const __m128 T = _mm_set1_ps(t);
            const __m128 a = _mm_add_ps(ambient, _mm_mul_ps(ambientStep, T));
            const __m128 s = _mm_add_ps(sun, _mm_mul_ps(sunStep, T));
            rgb = _mm_add_ps(_mm_add_ps(a, _mm_mul_ps(s, F)), light);
        }
        const __m128 zero = _mm_setzero_ps();
        const __m128 brightness = _mm_shuffle_ps(light, light, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 scaled = _mm_mul_ps(Clamp4(rgb, zero, _mm_set1_ps(1.0f)), brightness);
        // Converting in the default rounding mode rounds half to even, as the shift does in ColorByte.
        const __m128i bytes = _mm_cvtps_epi32(Clamp4(scaled, zero, _mm_set1_ps(255.0f)));
        // Blue, green, red into the word's low three bytes.
        const __m128i bgr = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 0, 1, 2));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bgr, bgr), bgr);
        return 0xFF000000u | static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    }
};

// The same colour for four vertices with the vertices in lanes: each channel's steps are the one-lane form's, in its
// order, and each vertex takes the above- or the under-ground colour as its t says.
struct ColorQuad
{
    __m128 sun[3];
    __m128 ambient[3];
    __m128 sunStep[3];
    __m128 ambientStep[3];

    explicit ColorQuad(const MeshLightChannels& c)
    {
        for (int32_t ch = 0; ch < 3; ++ch)
        {
            sun[ch] = _mm_set1_ps(c.sun[ch]);
            ambient[ch] = _mm_set1_ps(c.ambient[ch]);
            sunStep[ch] = _mm_set1_ps(c.deepSun[ch] - c.sun[ch]);
            ambientStep[ch] = _mm_set1_ps(c.deepAmbient[ch] - c.ambient[ch]);
        }
    }

    // owners[k]: vertex k's light-map colour r, g, b and brightness.
    [[gnu::always_inline]] inline __m128i Color(const float* const owners[4], __m128 f, __m128 t) const
    {
        __m128 light[4] = {_mm_loadu_ps(owners[0]), _mm_loadu_ps(owners[1]), _mm_loadu_ps(owners[2]),
                           _mm_loadu_ps(owners[3])};
        _MM_TRANSPOSE4_PS(light[0], light[1], light[2], light[3]);
        const __m128 zero = _mm_setzero_ps();
        // Not a number in t takes the under-ground colour, as in the one-lane form.
        const __m128 above = _mm_cmple_ps(t, zero);
        const int32_t aboveLanes = _mm_movemask_ps(above);
        __m128i word = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
        for (int32_t ch = 0; ch < 3; ++ch)
        {
            __m128 rgb = _mm_add_ps(_mm_add_ps(_mm_mul_ps(sun[ch], f), ambient[ch]), light[ch]);
            if (aboveLanes != 0xF)
            {
                const __m128 a = _mm_add_ps(ambient[ch], _mm_mul_ps(ambientStep[ch], t));
                const __m128 s = _mm_add_ps(sun[ch], _mm_mul_ps(sunStep[ch], t));
                const __m128 under = _mm_add_ps(_mm_add_ps(a, _mm_mul_ps(s, f)), light[ch]);
                rgb = _mm_or_ps(_mm_and_ps(above, rgb), _mm_andnot_ps(above, under));
            }
            const __m128 scaled = _mm_mul_ps(Clamp4(rgb, zero, _mm_set1_ps(1.0f)), light[3]);
            const __m128i byte = _mm_cvtps_epi32(Clamp4(scaled, zero, _mm_set1_ps(255.0f)));
            word = _mm_or_si128(word, _mm_slli_epi32(byte, 16 - 8 * ch));
        }
        return word;
    }
};

// The game view's colour (not flat): one vertex, or four in lanes behind the owner walk.
struct ViewColor
{
    float ground;
    ColorLanes lanes;
    ColorQuad quad;

    explicit ViewColor(float groundHeight, const MeshLightChannels& c) : ground(groundHeight), lanes(c), quad(c) {}

    [[gnu::always_inline]] inline uint32_t operator()(const CMeshVertex& v, const float* owner, float f) const
    {
        return lanes.Color(owner + RecordLightR, f, ground - v.position.z);
    }

    // z: the vertices' own heights; owners: their owners' records.
    [[gnu::always_inline]] inline __m128i Four(__m128 z, __m128 f, const float* const owners[4]) const
    {
        const float* const light[4] = {owners[0] + RecordLightR, owners[1] + RecordLightR, owners[2] + RecordLightR,
                                       owners[3] + RecordLightR};
        return quad.Color(light, f, _mm_sub_ps(_mm_set1_ps(ground), z));
    }
};

// A grey word of one byte.
uint32_t GreyWord(uint32_t grey)
{
    return 0xFF000000u | grey * 0x010101u;
}

} // namespace

int32_t GraphTransformMeshView(const MeshTransformDesc* mesh)
{
    CTimerScope whole(GetMeshPipelineTimer(TimerCalcObjects));
    const MeshTransformState& state = MeshTransforms();
    const GraphSetupState& setup = GraphSetupData();
    const Mat4& world = WorldTransform.GetWorld();
    float ground = MeshGroundHeight(world.m[3][0], world.m[3][1]) - world.m[3][2];
    if (CProjection::GetCurrentCamera().tunnel != 0)
        ground = TunnelGround;
    Bounds bounds;
    bool done = false;
    if ((mesh->textureFlags & MeshTextureFlat) != 0)
    {
        const float F = state.flatBrightness;
        done = TransformLit(mesh, true, bounds,
                            [ground, F](const CMeshVertex& v, const float* owner, float)
                            {
                                const float B = owner[RecordBrightness];
                                const float t = ground - v.position.z;
                                const float g = t <= 0.0f ? F * B : std::max(0.0f, (1.0f - t) * F) * B;
                                return GreyWord(ColorByte(g));
                            });
    }
    else
    {
        done = TransformLit(mesh, true, bounds, ViewColor(ground, SceneLightChannels(setup)));
    }
    if (!done)
        return 0;
    const ProjectionState& camera = Projection();
    return bounds.minX <= camera.cursorX && camera.cursorX <= bounds.maxX && bounds.minY <= camera.cursorY &&
                   camera.cursorY <= bounds.maxY
               ? 1
               : 0;
}

uint32_t MeshVertexColor(const MeshLightChannels& c, const float* owner, float f, float t)
{
    return ColorLanes(c).Color(owner, f, t);
}

void MeshVertexColors(const MeshLightChannels& c, const float* const owners[4], const float f[4], const float t[4],
                      uint32_t words[4])
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words),
                     ColorQuad(c).Color(owners, _mm_loadu_ps(f), _mm_loadu_ps(t)));
}

uint32_t MeshVertexColorOneLane(const MeshLightChannels& c, const float* owner, float f, float t)
{
    const float B = owner[3];
    float rgb[3];
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        if (t <= 0.0f)
            rgb[ch] = c.sun[ch] * f + c.ambient[ch] + owner[ch];
        else
            rgb[ch] = c.ambient[ch] + (c.deepAmbient[ch] - c.ambient[ch]) * t +
                      (c.sun[ch] + (c.deepSun[ch] - c.sun[ch]) * t) * f + owner[ch];
    }
    // The clamps as plain std::min and std::max, rounding as in RoundEven.
    uint32_t word = 0xFF000000u;
    for (int32_t ch = 0; ch < 3; ++ch)
    {
        const float c01 = std::min(std::max(0.0f, rgb[ch]), 1.0f);
        const float limited = std::min(std::max(0.0f, c01 * B), 255.0f);
        const auto byte = static_cast<uint32_t>(static_cast<int32_t>((limited + RoundingShift) - RoundingShift));
        word |= byte << (16 - 8 * ch);
    }
    return word;
}

int32_t GraphTransformMeshTimed(const MeshTransformDesc* mesh)
{
    CTimerScope whole(GetMeshPipelineTimer(TimerCalcObjects));
    const GraphSetupState& setup = GraphSetupData();
    Bounds unused;
    if ((mesh->textureFlags & MeshTextureFlat) != 0)
    {
        const uint32_t grey = GreyWord(ColorByte(255.0f * MeshTransforms().flatBrightness));
        TransformLit(mesh, false, unused, [grey](const CMeshVertex&, const float*, float) { return grey; });
        return 1;
    }
    TransformLit(mesh, false, unused,
                 [&setup](const CMeshVertex&, const float*, float f)
                 {
                     uint32_t word = 0xFF000000u;
                     for (int32_t ch = 0; ch < 3; ++ch)
                     {
                         const float c = std::clamp(setup.sun[ch] * f + setup.meshAmbient[ch], 0.0f, 1.0f);
                         word |= ColorByte(255.0f * c) << (16 - 8 * ch);
                     }
                     return word;
                 });
    return 1;
}

int32_t GraphTransformMeshAnimUV(const MeshTransformDesc* mesh)
{
    const int32_t n = mesh->vertexCount;
    if (!BeginTransform(mesh->vertices, n))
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
        const SampleLanes s = SampleLightMapFlat(wx, wy);
        r.values[RecordBrightness] = s.lit[3];
        r.values[RecordFog] = s.fog;
        r.offScreen = projector.Project(v[i].position, r, 0.0f);
        ScreenVertex& sv = out[i];
        projector.ToScreen(r.values, sv);
        sv.specular = FogWord(mesh->fogOverride > 0.0f ? mesh->fogOverride : s.fog);
        sv.diffuse = diffuse;
    }
    ScrollTextureCoordinates(v, n, mesh->textureFlags, MeshTransforms().currentFrame, true);
    return 1;
}

int32_t GraphTransformBones(const MeshBonesDesc* skin)
{
    const int32_t n = skin->vertexCount;
    if (!BeginTransform(skin->vertices, n))
        return 1;
    const CMeshVertex* v = skin->vertices;
    ScreenVertex* out = Screen().vertices.GetData();
    ClipRecord* clip = Screen().clip.GetData();
    const Mat4& world = WorldTransform.GetWorld();
    {
        CTimerScope timer(MeshTransforms().bonesTimer);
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
    const uint32_t diffuse = 0xFF000000u | (ColorByte(ambient[0] * 255.0f) << 16) |
                             (ColorByte(ambient[1] * 255.0f) << 8) | ColorByte(ambient[2] * 255.0f);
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
