// The visible terrain of a view: a flood search over the cells on screen and within the draw distance, then the sun
// shadows, the fog-of-war brightness and the lit colour of every vertex of the rectangle found.
#include "graphics/terrain/TerrainView.h"

#include "graphics/camera/CCamera.h"
#include "graphics/camera/CProjection.h"
#include "graphics/device/Math3D.h"
#include "graphics/frame/TimeOfDay.h"
#include "graphics/terrain/DrawDistance.h"
#include "graphics/terrain/FogMode.h"
#include "graphics/terrain/TerrainState.h"
#include "graphics/terrain/TerrainTimers.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr int32_t MapSize = CCellLayers::Size;
// The tunnel search tests its cells at this one flat height and does not read the height map.
constexpr float TunnelGround = 8.0f;
// Lets a tunnel cell lie up to 5 percent above or below the screen and still count; x keeps the
// plain -1..1 limit.
constexpr float TunnelScreenY = 1.05f;
// Cell marks.
constexpr uint8_t MarkSearched = 1;
// The marks nest: land is 3, shallow water 7 and deep water 15. Testing bit 4 therefore finds
// water of either depth, and bit 1 finds any cell the search has settled.
constexpr uint8_t MarkLand = 3;
constexpr uint8_t MarkShallow = 7;
constexpr uint8_t MarkDeep = 15;
// The ray's highest start component: longer rays leave the map first.
constexpr double MaxRayStep = 65536.0;

// Inclusive on both ends. GraphCheckView sets the bounds one cell inside the world's rectangle, so
// a vertex on the left or top bound still has a neighbour at x - 1 or y - 1 to read.
struct MapBounds
{
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

// Heights count in 1/256 of a world unit, so they are divided by 256 before being projected.
int32_t Ground(const CCellLayers& c, int32_t x, int32_t y)
{
    return c.height[CellIndex(x, y)];
}

// The low 13 bits give the water surface, 0..8191 in the units of Ground; the bits above must be
// masked off before the two are compared.
int32_t WaterHeight(const CCellLayers& c, int32_t x, int32_t y)
{
    return c.water[CellIndex(x, y)] & 0x1FFF;
}

// Estimates the distance without a square root, as the longer offset plus half the shorter.
// Offsets 8 and 6 give 8 + 3 = 11 where the true distance is 10. It is exact along an axis and
// does not fall below the true distance.
float OctagonalDistance(float camX, float camY, int32_t x, int32_t y)
{
    const float dx = std::fabs(camX - static_cast<float>(x));
    const float dy = std::fabs(camY - static_cast<float>(y));
    return std::max(dx, dy) + 0.5f * std::min(dx, dy);
}

// Ground level with the water counts as land. Water is deep when it stands more than 256 units
// over the ground: with ground 100, water 356 is still shallow and 357 is deep.
uint8_t Classify(const CCellLayers& c, int32_t x, int32_t y)
{
    const int32_t ground = Ground(c, x, y);
    const int32_t water = WaterHeight(c, x, y);
    if (ground >= water)
        return MarkLand;
    return ground + 256 < water ? MarkDeep : MarkShallow;
}

// Projects the point and divides by w, then compares with the -1..1 screen square, edges included.
// yLimit loosens the vertical test alone.
bool OnScreen(const Mat4& m, float x, float y, float z, float yLimit)
{
    const Vec4 v = TransformPoint({x, y, z}, m);
    const float sx = v.x / v.w;
    const float sy = v.y / v.w;
    return sx >= -1.0f && sx <= 1.0f && sy >= -yLimit && sy <= yLimit;
}

// The search's working storage, kept for the run: the per-cell inside flags and the stack of pending cells (a
// cell may be pending several times, so the stack grows as it needs).
struct SearchStorage
{
    uint8_t inside[MapSize * MapSize] = {};
    std::vector<uint16_t> stack;
};

// One storage serves the searches of the whole run, which saves allocating it for each view. Two
// searches must therefore not run at the same time, as they would overwrite each other's flags and
// stack.
SearchStorage& Storage()
{
    static SearchStorage storage;
    return storage;
}

// The search over the cells, and the bounds of the cells touched.
class CViewSearch
{
public:
    // Takes references to the cells, the projection matrix and the shared storage, so
    // BuildMatrices has to run before the search does.
    CViewSearch(const CCellLayers& cells, const MapBounds& map, float camX, float camY, float range)
        : m_cells(cells), m_map(map), m_camX(camX), m_camY(camY), m_range(range),
          m_matrix(CProjection::GetViewProjectionMatrix()), m_inside(Storage().inside), m_stack(Storage().stack)
    {
    }

