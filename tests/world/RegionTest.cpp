// Movement regions: building them per chunk and class, linking chunks, the region search and reachability.
#include "app/state/CGame.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/RouteOracle.h"
#include "tests/world/RegionLists.h"
#include "world/CW.h"
#include "world/CellLayers.h"
#include "world/route/CellSearch.h"
#include "world/route/RegionGraph.h"
#include "world/route/RouteFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <utility>
#include <vector>

using namespace route;

namespace
{

constexpr uint32_t AllLinks = 0xF0;

// A 64 x 64 world at (0, 0), current, over fresh layers whose cells are ground with every passage open.
class Regions : public ::testing::Test
{
protected:
    Regions()
    {
        ResetCellLayersForTests();
        world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
        CGame::SetCurrentWorld(world.get());
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
                Word(x, y) = AllLinks;
        }
    }
    ~Regions() override
    {
        CGame::SetCurrentWorld(nullptr);
        world.reset();
        ResetCellLayersForTests();
    }

    static uint32_t& Word(int32_t x, int32_t y) { return CellLayers().cellWord[CellIndex(x, y)]; }
    static bool Linked(const CPathRegion* a, const CPathRegion* b)
    {
        for (int32_t i = 0; i < a->GetLinkCount(); ++i)
        {
            if (a->GetLink(i) == b)
                return true;
        }
        return false;
    }
    void Rebuild() { world->RebuildRegions(CInt4(0, 0, 64, 64), 0); }

    std::unique_ptr<CW> world;
};

} // namespace

TEST_F(Regions, LandAndWaterSplitInSliceZeroAndShareSliceOne)
{
    for (int32_t y = 16; y < 32; ++y)
    {
        for (int32_t x = 24; x < 32; ++x)
            Word(x, y) = AllLinks | 8;
    }
    Rebuild();
    const CPtrArray<CPathRegion>& list = RegionList(0, 1, 1);
    ASSERT_EQ(list.GetSize(), 3);
    CPathRegion* land = RegionAt(20, 20, 0, 0);
    CPathRegion* water = RegionAt(28, 20, 0, 0);
    CPathRegion* both = RegionAt(20, 20, 0, 1);
    ASSERT_NE(land, nullptr);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(land->GetClass(), 0);
    EXPECT_EQ(water->GetClass(), 2);
    EXPECT_EQ(both->GetClass(), 1);
    EXPECT_EQ(RegionAt(28, 20, 0, 1), both);
    EXPECT_FALSE(Linked(land, water));
    EXPECT_FALSE(Linked(water, land));
    for (int32_t i = 0; i < land->GetLinkCount(); ++i)
        EXPECT_EQ(land->GetLink(i)->GetClass(), 0);
    // The representative cell is the one nearest to the chunk's centre, the bounding box the region's cells.
    EXPECT_EQ(both->m_x, 24);
    EXPECT_EQ(both->m_y, 24);
    EXPECT_EQ(land->m_x0, 16);
    EXPECT_EQ(land->m_x1, 24);
    EXPECT_EQ(water->m_x0, 24);
    EXPECT_EQ(water->m_y1, 32);
    EXPECT_EQ(IsReachable(0, 1, 20, 20, 0, 28, 20, 0), 0);
    EXPECT_EQ(IsReachable(1, 1, 20, 20, 0, 28, 20, 0), 1);
    EXPECT_EQ(IsReachable(2, 1, 28, 20, 0, 40, 40, 0), 0);
}

// A game changes the map a few chunks at a time; a loaded game builds every chunk at once. Searches that meet equal
// costs take the links in list order, so both must leave the lists alike.
TEST_F(Regions, AChunkRebuiltAloneLeavesTheLinksAsAWholeRebuild)
{
    // Water cuts chunks into several regions, so lists hold links of both classes in many orders.
    for (int32_t y = 0; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            if ((x + 2 * y) % 11 < 3 || (x * y) % 13 == 5)
                Word(x, y) = AllLinks | 8;
        }
    }
    Rebuild();
    const auto lists = []
    {
        std::vector<int64_t> values;
        testsupport::MixRegionLists(0, 4, [&](int64_t value) { values.push_back(value); });
        return values;
    };
    for (const CInt4& change : {CInt4(16, 16, 32, 32), CInt4(32, 0, 48, 32), CInt4(0, 48, 16, 64)})
    {
        for (int32_t y = change.top + 3; y < change.top + 6; ++y)
        {
            for (int32_t x = change.left + 4; x < change.left + 7; ++x)
                Word(x, y) = AllLinks | 8;
        }
        world->RebuildRegions(change, 0);
        const std::vector<int64_t> piecewise = lists();
        Rebuild();
        EXPECT_EQ(piecewise, lists()) << "after rebuilding " << change.left << "," << change.top;
    }
}

