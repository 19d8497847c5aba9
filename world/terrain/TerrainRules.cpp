// The entry of the terrain rule engine and its first stage: tiles, diagonals and cell types.
#include "world/terrain/TerrainRules.h"

#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/ConsoleNames.h"
#include "core/MathTables.h"
#include "graphics/services/CRenderHooks.h"
#include "objects/GroundFollowing.h"
#include "world/CTerrainData.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/terrain/CellTypeWrite.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <utility>
#include <vector>

namespace terrain
{

namespace
{

constexpr int32_t NoiseTableLength = 255;

constexpr int32_t SurfaceKey(int32_t s0, int32_t s1, int32_t s2, int32_t s3)
{
    return (s0 & 7) | (s1 & 7) << 3 | (s2 & 7) << 6 | (s3 & 7) << 9;
}

constexpr uint8_t CellTypeOfSurfaces(int32_t s0, int32_t s1, int32_t s2, int32_t s3)
{
    const int32_t s[4] = {s0 & 7, s1 & 7, s2 & 7, s3 & 7};
    int32_t count[SurfaceCount] = {};
    for (int32_t v : s)
        ++count[v];
    int32_t b = 0;
    for (int32_t v = 1; v < SurfaceCount; ++v)
    {
        if (count[v] > count[b])
            b = v;
    }
    int32_t e = b;
    if (count[b] == 2)
    {
        int32_t best = -1;
        for (int32_t v = 0; v < SurfaceCount; ++v)
        {
            if (v != b && count[v] > 0 && (best < 0 || count[v] >= count[best]))
                best = v;
        }
        e = best;
        if (b == 0 && count[best] != 2)
            e = 0;
    }
    const int32_t lower = std::min(b, e);
    const int32_t decider = lower < 6 ? lower : std::max(b, e);
    if (decider == 4 && count[4] == 4)
        return TypeImpassable;
    if (decider == 6)
        return TypeSand;
    if (decider == 7 && count[7] == 4)
        return TypeRoad;
    return TypeGround;
}

// The cell type of every four corner kinds, by SurfaceKey.
constexpr std::array<uint8_t, 4096> SurfaceTypeTable = []
{
    std::array<uint8_t, 4096> table{};
    for (int32_t key = 0; key < 4096; ++key)
        table[static_cast<size_t>(key)] = CellTypeOfSurfaces(key, key >> 3, key >> 6, key >> 9);
    return table;
}();
// The tile pass's runs of kind 0 take this.
static_assert(SurfaceTypeTable[0] == TypeGround);

// What the cell pass reads of one cell.
struct SCellCorners
{
    int32_t s[4] = {};
    int32_t h[4] = {};
    int32_t trash = 0;
};

SCellCorners ReadCorners(int32_t x, int32_t y)
{
    const CCellLayers& layers = CellLayers();
    SCellCorners c;
    const int32_t index[4] = {CellIndex(x, y), CellIndex(x + 1, y), CellIndex(x + 1, y + 1), CellIndex(x, y + 1)};
    for (int32_t k = 0; k < 4; ++k)
    {
        c.s[k] = layers.surface[index[k]] & CCellLayers::SurfaceKindMask;
        c.h[k] = layers.height[index[k]];
    }
    c.trash = (layers.surface[index[0]] & SurfaceTrash) != 0 ? 1 : 0;
    return c;
}

int32_t FirstHighest(const int32_t h[4])
{
    int32_t k = 0;
    for (int32_t i = 1; i < 4; ++i)
    {
        if (h[i] > h[k])
            k = i;
    }
    return k;
}

// The rotation of a uniform slope tile: it follows the slope towards the highest corner.
int32_t UniformRotation(const SCellCorners& c)
{
    if (c.s[0] != 1 || c.s[1] != 1 || c.s[2] != 1 || c.s[3] != 1)
        return 0;
    const int32_t kmax = FirstHighest(c.h);
    const int32_t prev = (kmax + 3) % 4;
    const int32_t next = (kmax + 1) % 4;
    return c.h[prev] > c.h[next] ? prev : kmax;
}

int32_t Candidates(const SCellCorners& c, int32_t trash, int32_t rotation, uint16_t* out)
{
    const int32_t n = GetTerrainTiles(c.s, trash, out, rotation);
    std::sort(out, out + n, [](uint16_t a, uint16_t b) { return (a & TileMask) < (b & TileMask); });
    return n;
}

bool HasCandidate(const uint16_t* list, int32_t n, uint32_t tile)
{
    return std::binary_search(list, list + n, static_cast<uint16_t>(tile & TileMask),
                              [](uint16_t a, uint16_t b) { return (a & TileMask) < (b & TileMask); });
}

// A diagonal code with its split (bit 1) taken from the cell's surface byte.
int32_t KeptDiagonal(int32_t diagonal, uint8_t surface)
{
    return (diagonal & ~2) | ((surface & SurfaceFlip) != 0 ? 2 : 0);
}

// The diagonal code of a cell from the shape of its corners and the index of the tile chosen.
int32_t DiagonalCode(const int32_t h[4], int32_t g)
{
    const int32_t hi = *std::max_element(h, h + 4);
    const int32_t lo = *std::min_element(h, h + 4);
    // A flat cell has every corner nearest the lowest (shape 15).
    if (hi == lo)
        return 1;
    int32_t f = 0;
    for (int32_t k = 0; k < 4; ++k)
    {
        if (std::abs(h[k] - lo) <= std::abs(h[k] - hi))
            f |= 1 << k;
    }
    const int32_t paired = (g & 1) != 0 ? g : (~g & 3);
    switch (f)
    {
    case 1:
    case 4:
    case 11:
    case 14:
        return 3;
    case 3:
    case 6:
    case 9:
    case 12:
        return paired | 1;
    case 5:
    case 10:
        return paired & ~1;
    default:
        return 1;
    }
}

// Whether a type-11 neighbour of the cell has a corner of its own higher than the cell's highest corner; rockAt
// tells whether the cell at (nx, ny) is type 11 (the cell words as they stand, or as a pass would see them).
template <class RockAt>
bool IsCliffFootWith(const CW& world, int32_t x, int32_t y, int32_t highest, RockAt rockAt)
{
    const CCellLayers& layers = CellLayers();
    // Inside the world a cell without a type-11 neighbour is no cliff foot.
    const CInt4& r = world.m_rect;
    if (x > r.left && y > r.top && x + 1 < r.right && y + 1 < r.bottom)
    {
        if (!rockAt(x - 1, y - 1) && !rockAt(x, y - 1) && !rockAt(x + 1, y - 1) && !rockAt(x - 1, y) &&
            !rockAt(x + 1, y) && !rockAt(x - 1, y + 1) && !rockAt(x, y + 1) && !rockAt(x + 1, y + 1))
            return false;
    }
    for (int32_t ny = y - 1; ny <= y + 1; ++ny)
    {
        for (int32_t nx = x - 1; nx <= x + 1; ++nx)
        {
            if ((nx == x && ny == y) || nx < world.m_rect.left || ny < world.m_rect.top || nx >= world.m_rect.right ||
                ny >= world.m_rect.bottom)
                continue;
            if (!rockAt(nx, ny))
                continue;
            for (int32_t cy = ny; cy <= ny + 1; ++cy)
            {
                for (int32_t cx = nx; cx <= nx + 1; ++cx)
                {
                    const bool shared = cx >= x && cx <= x + 1 && cy >= y && cy <= y + 1;
                    if (!shared && cx < CCellLayers::Size && cy < CCellLayers::Size &&
                        layers.height[CellIndex(cx, cy)] > highest)
                        return true;
                }
            }
        }
    }
    return false;
}

bool IsRockWord(uint32_t word)
{
    return (word & CCellLayers::CellTypeMask) == TypeImpassable;
}

bool IsCliffFoot(const CW& world, int32_t x, int32_t y, int32_t highest)
{
    const uint32_t* words = CellLayers().cellWord;
    return IsCliffFootWith(world, x, y, highest,
                           [words](int32_t nx, int32_t ny) { return IsRockWord(words[CellIndex(nx, ny)]); });
}

void PaintCellCorners(CW& world, int32_t surface, int32_t x, int32_t y)
{
    PaintCornerSurface(world, surface, 0, x, y);
    PaintCornerSurface(world, surface, 0, x + 1, y);
    PaintCornerSurface(world, surface, 0, x + 1, y + 1);
    PaintCornerSurface(world, surface, 0, x, y + 1);
}

uint32_t SlopeType(const SCellCorners& c)
{
    const uint32_t type = CellTypeFromSurfaces(c.s[0], c.s[1], c.s[2], c.s[3]);
    return type == TypeSand || type == TypeImpassable ? type : TypeSteep;
}

// The tile pass keeps the type of a cell object or a road.
bool KeepsType(uint32_t type)
{
    return type == TypeCellObject || type == TypeRoad;
}

bool IsBorderCell(const CW& world, int32_t x, int32_t y)
{
    const CInt4& r = world.m_rect;
    const int32_t border = world.m_nBorder;
    return y <= r.top + border || y >= r.bottom - border - 1 || x <= r.left + border || x >= r.right - border - 1;
}

// The type the tile pass gives a cell it does not keep when it paints no rock (a whole-map pass): from the span of
// the corners c, the surfaces, cliffs (rockAt as in IsCliffFootWith) and the border.
template <class RockAt>
uint32_t TileTypeWithoutRock(const CW& world, int32_t x, int32_t y, const SCellCorners& c, RockAt rockAt)
{
    const int32_t hi = *std::max_element(c.h, c.h + 4);
    const int32_t lo = *std::min_element(c.h, c.h + 4);
    const int32_t span = hi - lo;
    uint32_t type = 0;
    if (span > SteepSpan)
        type = span > Tunables().spanLimit ? TypeImpassable : SlopeType(c);
    else
        type = CellTypeFromSurfaces(c.s[0], c.s[1], c.s[2], c.s[3]);
    if (type != TypeImpassable && type != TypeBlocked && IsCliffFootWith(world, x, y, hi, rockAt))
        type = SlopeType(c);
    return IsBorderCell(world, x, y) ? TypeBorder : type;
}

// Cell types from the span of the corners, the surfaces, cliffs and the border; c holds the cell's corners as they
// stand.
void SetCellTypeFromTerrain(CW& world, int32_t x, int32_t y, bool rock, bool heard, SCellCorners c)
{
    const uint32_t current = CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::CellTypeMask;
    if (KeepsType(current))
        return;
#ifndef NDEBUG
    const uint32_t* words = CellLayers().cellWord;
    const uint32_t plain = TileTypeWithoutRock(world, x, y, c, [words](int32_t nx, int32_t ny)
                                               { return IsRockWord(words[CellIndex(nx, ny)]); });
#endif
    const int32_t hi = *std::max_element(c.h, c.h + 4);
    const int32_t lo = *std::min_element(c.h, c.h + 4);
    const int32_t span = hi - lo;
    uint32_t type = 0;
    if (span > SteepSpan)
        type = span > Tunables().spanLimit ? TypeImpassable : SlopeType(c);
    else
    {
        type = CellTypeFromSurfaces(c.s[0], c.s[1], c.s[2], c.s[3]);
        if (rock && type == TypeImpassable)
            type = TypeGround;
    }
    if (rock && type == TypeImpassable && (c.s[0] != 4 || c.s[1] != 4 || c.s[2] != 4 || c.s[3] != 4))
    {
        PaintCellCorners(world, 4, x, y);
        c = ReadCorners(x, y);
    }
    if (type != TypeImpassable && type != TypeBlocked && IsCliffFoot(world, x, y, hi))
    {
        type = SlopeType(c);
        if (rock && (c.s[0] != 0 || c.s[1] != 0 || c.s[2] != 0 || c.s[3] != 0))
            PaintCellCorners(world, 5, x, y);
    }
    if (IsBorderCell(world, x, y))
        type = TypeBorder;
    // Without rock painting the pass gives what the whole-map check of a repeated pass computes.
    assert(rock || type == plain);
    SetLevel0Type(world, type, x, y, heard);
}

// What painting corner (x, y) with the surface answers when the terrain set has no tiles at all: only the same
// surface again over a cell whose corners differ succeeds (and writes nothing); every other paint finds no tile and
// is refused without writing.
bool RepaintsWithoutTiles(const CW& world, const CCellLayers& layers, const bool* enabled, int32_t surface, int32_t x,
                          int32_t y)
{
    const CInt4& r = world.m_rect;
    const int32_t current = layers.surface[CellIndex(x, y)] & CCellLayers::SurfaceKindMask;
    if (surface != current || !enabled[current] || x + 1 >= r.right || y + 1 >= r.bottom)
        return false;
    return (layers.surface[CellIndex(x + 1, y)] & CCellLayers::SurfaceKindMask) != current ||
           (layers.surface[CellIndex(x + 1, y + 1)] & CCellLayers::SurfaceKindMask) != current ||
           (layers.surface[CellIndex(x, y + 1)] & CCellLayers::SurfaceKindMask) != current;
}

// One cell of the tile pass: its tile, its diagonal and its type. prevDiagonal carries the diagonal code along the
// row; noTiles tells that the terrain set has no tiles (every look-up finds none). painted becomes true when the
// cell asked a paint or cleared a corner's surface (surfaces, resources or random draws may have changed).
void CellPass(CW& world, int32_t x, int32_t y, bool whole, bool rock, bool noTiles, bool heard, bool keepDiagonals,
              int32_t& prevDiagonal, bool& painted)
{
    CCellLayers& layers = CellLayers();
    SCellCorners c = ReadCorners(x, y);
    // The rotation only steers the tile look-ups.
    const int32_t rotation = noTiles ? 0 : UniformRotation(c);
    uint16_t list[CTerrainData::MaxTiles];
    int32_t n = 0;
    if (!noTiles)
    {
        n = Candidates(c, c.trash, rotation, list);
        if (n == 0 && c.trash != 0)
            n = Candidates(c, 0, rotation, list);
    }
    if (n == 0)
    {
        // The corners of the cell lie inside the world here.
        const bool* enabled = EditorOptions().enabledSurfaces;
        const bool repainted =
            noTiles ? RepaintsWithoutTiles(world, layers, enabled, c.s[1], x, y) ||
                          RepaintsWithoutTiles(world, layers, enabled, c.s[2], x + 1, y) ||
                          RepaintsWithoutTiles(world, layers, enabled, c.s[3], x + 1, y + 1) ||
                          RepaintsWithoutTiles(world, layers, enabled, c.s[0], x, y + 1)
                    : PaintCornerSurface(world, c.s[1], 0, x, y) != 0 ||
                          PaintCornerSurface(world, c.s[2], 0, x + 1, y) != 0 ||
                          PaintCornerSurface(world, c.s[3], 0, x + 1, y + 1) != 0 ||
                          PaintCornerSurface(world, c.s[0], 0, x, y + 1) != 0;
        if (!noTiles || (!repainted && (c.s[0] != 0 || c.s[1] != 0 || c.s[2] != 0 || c.s[3] != 0)))
            painted = true;
        if (!repainted)
        {
            // No paint wrote anything, so c holds the corners' kinds; surface 0 over kind 0 changes nothing.
            if (c.s[0] != 0)
                world.SetCellSurface(0, x, y);
            if (c.s[1] != 0)
                world.SetCellSurface(0, x + 1, y);
            if (c.s[2] != 0)
                world.SetCellSurface(0, x + 1, y + 1);
            if (c.s[3] != 0)
                world.SetCellSurface(0, x, y + 1);
            c.s[0] = c.s[1] = c.s[2] = c.s[3] = 0;
        }
        else if (!noTiles)
        {
            c = ReadCorners(x, y);
        }
        if (!noTiles)
            n = Candidates(c, 0, rotation, list);
    }
    uint32_t& tileWord = layers.terrainWordA[CellIndex(x, y)];
    uint32_t tile = tileWord & TileMask;
    int32_t g = prevDiagonal;
    const bool keep = !whole && HasCandidate(list, n, tile);
    if (!keep && n > 0)
    {
        const auto ux = static_cast<uint32_t>(x);
        const auto uy = static_cast<uint32_t>(y);
        const auto h0 = static_cast<uint32_t>(c.h[0]);
        const uint32_t seed = ux * uy + h0 + ((uy + 1) * ux + uy) * h0 + ux + uy;
        const int32_t k = NoiseByteTable[seed % NoiseTableLength] % n;
        int32_t taken = k;
        if (x > world.m_rect.left && y > world.m_rect.top)
        {
            const uint32_t around[3] = {layers.terrainWordA[CellIndex(x - 1, y)] & TileMask,
                                        layers.terrainWordA[CellIndex(x, y - 1)] & TileMask,
                                        layers.terrainWordA[CellIndex(x - 1, y - 1)] & TileMask};
            int32_t fewest = 4;
            for (int32_t step = 0; step < n; ++step)
            {
                const int32_t i = (k + step) % n;
                const uint32_t candidate = list[i] & TileMask;
                const int32_t matches = static_cast<int32_t>(std::count(around, around + 3, candidate));
                if (matches < fewest)
                {
                    fewest = matches;
                    taken = i;
                    if (matches == 0)
                        break;
                }
            }
            g = taken;
        }
        tile = list[taken] & TileMask;
    }
    uint8_t& surface = layers.surface[CellIndex(x, y)];
    const int32_t diagonal = keepDiagonals ? KeptDiagonal(DiagonalCode(c.h, g), surface) : DiagonalCode(c.h, g);
    prevDiagonal = diagonal;
    if ((diagonal & 2) != 0)
    {
        tileWord = tile | TileFlip;
        surface |= SurfaceFlip;
    }
    else
    {
        tileWord = tile;
        surface &= static_cast<uint8_t>(~SurfaceFlip);
    }
    SetCellTypeFromTerrain(world, x, y, rock, heard, c);
}

// Which rows of a rectangle may hold a type-11 cell, for the tile pass without tiles: set from the cell words before
// the pass and for every rock cell the pass makes (a row whose rock the pass removes stays set). A cell none of whose
// rows y - 1 .. y + 1 is set has no type-11 neighbour and so is no cliff foot; the rectangle is the pass's grown by a
// cell, so that it holds every neighbour the pass reads.
class CRockRows
{
public:
    explicit CRockRows(const CInt4& r) : m_top(r.top), m_bottom(r.bottom)
    {
        m_rows.assign(static_cast<size_t>(std::max(r.bottom - r.top, 0)), 0);
        for (int32_t y = r.top; y < r.bottom; ++y)
        {
            const uint32_t* row = CellLayers().cellWord + CellIndex(r.left, y);
            uint8_t any = 0;
            for (int32_t i = 0; i < r.right - r.left; ++i)
                any |= IsRockWord(row[i]) ? 1 : 0;
            m_rows[static_cast<size_t>(y - r.top)] = any;
        }
    }
    void Set(int32_t y) { m_rows[static_cast<size_t>(y - m_top)] = 1; }
    bool Near(int32_t y) const
    {
        return m_rows[static_cast<size_t>(y - m_top)] != 0 ||
               (y > m_top && m_rows[static_cast<size_t>(y - 1 - m_top)] != 0) ||
               (y + 1 < m_bottom && m_rows[static_cast<size_t>(y + 1 - m_top)] != 0);
    }

private:
    int32_t m_top;
    int32_t m_bottom;
    std::vector<uint8_t> m_rows;
};

// Cells x0 <= x < x1 of row y of the tile pass when the terrain set has no tiles and no rock is painted: what
// CellPass does there (every tile look-up finds none, so the four repaint tests decide whether the corners are
// cleared; the tile stays and only its diagonal is set), reading the corners of the row through row pointers.
void TilelessRow(CW& world, int32_t y, int32_t x0, int32_t x1, bool heard, bool keepDiagonals, CRockRows& rockRows,
                 bool& painted)
{
    CCellLayers& layers = CellLayers();
    const CInt4& r = world.m_rect;
    const bool* enabled = EditorOptions().enabledSurfaces;
    const int32_t spanLimit = Tunables().spanLimit;
    constexpr uint8_t Kind = CCellLayers::SurfaceKindMask;
    // Corner rows y and y + 1 lie inside the world (y + 1 < bottom); row y + 2 only when the repaint tests read it.
    uint8_t* s0 = layers.surface + CellIndex(0, y);
    const uint8_t* s1 = s0 + CCellLayers::Size;
    const bool third = y + 2 < r.bottom;
    const uint8_t* s2 = third ? s1 + CCellLayers::Size : s1;
    const uint16_t* h0 = layers.height + CellIndex(0, y);
    const uint16_t* h1 = h0 + CCellLayers::Size;
    uint32_t* words = layers.cellWord + CellIndex(0, y);
    uint32_t* tiles = layers.terrainWordA + CellIndex(0, y);
    bool cliffs = rockRows.Near(y);
    // The world's edges held here: the writes through the row pointers could alias them.
    const int32_t border = world.m_nBorder;
    const bool borderRow = y <= r.top + border || y >= r.bottom - border - 1;
    const int32_t lastRepainted = r.right - 2;
    const int32_t borderLeft = r.left + border;
    const int32_t borderRight = r.right - border - 1;
    int32_t prevDiagonal = 0;
    // The left corners of each cell are the right corners of the one before: the pass changes no height, and no
    // surface kind but those it clears (to 0, in c too).
    int32_t leftKind[2] = {s0[x0] & Kind, s1[x0] & Kind};
    int32_t leftHeight[2] = {h0[x0], h1[x0]};
    for (int32_t x = x0; x < x1; ++x)
    {
        // A run of flat cells whose corners are all of kind 0 and that have no type-11 cell around: nothing to
        // clear, diagonal 1 (no flip), and the type of kind 0 without a span (ground) or the border's.
        if (!cliffs && (leftKind[0] | leftKind[1]) == 0 && leftHeight[0] == leftHeight[1])
        {
            const int32_t flat = leftHeight[0];
            while (x < x1 && ((s0[x + 1] | s1[x + 1]) & Kind) == 0 && h0[x + 1] == flat && h1[x + 1] == flat)
            {
                if (keepDiagonals && (s0[x] & SurfaceFlip) != 0)
                {
                    tiles[x] = (tiles[x] & TileMask) | TileFlip;
                    prevDiagonal = 3;
                }
                else
                {
                    tiles[x] &= TileMask;
                    s0[x] &= static_cast<uint8_t>(~SurfaceFlip);
                    prevDiagonal = 1;
                }
                if (!KeepsType(words[x] & CCellLayers::CellTypeMask))
                {
                    const uint32_t type = borderRow || x <= borderLeft || x >= borderRight ? TypeBorder : TypeGround;
#ifndef NDEBUG
                    SCellCorners c;
                    std::fill_n(c.h, 4, flat);
                    const uint32_t* all = layers.cellWord;
                    assert(type == TileTypeWithoutRock(world, x, y, c,
                                                       [all](int32_t nx, int32_t ny)
                                                       { return IsRockWord(all[CellIndex(nx, ny)]); }));
#endif
                    SetLevel0Type(world, type, x, y, heard);
                }
                ++x;
            }
            if (x == x1)
                break;
        }
        // The corners (x, y), (x + 1, y), (x + 1, y + 1) and (x, y + 1): kinds k and heights h.
        int32_t k0 = leftKind[0];
        int32_t k1 = s0[x + 1] & Kind;
        int32_t k2 = s1[x + 1] & Kind;
        int32_t k3 = leftKind[1];
        const int32_t h0x = leftHeight[0];
        const int32_t h1x = h0[x + 1];
        const int32_t h2x = h1[x + 1];
        const int32_t h3x = leftHeight[1];
        // The repaint tests of the four corners with the kind of the corner after each (RepaintsWithoutTiles);
        // x + 1 < right and y + 1 < bottom hold for every cell of the pass. Their answer only matters when a corner
        // has a kind to clear.
        const bool right = x < lastRepainted;
        if ((k0 | k1 | k2 | k3) != 0 &&
            !((k1 == k0 && enabled[k0] && (k2 != k0 || k3 != k0)) ||
              (k2 == k1 && enabled[k1] && right && ((s0[x + 2] & Kind) != k1 || (s1[x + 2] & Kind) != k1)) ||
              (k3 == k2 && enabled[k2] && right && third &&
               ((s1[x + 2] & Kind) != k2 || (s2[x + 2] & Kind) != k2 || (s2[x + 1] & Kind) != k2)) ||
              (k0 == k3 && enabled[k3] && third && (k2 != k3 || (s2[x + 1] & Kind) != k3 || (s2[x] & Kind) != k3))))
        {
            painted = true;
            if (k0 != 0)
                world.SetCellSurface(0, x, y);
            if (k1 != 0)
                world.SetCellSurface(0, x + 1, y);
            if (k2 != 0)
                world.SetCellSurface(0, x + 1, y + 1);
            if (k3 != 0)
                world.SetCellSurface(0, x, y + 1);
            k0 = k1 = k2 = k3 = 0;
        }
        leftKind[0] = k1;
        leftKind[1] = k2;
        leftHeight[0] = h1x;
        leftHeight[1] = h2x;
        const int32_t hi = std::max(std::max(h0x, h1x), std::max(h2x, h3x));
        const int32_t lo = std::min(std::min(h0x, h1x), std::min(h2x, h3x));
        int32_t diagonal = 1;
        if (hi != lo)
        {
            const int32_t heights[4] = {h0x, h1x, h2x, h3x};
            diagonal = DiagonalCode(heights, prevDiagonal);
        }
        if (keepDiagonals)
            diagonal = KeptDiagonal(diagonal, s0[x]);
        prevDiagonal = diagonal;
        const uint32_t tile = tiles[x] & TileMask;
        if ((diagonal & 2) != 0)
        {
            tiles[x] = tile | TileFlip;
            s0[x] |= SurfaceFlip;
        }
        else
        {
            tiles[x] = tile;
            s0[x] &= static_cast<uint8_t>(~SurfaceFlip);
        }
        if (KeepsType(words[x] & CCellLayers::CellTypeMask))
            continue;
        // SlopeType and the cell-type rule of SetCellTypeFromTerrain without rock painting.
        const uint32_t plain = CellTypeFromSurfaces(k0, k1, k2, k3);
        const uint32_t slope = plain == TypeSand || plain == TypeImpassable ? plain : TypeSteep;
        const int32_t span = hi - lo;
        uint32_t type = plain;
        if (span > SteepSpan)
            type = span > spanLimit ? TypeImpassable : slope;
        if (type != TypeImpassable && type != TypeBlocked && cliffs && IsCliffFoot(world, x, y, hi))
            type = slope;
        if (borderRow || x <= borderLeft || x >= borderRight)
            type = TypeBorder;
#ifndef NDEBUG
        SCellCorners c;
        c.s[0] = k0;
        c.s[1] = k1;
        c.s[2] = k2;
        c.s[3] = k3;
        c.h[0] = h0x;
        c.h[1] = h1x;
        c.h[2] = h2x;
        c.h[3] = h3x;
        const uint32_t* all = layers.cellWord;
        assert(slope == SlopeType(c));
        assert(type == TileTypeWithoutRock(world, x, y, c,
                                           [all](int32_t nx, int32_t ny)
                                           { return IsRockWord(all[CellIndex(nx, ny)]); }));
#endif
        SetLevel0Type(world, type, x, y, heard);
        if (type == TypeImpassable)
        {
            // The cells after it in the row read it as a neighbour.
            rockRows.Set(y);
            cliffs = true;
        }
    }
}

// What the last whole-map pass of level 0 read before writing it, for the test of whether the same pass run again
// at once would write the same: the cell words of the world before the tile pass and the cell types the tile pass
// gave (row by row over the world's rectangle). Any other pass of level 0, or of the tunnel links of a part of the
// map, drops it.
struct SWholePassRecord
{
    bool valid = false;
    const CW* world = nullptr;
    CInt4 rect;
    int32_t border = 0;
    uint32_t flags = 0;
    bool painted = false;
    std::vector<uint32_t> words;
    std::vector<uint8_t> types;