    bool Surface(int32_t sx, int32_t sy) { return Run(sx, sy, false); }
    bool Tunnel(int32_t sx, int32_t sy) { return Run(sx, sy, true); }

    // The bounds start inverted so that the first Widen sets both ends. They are not reset between
    // seeds, which is harmless because a seed that finds nothing does not widen them.
    int32_t minX = MapSize;
    int32_t maxX = 0;
    int32_t minY = MapSize;
    int32_t maxY = 0;

private:
    // The index order, x first, of both cellMarks and the inside flags; the cell layers are read
    // through CellIndex instead.
    static int32_t At(int32_t x, int32_t y) { return x * MapSize + y; }

    void Widen(int32_t x, int32_t y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }

    // Skips settled cells, but a cell still pending can be pushed again; Run drops such a repeat
    // when it pops it. The entry packs x in the low byte and y in the high byte, so coordinates
    // must stay within 0..255.
    void Push(int32_t x, int32_t y)
    {
        if ((TerrainState().cellMarks[At(x, y)] & MarkSearched) == 0)
            m_stack.push_back(static_cast<uint16_t>(x | y << 8));
    }

    // Pushes up to eight neighbours, leaving out those beyond the map bounds, which keeps the
    // flood inside them.
    void PushNeighbours(int32_t x, int32_t y)
    {
        const MapBounds& m = m_map;
        if (x > m.left)
        {
            Push(x - 1, y);
            if (y > m.top)
                Push(x - 1, y - 1);
            if (y < m.bottom)
                Push(x - 1, y + 1);
        }
        if (x < m.right)
        {
            Push(x + 1, y);
            if (y < m.bottom)
                Push(x + 1, y + 1);
            if (y > m.top)
                Push(x + 1, y - 1);
        }
        if (y > m.top)
            Push(x, y - 1);
        if (y < m.bottom)
            Push(x, y + 1);
    }

    // Checks against the full grid rather than the map bounds, as its only concern is not to read
    // outside the flag array.
    bool HasInsideNeighbour(int32_t x, int32_t y) const
    {
        for (int32_t dy = -1; dy <= 1; ++dy)
        {
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const int32_t nx = x + dx;
                const int32_t ny = y + dy;
                if ((dx != 0 || dy != 0) && nx >= 0 && nx < MapSize && ny >= 0 && ny < MapSize &&
                    m_inside[At(nx, ny)] != 0)
                    return true;
            }
        }
        return false;
    }