TEST_F(Regions, ObstacleCellsSeedOnlyWithAnOpenPassage)
{
    for (int32_t y = 0; y < 16; ++y)
    {
        for (int32_t x = 0; x < 16; ++x)
            Word(x, y) = 11;
    }
    Word(5, 5) = 4 << 12;
    Word(5, 6) = 11;
    Word(6, 5) = 11;
    Word(6, 6) = 11;
    Word(4, 6) = 11;
    world->RebuildRegions(CInt4(0, 0, 16, 16), 0);
    EXPECT_EQ(RegionAt(5, 5, 0, 0), nullptr);
    Word(5, 5) |= 0x10;
    world->RebuildRegions(CInt4(0, 0, 16, 16), 0);
    EXPECT_NE(RegionAt(5, 5, 0, 0), nullptr);
}

TEST_F(Regions, ChunksWithAClosedBorderAreNotLinked)
{
    const auto closeBorder = [this](bool close)
    {
        for (int32_t y = 0; y < 64; ++y)
        {
            Word(16, y) = close ? Word(16, y) & ~0x60u : Word(16, y) | 0x60u;
            Word(15, y) = close ? Word(15, y) & ~0x80u : Word(15, y) | 0x80u;
        }
    };
    closeBorder(true);
    Rebuild();
    CPathRegion* a = RegionAt(8, 8, 0, 0);
    CPathRegion* b = RegionAt(24, 8, 0, 0);
    EXPECT_FALSE(Linked(a, b));
    EXPECT_FALSE(Linked(b, a));
    EXPECT_EQ(IsReachable(0, 1, 8, 8, 0, 24, 8, 0), 0);
    closeBorder(false);
    world->RebuildRegions(CInt4(16, 0, 32, 16), 0);
    a = RegionAt(8, 8, 0, 0);
    b = RegionAt(24, 8, 0, 0);
    ASSERT_TRUE(Linked(a, b));
    const int32_t link = a->FindLink(b);
    EXPECT_EQ(a->GetLink(link), b);
    // Eight straight steps of cost 4 from the centre of one chunk to the other's.
    EXPECT_EQ(a->GetLinkWord(link), 4 * 16);
    EXPECT_EQ(IsReachable(0, 1, 8, 8, 0, 24, 8, 0), 1);
    // The region north-east of the rebuilt chunk keeps its diagonal link to the chunk below it.
    world->RebuildRegions(CInt4(0, 16, 16, 32), 0);
    CPathRegion* south = RegionAt(8, 24, 0, 0);
    EXPECT_TRUE(Linked(south, b));
    EXPECT_TRUE(Linked(b, south));
    // A blocked link is not searched.
    a->SetLinkBlocked(a->FindLink(b), 1);
    EXPECT_NE(a->GetLinkWord(a->FindLink(b)) & CPathRegion::LinkBlocked, 0);
    a->SetLinkBlocked(99, 1);
    a->SetLinkBlocked(a->FindLink(b), 0);
    EXPECT_EQ(a->GetLinkWord(a->FindLink(b)) & CPathRegion::LinkBlocked, 0);
}

