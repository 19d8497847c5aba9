// The terrain rules: tiles, diagonals, cell types, painting, tunnel links, site tests, movement links, water, open
// ground and pockets.
#include "core/GameRandom.h"
#include "tests/support/StubCallLog.h"
#include "tests/world/RegionLists.h"
#include "tests/world/TerrainFixture.h"
#include "world/MiniMap.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace terrain;

namespace
{

// Folds bytes into an FNV-1a hash.
void MixBytes(uint64_t& h, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 1099511628211ULL;
}

// A hash of the layers the rules write.
uint64_t DerivedHash()
{
    const CCellLayers& layers = CellLayers();
    uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](const void* data, size_t size)
    {
        MixBytes(h, data, size);
    };
    mix(layers.cellWord, sizeof(layers.cellWord));
    mix(layers.terrainWordA, sizeof(layers.terrainWordA));
    mix(layers.surface, sizeof(layers.surface));
    mix(layers.water, sizeof(layers.water));
    return h;
}

// Uneven ground with patches of every surface, the same on every run.
void RoughTerrain()
{
    uint32_t state = 12345;
    const auto next = [&state]()
    {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int32_t y = 0; y <= 64; ++y)
    {
        for (int32_t x = 0; x <= 64; ++x)
        {
            CellLayers().height[CellIndex(x, y)] = static_cast<uint16_t>(2048 + next() % 120);
            CellLayers().surface[CellIndex(x, y)] = static_cast<uint8_t>((x / 6 + y / 5) % 8);
        }
    }
}

std::array<int32_t, 4> CornersOf(int32_t x, int32_t y)
{
    const CCellLayers& l = CellLayers();
    return {l.surface[CellIndex(x, y)] & 7, l.surface[CellIndex(x + 1, y)] & 7, l.surface[CellIndex(x + 1, y + 1)] & 7,
            l.surface[CellIndex(x, y + 1)] & 7};
}

bool HasTiles(int32_t x, int32_t y)
{
    std::array<int32_t, 4> c = CornersOf(x, y);
    uint16_t out[CTerrainData::MaxTiles];
    return GetTerrainTiles(c.data(), 0, out, 0) > 0;
}

// Open ground and open sand count as ground and sand.
uint32_t ClosedType(uint32_t type)
{
    return type == TypeOpenGround ? TypeGround : type == TypeOpenSand ? TypeSand : type;
}

uint32_t Tile(int32_t x, int32_t y)
{
    return CellLayers().terrainWordA[CellIndex(x, y)];
}

} // namespace

using TerrainRules = TerrainWorldFixture;

TEST_F(TerrainRules, RecomputingKeepsTilesAndIsDeterministic)
{
    RoughTerrain();
    ResetGameSeeds();
    RecomputeAll();
    const uint64_t first = DerivedHash();
    // Every cell got a tile of its corners.
    for (int32_t y = 0; y < 63; ++y)
    {
        for (int32_t x = 0; x < 63; ++x)
            ASSERT_TRUE(HasTiles(x, y)) << x << ", " << y;
    }
    // A rectangle recomputed twice: the second time no tile changes.
    world->ApplyTerrainChange(CInt4(10, 12, 40, 30), 0, 0, 0xFF00);
    const std::vector<uint32_t> tiles(CellLayers().terrainWordA, CellLayers().terrainWordA + CCellLayers::Cells);
    world->ApplyTerrainChange(CInt4(10, 12, 40, 30), 0, 0, 0xFF00);
    EXPECT_EQ(std::memcmp(tiles.data(), CellLayers().terrainWordA, tiles.size() * 4), 0);
    // The whole map again from the same layers and random seeds: the same result.
    RoughTerrain();
    ResetGameSeeds();
    RecomputeAll();
    EXPECT_EQ(DerivedHash(), first);
}

TEST_F(TerrainRules, UniformSlopeTilesTurnWithTheSlope)
{
    const struct
    {
        int32_t dx;
        int32_t dy;
        uint32_t turn;
    } cases[] = {{0, 0, 0}, {30, 0, 1}, {0, 30, 2}, {-30, 0, 3}};
    for (const auto& c : cases)
    {
        for (int32_t y = 0; y <= 64; ++y)
        {
            for (int32_t x = 0; x <= 64; ++x)
            {
                SetSurface(x, y, 1);
                SetHeight(x, y, 3000 + c.dx * x + c.dy * y);
            }
        }
        RecomputeAll();
        EXPECT_EQ((Tile(30, 30) >> 9) & 3, c.turn) << c.dx << ", " << c.dy;
        if (c.dx == 0 && c.dy == 0)
        {
            // Flat cells never get the diagonal flip.
            for (int32_t x = 0; x < 63; ++x)
            {
                EXPECT_EQ(Tile(x, 30) & TileFlip, 0u);
                EXPECT_EQ(CellLayers().surface[CellIndex(x, 30)] & SurfaceFlip, 0);
            }
        }
    }
}

