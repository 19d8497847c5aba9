// The cell tools of the computer player's placement: the ring search and its order, the placement-area test, the
// foreign-unit scan, the road-cell test and the road-start visitor.
#include "ai/tasks/SiteSearch.h"

#include "ai/CAIPlayer.h"
#include "objects/CMoveable.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CScriptedActive.h"
#include "tests/ai/SiteSearchFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace sitesearchtest
{
namespace
{

using Cell = std::pair<int32_t, int32_t>;

// Adds a recorder for the ring search to the open-ground side. The tests drive the cell tools
// directly on hand-set cells, so each expected value can be worked out from the cells a test
// changes.
class SiteSearch : public SiteSearchFixture
{
protected:
    // Every cell the ring search offers, in order, with no cell accepted.
    std::vector<Cell> Offered(int32_t cx, int32_t cy, int32_t first, int32_t last)
    {
        std::vector<Cell> cells;
        int32_t x = -1;
        int32_t y = -1;
        int32_t level = -1;
        // The visitor refuses every cell by returning 0, so the search runs through all its rings
        // and must itself report 0, with nothing found.
        EXPECT_EQ(m_ai->RingSearch(
                      cx, cy, 0, first, last,
                      [&](int32_t vx, int32_t vy, int32_t, int32_t, int32_t&)
                      {
                          cells.emplace_back(vx, vy);
                          return 0;
                      },
                      x, y, level),
                  0);
        return cells;
    }
};

TEST_F(SiteSearch, RingsOfferTheirCellsFromTheMiddleOfEachSideOutwards)
{
    // A first radius above the last is an empty range: the visitor is not called at all.
    EXPECT_TRUE(Offered(10, 10, 2, 1).empty());
    // At radius 0 the top and the bottom row are the same single cell, so the centre is offered
    // twice. A visitor that counts or sums cells must allow for this.
    EXPECT_EQ(Offered(10, 10, 0, 0), (std::vector<Cell>{{10, 10}, {10, 10}}));
    // Top row, bottom row, left column, right column.
    EXPECT_EQ(Offered(10, 10, 1, 1),
              (std::vector<Cell>{{10, 9}, {11, 9}, {9, 9}, {10, 11}, {11, 11}, {9, 11}, {9, 10}, {11, 10}}));
    // Ring 2 has 16 cells: two rows of 5 with the corners, then two columns of 3 without them. The
    // columns therefore start at index 10.
    const std::vector<Cell> ring2 = Offered(10, 10, 2, 2);
    ASSERT_EQ(ring2.size(), 16u);
    EXPECT_EQ(std::vector<Cell>(ring2.begin(), ring2.begin() + 5),
              (std::vector<Cell>{{10, 8}, {11, 8}, {9, 8}, {12, 8}, {8, 8}}));
    // The columns leave out (8, 8), (8, 12), (12, 8) and (12, 12), which the rows have already
    // offered, so no corner comes up twice.
    EXPECT_EQ(std::vector<Cell>(ring2.begin() + 10, ring2.end()),
              (std::vector<Cell>{{8, 10}, {8, 11}, {8, 9}, {12, 10}, {12, 11}, {12, 9}}));
    // Cells outside the usable map are skipped: at its corner only the inner quarter of a ring is left.
    EXPECT_EQ(Offered(1, 1, 1, 1), (std::vector<Cell>{{1, 2}, {2, 2}, {2, 1}}));
}

TEST_F(SiteSearch, AVisitorEndsTheSearchByLoweringTheLastRadiusOrAcceptingACell)
{
    int32_t x = -1;
    int32_t y = -1;
    int32_t level = -1;
    std::vector<int32_t> radii;
    EXPECT_EQ(m_ai->RingSearch(
                  20, 20, 1, 0, 6,
                  [&](int32_t, int32_t, int32_t, int32_t radius, int32_t& last)
                  {
                      radii.push_back(radius);
                      // The last radius is passed by reference, so a visitor can shorten the
                      // search while it runs. The change takes effect between rings, not between
                      // cells.
                      last = 0;
                      return 0;
                  },
                  x, y, level),
              0);
    // The first ring ends before the lowered last radius is read again.
    EXPECT_EQ(radii, (std::vector<int32_t>{0, 0}));

    // A non-zero return accepts the cell: the search stops there, returns 1 and hands the cell out
    // through x, y and level. (19, 22) is the third cell of ring 2's bottom row, after (20, 22)
    // and (21, 22).
    EXPECT_EQ(m_ai->RingSearch(
                  20, 20, 1, 0, 6,
                  [&](int32_t vx, int32_t vy, int32_t vl, int32_t radius, int32_t&)
                  { return vl == 1 && radius == 2 && vx == 19 && vy == 22 ? 1 : 0; },
                  x, y, level),
              1);
    EXPECT_EQ(x, 19);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(level, 1);
}

// A script may set any range: a search to a huge last radius ends once its rings pass the usable map, having
// offered each cell of the map once (its centre twice), wherever the centre lies.
TEST_F(SiteSearch, AHugeLastRadiusEndsAfterTheRingsOfTheUsableMap)
{
    // The rectangle includes its far edges: columns 1 to 20 and rows 2 to 12, which makes 20 x 11
    // = 220 cells.
    m_ai->m_rcMap = CInt4(1, 2, 20, 12);
    for (const Cell& centre : {Cell{5, 5}, Cell{200, 150}})
    {
        SCOPED_TRACE(centre.first);
        const std::vector<Cell> cells = Offered(centre.first, centre.second, 0, 2000000000);
        const std::set<Cell> distinct(cells.begin(), cells.end());
        EXPECT_EQ(distinct.size(), 20u * 11u);
        // Only a centre on the map gives the double offer of radius 0: 221 calls from (5, 5), but
        // 220 from (200, 150), whose centre is skipped like any other cell off the map.
        EXPECT_EQ(cells.size(), distinct.size() + (centre.first == 5 ? 1u : 0u));
    }
}

TEST_F(SiteSearch, PlacementAreaTestsGroundOccupancyLevelAndRoadSide)
{
    // The bit in a cell's word which says that level 1 exists there; without it nothing can be
    // placed on that level.
    constexpr uint32_t LevelOne = 1u << (CCellLayers::LevelPresentShift + 1);
    const struct
    {
        const char* what;
        void (*prepare)();
        int32_t level;
        // The side that must have a road along its whole length: 2 is below, 3 is to the left, and
        // -1 asks for none.
        int32_t roadSide;
        int32_t allowUnits;
        int32_t checkUnits;
        int32_t expected;
        // Expected mask of the cells holding units, compared only when the area passes. Bit 0 is
        // the area's first cell and bit 5 the one diagonally below it, which fits four bits to a
        // row.
        uint32_t ownUnits;
    } cases[] = {
        {"open ground", [] {}, 0, -1, 0, 0, 1, 0},
        {"all of type 7",
         []
         {
             // The index i walks the 2 x 2 area: its low bit is the column and its high bit the
             // row, so 0 to 3 give (10, 10), (11, 10), (10, 11) and (11, 11).
             for (int32_t i = 0; i < 4; ++i)
                 SetType(10 + (i & 1), 10 + (i >> 1), 7);
         },
         0, -1, 0, 0, 1, 0},
        {"one cell of type 1", [] { SetType(11, 11, 1); }, 0, -1, 0, 0, 0, 0},
        {"units without allowing them", [] { SetOccupancy(11, 10, 0, 2); }, 0, -1, 0, 0, 0, 0},
        {"units allowed, not checked",
         []
         {
             for (int32_t i = 0; i < 4; ++i)
                 SetOccupancy(10 + (i & 1), 10 + (i >> 1), 0, 2);
         },
         0, -1, 1, 0, 1, 0},
        {"own units checked", [] { SetOccupancy(10, 10, 0, 2), SetOccupancy(11, 11, 0, 2); }, 0, -1, 1, 1, 1,
         (1u << 0) | (1u << 5)},
        {"a blocked cell", [] { SetOccupancy(10, 11, 0, 3); }, 0, -1, 1, 1, 0, 0},
        {"level 1 missing", [] {}, 1, -1, 0, 0, 0, 0},
        {"level 1 present",
         []
         {
             for (int32_t i = 0; i < 4; ++i)
                 CellLayers().cellWord[CellIndex(10 + (i & 1), 10 + (i >> 1))] |= LevelOne;
         },
         1, -1, 0, 0, 1, 0},
        {"road below", [] { SetType(10, 12, 4), SetType(11, 12, 4); }, 0, 2, 0, 0, 1, 0},
        {"road below cut", [] { SetType(10, 12, 4); }, 0, 2, 0, 0, 0, 0},
        {"road to the left", [] { SetType(9, 10, 4), SetType(9, 11, 4); }, 0, 3, 0, 0, 1, 0},
        {"road beside level 1",
         []
         {
             // Level 1 alone and the road alone both pass in the cases above, so here it is the
             // combination that fails: a road does not serve an area on level 1.
             for (int32_t i = 0; i < 4; ++i)
                 CellLayers().cellWord[CellIndex(10 + (i & 1), 10 + (i >> 1))] |= LevelOne;
             SetType(10, 12, 4), SetType(11, 12, 4);
         },
         1, 2, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from open ground again. The reset reaches two cells beyond the area on
        // every side, which covers the road cells that the cases lay at x 9 and y 12.
        for (int32_t y = 8; y < 14; ++y)
        {
            for (int32_t x = 8; x < 14; ++x)
                CellLayers().cellWord[CellIndex(x, y)] = OpenCell;
        }
        c.prepare();
        // Starts with all bits set, so that a passing case also proves the test clears the mask
        // itself instead of adding to what the caller left in it.
        uint32_t ownUnits = 0xFFFFFFFFu;
        EXPECT_EQ(m_ai->TestPlacementArea(10, 10, c.level, 2, 2, 0xF, c.roadSide, c.allowUnits, c.checkUnits, ownUnits),
                  c.expected);
        if (c.expected != 0)
        {
            EXPECT_EQ(ownUnits, c.ownUnits);
        }
    }
    uint32_t ownUnits = 0;
    EXPECT_EQ(m_ai->TestPlacementArea(-1, 10, 0, 2, 2, 0, -1, 0, 0, ownUnits), 0) << "off the grid";
}

// The side mask has one bit per direction, and bit 1 is the right side: 0xD leaves out just that
// bit, and the shed standing there no longer matters.
TEST_F(SiteSearch, BuildingsBesideASideFailUnlessRowsOfTwoAloneAreRefused)
{
    // Sheds are 2 x 2 houses: one beside the right side of the area, and a second after it further down.
    Place("Shed", 12, 10);
    Place("Shed", 14, 20);
    Place("Shed", 16, 20);
    const struct
    {
        const char* what;
        uint32_t features;
        int32_t y;
        uint32_t sides;
        int32_t expected;
    } cases[] = {
        {"a lone building", 0, 10, 0xF, 0},
        {"a lone building, its side not tested", 0, 10, 0xD, 1},
        {"a lone building with the placement option", CAIPlayer::FeaturePlacementOption, 10, 0xF, 1},
        {"two in a row with the placement option", CAIPlayer::FeaturePlacementOption, 20, 0xF, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_dwFeatures = (m_ai->m_dwFeatures & ~CAIPlayer::FeaturePlacementOption) | c.features;
        // The area must touch the first shed of its row: columns 10 and 11 beside the shed at 12,
        // or columns 12 and 13 beside the sheds at 14 and 16.
        const int32_t left = c.y == 10 ? 10 : 12;
        uint32_t ownUnits = 0;
        EXPECT_EQ(m_ai->TestPlacementArea(left, c.y, 0, 2, 2, c.sides, -1, 0, 0, ownUnits), c.expected);
    }
}

TEST_F(SiteSearch, StandingForeignUnitsBlockTheAreaAndTheirBlockIsScannedOnce)
{
    CPlayer* enemy = AddPlayer(3, CGamePlayer::ControlComputer, 0);
    ASSERT_NE(enemy, nullptr);
    auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(Type("Pikeman"), enemy, 0, 0));
    ASSERT_NE(unit, nullptr);
    m_made.push_back(unit);
    // The catalogue's unit types have no terrain table: the unit enters the grid, its cell marked by hand.
    ASSERT_EQ(unit->CScriptedActive::CreatePos(21, 21, 0, 0, 0, 0), 1);
    SetOccupancy(21, 21, 0, 2);
    // A block is 4 x 4 cells, so cell (21, 21) lies in block (5, 5), and bit 3 stands for player
    // 3. This confirms that the unit is filed in the grid before the scan is tested.
    ASSERT_NE(CellLayers().blockPlayerMask[BlockIndex(5, 5)] & (1u << 3), 0);

    uint32_t ownUnits = 0;
    EXPECT_EQ(m_ai->TestPlacementArea(20, 20, 0, 2, 2, 0, -1, 1, 1, ownUnits), 0);
    // Cell (23, 23) lies outside the area tested but in the same block, 20 to 23 each way: the
    // scan covers whole blocks and marks them, so that neighbouring areas need not repeat it.
    EXPECT_TRUE(aisite::ScannedMap().Test(23, 23));
    EXPECT_TRUE(aisite::ForeignUnitMap().Test(21, 21));
    // Not checking units lets it pass; the maps keep what was found until the next search clears them.
    EXPECT_EQ(m_ai->TestPlacementArea(20, 20, 0, 2, 2, 0, -1, 1, 0, ownUnits), 1);
    unit->m_dwMoveFlags |= CMoveable::MoveOnWay;
    // Still refused although the unit now moves: its block is marked as scanned and is not looked
    // at again, so the earlier finding stands.
    EXPECT_EQ(m_ai->TestPlacementArea(20, 20, 0, 2, 2, 0, -1, 1, 1, ownUnits), 0);
    // A moving unit is not in the way of a new search.
    aisite::ClearSearchMaps();
    EXPECT_EQ(m_ai->TestPlacementArea(20, 20, 0, 2, 2, 0, -1, 1, 1, ownUnits), 1);
    // The mask reports the cell of the moving unit, one right and one down, even though the unit
    // belongs to another player.
    EXPECT_EQ(ownUnits, 1u << 5);
    EXPECT_FALSE(aisite::ForeignUnitMap().Test(21, 21));
}

TEST_F(SiteSearch, RoadCellsGoOnOpenGroundBesideARoad)
{
    const struct
    {
        const char* what;
        void (*prepare)();
        int32_t expected;
        // The neighbours with a road, one bit each: 1 north, 2 east, 4 south, 8 west. East and
        // west together give 0xA.
        int32_t mask;
    } cases[] = {
        {"a road cell to the north", [] { SetType(30, 29, 4); }, 1, 0x1},
        {"no road around", [] {}, 0, 0},
        {"ground of type 7 with a road east and west",
         [] { SetType(30, 30, 7), SetType(31, 30, 4), SetType(29, 30, 4); }, 1, 0xA},
        {"a paved block to the south",
         [] { SetSurface(30, 31, 7), SetSurface(31, 31, 7), SetSurface(30, 32, 7), SetSurface(31, 32, 7); }, 1, 0x4},
        {"a road cell itself", [] { SetType(30, 30, 4), SetType(30, 29, 4); }, 0, 0},
        {"water", [] { SetType(30, 30, 8), SetType(30, 29, 4); }, 0, 0},
        {"paved already",
         []
         {
             // The road to the north is still reported although the cell is refused. Unsuitable
             // ground ends the test with mask 0, but paving, a barred surface or a building
             // refuses the cell after the mask is filled, so a non-zero mask alone does not mean
             // that a road fits.
             SetType(30, 29, 4);
             SetSurface(30, 30, 7), SetSurface(31, 30, 7), SetSurface(30, 31, 7), SetSurface(31, 31, 7);
         },
         0, 0x1},
        {"a barred surface in its block", [] { SetType(30, 29, 4), SetSurface(31, 31, 4); }, 0, 0x1},
        {"a building there", [] { SetType(30, 29, 4), SetOccupancy(30, 30, 0, 4); }, 0, 0x1},
        {"units there", [] { SetType(30, 29, 4), SetOccupancy(30, 30, 0, 2); }, 1, 0x1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int32_t y = 27; y < 34; ++y)
        {
            for (int32_t x = 27; x < 34; ++x)
            {
                CellLayers().cellWord[CellIndex(x, y)] = OpenCell;
                SetSurface(x, y, 0);
            }
        }
        c.prepare();
        // A value no case expects, so the mask must be written even when the answer is 0.
        int32_t mask = -1;
        EXPECT_EQ(CanLayRoadCell(30, 30, mask), c.expected);
        EXPECT_EQ(mask, c.mask);
    }
    int32_t mask = -1;
    // The corner has no neighbours to the north or west; these must be passed over, leaving the
    // road to the south as the only bit.
    SetType(0, 1, 4);
    EXPECT_EQ(CanLayRoadCell(0, 0, mask), 1) << "at the grid's corner";
    EXPECT_EQ(mask, 0x4);
}

TEST_F(SiteSearch, RoadStartsAreOnlyLookedForBesideRoads)
{
    CAIRoadStartSearch search;
    int32_t last = 9;
    // With no road beside the cell, neither the record nor the last radius may change, or the ring
    // search would end early without a start.
    EXPECT_EQ(m_ai->TestRoadStart(30, 30, 0, 3, last, search), 0);
    EXPECT_EQ(search.bestRadius, -1);
    EXPECT_EQ(last, 9);
}

TEST_F(SiteSearch, TheBestRoadStartIsTheNearestToTheBaseAlongItsRoad)
{
    // The look along the road is three building widths, so a width of 2 gives the six cells used
    // in the scores below.
    m_ai->m_nMaxBuildingWidth = 2;
    CAIRoadStartSearch search;
    search.baseX = 30;
    search.baseY = 30;
    int32_t last = 20;
    // Six cells down the road from (33, 30) heading east: 3 + 9.
    EXPECT_EQ(m_ai->KeepBestRoadStart(33, 30, 0, 1, 3, last, search), 0);
    // The score adds the base's distance from the start and from the road's far end: (33, 30) is 3
    // away and (39, 30) is 9 away. Lower is better.
    EXPECT_EQ(search.bestScore, 12);
    // The first start found at radius 3 cuts the search to 3 + 5 = 8, leaving five more rings in
    // which a better one may turn up.
    EXPECT_EQ(last, 8);
    // Heading west towards the base scores 3 + 3; a tie keeps the earlier start, a worse one changes nothing.
    EXPECT_EQ(m_ai->KeepBestRoadStart(33, 31, 0, 3, 4, last, search), 0);
    EXPECT_EQ(search.bestScore, 3 + 3);
    EXPECT_EQ(search.bestX, 33);
    EXPECT_EQ(search.bestY, 31);
    EXPECT_EQ(search.bestDirection, 3);
    EXPECT_EQ(search.bestRadius, 4);
    // From (27, 31) eastwards the road ends at (33, 31), again 3 + 3, so the tie is tested; (40,
    // 40) heading north is at least 10 away at both ends and loses.
    m_ai->KeepBestRoadStart(27, 31, 0, 1, 5, last, search);
    m_ai->KeepBestRoadStart(40, 40, 0, 0, 5, last, search);
    EXPECT_EQ(search.bestX, 33);
    // The better start at radius 4 did not move the limit to 9: it stays where the first find put
    // it, so a run of improvements cannot prolong the search.
    EXPECT_EQ(last, 8);
}

} // namespace
} // namespace sitesearchtest