TEST_F(Regions, ReachabilityExactAndWithinFiveCells)
{
    for (int32_t y = 30; y <= 40; ++y)
        Word(40, y) = 11;
    Rebuild();
    // (40, 35) is in no region; the nearest region within five cells stands in for it.
    EXPECT_EQ(IsReachable(0, 1, 10, 10, 0, 40, 35, 0), 0);
    EXPECT_EQ(IsReachable(0, 0, 10, 10, 0, 40, 35, 0), 1);
    EXPECT_EQ(IsReachable(0, 1, 10, 10, 0, 50, 50, 0), 1);
    EXPECT_EQ(FindNearbyRegion(0, 40, 35, 0, 0), nullptr);
    EXPECT_EQ(FindNearbyRegion(0, 40, 35, 0, 1), RegionAt(39, 34, 0, 0));
    CRegionPath path;
    EXPECT_EQ(GetRegionPath(10, 10, 0, 10, 10, 0, 0, 1, path), 0);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(GetRegionPath(10, 10, 0, 50, 10, 0, 0, 1, path), 4);
    EXPECT_EQ(path.front().Get(), RegionAt(10, 10, 0, 0));
    EXPECT_EQ(path.back().Get(), RegionAt(50, 10, 0, 0));
    // From the first region's centre cell along the centres, then to the goal: 16 + 16 + 11.
    EXPECT_EQ(EstimateRouteLength(0, 1, 10, 10, 0, 50, 10, 0), 43u);
    EXPECT_EQ(EstimateRouteLength(0, 1, 10, 10, 0, 40, 35, 0), NoPath);
    EXPECT_EQ(EstimateRouteLength(0, 1, 10, 10, 0, 12, 14, 0), 5u);
}

TEST_F(Regions, TheSearchStampStartsAgainAfterItsLastValue)
{
    Rebuild();
    CPathRegion* far = RegionAt(50, 50, 0, 0);
    SetRegionStamp(0xFFFF);
    far->m_stamp = 0xFFFF;
    EXPECT_EQ(IsReachable(0, 1, 10, 10, 0, 20, 10, 0), 1);
    EXPECT_EQ(GetRegionStamp(), 1);
    EXPECT_EQ(far->m_stamp, 0);
    SetRegionStamp(0);
}

TEST_F(Regions, AChunkHoldsAtMost255Regions)
{
    for (int32_t y = 0; y < 16; ++y)
    {
        for (int32_t x = 0; x < 16; ++x)
            Word(x, y) = 0;
    }
    const int32_t refused = GetRegionsRefused();
    world->RebuildRegions(CInt4(0, 0, 16, 16), 0);
    EXPECT_EQ(RegionList(0, 0, 0).GetSize(), 255);
    EXPECT_EQ(GetRegionsRefused(), refused + 1);
    EXPECT_EQ(RegionAt(15, 15, 0, 0), nullptr);
    EXPECT_NE(RegionAt(14, 15, 0, 0), nullptr);
}

TEST_F(Regions, UnlinkingTheWorldDismantlesItsRegions)
{
    Rebuild();
    CRefCountedPtr<CPathRegion> held(RegionAt(10, 10, 0, 0));
    ASSERT_GT(held->GetLinkCount(), 0);
    world->Unlink();
    EXPECT_FALSE(held->IsLive());
    EXPECT_EQ(held->GetLinkCount(), 0);
    EXPECT_EQ(RegionList(0, 0, 0).GetSize(), 0);
    EXPECT_EQ(RegionAt(10, 10, 0, 0), nullptr);
}