TEST_F(TerrainRules, HeightSpanAndSurfacesGiveTheCellType)
{
    const struct
    {
        int32_t rise;
        int32_t surface;
        uint32_t type;
    } cases[] = {
        {180, 0, TypeImpassable}, {179, 6, TypeSand},  {100, 0, TypeSteep}, {94, 7, TypeSteep},
        {100, 6, TypeSand},       {93, 0, TypeGround}, {93, 6, TypeSand},   {0, 7, TypeRoad},
    };
    for (const auto& c : cases)
    {
        for (int32_t y = 18; y <= 24; ++y)
        {
            for (int32_t x = 18; x <= 24; ++x)
            {
                SetSurface(x, y, c.surface);
                SetHeight(x, y, 2048);
            }
        }
        // The cells of row 20 ramp up towards row 21.
        for (int32_t x = 10; x <= 30; ++x)
            SetHeight(x, 21, 2048 + c.rise);
        RecomputeAll();
        EXPECT_EQ(ClosedType(Type(20, 20)), c.type) << c.rise << " " << c.surface;
        for (int32_t x = 10; x <= 30; ++x)
            SetHeight(x, 21, 2048);
    }
    EXPECT_EQ(CellTypeFromSurfaces(4, 4, 4, 4), TypeImpassable);
    EXPECT_EQ(CellTypeFromSurfaces(4, 4, 4, 0), TypeGround);
    EXPECT_EQ(CellTypeFromSurfaces(6, 6, 0, 0), TypeGround);
    EXPECT_EQ(CellTypeFromSurfaces(6, 6, 7, 7), TypeGround);
    EXPECT_EQ(CellTypeFromSurfaces(0, 0, 3, 5), TypeGround);
    EXPECT_EQ(CellTypeFromSurfaces(6, 6, 6, 2), TypeSand);
}

TEST_F(TerrainRules, PaintingGivesWayAroundTheCorner)
{
    RecomputeAll();
    for (int32_t y = 15; y <= 25; ++y)
    {
        for (int32_t x = 15; x <= 25; ++x)
            world->SetCellSurface(1, x, y);
    }
    world->SetCellSurface(2, 21, 20);
    // Surface 3 beside surfaces 1 and 2: no tile has three surfaces, so the ring gives way.
    ASSERT_EQ(PaintCornerSurface(*world, 3, 0, 20, 20), 1);
    EXPECT_EQ(CellLayers().surface[CellIndex(20, 20)] & 7, 3);
    for (int32_t y = 18; y < 22; ++y)
    {
        for (int32_t x = 18; x < 22; ++x)
            EXPECT_TRUE(HasTiles(x, y)) << x << ", " << y;
    }
    // The same surface again re-tiles the uniform cell with the trash variant.
    for (int32_t y = 30; y <= 31; ++y)
    {
        world->SetCellSurface(5, 30, y);
        world->SetCellSurface(5, 31, y);
    }
    ASSERT_EQ(PaintCornerSurface(*world, -1, 1, 30, 30), 1);
    EXPECT_NE(CellLayers().surface[CellIndex(30, 30)] & SurfaceTrash, 0);
}

TEST_F(TerrainRules, APaintWithNoTileAnywhereChangesNothing)
{
    RecomputeAll();
    // A tile set of surfaces 0 and 1 only: surface 5 fits nowhere.
    files.AddTileSet("SMALL", {0, 1}, TestGuid(2));
    ASSERT_EQ(LoadTerrainData(TestGuid(2)), 1);
    const uint64_t before = DerivedHash();
    EXPECT_EQ(PaintCornerSurface(*world, 5, 0, 20, 20), 0);
    EXPECT_EQ(DerivedHash(), before);
    // A disabled surface cannot be painted over.
    files.AddTileSet("ALL", {0, 1, 2, 3, 4, 5, 6, 7}, TestGuid(3));
    ASSERT_EQ(LoadTerrainData(TestGuid(3)), 1);
    EditorOptions().enabledSurfaces[0] = false;
    EXPECT_EQ(PaintCornerSurface(*world, 2, 0, 20, 20), 0);
    EXPECT_EQ(DerivedHash(), before);
    EditorOptions().enabledSurfaces[0] = true;
    EXPECT_EQ(PaintCornerSurface(*world, 2, 0, 20, 20), 1);
    EXPECT_NE(DerivedHash(), before);
}

TEST(TunnelLinks, LinksNeedTunnelsOnBothSidesAndBesideTheDiagonal)
{
    const struct
    {
        std::vector<std::pair<int32_t, int32_t>> cells;
        std::vector<std::pair<std::pair<int32_t, int32_t>, uint32_t>> links;
    } cases[] = {
        {{{10, 10}}, {{{10, 10}, 0}, {{11, 10}, 0}, {{10, 11}, 0}}},
        {{{10, 10}, {11, 10}}, {{{10, 10}, 0}, {{11, 10}, TunnelLeft}}},
        {{{10, 10}, {11, 10}, {10, 11}, {11, 11}},
         {{{10, 10}, 0},
          {{11, 10}, TunnelLeft},
          {{10, 11}, TunnelAbove | TunnelAboveRight},
          {{11, 11}, TunnelLeft | TunnelAbove | TunnelAboveLeft}}},
        {{{10, 10}, {11, 11}}, {{{10, 10}, 0}, {{11, 11}, 0}}},
    };
    for (const auto& c : cases)
    {
        ResetCellLayersForTests();
        for (const auto& [x, y] : c.cells)
            CellLayers().cellWord[CellIndex(x, y)] = TunnelPresent | TunnelLinks;
        UpdateTunnelLinks(5, 5, 20, 20);
        for (const auto& [cell, bits] : c.links)
            EXPECT_EQ(CellLayers().cellWord[CellIndex(cell.first, cell.second)] & TunnelLinks, bits)
                << c.cells.size() << " cells, at " << cell.first << ", " << cell.second;
    }
    ResetCellLayersForTests();
}