    int32_t Width() const { return rect.right - rect.left; }
    size_t At(int32_t x, int32_t y) const
    {
        return static_cast<size_t>(y - rect.top) * static_cast<size_t>(Width()) + static_cast<size_t>(x - rect.left);
    }
    void Begin(const CW& w, uint32_t passFlags)
    {
        world = &w;
        rect = w.m_rect;
        border = w.m_nBorder;
        flags = passFlags;
        painted = false;
        const auto width = static_cast<size_t>(Width());
        words.resize(width * static_cast<size_t>(rect.bottom - rect.top));
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            std::copy_n(CellLayers().cellWord + CellIndex(rect.left, y), width, &words[At(rect.left, y)]);
    }
    void TakeTypes()
    {
        types.resize(words.size());
        const int32_t width = Width();
        for (int32_t y = rect.top; y < rect.bottom; ++y)
        {
            const uint32_t* row = CellLayers().cellWord + CellIndex(rect.left, y);
            uint8_t* out = &types[At(rect.left, y)];
            for (int32_t i = 0; i < width; ++i)
                out[i] = static_cast<uint8_t>(row[i] & CCellLayers::CellTypeMask);
        }
    }
};

SWholePassRecord& LastWholePass()
{
    static SWholePassRecord record;
    return record;
}

// The movement link bits of cell (x, y) that every whole-map pass overwrites before anything reads them: all four
// of an inner cell that is no cell object after the tile pass (type), and those the border strip clears.
uint32_t OverwrittenLinks(const CW& world, int32_t x, int32_t y, uint32_t type)
{
    const CInt4& r = world.m_rect;
    const int32_t border = world.m_nBorder;
    const auto inner = [&](int32_t cx, int32_t cy)
    { return cy > r.top + border && cy < r.bottom - border - 1 && cx > r.left + border && cx < r.right - border - 1; };
    uint32_t bits = 0;
    if (inner(x, y))
    {
        if (type != TypeCellObject)
            bits = MoveLinks;
    }
    else
    {
        if (y > r.top)
        {
            bits |= LinkAbove;
            if (x > r.left)
                bits |= LinkAboveLeft;
            if (x < r.right - 1)
                bits |= LinkAboveRight;
        }
        if (x > r.left)
            bits |= LinkLeft;
    }
    if (y > r.top && !inner(x, y - 1))
        bits |= LinkAbove;
    if (x > r.left && !inner(x - 1, y))
        bits |= LinkLeft;
    return bits;
}

} // namespace

STerrainTunables& Tunables()
{
    static STerrainTunables tunables;
    return tunables;
}

STerrainEditorOptions& EditorOptions()
{
    static STerrainEditorOptions options;
    return options;
}

void ResetSettings()
{
    Tunables() = STerrainTunables();
    EditorOptions() = STerrainEditorOptions();
}

void RegisterConsoleEntries()
{
    STerrainTunables& t = Tunables();
    const struct
    {
        const char* name;
        int32_t* target;
        int32_t initial;
        const char* help;
    } entries[] = {
        {ConsoleNames::TerrainSpanLimit, &t.spanLimit, 179, "Largest height span of a cell that is not impassable."},
        {ConsoleNames::TerrainBendLimit, &t.bendLimit, 160, "Largest bend of a cell across its split diagonal."},
        {ConsoleNames::TerrainLinkTolerance, &t.linkTolerance, 160,
         "Largest second height difference of a straight movement link."},
        {ConsoleNames::TerrainDiagonalTolerance, &t.diagonalTolerance, 160,
         "Largest second height difference of a diagonal movement link."},
        {ConsoleNames::TerrainDeepWater, &t.deepWater, 256, "Water depth from which a cell is deep water."},
    };
    for (const auto& entry : entries)
    {
        CConsoleVar variable;
        variable.InitInt(entry.name, entry.target).SetRange(0, 8191).SetDefault(entry.initial).SetHelp(entry.help);
        RegisterConsoleVar(variable);
    }
}

uint32_t CellTypeFromSurfaces(int32_t s0, int32_t s1, int32_t s2, int32_t s3)
{
    return SurfaceTypeTable[SurfaceKey(s0, s1, s2, s3)];
}

bool WholePassWouldRepeat(const CW& world, uint32_t flags)
{
    // A whole-map pass is a fixed sequence of reads and writes: when every value it reads before writing it reads
    // the same as in the last pass, it writes what that pass wrote and the layers stay as they are. Such values are
    // the corners' surfaces and the tile words (the same unless the last pass painted), the water (a pass clears
    // only corners whose 4 x 4 neighbourhood lies dry, and clearing one dries no other) and the cell words: their
    // type where the tile pass keeps it (cell objects and roads) or finds a cliff foot among the neighbours it has
    // not reached yet, and every bit the pass does not overwrite first.
    const SWholePassRecord& record = LastWholePass();
    const CInt4& r = world.m_rect;
    if (!record.valid || record.world != &world || record.rect != r || record.border != world.m_nBorder ||
        record.flags != flags || record.painted)
        return false;
    const uint32_t* words = CellLayers().cellWord;
    // Cells of the tile pass and of the tunnel links: all but the world's last row and column.
    const auto tiled = [&r](int32_t x, int32_t y)
    { return x >= r.left && x < r.right - 1 && y >= r.top && y < r.bottom - 1; };
    static std::vector<uint8_t> suspect;
    suspect.assign(record.words.size(), 0);
    static std::vector<std::pair<int32_t, int32_t>> suspects;
    suspects.clear();
    const auto mark = [&](int32_t x, int32_t y)
    {
        if (tiled(x, y) && suspect[record.At(x, y)] == 0)
        {
            suspect[record.At(x, y)] = 1;
            suspects.emplace_back(x, y);
        }
    };
    // What a pass overwrites of an inner cell (not on the border strip): its type and tunnel links, and all its
    // movement links unless it is a cell object.
    constexpr uint32_t InnerOverwritten =
        CCellLayers::CellTypeMask | MoveLinks | TunnelAbove | TunnelAboveLeft | TunnelAboveRight | TunnelLeft;
    // Types whose change the tile pass may read: kept types and rock.
    constexpr uint32_t ReadTypes = 1u << TypeRoad | 1u << TypeCellObject | 1u << TypeImpassable;
    const auto cell = [&](int32_t x, int32_t y, uint32_t before, uint32_t now, uint32_t overwritten)
    {
        if (((before ^ now) & ~overwritten) != 0)
            return false;
        const uint32_t was = before & CCellLayers::CellTypeMask;
        const uint32_t is = now & CCellLayers::CellTypeMask;
        if (was == is)
            return true;
        if (KeepsType(was) || KeepsType(is))
            mark(x, y);
        // The cells before it in the pass that read it as a neighbour not yet reached.
        if ((was == TypeImpassable) != (is == TypeImpassable))
        {
            mark(x - 1, y - 1);
            mark(x, y - 1);
            mark(x + 1, y - 1);
            mark(x - 1, y);
        }
        return true;
    };
    // The cells on the border strip and cell objects: the bits a pass overwrites depend on where they lie.
    const auto edgeCell = [&](int32_t x, int32_t y)
    {
        const size_t k = record.At(x, y);
        uint32_t overwritten = OverwrittenLinks(world, x, y, record.types[k]);
        if (tiled(x, y))
            overwritten |= CCellLayers::CellTypeMask | TunnelAbove | TunnelAboveLeft | TunnelAboveRight;
        if (tiled(x - 1, y))
            overwritten |= TunnelLeft;
        return cell(x, y, record.words[k], words[CellIndex(x, y)], overwritten);
    };
    const int32_t border = world.m_nBorder;
    const int32_t innerLeft = std::min(r.left + border + 1, r.right);
    const int32_t innerRight = std::max(std::min(r.right - border - 1, r.right), innerLeft);
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        const bool innerRow = y > r.top + border && y < r.bottom - border - 1;
        if (!innerRow)
        {
            for (int32_t x = r.left; x < r.right; ++x)
            {
                if (!edgeCell(x, y))
                    return false;
            }
            continue;
        }
        for (int32_t x = r.left; x < innerLeft; ++x)
        {
            if (!edgeCell(x, y))
                return false;
        }
        const uint32_t* before = &record.words[record.At(innerLeft, y)];
        const uint8_t* types = &record.types[record.At(innerLeft, y)];
        const uint32_t* now = words + CellIndex(innerLeft, y);
        for (int32_t i = 0; i < innerRight - innerLeft; ++i)
        {
            const uint32_t diff = before[i] ^ now[i];
            if (diff == 0)
                continue;
            const uint32_t was = before[i] & CCellLayers::CellTypeMask;
            const uint32_t is = now[i] & CCellLayers::CellTypeMask;
            const bool plain = (diff & ~InnerOverwritten) == 0 && types[i] != TypeCellObject &&
                               (was == is || ((ReadTypes >> was | ReadTypes >> is) & 1) == 0);
            if (plain)
                continue;
            const uint32_t overwritten =
                types[i] == TypeCellObject
                    ? OverwrittenLinks(world, innerLeft + i, y, TypeCellObject) | (InnerOverwritten & ~MoveLinks)
                    : InnerOverwritten;
            if (!cell(innerLeft + i, y, before[i], now[i], overwritten))
                return false;
        }
        for (int32_t x = innerRight; x < r.right; ++x)
        {
            if (!edgeCell(x, y))
                return false;
        }
    }
    // The type the tile pass gives each cell whose reads differ, with the types it has written before the cell
    // (those of the last pass, as every cell before came out the same) and the cell words as they stand after it.
    for (const auto& [x, y] : suspects)
    {
        const uint32_t now = words[CellIndex(x, y)] & CCellLayers::CellTypeMask;
        const auto rockAt = [&, x = x, y = y](int32_t nx, int32_t ny)
        {
            const bool reached = tiled(nx, ny) && (ny < y || (ny == y && nx < x));
            const uint32_t type =
                reached ? record.types[record.At(nx, ny)] : words[CellIndex(nx, ny)] & CCellLayers::CellTypeMask;
            return type == TypeImpassable;
        };
        const uint32_t type = KeepsType(now) ? now : TileTypeWithoutRock(world, x, y, ReadCorners(x, y), rockAt);
        if (type != record.types[record.At(x, y)])
            return false;
    }
    return true;
}