    // Floods outward from one seed with an explicit stack and returns whether any cell was
    // visible. The marks are cleared by FindVisibleArea, not here, so they carry over from one
    // seed to the next, while the inside flags start afresh. It ends because a visible cell is
    // marked before the next one is popped, and a rejected cell pushes nothing.
    bool Run(int32_t seedX, int32_t seedY, bool tunnel)
    {
        if (seedX < 0 || seedX >= MapSize || seedY < 0 || seedY >= MapSize)
            return false;
        uint8_t* marks = TerrainState().cellMarks;
        std::memset(m_inside, 0, MapSize * MapSize);
        m_stack.clear();
        m_stack.push_back(static_cast<uint16_t>(seedX | seedY << 8));
        bool found = false;
        while (!m_stack.empty())
        {
            const uint16_t entry = m_stack.back();
            m_stack.pop_back();
            const int32_t x = entry & 0xFF;
            const int32_t y = entry >> 8;
            // Refers into cellMarks, not into the stack, so it stays valid when PushNeighbours
            // makes the stack grow.
            uint8_t& mark = marks[At(x, y)];
            if ((mark & MarkSearched) != 0)
                continue;
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            if (tunnel)
            {
                // A cell off the screen is only dropped: another neighbour may push it again.
                if (!OnScreen(m_matrix, fx, fy, TunnelGround, TunnelScreenY))
                    continue;
                Widen(x, y);
                PushNeighbours(x, y);
                mark = MarkLand;
                m_inside[At(x, y)] = 1;
                found = true;
                continue;
            }
            bool visible = OnScreen(m_matrix, fx, fy, static_cast<float>(Ground(m_cells, x, y)) / 256.0f, 1.0f);
            const int32_t water = WaterHeight(m_cells, x, y);
            // Ground below the screen edge may lie under water whose surface is on screen, so the
            // surface gets a second test. A water height of 0 is not tried.
            if (!visible && water > 0)
                visible = OnScreen(m_matrix, fx, fy, static_cast<float>(water) / 256.0f, 1.0f);
            // The search reaches three units past the draw distance. Under black fog LightVertices
            // gives vertices beyond the distance itself a brightness of 0, so this margin is the
            // dark rim of the view.
            if (OctagonalDistance(m_camX, m_camY, x, y) > m_range + 3.0f || !visible)
            {
                m_inside[At(x, y)] = 0;
                // A rejected cell next to a visible one is the edge of the area: it is marked and
                // widens the bounds, but the flood stops there. A rejected seed has no visible
                // neighbour, stays unmarked and can still be reached from a later seed.
                if (HasInsideNeighbour(x, y))
                {
                    mark = static_cast<uint8_t>(mark | Classify(m_cells, x, y));
                    Widen(x, y);
                }
                continue;
            }
            Widen(x, y);
            PushNeighbours(x, y);
            mark = Classify(m_cells, x, y);
            m_inside[At(x, y)] = 1;
            found = true;
        }
        return found;
    }

    const CCellLayers& m_cells;
    MapBounds m_map;
    float m_camX;
    float m_camY;
    float m_range;
    const Mat4& m_matrix;
    uint8_t* m_inside;
    std::vector<uint16_t>& m_stack;
};

// Sizes the arrays for a new rectangle.
void SetRect(const TerrainViewRect& rect)
{
    TerrainRendererState& s = TerrainState();
    // Comes before any indexing of the arrays, whose sizes follow from this rectangle.
    ViewRect() = rect;
    s.viewWidth = rect.x1 - rect.x0 + 1;
    // The ends are inclusive, so x 10..12 and y 5..6 give 3 * 2 = 6 vertices. An inverted
    // rectangle gives 0, which GraphCheckView takes as nothing to draw.
    s.viewCount = rect.x1 < rect.x0 || rect.y1 < rect.y0 ? 0 : (rect.y1 - rect.y0 + 1) * s.viewWidth;
    const auto count = static_cast<size_t>(std::max(s.viewCount, 0));
    s.colors.resize(count);
    s.lights.resize(count);
    s.screen.resize(count);
    s.aux.resize(count);
    CProjection::GetCurrentCamera().projScale = 1.0f;
}

// Step 2 and 3: the visible area. False when no seed finds a visible cell.
bool FindVisibleArea(const CCellLayers& cells, const MapBounds& map, const CCamera& camera, float range)
{
    CTerrainTimer timer(GetTerrainTimers().calcView);
    CProjection::BuildMatrices();
    // Cleared once for all seeds of this view, because Run skips cells that still carry the
    // searched bit.
    std::memset(TerrainState().cellMarks, 0, sizeof(TerrainState().cellMarks));
    const int32_t cx = static_cast<int32_t>(camera.x);
    const int32_t cy = static_cast<int32_t>(camera.y);
    CViewSearch search(cells, map, camera.x, camera.y, range);
    bool found = false;
    if (camera.tunnel != 0)
    {
        // The corners of the cell the camera stands in, tried in turn until one is on screen. One
        // hit is enough, as the flood spreads from there.
        const int32_t seeds[][2] = {{cx, cy}, {cx + 1, cy}, {cx, cy + 1}, {cx + 1, cy + 1}};
        for (const auto& seed : seeds)
        {
            if ((found = search.Tunnel(seed[0], seed[1])))
                break;
        }
    }
    else
    {
        // The surface search also tries three cells on the low side of the camera, in case none of
        // the four corners passes.
        const int32_t seeds[][2] = {{cx, cy},     {cx + 1, cy}, {cx, cy + 1},    {cx + 1, cy + 1},
                                    {cx - 1, cy}, {cx, cy - 1}, {cx - 1, cy - 1}};
        for (const auto& seed : seeds)
        {
            if ((found = search.Surface(seed[0], seed[1])))
                break;
        }
    }
    if (found)
    {
        // One more cell is taken on each side and then clipped to the map: bounds of 20..40 become
        // 19..41, unless the map ends sooner.
        const TerrainViewRect rect{std::max(map.left, search.minX - 1), std::min(map.right, search.maxX + 1),
                                   std::max(map.top, search.minY - 1), std::min(map.bottom, search.maxY + 1)};
        // An unchanged rectangle keeps its arrays, so nothing is resized while the visible area
        // stays the same.
        if (!(rect == ViewRect()))
            SetRect(rect);
    }
    timer.Stop();
    // Built again after SetRect, which may have changed the camera's projScale. The timer is
    // stopped first, so this build is left out of the search time.
    CProjection::BuildMatrices();
    return found;
}