TEST(SiteTests, FoundationsJoinTheGroundAround)
{
    ResetCellLayersForTests();
    const auto fill = [](int32_t slope)
    {
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                CellLayers().height[CellIndex(x, y)] = static_cast<uint16_t>(2048 + slope * x);
        }
    };
    int32_t height = 0;
    fill(0);
    for (const auto& [x0, y0, x1, y1] : {std::array{2, 2, 2, 2}, std::array{10, 10, 13, 12}, std::array{20, 5, 58, 60}})
    {
        height = 0;
        EXPECT_EQ(FindFoundationHeight(x0, y0, x1, y1, 0, 0, 64, 64, height), 1) << x0 << ", " << y0;
        EXPECT_EQ(height, 2048);
    }
    // Closer to the edge than two corners.
    EXPECT_EQ(FindFoundationHeight(1, 10, 3, 12, 0, 0, 64, 64, height), 0);
    EXPECT_EQ(FindFoundationHeight(10, 1, 12, 3, 0, 0, 64, 64, height), 0);
    EXPECT_EQ(FindFoundationHeight(59, 10, 61, 12, 0, 0, 64, 64, height), 0);
    EXPECT_EQ(FindFoundationHeight(58, 10, 60, 12, 0, 0, 64, 64, height), 1);
    // An even slope of 100 a cell: the average continues it.
    fill(100);
    EXPECT_EQ(FindFoundationHeight(10, 10, 11, 11, 0, 0, 64, 64, height), 1);
    EXPECT_EQ(height, 2048 + 1050);
    // A step of 400 on every side: no side joins.
    fill(0);
    for (int32_t y = 10; y <= 12; ++y)
    {
        for (int32_t x = 10; x <= 12; ++x)
            CellLayers().height[CellIndex(x, y)] = 2448;
    }
    EXPECT_EQ(FindFoundationHeight(10, 10, 12, 12, 0, 0, 64, 64, height), 0);
    ResetCellLayersForTests();
}

TEST(SiteTests, CellSlopes)
{
    EXPECT_EQ(IsCellSlopeAcceptable(2048, 2048, 2048, 2048), 1);
    EXPECT_EQ(IsCellSlopeAcceptable(2000, 2000, 2000, 2180), 0);
    EXPECT_EQ(IsCellSlopeAcceptable(2000, 2179, 2179, 2000), 1);
    // Opposite corners raised: bent across the split.
    EXPECT_EQ(IsCellSlopeAcceptable(2000, 2170, 2000, 2170), 0);
    EXPECT_EQ(IsCellSlopeAcceptable(2000, 2100, 2000, 2100), 0);
    EXPECT_EQ(IsCellSlopeAcceptable(2000, 2070, 2000, 2070), 1);
}

TEST_F(TerrainRules, SlopesLinkAndJumpsDoNot)
{
    for (int32_t y = 0; y <= 64; ++y)
    {
        for (int32_t x = 0; x <= 64; ++x)
            SetHeight(x, y, 2048 + 40 * x + (x >= 30 ? 170 : 0));
    }
    RecomputeAll();
    EXPECT_EQ(Word(20, 20) & MoveLinks, MoveLinks);
    EXPECT_EQ(Word(30, 20) & LinkLeft, 0u);
    EXPECT_EQ(Word(30, 20) & LinkAbove, LinkAbove);
    // The border strip and the cell beside it are never linked into.
    EXPECT_EQ(Word(Border, 20) & MoveLinks, 0u);
    EXPECT_EQ(Word(Border + 1, 20) & (LinkLeft | LinkAboveLeft), 0u);
}

TEST_F(TerrainRules, BentCellsAreImpassableAndUnlinked)
{
    SetHeight(20, 20, 2048 + 170);
    RecomputeAll();
    for (const auto& [x, y] : {std::pair{19, 19}, std::pair{20, 19}, std::pair{19, 20}, std::pair{20, 20}})
    {
        EXPECT_EQ(Type(x, y), TypeImpassable) << x << ", " << y;
        EXPECT_EQ(Word(x, y) & MoveLinks, 0u);
    }
    EXPECT_EQ(Word(21, 20) & LinkLeft, 0u);
    EXPECT_EQ(Word(22, 20) & LinkLeft, LinkLeft);
}

TEST_F(TerrainRules, DryWaterCornersLoseTheirWater)
{
    CCellLayers& layers = CellLayers();
    layers.water[CellIndex(20, 20)] = 0xE000 | 100;
    layers.water[CellIndex(40, 40)] = 100;
    layers.water[CellIndex(41, 40)] = 3000;
    RecomputeAll();
    EXPECT_EQ(layers.water[CellIndex(20, 20)], 0xE000);
    EXPECT_EQ(layers.water[CellIndex(40, 40)], 100);
    EXPECT_EQ(Type(40, 39), TypeShore);
}

