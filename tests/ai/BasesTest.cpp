// Bases of a computer player: the base rectangle, the nearest base, when a base is full and where a new base goes.
#include "ai/CAIPlayer.h"
#include "tests/ai/CatalogueFixture.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

class Bases : public CatalogueFixture
{
protected:
    static constexpr int32_t StartX = 20;
    static constexpr int32_t StartY = 20;
    static constexpr uint32_t OpenPassages = 0xF0;

    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_world = m_side->GetWorld();
        ASSERT_NE(m_world, nullptr);
        // Every passage of the map is open, so that the start points can be reached.
        for (int32_t y = m_world->m_rect.top; y < m_world->m_rect.bottom; ++y)
        {
            for (int32_t x = m_world->m_rect.left; x < m_world->m_rect.right; ++x)
                CellLayers().cellWord[CellIndex(x, y)] |= OpenPassages;
        }
        m_world->RebuildRegions(m_world->m_rect, 0);
        m_ai->m_nStartX = StartX;
        m_ai->m_nStartY = StartY;
        m_ai->m_aBaseSites.Add(CShort3(StartX, StartY, 1));
        m_ai->m_nCurrentSite = 0;
        m_ai->m_wSitesTaken = 1u << 1;
        m_ai->m_dwFeatures |= CAIPlayer::FeatureNewBases;
    }

    void AddStartPoint(int32_t slot, int32_t x, int32_t y)
    {
        SLevelPlayer& start = m_world->m_LevelInfo.m_aPlayers[slot];
        start.x = static_cast<uint8_t>(x - m_world->m_rect.left);
        start.y = static_cast<uint8_t>(y - m_world->m_rect.top);
        start.dwFlags |= CLevelInfo::PlayerStartSet;
    }

    // Buildings of the type on a grid of 4-cell steps around the start point (all within 13 cells), row by row.
    void PlaceAroundStart(const char* type, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Place(type, StartX - 10 + 4 * (i % 6), StartY - 6 + 4 * (i / 6));
    }
    // A building of another side.
    void PlaceFor(CPlayer* side, const char* type, int32_t x, int32_t y)
    {
        auto* building = new CBuilding();
        ASSERT_EQ(building->InitFromType(Type(type)), 1);
        building->SetPlayer(side);
        ASSERT_EQ(building->PlaceAtCell(x, y, 0, 0, 0, 0), 1);
        m_made.push_back(building);
    }

    // The state the site searches keep, set away from its start values.
    void DisturbSearchState()
    {
        m_ai->m_aFootprintClasses.SetSize(1, -1, 1);
        m_ai->m_aFootprintClasses[0].ringMin = 7;
        m_ai->m_aFootprintClasses[0].ringMax = 30;
        m_ai->m_nSearchRadiusDone = 21;
        m_ai->m_nSearchRadius = 25;
        m_ai->m_rcBase = CInt4(1, 2, 3, 4);
    }

    void ExpectSearchStateReset() const
    {
        EXPECT_EQ(m_ai->m_aFootprintClasses[0].ringMin, 0);
        EXPECT_EQ(m_ai->m_aFootprintClasses[0].ringMax, 10);
        EXPECT_EQ(m_ai->m_nSearchRadiusDone, 0);
        EXPECT_EQ(m_ai->m_nSearchRadius, 10);
        EXPECT_EQ(m_ai->m_nSearchesExhausted, 0);
        EXPECT_EQ(m_ai->m_nSiteSearchesExhausted, 0);
        EXPECT_EQ(m_ai->m_rcBase, CInt4(0, 0, 0, 0));
    }

    CW* m_world = nullptr;
};

TEST_F(Bases, TheBaseRectangleTakesInTheBuildingsWithinTheRadius)
{
    Place("Keep", 27, 24); // kind 2
    Place("Barn", 18, 29); // kind 6
    Place("Hall", 45, 45); // kind 1, far away
    CInt4 rect;
    m_ai->GetBaseRect(rect, 0, 12, 0);
    EXPECT_EQ(rect, CInt4(18, 20, 27, 29));
    m_ai->GetBaseRect(rect, 1, 12, 0);
    EXPECT_EQ(rect, CInt4(20, 20, 27, 24));
    m_ai->GetBaseRect(rect, 0, 40, 0);
    EXPECT_EQ(rect, CInt4(18, 20, 45, 45));
}

TEST_F(Bases, TheNearestBaseIsTheFirstOfTheSmallestDistance)
{
    m_ai->m_aBaseSites.Add(CShort3(40, 20, 2));
    m_ai->m_aBaseSites.Add(CShort3(40, 60, 3));
    int32_t x = 0;
    int32_t y = 0;
    // (30, 20) lies 10 from both the first and the second base.
    EXPECT_EQ(m_ai->GetNearestBase(30, 20, x, y), 10);
    EXPECT_EQ(x, StartX);
    EXPECT_EQ(y, StartY);
    EXPECT_EQ(m_ai->GetNearestBase(45, 55, x, y), 7);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 60);

    m_ai->m_aBaseSites.SetSize(0, -1, 1);
    EXPECT_EQ(m_ai->GetNearestBase(45, 55, x, y), INT32_MAX);
    EXPECT_EQ(x, StartX);
    EXPECT_EQ(y, StartY);
}