// Step 5: the sun shadow of every vertex, one integer ray a vertex towards the sun.
void CastShadows(const CCellLayers& cells, const MapBounds& map)
{
    TerrainRendererState& s = TerrainState();
    // Set before the early returns, so that vertices count as fully lit when no shadows are cast.
    for (TerrainVertexScreen& v : s.screen)
        v.shadow = 1.0f;
    const float* sun = GetLightState().sunDirection;
    const float lx = sun[0];
    const float ly = sun[1];
    const float lz = sun[2];
    // A sun at or below the horizon casts no shadows of the ground.
    if (s.features[FeatureTerrainShadows] == 0 || !(lz > 0.0f))
        return;
    // A low sun makes the quotient huge, and converting a value out of range to an integer is
    // undefined, so it is limited first.
    const auto step = [](double value)
    {
        return static_cast<int32_t>(std::clamp(value, -MaxRayStep, MaxRayStep));
    };
    // The ray is walked for as many cells as it needs to climb 32 world units, or 8192 height
    // units. With lx 0.5 and lz 0.5, nx is 32 and the rise is 256 a cell.
    int32_t nx = step(static_cast<double>(32.0f * lx / lz));
    int32_t ny = step(static_cast<double>(32.0f * ly / lz));
    int32_t sx = 1;
    int32_t sy = 1;
    if (nx < 0)
    {
        nx = -nx;
        sx = -1;
    }
    if (ny < 0)
    {
        ny = -ny;
        sy = -1;
    }
    // The sun is nearly overhead, so a ray would not leave its own cell. This also ensures that
    // the component divided by below is not zero.
    if (nx == 0 && ny == 0)
        return;
    const bool xMajor = nx > ny;
    // Only the walked axis' rise is worked out: the other may divide by zero.
    int32_t rise = xMajor ? static_cast<int32_t>(256.0f * lz / lx) : static_cast<int32_t>(256.0f * lz / ly);
    // A negative component gives a negative rise, yet the ray always climbs towards the sun.
    if ((xMajor ? lx : ly) < 0.0f)
        rise = -rise;

    const TerrainViewRect& r = ViewRect();
    const auto inMap = [&](int32_t x, int32_t y)
    {
        return x >= map.left && x <= map.right && y >= map.top && y <= map.bottom;
    };
    for (int32_t y0 = r.y0; y0 <= r.y1; ++y0)
    {
        for (int32_t x0 = r.x0; x0 <= r.x1; ++x0)
        {
            int32_t x = x0;
            int32_t y = y0;
            int32_t h = Ground(cells, x, y);
            int32_t err = 0;
            bool shadowed = false;
            const int32_t steps = xMajor ? nx : ny;
            // Steps one cell along the longer axis and adds the shorter count to err; when err
            // reaches the longer count, the other axis steps too. With nx 32 and ny 16, err is 16
            // and then 32, so y moves on every second step.
            for (int32_t i = 0; i < steps; ++i)
            {
                if (xMajor)
                {
                    x += sx;
                    err += ny;
                    if (err >= nx)
                    {
                        err -= nx;
                        y += sy;
                    }
                }
                else
                {
                    y += sy;
                    err += nx;
                    if (err >= ny)
                    {
                        err -= ny;
                        x += sx;
                    }
                }
                h += rise;
                // Tested before the height is read. A ray that leaves the map meets nothing more,
                // so the vertex stays lit.
                if (!inMap(x, y))
                    break;
                // Ground exactly as high as the ray does not block it.
                if (h < Ground(cells, x, y))
                {
                    shadowed = true;
                    break;
                }
            }
            if (!shadowed)
                continue;
            s.screen[static_cast<size_t>(TerrainVertexIndex(x0, y0))].shadow = 0.0f;
            // Softens the shadow's edge: a lit vertex beside one shadowed vertex ends at 0.5, and
            // beside two at 0. Neighbours outside the rectangle have no entry and are skipped.
            const int32_t around[4][2] = {{x0 - 1, y0}, {x0 + 1, y0}, {x0, y0 - 1}, {x0, y0 + 1}};
            for (const auto& n : around)
            {
                if (n[0] >= r.x0 && n[0] <= r.x1 && n[1] >= r.y0 && n[1] <= r.y1)
                    s.screen[static_cast<size_t>(TerrainVertexIndex(n[0], n[1]))].shadow -= 0.5f;
            }
        }
    }
    // Clamped only after the whole pass, since a vertex can lose 0.5 up to four times and go below
    // zero on the way.
    for (TerrainVertexScreen& v : s.screen)
        v.shadow = std::max(v.shadow, 0.0f);
}

