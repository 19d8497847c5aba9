// The texture brush's corner painting: a corner takes a new surface and the corners around it give way, to the new
// surface or to surface 0, until every cell around has a tile in the tile set.
#include "core/GameRandom.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/terrain/TerrainRules.h"

#include <vector>

namespace terrain
{

namespace
{

// A cell at (cx, cy) has corners (cx, cy) to (cx + 1, cy + 1), so five corners a side make four
// cells. The painted corner sits at index [2][2]; the search may change the eight around it, while
// the outer sixteen keep the values read from the world.
constexpr int32_t WindowSide = 5;
constexpr int32_t CellSide = 4;
constexpr int32_t RingCount = 8;
// The random draw of a painted tile.
constexpr int32_t PaintRandomTag = 0x5043;
constexpr int32_t RandomRange = 32767;
// The ring around the painted corner, clockwise from the top-left.
constexpr int32_t RingOffsets[RingCount][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

bool CornerInWorld(const CW& world, int32_t x, int32_t y)
{
    // Right and bottom are exclusive, so a caller that needs a whole cell must also test the
    // corner at (x + 1, y + 1).
    return x >= world.m_rect.left && x < world.m_rect.right && y >= world.m_rect.top && y < world.m_rect.bottom;
}

int32_t PickTile(const uint16_t* list, int32_t n)
{
    const int32_t r = GameRand4(PaintRandomTag);
    // The r - 1 keeps a draw of 32767 inside the list: with n = 4, 32766 * 4 / 32767 gives index
    // 3, where r itself would give 4. The list must hold at least one tile.
    return list[(r - 1) * n / RandomRange];
}

// The 5 x 5 corners around the painted one, the 4 x 4 cells they make and the search over the ring's values.
class CPaintWindow
{
public:
    CPaintWindow(const CW& world, int32_t x, int32_t y) : m_x(x), m_y(y)
    {
        const CCellLayers& layers = CellLayers();
        for (int32_t wy = 0; wy < WindowSide; ++wy)
        {
            for (int32_t wx = 0; wx < WindowSide; ++wx)
            {
                const int32_t cx = x - 2 + wx;
                const int32_t cy = y - 2 + wy;
                // A corner outside the world counts as surface 0 and its layer entry is not read;
                // cells across the edge still need a tile for the search to succeed.
                m_value[wy][wx] =
                    CornerInWorld(world, cx, cy) ? layers.surface[CellIndex(cx, cy)] & CCellLayers::SurfaceKindMask : 0;
            }
        }
    }

    // Finds a tile for every cell; false when the queries run out or the ring's values are exhausted.
    bool Search(int32_t surface)
    {
        const STerrainEditorOptions& options = EditorOptions();
        // The centre is not part of the ring, so no step can undo the painted surface.
        m_value[2][2] = surface;
        for (int32_t c = 0; c < RingCount; ++c)
        {
            std::vector<int32_t>& list = m_allowed[c];
            const int32_t current = Ring(c);
            // The present surface comes first, matching the starting index 0, so a neighbour
            // changes only after a cell has failed to find a tile.
            list.push_back(current);
            const auto add = [&list](int32_t v)
            {
                // A repeated value would make the search try the same combination twice and use up
                // queries.
                for (int32_t have : list)
                {
                    if (have == v)
                        return;
                }
                list.push_back(v);
            };
            // Painting 2 beside an enabled 3 gives the list {3, 2, 0}; beside an enabled 0 it
            // gives {0, 2}. A disabled 3 stays {3} and cannot give way.
            if (options.enabledSurfaces[current])
            {
                add(surface);
                if (current != 0)
                    add(0);
            }
            // This matters for a disabled corner that already has the new surface: it may still
            // fall back to 0.
            if (current == surface && current != 0)
                add(0);
        }
        int32_t queries = 0;
        int32_t c = 0;
        for (;;)
        {
            bool stepped = false;
            for (int32_t k = 0; k < 4 && !stepped; ++k)
            {
                const int32_t cx = RingCellX(c) + (k & 1);
                const int32_t cy = RingCellY(c) + (k >> 1);
                // A found tile stays valid until one of the cell's corners steps, which clears the
                // flag.
                if (m_hasTile[cy][cx])
                    continue;
                // Clockwise from the top-left, the same order RetileCell passes.
                const int32_t corners[4] = {m_value[cy][cx], m_value[cy][cx + 1], m_value[cy + 1][cx + 1],
                                            m_value[cy + 1][cx]};
                uint16_t list[CTerrainData::MaxTiles];
                const int32_t n = GetTerrainTiles(corners, 0, list, 0);
                ++queries;
                if (n > 0)
                {
                    m_tile[cy][cx] = PickTile(list, n);
                    m_hasTile[cy][cx] = true;
                    continue;
                }
                if (queries > MaxPaintQueries)
                    return false;
                // The three corners count like an odometer: the next one moves only when the one
                // before wraps. Starting from their first values, lists of 3, 2 and 1 entries give
                // six combinations, and the sixth step wraps all three and ends the search.
                if (Step(c) && Step((c + 1) % RingCount) && Step((c + RingCount - 1) % RingCount))
                    return false;
                stepped = true;
            }
            if (stepped)
                continue;
            if (AllTiled())
                return true;
            // From 0 this visits 0, 2, 4 and 6, the diagonal corners, whose 2 x 2 blocks cover the
            // sixteen cells without overlap. Stepping a side corner can clear tiles in a
            // neighbouring block, so the round may repeat.
            c = (c + 2) % RingCount;
        }
    }

    // Stores the tiles of the changed cells inside the world, then the corners.
    void Write(CW& world) const
    {
        CCellLayers& layers = CellLayers();
        for (int32_t cy = 0; cy < CellSide; ++cy)
        {
            for (int32_t cx = 0; cx < CellSide; ++cx)
            {
                const int32_t x = m_x - 2 + cx;
                const int32_t y = m_y - 2 + cy;
                if (!CornerInWorld(world, x, y) || !CornerInWorld(world, x + 1, y + 1))
                    continue;
                // Current reads the world's old surfaces, so this comparison has to come before
                // the corners are stored below. Unchanged cells keep their old tile, although the
                // search drew one for them too.
                const bool changed = m_value[cy][cx] != Current(x, y) || m_value[cy][cx + 1] != Current(x + 1, y) ||
                                     m_value[cy + 1][cx + 1] != Current(x + 1, y + 1) ||
                                     m_value[cy + 1][cx] != Current(x, y + 1);
                if (!changed)
                    continue;
                // The assignment replaces the whole word, so the cell's flip is carried over from
                // its surface byte.
                const uint32_t flip = (layers.surface[CellIndex(x, y)] & SurfaceFlip) != 0 ? TileFlip : 0;
                layers.terrainWordA[CellIndex(x, y)] = m_tile[cy][cx] | flip;
            }
        }
        for (int32_t wy = 0; wy < WindowSide; ++wy)
        {
            for (int32_t wx = 0; wx < WindowSide; ++wx)
            {
                const int32_t x = m_x - 2 + wx;
                const int32_t y = m_y - 2 + wy;
                if (CornerInWorld(world, x, y))
                    world.SetCellSurface(static_cast<uint8_t>(m_value[wy][wx]), x, y);
            }
        }
    }

private:
    static int32_t Current(int32_t x, int32_t y)
    {
        return CellLayers().surface[CellIndex(x, y)] & CCellLayers::SurfaceKindMask;
    }
    int32_t& Ring(int32_t c) { return m_value[2 + RingOffsets[c][1]][2 + RingOffsets[c][0]]; }
    // The top-left of the 2 x 2 cells a ring corner touches.
    static int32_t RingCellX(int32_t c) { return 1 + RingOffsets[c][0]; }
    static int32_t RingCellY(int32_t c) { return 1 + RingOffsets[c][1]; }

    void ForgetTiles(int32_t c)
    {
        for (int32_t k = 0; k < 4; ++k)
            m_hasTile[RingCellY(c) + (k >> 1)][RingCellX(c) + (k & 1)] = false;
    }

    // Moves a ring corner to its next allowed value; true when its list wrapped back to the first value.
    bool Step(int32_t c)
    {
        // The four cells around this corner were matched against its old value and must be looked
        // up again.
        ForgetTiles(c);
        const std::vector<int32_t>& list = m_allowed[c];
        int32_t& index = m_index[c];
        ++index;
        const bool wrapped = index >= static_cast<int32_t>(list.size());
        if (wrapped)
            index = 0;
        Ring(c) = list[static_cast<size_t>(index)];
        return wrapped;
    }

    bool AllTiled() const
    {
        for (const auto& row : m_hasTile)
        {
            for (bool has : row)
            {
                if (!has)
                    return false;
            }
        }
        return true;
    }

    int32_t m_x;
    int32_t m_y;
    int32_t m_value[WindowSide][WindowSide] = {};
    uint16_t m_tile[CellSide][CellSide] = {};
    bool m_hasTile[CellSide][CellSide] = {};
    std::vector<int32_t> m_allowed[RingCount];
    int32_t m_index[RingCount] = {};
};

// The same surface again: the corner's cell takes a fresh tile when its corners are uniform.
int32_t RetileCell(CW& world, int32_t surface, int32_t trash, int32_t x, int32_t y)
{
    if (!CornerInWorld(world, x + 1, y + 1))
        return 0;
    CCellLayers& layers = CellLayers();
    const int32_t corners[4] = {layers.surface[CellIndex(x, y)] & 7, layers.surface[CellIndex(x + 1, y)] & 7,
                                layers.surface[CellIndex(x + 1, y + 1)] & 7, layers.surface[CellIndex(x, y + 1)] & 7};
    // A mixed cell is left as it is, yet counts as success.
    if (corners[0] != surface || corners[1] != surface || corners[2] != surface || corners[3] != surface)
        return 1;
    uint16_t list[CTerrainData::MaxTiles];
    const int32_t n = GetTerrainTiles(corners, trash, list, 0);
    if (n == 0)
        return 0;
    uint8_t& byte = layers.surface[CellIndex(x, y)];
    const uint32_t flip = (byte & SurfaceFlip) != 0 ? TileFlip : 0;
    layers.terrainWordA[CellIndex(x, y)] = PickTile(list, n) | flip;
    // The trash bit follows the kind of tile just requested, and the byte's other bits stay.
    byte = static_cast<uint8_t>(trash != 0 ? byte | SurfaceTrash : byte & ~SurfaceTrash);
    return 1;
}

} // namespace

int32_t PaintCornerSurface(CW& world, int32_t surface, int32_t trash, int32_t x, int32_t y)
{
    if (!CornerInWorld(world, x, y) || surface < -1 || surface >= SurfaceCount)
        return 0;
    const int32_t current = CellLayers().surface[CellIndex(x, y)] & CCellLayers::SurfaceKindMask;
    if (!EditorOptions().enabledSurfaces[current])
        return 0;
    // A surface of -1 means the corner's present one. No corner changes on this path, so no
    // neighbour has to give way.
    if (surface == -1 || surface == current)
        return RetileCell(world, current, trash, x, y);
    CPaintWindow window(world, x, y);
    // The search works on the window's own copy, so a failure leaves the world's surfaces and
    // tiles unchanged.
    if (!window.Search(surface))
        return 0;
    window.Write(world);
    return 1;
}

} // namespace terrain