// Chunks whose cells all share a class and are all linked to each other, on both levels, beside chunks that miss
// it by one link, one cell or one seed: the regions (centres, boxes, flags, links and their words, cell numbers) are
// pinned as the fill from the first cell builds them.
TEST_F(Regions, ChunksLinkedThroughoutGiveTheRegionsOfTheirFill)
{
    constexpr uint32_t Tunnel = 0x80000;
    constexpr uint32_t TunnelLinks = 0xF00;
    const struct
    {
        uint64_t level0;
        uint64_t level1;
    } pinned = {5369110116693761999ULL, 6071712363949823782ULL};
    // Per chunk (row-major over the 4 x 4 chunks): the type of its cells and what is changed in it.
    enum Change : int32_t
    {
        None,
        CutInnerLink,  // one cell loses its link to the left
        CutTopRowLink, // a cell of the chunk's first row loses its link to the left
        CutOuterLink,  // the last column's link to the right of the chunk (outside it) goes
        OneSand,       // one cell is sand (dearer)
        OneWater,      // one cell is shallow water (another class)
        OneRock,       // one cell is rock (no class)
        ObstacleSeed,  // the first cell holds an obstacle
        NoTunnel,      // one cell of level 1 has no tunnel floor
        Isolated,      // one cell of the last column has no link to the cells around it
    };
    const struct
    {
        uint32_t type;
        Change change;
    } chunks[16] = {
        {2, None},     {2, CutInnerLink}, {0, CutTopRowLink}, {3, CutOuterLink}, {2, OneSand},       {2, OneWater},
        {7, OneRock},  {2, ObstacleSeed}, {9, None},          {8, OneSand},      {10, CutInnerLink}, {1, None},
        {2, NoTunnel}, {4, None},         {5, Isolated},      {6, OneWater},
    };
    for (int32_t c = 0; c < 16; ++c)
    {
        const int32_t x0 = c % 4 * ChunkSize;
        const int32_t y0 = c / 4 * ChunkSize;
        for (int32_t y = y0; y < y0 + ChunkSize; ++y)
        {
            for (int32_t x = x0; x < x0 + ChunkSize; ++x)
                Word(x, y) = chunks[c].type | AllLinks | Tunnel | TunnelLinks;
        }
        switch (chunks[c].change)
        {
            case None:
                break;
            case CutInnerLink:
                Word(x0 + 7, y0 + 5) &= ~0x20u;
                break;
            case CutTopRowLink:
                Word(x0 + 3, y0) &= ~0x20u;
                break;
            case CutOuterLink:
                Word(x0 + ChunkSize, y0 + 4) &= ~0x20u;
                break;
            case OneSand:
                Word(x0 + 9, y0 + 9) = (Word(x0 + 9, y0 + 9) & ~0xFu) | 1;
                break;
            case OneWater:
                Word(x0 + 2, y0 + 12) = (Word(x0 + 2, y0 + 12) & ~0xFu) | 8;
                break;
            case OneRock:
                Word(x0 + 15, y0 + 15) = (Word(x0 + 15, y0 + 15) & ~0xFu) | 11;
                break;
            case ObstacleSeed:
                Word(x0, y0) |= 4u << 12;
                break;
            case NoTunnel:
                Word(x0 + 8, y0 + 8) &= ~Tunnel;
                break;
            case Isolated:
                Word(x0 + 15, y0 + 6) &= ~AllLinks;
                Word(x0 + 16, y0 + 6) &= ~0x20u;
                Word(x0 + 16, y0 + 7) &= ~0x40u;
                Word(x0 + 15, y0 + 7) &= ~0x10u;
                Word(x0 + 14, y0 + 7) &= ~0x80u;
                break;
        }
    }
    world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    world->RebuildRegions(CInt4(0, 0, 64, 64), 1);
    uint64_t hashes[2] = {0xCBF29CE484222325ULL, 0xCBF29CE484222325ULL};
    for (int32_t level = 0; level < 2; ++level)
    {
        const auto mix = [&hashes, level](int64_t value)
        {
            hashes[level] ^= static_cast<uint64_t>(value);
            hashes[level] *= 0x100000001B3ULL;
        };
        testsupport::MixRegionLists(level, 4, mix);
        for (int32_t slice = 0; slice < 2; ++slice)
        {
            for (int32_t y = 0; y < 64; ++y)
            {
                for (int32_t x = 0; x < 64; ++x)
                    mix(CellLayers().region[level][slice][CellIndex(x, y)]);
            }
        }
    }
    EXPECT_EQ(hashes[0], pinned.level0);
    EXPECT_EQ(hashes[1], pinned.level1);
}