TEST_F(TerrainRules, WaterCellsAndSolidLiquid)
{
    CCellLayers& layers = CellLayers();
    for (int32_t y = 20; y <= 40; ++y)
    {
        for (int32_t x = 20; x <= 40; ++x)
            layers.water[CellIndex(x, y)] = static_cast<uint16_t>(x < 30 ? 2100 : 2400);
    }
    RecomputeAll();
    EXPECT_EQ(Type(25, 25), TypeShallow);
    EXPECT_EQ(Type(35, 35), TypeOpenDeep);
    EXPECT_EQ(Type(29, 30), TypeDeep);
    EXPECT_EQ(Type(19, 25), TypeShore);
    EXPECT_EQ(Word(25, 25) & MoveLinks, MoveLinks);
    world->m_LevelInfo.m_byWaterType = LiquidSolid;
    RecomputeAll();
    EXPECT_EQ(Type(19, 25), TypeImpassable);
    EXPECT_EQ(Word(19, 25) & MoveLinks, 0u);
    EXPECT_EQ(Word(20, 25) & LinkLeft, 0u);
    EXPECT_EQ(Word(19, 26) & LinkAbove, 0u);
    EXPECT_EQ(Word(25, 25) & MoveLinks, 0u);
}

TEST_F(TerrainRules, OpenGroundNeedsRoomAround)
{
    world->m_nWorldParam1 = 4;
    RecomputeAll();
    EXPECT_EQ(Type(30, 30), TypeOpenGround);
    EXPECT_EQ(Type(Border + 1, 30), TypeGround);
    CellLayers().cellWord[CellIndex(32, 30)] |= OccupancyObstacle << OccupancyShift;
    world->ApplyTerrainChange(CInt4(30, 30, 31, 31), 0, 0, 0);
    EXPECT_EQ(Type(30, 30), TypeGround);
    EXPECT_EQ(Type(35, 30), TypeOpenGround);
    EXPECT_EQ(Type(36, 30), TypeOpenGround);
}

TEST_F(TerrainRules, SmallEnclosedPocketsAreClosed)
{
    // A wall around cells (20..21, 20) on land and (40..41, 40) under water.
    const auto wall = [](int32_t cx, int32_t cy)
    {
        for (int32_t y = cy - 1; y <= cy + 2; ++y)
        {
            for (int32_t x = cx - 1; x <= cx + 3; ++x)
            {
                if (y < cy || y > cy + 1 || x < cx || x > cx + 2)
                    SetHeight(x, y, 2448);
            }
        }
    };
    wall(20, 20);
    wall(40, 40);
    for (int32_t y = 40; y <= 41; ++y)
    {
        for (int32_t x = 40; x <= 42; ++x)
            CellLayers().water[CellIndex(x, y)] = 2100;
    }
    RecomputeAll();
    EXPECT_EQ(Type(20, 20), TypeBorder);
    EXPECT_EQ(Type(21, 20), TypeBorder);
    EXPECT_EQ(Type(40, 40), TypeWaterPocket);
    EXPECT_EQ(Type(41, 40), TypeWaterPocket);
    EXPECT_EQ(Type(30, 30), TypeOpenGround);
    // With a limit below their size they stay open.
    world->m_nWorldParam2 = 1;
    RecomputeAll();
    EXPECT_EQ(Type(20, 20), TypeSteep);
    EXPECT_EQ(Type(40, 40), TypeShallow);
}

// A pocket of two cells on land and under water is closed exactly when the limit reaches its size; with no pocket
// left the recompute gives what it gave before.
TEST_F(TerrainRules, PocketsAreClosedUpToTheLimit)
{
    for (int32_t y = 19; y <= 22; ++y)
    {
        for (int32_t x = 19; x <= 23; ++x)
        {
            if (y < 20 || y > 21 || x < 20 || x > 22)
                SetHeight(x, y, 2448);
        }
    }
    const struct
    {
        uint32_t limit;
        bool closed;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4096, true}};
    for (const auto& c : cases)
    {
        world->m_nWorldParam2 = c.limit;
        RecomputeAll();
        EXPECT_EQ(Type(20, 20), c.closed ? TypeBorder : TypeSteep) << c.limit;
        EXPECT_EQ(Type(21, 20), c.closed ? TypeBorder : TypeSteep) << c.limit;
        EXPECT_EQ(Type(30, 30), c.limit >= 4096 ? TypeBorder : TypeOpenGround) << c.limit;
    }
}