int32_t RecomputeTerrainRect(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, uint32_t flags)
{
    const CInt4& r = world.m_rect;
    const bool whole = x0 == r.left && y0 == r.top && x1 == r.right && y1 == r.bottom;
    const bool rock = EditorOptions().rockOnSteep && !whole;
    // Cells outside the world have no corners of their own to read.
    x0 = std::max(x0, r.left);
    y0 = std::max(y0, r.top);
    x1 = std::min(x1, r.right - 1);
    y1 = std::min(y1, r.bottom - 1);
    if (mode == 1)
    {
        // The tunnel links of the whole map are part of a whole-map change; a part of the map is a change of its
        // own.
        if (!whole)
            LastWholePass().valid = false;
        UpdateTunnelLinks(x0, y0, x1, y1);
        RefreshObjectsInRect(CInt4(x0, y0, x1, y1), 1);
        return 1;
    }
    SWholePassRecord& record = LastWholePass();
    record.valid = false;
    const bool recorded = whole && (flags & ChangeCells) != 0;
    if (recorded)
        record.Begin(world, flags);
    if ((flags & ChangeCells) != 0)
    {
        const bool noTiles = GetTerrainKeyCount() == 0;
        const bool heard = world.CellChangesHeard();
        const bool keepDiagonals = (flags & KeepDiagonals) != 0;
        bool painted = false;
        if (noTiles && !rock)
        {
            // The rows and columns a cliff-foot test of the rectangle's cells reads: one more on each side.
            CRockRows rockRows(CInt4(std::max(x0 - 1, r.left), std::max(y0 - 1, r.top), std::min(x1 + 1, r.right),
                                     std::min(y1 + 1, r.bottom)));
            for (int32_t y = y0; y < y1; ++y)
                TilelessRow(world, y, x0, x1, heard, keepDiagonals, rockRows, painted);
        }
        else
        {
            for (int32_t y = y0; y < y1; ++y)
            {
                int32_t prevDiagonal = 0;
                for (int32_t x = x0; x < x1; ++x)
                    CellPass(world, x, y, whole, rock, noTiles, heard, keepDiagonals, prevDiagonal, painted);
            }
        }
        record.painted = painted;
    }
    if (recorded)
        record.TakeTypes();
    const int32_t linkResult = UpdateMoveLinks(world, x0, y0, x1, y1);
    if ((flags & ChangeWater) != 0)
    {
        int32_t removed = 0;
        RemoveDryWater(world, x0, y0, x1, y1, removed);
        if (removed != 0)
            RenderHooks().WaterRebuildTexture();
    }
    const int32_t border = world.m_nBorder;
    x0 = std::max(x0, r.left + border + 1);
    y0 = std::max(y0, r.top + border + 1);
    x1 = std::min(x1, r.right - border - 1);
    y1 = std::min(y1, r.bottom - border - 1);
    UpdateWaterCells(world, x0, y0, x1, y1, world.m_LevelInfo.m_byWaterType);
    UpdateOpenGround(world, x0, y0, x1, y1, world.m_nWorldParam1);
    if (x0 >= x1 || y0 >= y1)
        return linkResult;
    const CInt4 clamped(x0, y0, x1, y1);
    const int32_t pockets = FillPockets(world, x0, y0, x1, y1);
    const int32_t refreshed = RefreshObjectsInRect(clamped, mode);
    if ((flags & ChangeWater) != 0)
        RefreshObjectsInWater(clamped, mode);
    const int32_t result = pockets != 0 || linkResult != 0 || refreshed != 0 ? 1 : 0;
    if (recorded)
        record.valid = result != 0;
    return result;
}

} // namespace terrain