// 200 seeded maps in four quarters, so that the test program's shards share them.
class RegionOracle : public ::testing::TestWithParam<uint32_t>
{
protected:
    // Every region of the 64 x 64 map's chunks as built, in list order: centre, box, flags, links and their words,
    // and the region numbers of the cells.
    static void HashRegions(uint64_t& hash)
    {
        const auto mix = [&hash](int64_t value)
        {
            hash ^= static_cast<uint64_t>(value);
            hash *= 0x100000001B3ULL;
        };
        testsupport::MixRegionLists(0, 64 / ChunkSize, mix);
        for (int32_t slice = 0; slice < 2; ++slice)
        {
            for (int32_t y = 0; y < 64; ++y)
            {
                for (int32_t x = 0; x < 64; ++x)
                    mix(CellLayers().region[0][slice][CellIndex(x, y)]);
            }
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Quarters, RegionOracle, ::testing::Range(0u, 4u));

TEST_P(RegionOracle, ReachabilityMatchesAFloodFillOnRandomMaps)
{
    constexpr uint32_t Types[] = {0, 1, 7, 8, 9, 11};
    // The regions these maps give, pinned: centres (the first nearest cell of the fill's order), boxes and links.
    constexpr uint64_t PinnedRegions[] = {17733979742189499266ULL, 2766456780822548204ULL, 122013517797593157ULL,
                                          5079287069316435890ULL};
    uint64_t regions = 0xCBF29CE484222325ULL;
    for (uint32_t seed = GetParam() * 50 + 1; seed <= GetParam() * 50 + 50; ++seed)
    {
        ResetCellLayersForTests();
        auto world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
        world->m_nBorder = 0;
        CGame::SetCurrentWorld(world.get());
        std::mt19937 random(seed);
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
            {
                uint32_t word = Types[random() % 6];
                for (uint32_t bit = 4; bit < 8; ++bit)
                {
                    if (random() % 4 != 0)
                        word |= 1u << bit;
                }
                if (random() % 20 == 0)
                    word |= 4u << 12;
                CellLayers().cellWord[CellIndex(x, y)] = word;
            }
        }
        world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
        HashRegions(regions);
        for (int32_t movementClass = 0; movementClass < 3; ++movementClass)
        {
            // A start of the class's own cells (classes 0 and 2 share a slice of the region layers).
            int32_t sx = 0;
            int32_t sy = 0;
            for (int32_t tries = 0; tries < 100; ++tries)
            {
                sx = static_cast<int32_t>(random() % 64);
                sy = static_cast<int32_t>(random() % 64);
                if (routeoracle::Admitted(sx, sy, 0, movementClass))
                    break;
            }
            const std::vector<uint8_t> reached = routeoracle::Flood(movementClass, 0, sx, sy);
            for (int32_t k = 0; k < 40; ++k)
            {
                const int32_t tx = static_cast<int32_t>(random() % 64);
                const int32_t ty = static_cast<int32_t>(random() % 64);
                ASSERT_EQ(IsReachable(movementClass, 1, sx, sy, 0, tx, ty, 0),
                          reached[static_cast<size_t>(CellIndex(tx, ty))])
                    << "seed " << seed << " class " << movementClass << " from " << sx << ", " << sy << " to " << tx
                    << ", " << ty;
            }
        }
        CGame::SetCurrentWorld(nullptr);
    }
    ResetCellLayersForTests();
    EXPECT_EQ(regions, PinnedRegions[GetParam()]);
}

// The link word between two regions of neighbouring chunks is the cheapest walk inside the two regions from the
// second one's centre cell to the first one's, each cell entered costing its type's price; regions without such a
// walk are not linked.
TEST(RegionLinks, TheLinkCostIsTheCheapestWalkInsideBothRegions)
{
    constexpr uint32_t Types[] = {0, 1, 2, 7, 8, 9, 10, 11};
    static constexpr uint32_t Price[16] = {4, 5, 3, 3, 3, 3, 5, 5, 6, 6, 5, 0, 0, 0, 0, 0};
    constexpr int32_t Side = 64;
    constexpr int32_t Chunks = Side / ChunkSize;
    std::vector<uint32_t> cost(static_cast<size_t>(CCellLayers::Cells), 0xFFFFFFFF);
    const auto walk = [&cost](const CPathRegion* from, const CPathRegion* to, const CPathRegion* other)
    {
        for (int32_t y = 0; y < Side; ++y)
            std::fill_n(cost.begin() + CellIndex(0, y), Side, 0xFFFFFFFF);
        using Entry = std::pair<uint32_t, int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        cost[static_cast<size_t>(CellIndex(from->m_x, from->m_y))] = 0;
        open.emplace(0, CellIndex(from->m_x, from->m_y));
        while (!open.empty())
        {
            const auto [c, i] = open.top();
            open.pop();
            if (c != cost[static_cast<size_t>(i)])
                continue;
            const int32_t x = i % CCellLayers::Size;
            const int32_t y = i / CCellLayers::Size;
            for (int32_t d = 0; d < 8; ++d)
            {
                const int32_t nx = x + routeoracle::StepX[d];
                const int32_t ny = y + routeoracle::StepY[d];
                if (!routeoracle::StepOpen(x, y, d, 0))
                    continue;
                const CPathRegion* region = RegionAt(nx, ny, 0, from->GetSlice());
                if (region != from && region != other)
                    continue;
                const uint32_t next = c + Price[routeoracle::CellType(nx, ny, 0)];
                if (next < cost[static_cast<size_t>(CellIndex(nx, ny))])
                {
                    cost[static_cast<size_t>(CellIndex(nx, ny))] = next;
                    open.emplace(next, CellIndex(nx, ny));
                }
            }
        }
        const uint32_t found = cost[static_cast<size_t>(CellIndex(to->m_x, to->m_y))];
        return found == 0xFFFFFFFF ? 0u : found;
    };
    int32_t links = 0;
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        ResetCellLayersForTests();
        auto world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, Side, Side, 0, 0);
        world->m_nBorder = 0;
        CGame::SetCurrentWorld(world.get());
        std::mt19937 random(seed);
        // Patches of one type, so that regions are large and walks long, with a few closed steps.
        for (int32_t y = 0; y < Side; ++y)
        {
            for (int32_t x = 0; x < Side; ++x)
            {
                std::mt19937 patch(seed * 1000 + static_cast<uint32_t>((y / 5) * 16 + x / 5));
                uint32_t word = random() % 8 == 0 ? Types[random() % 8] : Types[patch() % 7];
                for (uint32_t bit = 4; bit < 8; ++bit)
                {
                    if (random() % 10 != 0)
                        word |= 1u << bit;
                }
                CellLayers().cellWord[CellIndex(x, y)] = word;
            }
        }
        world->RebuildRegions(CInt4(0, 0, Side, Side), 0);
        // Each pair of touching chunks once; the first in row order is the one the walk ends in.
        for (int32_t a = 0; a < Chunks * Chunks; ++a)
        {
            for (int32_t b = a + 1; b < Chunks * Chunks; ++b)
            {
                const int32_t ax = a % Chunks;
                const int32_t ay = a / Chunks;
                const int32_t bx = b % Chunks;
                const int32_t by = b / Chunks;
                if (std::abs(ax - bx) > 1 || std::abs(ay - by) > 1)
                    continue;
                for (CPathRegion* r : RegionList(0, ax, ay))
                {
                    for (CPathRegion* s : RegionList(0, bx, by))
                    {
                        if (r->GetClass() != s->GetClass())
                            continue;
                        const uint32_t expected = walk(s, r, r);
                        const int32_t link = r->FindLink(s);
                        const bool linked = r->GetLinkCount() > 0 && r->GetLink(link) == s;
                        ASSERT_EQ(linked, expected != 0) << "seed " << seed << " chunks " << a << ", " << b;
                        if (!linked)
                            continue;
                        ++links;
                        EXPECT_EQ(r->GetLinkWord(link), std::min<uint32_t>(expected, CPathRegion::LinkCostMask))
                            << "seed " << seed << " chunks " << a << ", " << b;
                        EXPECT_EQ(s->GetLinkWord(s->FindLink(r)), r->GetLinkWord(link));
                    }
                }
            }
        }
        // Cells that turned to a type of price 0 after their regions were built: the cost is still the cheapest
        // walk.
        for (int32_t i = 0; i < Side * Side; i += 7)
        {
            uint32_t& word = CellLayers().cellWord[CellIndex(i % Side, i / Side)];
            word = (word & ~0xFu) | 15u;
        }
        for (int32_t cy = 0; cy < Chunks; ++cy)
        {
            for (int32_t cx = 0; cx + 1 < Chunks; ++cx)
            {
                const CPtrArray<CPathRegion>& a = RegionList(0, cx, cy);
                const CPtrArray<CPathRegion>& b = RegionList(0, cx + 1, cy);
                for (int32_t i = 0; i < a.GetSize(); ++i)
                {
                    for (int32_t j = 0; j < b.GetSize(); ++j)
                    {
                        if (a[i]->GetClass() != b[j]->GetClass())
                            continue;
                        PrepareSearchWindow(a[i], b[j], nullptr);
                        EXPECT_EQ(RegionLinkCost(a[i]->m_x, a[i]->m_y, b[j]->m_x, b[j]->m_y, 0, a[i]->GetSlice(), i + 1,
                                                 j + 1),
                                  walk(b[j], a[i], a[i]))
                            << "seed " << seed << " chunk " << cx << ", " << cy;
                    }
                }
            }
        }
        CGame::SetCurrentWorld(nullptr);
    }
    EXPECT_GT(links, 200);
    ResetCellLayersForTests();
}