// The range of vertices steps 7 and 8 work on.
struct VertexRange
{
    int32_t x0;
    int32_t x1;
    int32_t y0;
    int32_t y1;
};

// Clears colour and light but leaves the shadow factor as CastShadows set it.
void ZeroVertex(int32_t x, int32_t y)
{
    TerrainRendererState& s = TerrainState();
    const auto i = static_cast<size_t>(TerrainVertexIndex(x, y));
    s.colors[i] = TerrainVertexColor();
    TerrainVertexLight& light = s.lights[i];
    light.added[0] = light.added[1] = light.added[2] = 0.0f;
    light.brightness = 0.0f;
}

// Step 6: with black fog or none, the sides of the rectangle on the map's border are zeroed and left out.
VertexRange CutBorder(const MapBounds& map, int32_t fogMode)
{
    const TerrainViewRect& r = ViewRect();
    // Starts as the whole rectangle and shrinks by one row or column for each side that lies on
    // the map's border. LightVertices and SmoothBrightness then work on what is left, so they do
    // not relight the zeroed sides themselves.
    VertexRange v{r.x0, r.x1, r.y0, r.y1};
    if (fogMode == FogWhite)
        return v;
    if (r.x0 == map.left)
    {
        for (int32_t y = v.y0; y <= v.y1; ++y)
            ZeroVertex(v.x0, y);
        ++v.x0;
    }
    if (r.x1 == map.right)
    {
        for (int32_t y = v.y0; y <= v.y1; ++y)
            ZeroVertex(v.x1, y);
        --v.x1;
    }
    // The columns go first, so the rows run over the shortened x range; the corners are already
    // zeroed.
    if (r.y0 == map.top)
    {
        for (int32_t x = v.x0; x <= v.x1; ++x)
            ZeroVertex(x, v.y0);
        ++v.y0;
    }
    if (r.y1 == map.bottom)
    {
        for (int32_t x = v.x0; x <= v.x1; ++x)
            ZeroVertex(x, v.y1);
        --v.y1;
    }
    return v;
}