TEST_F(Bases, ABaseIsFullWithMoreBuildingsOfKindsOneAndTwoThanTheLimit)
{
    struct SCase
    {
        int32_t buildings;
        int32_t roadSearchesExhausted;
        int32_t siteSearchesExhausted;
        bool expands;
    };
    const std::vector<SCase> cases = {
        {20, 0, 0, false}, {21, 0, 0, true}, {6, 3, 3, true},   {5, 3, 3, false},
        {6, 3, 0, false},  {6, 9, 7, true},  {11, 2, 1, false}, {16, 2, 1, true},
    };
    AddStartPoint(3, 60, 60);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.buildings << " buildings, exhausted " << c.roadSearchesExhausted << "/"
                                        << c.siteSearchesExhausted);
        // Buildings of kind 6, and those 18 cells away, never count.
        PlaceAroundStart("Keep", c.buildings);
        Place("Barn", StartX, StartY + 10);
        Place("Keep", StartX + 18, StartY);
        m_ai->m_nSearchesExhausted = c.roadSearchesExhausted;
        m_ai->m_nSiteSearchesExhausted = c.siteSearchesExhausted;
        m_ai->ExpandBase();
        EXPECT_EQ(m_ai->m_aBaseSites.GetSize(), c.expands ? 2 : 1);
        EXPECT_EQ(m_ai->m_nCurrentSite, c.expands ? 1 : 0);
        ReleaseMadeObjects(m_made);
        m_ai->m_aBaseSites.SetSize(1, -1, 1);
        m_ai->m_nCurrentSite = 0;
        m_ai->m_wSitesTaken = 1u << 1;
    }
}

TEST_F(Bases, ANewBaseTakesTheNearestFreeStartPointBeyondThirtySixCells)
{
    PlaceAroundStart("Keep", 21);
    DisturbSearchState();
    m_ai->m_nSearchesExhausted = 1;
    AddStartPoint(2, StartX + 36, StartY);      // too near
    AddStartPoint(7, StartX + 37, StartY + 20); // 47
    AddStartPoint(4, StartX + 20, StartY + 37); // 47 as well, a lower slot
    AddStartPoint(9, StartX + 42, StartY + 42); // 63
    m_ai->ExpandBase();
    ASSERT_EQ(m_ai->m_aBaseSites.GetSize(), 2);
    EXPECT_EQ(m_ai->m_aBaseSites[1], CShort3(StartX + 20, StartY + 37, 4));
    EXPECT_EQ(m_ai->m_nCurrentSite, 1);
    EXPECT_EQ(m_ai->m_wSitesTaken, (1u << 1) | (1u << 4));
    ExpectSearchStateReset();

    // With slot 4 taken and slot 7 gone, 37 cells away is far enough.
    m_world->m_LevelInfo.m_aPlayers[7].dwFlags = 0;
    AddStartPoint(2, StartX + 37, StartY);
    m_ai->m_nCurrentSite = 0;
    m_ai->ExpandBase();
    ASSERT_EQ(m_ai->m_aBaseSites.GetSize(), 3);
    EXPECT_EQ(m_ai->m_aBaseSites[2], CShort3(StartX + 37, StartY, 2));
}

TEST_F(Bases, OnlyWallsOfOtherSidesLeaveAStartPointFree)
{
    CPlayer* other = AddPlayer(3, CGamePlayer::ControlComputer, 0);
    ASSERT_NE(other, nullptr);
    other->GetAI()->m_dwState &= ~CAIPlayer::StateInGame;
    PlaceAroundStart("Keep", 21);
    AddStartPoint(5, 50, 50);
    PlaceFor(other, "Barn", 45, 45);
    PlaceFor(other, "Yard", 55, 52);
    m_ai->ExpandBase();
    ASSERT_EQ(m_ai->m_aBaseSites.GetSize(), 2);
    EXPECT_EQ(m_ai->m_aBaseSites[1], CShort3(50, 50, 5));

    // A delivery building of another side within 18 cells takes the point: the work moves on to the next base,
    // and after the last back to the first.
    m_ai->m_aBaseSites.SetSize(1, -1, 1);
    m_ai->m_wSitesTaken = 1u << 1;
    m_ai->m_aBaseSites.Add(CShort3(StartX, StartY + 2, 1));
    m_ai->m_nCurrentSite = 0;
    PlaceFor(other, "Keep", 40, 50);
    DisturbSearchState();
    m_ai->ExpandBase();
    EXPECT_EQ(m_ai->m_aBaseSites.GetSize(), 2);
    EXPECT_EQ(m_ai->m_nCurrentSite, 1);
    ExpectSearchStateReset();
    m_ai->ExpandBase();
    EXPECT_EQ(m_ai->m_nCurrentSite, 0);
}

TEST_F(Bases, StartPointsOfSidesInPlayNearBasesOrBlockedAreNotFree)
{
    PlaceAroundStart("Keep", 21);
    AddPlayer(3, CGamePlayer::ControlComputer, 0); // in the game
    AddStartPoint(3, 50, 50);
    AddStartPoint(6, 58, 20);
    m_ai->m_aBaseSites.Add(CShort3(50, 14, 8)); // 11 cells from slot 6
    m_ai->m_wSitesBlocked = 1u << 10;
    AddStartPoint(10, 45, 45);
    m_ai->ExpandBase();
    EXPECT_EQ(m_ai->m_aBaseSites.GetSize(), 2);
    EXPECT_EQ(m_ai->m_nCurrentSite, 1);

    // Without the feature nothing happens.
    m_ai->m_dwFeatures &= ~CAIPlayer::FeatureNewBases;
    m_ai->m_nCurrentSite = 0;
    m_ai->ExpandBase();
    EXPECT_EQ(m_ai->m_nCurrentSite, 0);
}