// Chunk builds and link searches are copied from earlier ones that read alike. On seeded maps built from a few
// chunk patterns (so that such chunks and pairs come up) of mixed prices, water, rock, obstacles, closed steps and
// tunnel floors, some chunks differing from their pattern in one cell, a rebuild that copies must leave what one
// that builds and searches every time leaves: the regions and their links, the search scratch field, and the
// answers and scratch field of route queries afterwards.
TEST(RegionLinks, CopiedSearchesLeaveWhatTheSearchesLeave)
{
    constexpr int32_t Side = 128;
    constexpr int32_t Chunks = Side / ChunkSize;
    static constexpr uint32_t Types[] = {0, 0, 1, 2, 7, 8, 9, 10, 11};
    constexpr uint16_t Costs[2][16] = {{10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {10, 12, 10, 10, 10, 10, 14, 10, 20, 20, 20, 0, 0, 0, 0, 0}};
    constexpr uint16_t Occupancy[8] = {0, 5, 6, 7, 30, 0xFFFF, 0xFFFF, 0xFFFF};
    struct SState
    {
        uint64_t regions = 0xCBF29CE484222325ULL;
        std::vector<uint16_t> scratch;
        std::vector<uint64_t> routes;
    };
    const auto snapshot = [](SState& state)
    {
        const uint16_t* scratch = CellLayers().routeScratch;
        state.scratch.insert(state.scratch.end(), scratch, scratch + CCellLayers::Cells);
    };
    const int64_t copiedBefore = GetLinkSearchesCopied();
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        ResetCellLayersForTests();
        auto world = std::make_unique<CW>();
        testsupport::CreateEmptyWorld(*world, Side, Side, 0, 0);
        world->m_nBorder = 0;
        CGame::SetCurrentWorld(world.get());
        std::mt19937 random(seed);
        // Pattern 0 is plain ground, 1 water, both open throughout; 2 and 3 mix types in patches and close some
        // steps, 3 also has obstacles, 2 tunnel floor with its own links.
        const auto cellOf = [seed](uint32_t pattern, std::mt19937& cells, int32_t x, int32_t y)
        {
            if (pattern <= 1)
                return (pattern == 0 ? 0u : 8u) | 0xF0u;
            std::mt19937 patch(seed * 7919 + pattern * 64 + static_cast<uint32_t>((y / 4) * 4 + x / 4));
            uint32_t word = cells() % 6 == 0 ? Types[cells() % 9] : Types[patch() % 9];
            for (uint32_t bit = 4; bit < 12; ++bit)
            {
                if (cells() % (bit < 8 ? 12 : 3) != 0)
                    word |= 1u << bit;
            }
            if (pattern % 2 == 0)
                word |= 0x80000;
            if (pattern == 3 && cells() % 25 == 0)
                word = WithCellOccupancy(word & ~0xF0u, 0, 4);
            return word;
        };
        for (int32_t cy = 0; cy < Chunks; ++cy)
        {
            for (int32_t cx = 0; cx < Chunks; ++cx)
            {
                // The third column is plain ground, for the changes below.
                const auto pattern = cx == 2 ? 0u : static_cast<uint32_t>(random() % 4);
                std::mt19937 cells(seed * 1000 + pattern);
                for (int32_t y = 0; y < ChunkSize; ++y)
                {
                    for (int32_t x = 0; x < ChunkSize; ++x)
                        CellLayers().cellWord[CellIndex(cx * ChunkSize + x, cy * ChunkSize + y)] =
                            cellOf(pattern, cells, x, y);
                }
                // One chunk in four differs from its pattern in one cell: cut off from its neighbours, another type
                // or an obstacle.
                if (random() % 4 != 0)
                    continue;
                const int32_t x = cx * ChunkSize + 1 + static_cast<int32_t>(random() % 14);
                const int32_t y = cy * ChunkSize + 1 + static_cast<int32_t>(random() % 14);
                uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
                switch (random() % 3)
                {
                    case 0:
                        word &= ~0xF0u;
                        CellLayers().cellWord[CellIndex(x + 1, y)] &= ~0x20u;
                        CellLayers().cellWord[CellIndex(x, y + 1)] &= ~0x10u;
                        CellLayers().cellWord[CellIndex(x + 1, y + 1)] &= ~0x40u;
                        CellLayers().cellWord[CellIndex(x - 1, y + 1)] &= ~0x80u;
                        break;
                    case 1:
                        word = (word & ~0xFu) | Types[random() % 9];
                        break;
                    default:
                        word = WithCellOccupancy(word & ~0xF0u, 0, 4);
                        break;
                }
            }
        }
        // Cells changed after their regions were built, relinked from a rebuild next to them: their regions keep
        // the cheapest price they were built with. In the third column's chunks one cell is sand (a cheaper price)
        // when they are built; then either it turns to plain ground (the chunk reads as plain chunks do, but its
        // cheapest price is the sand's) or another cell turns to sand.
        std::vector<std::pair<int32_t, uint32_t>> changes;
        for (int32_t cy = 0; cy < Chunks; ++cy)
        {
            const int32_t sand = CellIndex(2 * ChunkSize + static_cast<int32_t>(random() % ChunkSize),
                                           cy * ChunkSize + static_cast<int32_t>(random() % ChunkSize));
            CellLayers().cellWord[sand] |= 2;
            const int32_t other = CellIndex(2 * ChunkSize + static_cast<int32_t>(random() % ChunkSize),
                                            cy * ChunkSize + static_cast<int32_t>(random() % ChunkSize));
            if (cy % 2 == 0)
                changes.emplace_back(sand, CellLayers().cellWord[sand] & ~0xFu);
            else
                changes.emplace_back(other, CellLayers().cellWord[other] | 2);
        }
        const std::vector<uint32_t> words(CellLayers().cellWord, CellLayers().cellWord + CCellLayers::Cells);
        std::vector<std::array<int32_t, 5>> queries;
        for (int32_t k = 0; k < 60; ++k)
        {
            queries.push_back({static_cast<int32_t>(random() % Side), static_cast<int32_t>(random() % Side),
                               static_cast<int32_t>(random() % Side), static_cast<int32_t>(random() % Side),
                               static_cast<int32_t>(random() % 2)});
        }
        // Searching every pair, then copying twice (the first copying rebuild may keep what the second copies).
        SState states[3];
        for (int32_t run = 0; run < 3; ++run)
        {
            SetRegionCopies(run != 0);
            SState& state = states[run];
            const auto mix = [&state](int64_t value)
            {
                state.regions ^= static_cast<uint64_t>(value);
                state.regions *= 0x100000001B3ULL;
            };
            std::copy(words.begin(), words.end(), CellLayers().cellWord);
            std::fill(std::begin(CellLayers().routeScratch), std::end(CellLayers().routeScratch), 0);
            for (int32_t level = 0; level < 2; ++level)
            {
                world->RebuildRegions(CInt4(0, 0, Side, Side), level);
                testsupport::MixRegionLists(level, Chunks, mix);
                snapshot(state);
            }
            for (const auto& [cell, word] : changes)
                CellLayers().cellWord[cell] = word;
            world->RebuildRegions(CInt4(3 * ChunkSize, 0, 4 * ChunkSize, Side), 0);
            testsupport::MixRegionLists(0, Chunks, mix);
            snapshot(state);
            for (const auto& [fx, fy, tx, ty, movementClass] : queries)
            {
                CRegionPath path;
                for (int32_t leg = 0; leg < 3; ++leg)
                {
                    const uint64_t route =
                        FindRoute(fx, fy, 0, tx, ty, 0, movementClass, Costs[movementClass], Occupancy, 0, path);
                    state.routes.push_back(route);
                    state.routes.push_back(path.size());
                }
            }
            snapshot(state);
        }
        SetRegionCopies(true);
        for (int32_t run = 1; run < 3; ++run)
        {
            EXPECT_EQ(states[run].regions, states[0].regions) << "seed " << seed << " run " << run;
            EXPECT_TRUE(states[run].scratch == states[0].scratch) << "seed " << seed << " run " << run;
            EXPECT_EQ(states[run].routes, states[0].routes) << "seed " << seed << " run " << run;
        }
        CGame::SetCurrentWorld(nullptr);
    }
    // The maps give pairs to copy (the figure is not pinned: earlier tests may have kept some windows).
    EXPECT_GT(GetLinkSearchesCopied() - copiedBefore, 500);
    ResetCellLayersForTests();
}
