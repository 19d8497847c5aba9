#pragma once

#include <cstdint>

class CW;

// The terrain rule engine: everything derived from a world's corner heights, corner surfaces and water levels after
// a terrain change (tiles, diagonals, cell types, movement and tunnel links, water and shore cells, open ground,
// pockets), and the site tests of building placement. Corner (x, y) is the top-left corner of cell (x, y); the
// tile word of a cell is terrain word A of the cell layers, its second height the reference height.
namespace terrain
{

// Cell types this engine writes.
enum : uint32_t
{
    TypeGround = 0,
    TypeSand = 1,
    TypeOpenGround = 2,
    TypeOpenSand = 3,
    TypeRoad = 4,
    TypeCellObject = 5,
    TypeShore = 6,
    TypeSteep = 7,
    TypeShallow = 8,
    TypeDeep = 9,
    TypeOpenDeep = 10,
    TypeImpassable = 11,
    TypeBlocked = 12,
    TypeWaterPocket = 14,
    TypeBorder = 15,
};

// Cell word bits: the four movement links (to the cell above, left, above-left, above-right) and the four tunnel
// links in the same order; each link between two cells is stored in the lower or right cell of the pair.
enum : uint32_t
{
    LinkAbove = 0x10,
    LinkLeft = 0x20,
    LinkAboveLeft = 0x40,
    LinkAboveRight = 0x80,
    MoveLinks = 0xF0,
    TunnelAbove = 0x100,
    TunnelLeft = 0x200,
    TunnelAboveLeft = 0x400,
    TunnelAboveRight = 0x800,
    TunnelLinks = 0xF00,
    OccupancyShift = 12,
    OccupancyMask = 0x7000,
    TunnelPresent = 0x80000,
};

// Surface byte bits beside the surface kind (bits 0-2), and the tile word's diagonal flip.
constexpr uint8_t SurfaceTrash = 0x08;
constexpr uint8_t SurfaceFlip = 0x80;
constexpr uint32_t TileFlip = 0x8000;
constexpr uint32_t TileMask = 0x7FFF;
// The level-0 occupancy value of an obstacle.
constexpr uint32_t OccupancyObstacle = 4;
// Height span above which a cell is steep (fixed).
constexpr int32_t SteepSpan = 93;
// Paint queries after which a failing one gives up.
constexpr int32_t MaxPaintQueries = 120;
// The liquid kind nothing moves through.
constexpr uint8_t LiquidSolid = 2;
// Change flags: the texture and cell-type pass, and the water pass too.
constexpr uint32_t ChangeCells = 0x700;
constexpr uint32_t ChangeWater = 0x600;
// Change flag: every cell keeps the split diagonal its surface byte holds (bit 7) instead of choosing it again. A
// loaded game settles its map with it: the diagonals stand as the saving game had them, whatever local passes chose.
constexpr uint32_t KeepDiagonals = 1u << 27;
constexpr int32_t SurfaceCount = 8;

// The console-tunable limits of the rules.
struct STerrainTunables
{
    int32_t spanLimit = 179;         // largest height span of a cell that is not impassable
    int32_t bendLimit = 160;         // largest bend of a cell across its split diagonal
    int32_t linkTolerance = 160;     // largest second difference for a straight movement link
    int32_t diagonalTolerance = 160; // the same for a diagonal link
    int32_t deepWater = 256;         // water depth from which a cell is deep
};
STerrainTunables& Tunables();

// The editor's terrain options until the editor owns them: rock painted on steep cells (off), and which surfaces
// the texture brush may change (all).
struct STerrainEditorOptions
{
    bool rockOnSteep = false;
    bool enabledSurfaces[SurfaceCount] = {true, true, true, true, true, true, true, true};
};
STerrainEditorOptions& EditorOptions();

// Registers Terrain.SpanLimit, Terrain.BendLimit, Terrain.LinkTolerance, Terrain.DiagonalTolerance and
// Terrain.DeepWater (not for scripts).
void RegisterConsoleEntries();
// Puts the tunables and editor options back to their defaults (tests).
void ResetSettings();

// Recomputes what the terrain gives over the cells x0 <= x < x1, y0 <= y < y1 of the world (mode 1: the tunnel
// links only). flags 0x700 ask for the tile and cell-type pass, 0x600 for the water pass too. Non-zero when
// walkable areas may have changed (the movement regions need rebuilding).
int32_t RecomputeTerrainRect(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, uint32_t flags);

// Whether a pass over the whole map of level 0 with the flags (0x700 asked), run now, would write exactly what the
// last one wrote, so that the layers it derives would stay as they are: only right after such a pass (the last pass
// of level 0 or of a part's tunnel links) that painted no surface and asked for the regions to be rebuilt, when
// every value it read before writing it reads the same again or the cells reading otherwise keep their type.
bool WholePassWouldRepeat(const CW& world, uint32_t flags);

// The cell type that four corner surfaces give alone: 0, 1 (sand), 4 (road) or 11 (rock).
uint32_t CellTypeFromSurfaces(int32_t s0, int32_t s1, int32_t s2, int32_t s3);

// Sets one corner's surface (0..7; -1 re-tiles the cell of that corner without a change) and re-tiles the cells
// around it so that every cell keeps a corner pattern the tile set has. 1 done, 0 refused (nothing written).
int32_t PaintCornerSurface(CW& world, int32_t surface, int32_t trash, int32_t x, int32_t y);

// Tunnel links of the cells x0 <= x < x1, y0 <= y < y1 (bit 19 marks a tunnel cell). Answers 1.
int32_t UpdateTunnelLinks(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Whether a building over the cells x0..x1, y0..y1 (inclusive) can stand on one foundation height that joins the
// ground around it; the height is the average of its corner heights. 1 and the height, or 0.
int32_t FindFoundationHeight(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t left, int32_t top, int32_t right,
                             int32_t bottom, int32_t& height);
// Whether one cell's corner heights (in the order (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1)) form an
// acceptable quad.
int32_t IsCellSlopeAcceptable(int32_t h0, int32_t h1, int32_t h2, int32_t h3);

// Movement links of the cells x0..x1, y0..y1 (inclusive); 1 when any link changed.
int32_t UpdateMoveLinks(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Clears the water of cells whose 4 x 4 corners around are all dry (x1, y1 exclusive); removed becomes 1 when a
// corner lost its water.
void RemoveDryWater(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t& removed);
// Under-liquid and shore cells of x0..x1, y0..y1 (inclusive).
void UpdateWaterCells(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t liquidKind);
// How far beyond x0..x1, y0..y1 the open-ground update writes cells, at the most.
constexpr int32_t OpenGroundReach = 2;
// Open ground, open sand and open deep water around x0..x1, y0..y1 (inclusive) for the diameter.
void UpdateOpenGround(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t diameter);
// Closes the small components of linked cells that start in x0..x1, y0..y1 (inclusive): land becomes type 15,
// water type 14. 1 when a pocket was closed.
int32_t FillPockets(CW& world, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

} // namespace terrain