// The fog-of-war brightness of a vertex under black fog: hidden blocks fade over the four vertices next to them.
float BlackFogBrightness(const MapBounds& map, int32_t level, uint16_t mask, int32_t x, int32_t y, bool beyond)
{
    if (beyond)
        return 0.0f;
    const auto h = [&](int32_t bx, int32_t by)
    {
        return BlockHidden(level, bx, by, mask) ? 1 : 0;
    };
    const int32_t own = h(x >> 2, y >> 2);
    // Near the map's border the block beyond counts as hidden without being looked up, so the view
    // darkens towards the edge.
    const int32_t left = x < map.left + 3 ? 1 : h((x - 4) >> 2, y >> 2);
    const int32_t right = x > map.right - 4 ? 1 : h((x + 4) >> 2, y >> 2);
    const int32_t up = y < map.top + 3 ? 1 : h(x >> 2, (y - 4) >> 2);
    const int32_t down = y > map.bottom - 4 ? 1 : h(x >> 2, (y + 4) >> 2);
    // Each axis gives 0 to 4 parts of darkness, and the outer vertices of a block take three of
    // them from the neighbour. Going from a visible block into a hidden one along x, with the
    // vertical neighbours alike, the brightness runs 8/8, 5/8, 3/8 and 0/8 of full.
    const int32_t horizontal = (x & 3) == 0 ? own + 3 * left : (x & 3) == 3 ? own + 3 * right : 4 * own;
    const int32_t vertical = (y & 3) == 0 ? own + 3 * up : (y & 3) == 3 ? own + 3 * down : 4 * own;
    return static_cast<float>(8 - (horizontal + vertical)) * TerrainFullBrightness / 8.0f;
}

// Step 7: brightness, cloud shadow and colour of every vertex of the range.
void LightVertices(const CCellLayers& cells, const CW& world, const MapBounds& map, const CCamera& camera,
                   const VertexRange& v, int32_t fogMode, float range)
{
    CTerrainTimer timer(GetTerrainTimers().lightMap);
    TerrainRendererState& s = TerrainState();
    const RendererLightState& light = GetLightState();
    const float* a = light.ambient;
    const float* df = light.sunColor;
    const float lx = light.sunDirection[0];
    const float ly = light.sunDirection[1];
    const float lz = light.sunDirection[2];
    const bool tunnel = camera.tunnel != 0;
    const bool lava = world.m_liquidKind == 2;
    const uint16_t mask = LocalPlayerMask();
    const int32_t level = tunnel ? 1 : 0;
    const TerrainViewRect& r = ViewRect();
    for (int32_t y = v.y0; y <= v.y1; ++y)
    {
        for (int32_t x = v.x0; x <= v.x1; ++x)
        {
            const auto i = static_cast<size_t>(TerrainVertexIndex(x, y));
            TerrainVertexLight& vertex = s.lights[i];
            if (fogMode == FogBlack)
            {
                const bool beyond = OctagonalDistance(camera.x, camera.y, x, y) > range;
                vertex.brightness = BlackFogBrightness(map, level, mask, x, y, beyond);
            }
            else
                vertex.brightness = TerrainFullBrightness;
            float& shadow = s.screen[i].shadow;
            // A cloud takes at most half the sunlight at a density of 255: (510 - 255) / 510 =
            // 0.5. Density is stored per block of 4 by 4 cells.
            if (s.cloudShadows != 0)
                shadow *= static_cast<float>(510 - cells.cloudDensity[BlockIndex(x >> 2, y >> 2)]) / 510.0f;
            vertex.added[0] = vertex.added[1] = vertex.added[2] = 0.0f;

            TerrainVertexColor& color = s.colors[i];
            if (tunnel)
            {
                // Tunnels get ambient light alone; neither sun nor water changes their colour.
                color = {a[0], a[1], a[2]};
                continue;
            }
            const int32_t ground = Ground(cells, x, y);
            // The height difference across the two neighbours gives the slope; on the map's last
            // column it is taken as 0.
            const int32_t dX = x == map.right ? 0 : Ground(cells, x + 1, y) - Ground(cells, x - 1, y);
            const int32_t dY = y == map.bottom ? 0 : Ground(cells, x, y + 1) - Ground(cells, x, y - 1);
            // The dot product of the sun direction and the vector (-dX, -dY, 256), scaled by
            // inverseNormal. The shadow factor dims only this sunlight, so a shadowed vertex keeps
            // its ambient colour.
            const float lit = (256.0f * lz - (static_cast<float>(dX) * lx + static_cast<float>(dY) * ly)) * shadow *
                              cells.inverseNormal[CellIndex(x, y)];
            const float intensity = std::clamp(lit, 0.0f, 1.0f);
            const int32_t water = WaterHeight(cells, x, y);
            if (ground >= water)
            {
                color = {a[0] + intensity * df[0], a[1] + intensity * df[1], a[2] + intensity * df[2]};
                continue;
            }
            // Depth in world units darkens the ground under water, while lava is not darkened.
            // With ambient 0.4, sun 0.6, full intensity and a depth of 0.5, the colour is 1.0 -
            // 0.5 * 1.0 = 0.5. Nothing is clamped here, so deeper water can give negative colours.
            const float depth = lava ? 0.0f : static_cast<float>(water - ground) / 256.0f;
            color = {a[0] + intensity * df[0] - depth * (a[0] + df[0]),
                     a[1] + intensity * df[1] - depth * (a[1] + df[1]),
                     a[2] + intensity * df[2] - depth * (a[2] + df[2])};
            if (!lava)
                continue;
            // The glow reaches the neighbours; those the loop reaches later set their own colour again.
            color.r += 0.3f;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny)
            {
                for (int32_t nx = x - 1; nx <= x + 1; ++nx)
                {
                    if ((nx != x || ny != y) && nx >= r.x0 && nx <= r.x1 && ny >= r.y0 && ny <= r.y1)
                        s.colors[static_cast<size_t>(TerrainVertexIndex(nx, ny))].r += 0.1f;
                }
            }
        }
    }
}