namespace
{

// Every layer a recompute derives from the corners, and the region numbers.
uint64_t EveryDerivedLayerHash()
{
    const CCellLayers& layers = CellLayers();
    uint64_t h = DerivedHash();
    const auto mix = [&h](const void* data, size_t size)
    {
        MixBytes(h, data, size);
    };
    mix(layers.resource, sizeof(layers.resource));
    mix(layers.groundClass, sizeof(layers.groundClass));
    mix(layers.levelTag, sizeof(layers.levelTag));
    mix(layers.region, sizeof(layers.region));
    return h;
}

// Heights with steps up to the span limits, surfaces at random and some wet corners, from a seed.
void SeededTerrain(uint32_t seed, int32_t heightRange, int32_t surfaces)
{
    uint32_t state = seed;
    const auto next = [&state]()
    {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    CCellLayers& layers = CellLayers();
    for (int32_t y = 0; y <= 64; ++y)
    {
        for (int32_t x = 0; x <= 64; ++x)
        {
            const int32_t i = CellIndex(x, y);
            layers.height[i] = static_cast<uint16_t>(2048 + next() % heightRange);
            layers.surface[i] = static_cast<uint8_t>(next() % surfaces | (next() % 5 == 0 ? SurfaceTrash : 0));
            layers.water[i] = static_cast<uint16_t>(next() % 6 == 0 ? 2048 + next() % 300 : 0);
        }
    }
}

// The cells the minimap was told about, as (change kind, cell index).
std::set<std::pair<int32_t, int32_t>> DrawnCells(const testsupport::StubCallLog& calls)
{
    std::set<std::pair<int32_t, int32_t>> drawn;
    for (const std::string& call : calls.Matching("MiniMapDrawCell"))
    {
        int32_t kind = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t level = 0;
        if (std::sscanf(call.c_str(), "MiniMapDrawCell %d %d %d %d", &kind, &x, &y, &level) == 4 && level == 0)
            drawn.emplace(kind, CellIndex(x, y));
    }
    return drawn;
}

} // namespace

// The derived layers of seeded maps, whole and in part, with a full tile set, a small one (cells repaint) and one
// without tiles: these hashes pin the results every pass of a recompute gives.
TEST_F(TerrainRules, SeededMapsDeriveTheSameLayers)
{
    const struct
    {
        std::vector<int32_t> tiles;
        uint32_t seed;
        int32_t heightRange;
        int32_t surfaces;
        bool rock;
        uint32_t diameter;
        uint64_t whole;
        uint64_t part;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, 7, 120, 8, false, 2, 8757403488655430847ULL, 8137403396453223637ULL},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 8, 400, 8, true, 2, 8311343446655987105ULL, 5966213758839448921ULL},
        {{0, 1}, 9, 120, 3, false, 2, 15759588389270404020ULL, 10269861333612749873ULL},
        {{0, 1}, 10, 300, 8, true, 2, 806930667457468761ULL, 11049990803525173521ULL},
        {{}, 11, 120, 8, false, 2, 12321461256949948138ULL, 10204589984472843127ULL},
        {{}, 12, 40, 4, true, 2, 8870977310797312333ULL, 14227158573731025799ULL},
        {{}, 13, 1, 1, false, 2, 5022441393210977461ULL, 18111885361102029626ULL},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 14, 120, 8, false, 4, 3515054681856027452ULL, 1786630946358953627ULL},
        {{0, 1}, 15, 200, 8, false, 0, 4891337881335202103ULL, 10458809685307959029ULL},
    };
    testsupport::StubCallLog calls;
    uint8_t n = 10;
    for (const auto& c : cases)
    {
        files.AddTileSet("SET" + std::to_string(n), c.tiles, TestGuid(n));
        ASSERT_EQ(LoadTerrainData(TestGuid(n)), 1);
        ++n;
        SeededTerrain(c.seed, c.heightRange, c.surfaces);
        world->m_nWorldParam1 = c.diameter;
        ResetGameSeeds();
        RecomputeAll();
        const uint64_t whole = EveryDerivedLayerHash();
        EditorOptions().rockOnSteep = c.rock;
        SeededTerrain(c.seed * 3, c.heightRange, c.surfaces);
        const std::vector<uint8_t> surfaces(std::begin(CellLayers().surface), std::end(CellLayers().surface));
        const std::vector<uint8_t> resources(std::begin(CellLayers().resource), std::end(CellLayers().resource));
        MiniMapSetWorld(world.get());
        calls.Clear();
        world->ApplyTerrainChange(CInt4(9, 7, 41, 30), 0, 0, 0xFF00);
        MiniMapForgetWorld(world.get());
        EditorOptions().rockOnSteep = false;
        const uint64_t part = EveryDerivedLayerHash();
        // The pass rewrote cells around the rectangle too, some only in their types: the regions are those a rebuild
        // of the whole map (a loaded game) makes of the same cells, costs of their links included.
        const auto regions = []
        {
            std::vector<int64_t> values;
            testsupport::MixRegionLists(0, Side / route::ChunkSize, [&](int64_t value) { values.push_back(value); });
            const uint8_t* numbers = &CellLayers().region[0][0][0];
            values.insert(values.end(), numbers, numbers + sizeof(CellLayers().region[0]));
            return values;
        };
        const std::vector<int64_t> changed = regions();
        world->RebuildRegions(world->m_rect, 0);
        EXPECT_EQ(changed, regions()) << c.seed;
        // The minimap hears of every cell whose surface kind or resources the change rewrote.
        const std::set<std::pair<int32_t, int32_t>> drawn = DrawnCells(calls);
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
        {
            const bool surfaceChanged = ((surfaces[i] ^ CellLayers().surface[i]) & CCellLayers::SurfaceKindMask) != 0;
            const bool resourceChanged = resources[i] != CellLayers().resource[i];
            EXPECT_TRUE(!surfaceChanged || drawn.contains({CW::ChangeSurface, i})) << c.seed << " cell " << i;
            EXPECT_TRUE(!resourceChanged || drawn.contains({CW::ChangeResources, i})) << c.seed << " cell " << i;
        }
        EXPECT_EQ(whole, c.whole) << c.seed;
        EXPECT_EQ(part, c.part) << c.seed;
    }
}