// Step 8: the brightness is smoothed so that the fog of war fades over several vertices.
void SmoothBrightness(const VertexRange& v)
{
    TerrainRendererState& s = TerrainState();
    const int32_t mode = FogModeSetting();
    if ((mode != FogBlack && mode != FogWhite) || s.smoothFogPasses == 0)
        return;
    CTerrainTimer timer(GetTerrainTimers().smoothFog);
    // The member pointer picks the field to smooth, so the added light stays as it is. The range
    // leaves out the sides CutBorder removed.
    SmoothVertexLights(&TerrainVertexLight::brightness, v.x0, v.y0, v.x1, v.y1, s.smoothFogPasses,
                       TerrainFullBrightness);
}

// Runs after the smoothing, so that the device state receives the final brightness together with
// the rectangle that indexes it.
void HandToDevice()
{
    const TerrainViewRect& r = ViewRect();
    const TerrainRendererState& s = TerrainState();
    DeviceTerrainState& d = DeviceTerrain();
    d.x0 = r.x0;
    d.x1 = r.x1;
    d.y0 = r.y0;
    d.y1 = r.y1;
    d.width = s.viewWidth;
    d.rows = r.y1 - r.y0 + 1;
    d.lights = s.lights;
}

} // namespace

TerrainViewRect& ViewRect()
{
    static TerrainViewRect rect;
    return rect;
}

// Returns 1 when the view is ready to be drawn and 0 when there is nothing to draw. The steps
// depend on their order: the search sizes the arrays, the shadows feed the lighting, and the
// lighting feeds the smoothing.
int32_t GraphCheckView()
{
    TerrainRendererState& s = TerrainState();
    const CW* world = DrawnWorld();
    if (s.ready == 0 || world == nullptr)
        return 0;
    // The limited distance is written back to the shared settings, so other readers see it too.
    // The lower bound is tested first and wins if it should exceed the maximum.
    DrawDistanceSettings& distance = GetDrawDistance();
    const float least = DrawDistanceLowerBound();
    if (distance.distance < least)
        distance.distance = least;
    else if (distance.distance > distance.maxDistance)
        distance.distance = distance.maxDistance;
    const float range = distance.distance;
    const MapBounds map{world->m_rect.left + 1, world->m_rect.right - 1, world->m_rect.top + 1,
                        world->m_rect.bottom - 1};
    const CCellLayers& cells = CellLayers();
    const CCamera& camera = CProjection::GetCurrentCamera();

    // When no seed succeeds, ViewRect keeps the rectangle of the last successful search, and the
    // steps below work on that.
    FindVisibleArea(cells, map, camera, range);
    const TerrainViewRect& r = ViewRect();
    if (s.viewCount == 0 || r.x0 >= r.x1 || r.y0 >= r.y1)
        return 0;

    CastShadows(cells, map);
    const int32_t fogMode = GetFogMode();
    const VertexRange v = CutBorder(map, fogMode);
    LightVertices(cells, *world, map, camera, v, fogMode, range);
    SmoothBrightness(v);
    HandToDevice();
    return 1;
}