namespace
{

// The regions of both levels of the 64 x 64 map in list order: centre, box, flags and links.
uint64_t RegionGraphHash()
{
    uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](int64_t value)
    {
        MixBytes(h, &value, sizeof(value));
    };
    for (int32_t level = 0; level < CCellLayers::Levels; ++level)
    {
        testsupport::MixRegionLists(level, 4, mix);
    }
    return h;
}

} // namespace

// A load settles the whole map twice, the second time with what the first one derived. Where the second settle
// would write what the first wrote it is left out: on seeded maps with cliffs, rock, roads, water, cell objects,
// obstacles and tunnels, the layers, regions, loading stages and renderer calls equal those of two full settles,
// and the second pass is left out exactly on the maps where no read of it differs in effect.
TEST_F(TerrainRules, ASettleRepeatedAfterALoadLeavesWhatTwoFullSettlesLeave)
{
    constexpr uint32_t Settle = 0x1000000;
    enum Feature : uint32_t
    {
        Cliff = 1,     // a raised block: rock from the height span and steep feet around it
        RockPatch = 2, // surface 4 on flat ground
        RoadPatch = 4, // surface 7 on flat ground
        Objects = 8,   // cell objects and obstacles set after the reset, as loaded objects do
        Tunnels = 16,  // tunnel cells on level 1
        Step = 32,     // one rock cell whose right corners stand higher: only the cell left of it is a cliff foot
    };
    const struct
    {
        std::vector<int32_t> tiles;
        uint32_t seed;
        int32_t heightRange;
        int32_t surfaces;
        uint32_t features;
        int32_t answer; // SettleAgain's: 2 left out, 1 run
    } cases[] = {
        {{}, 21, 1, 1, Objects | Tunnels, 2},
        {{}, 22, 60, 1, Objects, 2},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 23, 1, 1, RockPatch | RoadPatch | Objects | Tunnels, 2},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 24, 60, 1, RockPatch | RoadPatch | Objects, 1},
        {{}, 25, 60, 1, Cliff | Objects, 1},
        {{}, 26, 400, 1, Objects | Tunnels, 1},
        {{}, 27, 60, 4, Objects, 1},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 28, 120, 8, Objects, 1},
        {{0, 1}, 29, 40, 2, Cliff | RoadPatch | Tunnels, 1},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 31, 1, 1, Step, 1},
    };
    uint8_t n = 30;
    for (const auto& c : cases)
    {
        files.AddTileSet("SETTLE" + std::to_string(n), c.tiles, TestGuid(n));
        ASSERT_EQ(LoadTerrainData(TestGuid(n)), 1);
        ++n;
        // Resets the layers of the seeded map as a load does, then settles it twice (again: the second time through
        // SettleAgain); SettleAgain's answer or 1.
        const auto load = [&](bool again)
        {
            CCellLayers& layers = CellLayers();
            SeededTerrain(c.seed, c.heightRange, c.surfaces);
            for (int32_t y = 0; y <= Side; ++y)
            {
                for (int32_t x = 0; x <= Side; ++x)
                {
                    const int32_t i = CellIndex(x, y);
                    if ((c.features & Cliff) != 0 && x >= 20 && x <= 30 && y >= 24 && y <= 34)
                        layers.height[i] = static_cast<uint16_t>(layers.height[i] + 600);
                    if ((c.features & RockPatch) != 0 && x >= 40 && x <= 46 && y >= 10 && y <= 16)
                        layers.surface[i] = 4;
                    if ((c.features & RoadPatch) != 0 && x >= 10 && x <= 16 && y >= 40 && y <= 46)
                        layers.surface[i] = 7;
                    if ((c.features & Step) != 0 && (x == 33 || x == 34) && (y == 20 || y == 21))
                    {
                        layers.surface[i] = 4;
                        layers.water[i] = 0;
                        if (x == 34)
                            layers.height[i] = 2048 + 50;
                    }
                    if ((c.features & Step) != 0 && x == 33 && y == 19)
                        layers.height[i] = 2048 + 60;
                    layers.tunnelByte[i] = (c.features & Tunnels) != 0 && x >= 30 && x <= 50 && y >= 44 && y <= 47
                                               ? uint8_t{0}
                                               : uint8_t{64};
                }
            }
            ResetGameSeeds();
            EXPECT_EQ(world->RecomputeCellData(0x80000003, 0, 0), 1);
            if ((c.features & Objects) != 0)
            {
                for (int32_t y = 12; y < 52; y += 9)
                {
                    for (int32_t x = 8; x < 56; x += 11)
                    {
                        world->SetCellType(TypeCellObject, x, y, 0);
                        world->SetCellType(TypeCellObject, x + 1, y, 0);
                        layers.cellWord[CellIndex(x + 3, y)] |= OccupancyObstacle << OccupancyShift;
                    }
                }
            }
            shell.stages.clear();
            render.ClearCalls();
            EXPECT_EQ(world->RecomputeCellData(0, 0, Settle), 1);
            return again ? world->SettleAgain(Settle) : world->RecomputeCellData(0, 0, Settle);
        };
        ASSERT_EQ(load(false), 1);
        const uint64_t layers = EveryDerivedLayerHash();
        const uint64_t regions = RegionGraphHash();
        const std::vector<int32_t> stages = shell.stages;
        const std::vector<std::string> calls = render.Calls();
        EXPECT_EQ(load(true), c.answer) << c.seed;
        EXPECT_EQ(EveryDerivedLayerHash(), layers) << c.seed;
        EXPECT_EQ(RegionGraphHash(), regions) << c.seed;
        EXPECT_EQ(shell.stages, stages) << c.seed;
        EXPECT_EQ(render.Calls(), calls) << c.seed;
    }
}

// Without tiles the tile pass clears corners, sets diagonals and cell types a row at a time. Maps built for the
// edges of its rules: uniform runs of one kind that end in the next column or the row after next, a kind disabled
// for painting, spans around the steep and rock limits, lone raised corners (rock with cliff feet in the row above,
// the same row and the row below), a low plateau (links closed across steep edges), lone wet and dry corners, and
// kept, rock and blocked types planted between two passes. The layers and every notice (the minimap hears cell
// words, heights and surfaces) are pinned, with and without the minimap listening.
TEST_F(TerrainRules, TilelessPassesKeepTheirLayersAndNotices)
{
    const struct
    {
        uint32_t seed;
        int32_t heightRange;
        int32_t spikes;
        int32_t base;     // first surface kind
        int32_t kinds;    // kinds in turn from base
        int32_t block;    // corners of one kind in a row and a column (1: every corner at random)
        uint8_t disabled; // kinds the brush may not change
        bool plateau;
        int32_t wet; // corners with water
        uint64_t layers;
        uint64_t notices;
    } cases[] = {
        {41, 1, 0, 0, 1, 1, 0, false, 12, 8159770980836227576ULL, 1998499059907853093ULL},
        {42, 1, 0, 3, 1, 1, 0, false, 0, 5003572259928472424ULL, 8320940813969881990ULL},
        {43, 1, 0, 0, 2, 3, 0, true, 30, 16831788700706355296ULL, 308192535842754441ULL},
        {44, 120, 30, 2, 3, 2, 0, false, 8, 5451862120472197200ULL, 789158368819505652ULL},
        {45, 200, 0, 0, 8, 1, 0, false, 0, 13095336046745488928ULL, 10857864921693398175ULL},
        {46, 1, 12, 0, 2, 4, 0x01, true, 20, 13304859668895776184ULL, 6274843100672062350ULL},
        {47, 60, 20, 3, 2, 5, 0x08, false, 0, 7568881421423797045ULL, 3993144206154787433ULL},
        {48, 95, 0, 7, 1, 1, 0, false, 0, 5673514353197570651ULL, 8206152654719221111ULL},
        {49, 1, 40, 6, 2, 2, 0x40, true, 40, 12888101273892680034ULL, 18259373851335814143ULL},
    };
    files.AddTileSet("BARE", {}, TestGuid(60));
    ASSERT_EQ(LoadTerrainData(TestGuid(60)), 1);
    for (const auto& c : cases)
    {
        // Two passes over the seeded map (the second after cell types were planted); the layers' hash.
        const auto run = [&]()
        {
            uint32_t state = c.seed;
            const auto next = [&state]()
            {
                state = state * 1103515245u + 12345u;
                return static_cast<int32_t>((state >> 16) & 0x7FFF);
            };
            // A cell or corner index from two draws, x first.
            const auto at = [&next](int32_t side)
            {
                const int32_t x = next() % side;
                return CellIndex(x, next() % side);
            };
            CCellLayers& layers = CellLayers();
            for (int32_t y = 0; y <= Side; ++y)
            {
                for (int32_t x = 0; x <= Side; ++x)
                {
                    const int32_t i = CellIndex(x, y);
                    const int32_t pattern = c.block == 1 ? next() : (x + c.seed) / c.block + (y + 1) / c.block * 3;
                    layers.height[i] = static_cast<uint16_t>(2048 + next() % c.heightRange);
                    layers.surface[i] = static_cast<uint8_t>((c.base + pattern % c.kinds) % SurfaceCount |
                                                             (next() % 7 == 0 ? SurfaceTrash : 0));
                    layers.water[i] = 0;
                }
            }
            for (int32_t k = 0; k < c.spikes; ++k)
            {
                uint16_t& h = layers.height[at(Side + 1)];
                // Rock around a high spike; a low one only makes cells steep and closes links across it.
                h = static_cast<uint16_t>(h + (k % 2 == 0 ? 300 : 170));
            }
            // Lone wet corners, some under water and some dry (the water below the corner), two of them next to
            // the border and on the world's last column.
            for (int32_t k = 0; k < c.wet; ++k)
            {
                int32_t i = CellIndex(Side - Border, 22);
                if (k > 0)
                    i = k == 1 ? CellIndex(Side, 40) : at(Side + 1);
                layers.water[i] = static_cast<uint16_t>(layers.height[i] + (k % 3 == 2 ? -10 : 50));
            }
            // A low plateau: its edges are steep without bend, and the links across them are closed.
            for (int32_t y = 30; y <= 36 && c.plateau; ++y)
            {
                for (int32_t x = 20; x <= 28; ++x)
                    layers.height[CellIndex(x, y)] = static_cast<uint16_t>(layers.height[CellIndex(x, y)] + 170);
            }
            for (int32_t v = 0; v < SurfaceCount; ++v)
                EditorOptions().enabledSurfaces[v] = ((c.disabled >> v) & 1) == 0;
            ResetGameSeeds();
            RecomputeAll();
            const uint32_t planted[] = {TypeRoad, TypeCellObject, TypeImpassable, TypeBlocked, TypeSand};
            for (int32_t k = 0; k < 60; ++k)
            {
                const int32_t i = at(Side);
                world->SetCellType(planted[k % 5], i % CCellLayers::Size, i / CCellLayers::Size, 0);
            }
            EXPECT_EQ(world->RecomputeCellData(0, 0, 0), 1);
            terrain::ResetSettings();
            return EveryDerivedLayerHash();
        };
        const uint64_t unheard = run();
        testsupport::StubCallLog calls;
        MiniMapSetWorld(world.get());
        const uint64_t heard = run();
        MiniMapForgetWorld(world.get());
        uint64_t notices = 1469598103934665603ULL;
        for (const std::string& call : calls.Calls())
            MixBytes(notices, call.data(), call.size() + 1);
        EXPECT_EQ(heard, unheard) << c.seed;
        EXPECT_EQ(heard, c.layers) << c.seed;
        EXPECT_EQ(notices, c.notices) << c.seed;
    }
}

// Small edits on a map without tiles: each recomputes a few cells next to rock, cliffs and the border, whose cliff
// feet and types read the cells around the rectangle. The hash of the layers after every edit is pinned.
TEST_F(TerrainRules, SmallEditsOnATilelessMapKeepTheirLayers)
{
    files.AddTileSet("BARE", {}, TestGuid(60));
    ASSERT_EQ(LoadTerrainData(TestGuid(60)), 1);
    uint32_t state = 77;
    const auto next = [&state]()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    };
    CCellLayers& layers = CellLayers();
    for (int32_t y = 0; y <= Side; ++y)
    {
        for (int32_t x = 0; x <= Side; ++x)
        {
            layers.height[CellIndex(x, y)] = static_cast<uint16_t>(2048 + next() % 60);
            layers.surface[CellIndex(x, y)] = static_cast<uint8_t>(next() % 3);
        }
    }
    for (int32_t k = 0; k < 25; ++k)
    {
        uint16_t& h = layers.height[CellIndex(next() % (Side + 1), next() % (Side + 1))];
        h = static_cast<uint16_t>(h + 300);
    }
    ResetGameSeeds();
    RecomputeAll();
    uint64_t hash = EveryDerivedLayerHash();
    for (int32_t edit = 0; edit < 80; ++edit)
    {
        const int32_t x = next() % Side;
        const int32_t y = next() % Side;
        // A spike (rock whose neighbours become cliff feet) or a pit, or a flattening back to the ground's level.
        uint16_t& h = layers.height[CellIndex(x, y)];
        const int32_t kind = next() % 3;
        h = static_cast<uint16_t>(kind == 0 ? h + 300 : kind == 1 ? h - 170 : 2048);
        const int32_t w = 1 + next() % 3;
        world->ApplyTerrainChange(
            CInt4(std::max(x - 1, 0), std::max(y - 1, 0), std::min(x + w, Side), std::min(y + w, Side)), 0, 0, 0xFF00);
        hash = hash * 1099511628211ULL ^ EveryDerivedLayerHash();
    }
    terrain::ResetSettings();
    EXPECT_EQ(hash, 5683130104783944396ULL);
}

// A local change keeps tiles and starts each row's diagonal chain at its rectangle; a game loaded afterwards settles
// the whole map. The split diagonals must stay as the saving game had them, with the terrain set's tiles and without
// any.
TEST_F(TerrainRules, ALoadedGameKeepsTheDiagonalsOfALocalChange)
{
    CCellLayers& layers = CellLayers();
    const auto flips = [&layers]()
    {
        std::vector<uint8_t> bits(CCellLayers::Cells);
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
            bits[static_cast<size_t>(i)] = layers.surface[i] & SurfaceFlip;
        return bits;
    };
    for (const bool tiles : {true, false})
    {
        SCOPED_TRACE(tiles ? "tiles" : "no tiles");
        if (!tiles)
            FreeTerrainData();
        RoughTerrain();
        RecomputeAll();
        // A trench lowered across the rows, settled over its rectangle grown by three cells.
        for (int32_t y = 20; y <= 31; ++y)
        {
            for (int32_t x = 24; x <= 29; ++x)
                layers.height[CellIndex(x, y)] = static_cast<uint16_t>(layers.height[CellIndex(x, y)] - 50 - x % 3 * 7);
        }
        world->ApplyTerrainChange(CInt4(21, 17, 33, 35), 0, 0, 0xFF00);
        const std::vector<uint8_t> saved = flips();

        world->AfterGameLoad();
        EXPECT_EQ(flips(), saved);

        // A whole-map pass that chooses again parts from the saving game: the fixture shows the difference.
        ASSERT_EQ(world->RecomputeCellData(0, 0, 0x1000000), 1);
        EXPECT_NE(flips(), saved);
    }
}
