// The harvest cell searches: the own cell and its neighbours, the scored rings, the cells that never count, and the
// ring search against a scan of the whole window over random resource maps.
#include "core/NetTraceLog.h"
#include "objects/harvest/HarvestCellSearch.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using harvest::CellDistance;
using harvest::FindHarvestCell;
using harvest::FindHarvestCellNearby;
using harvest::GoodEnoughScore;
using harvest::IsFreeCell;
using harvest::NeighbourDx;
using harvest::NeighbourDy;
using harvest::UsableAmount;
using harvest::BlockedCellFlag;
using harvest::SearchByHeading;
using harvest::SearchReferenceTieBreak;

class HarvestCellSearch : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        m_world = AddWorld(0);
        ClearMap();
        m_player = AddPlayer(1, CGamePlayer::ControlHuman, 0);
        SetNetTraceSwitch(4, 1);
        SetNetTraceOffline(1);
    }
    void TearDown() override
    {
        SetNetTraceSwitch(4, 0);
        SetNetTraceOffline(0);
        ObjectFixture::TearDown();
    }
    // No resources, blocks or units on the map; every cell of type 0.
    static void ClearMap()
    {
        for (int32_t i = 0; i < CCellLayers::Cells; ++i)
        {
            CellLayers().resource[i] = 0;
            CellLayers().flags[i] = 0;
            CellLayers().cellWord[i] = 0;
        }
    }
    static void Resource(int32_t x, int32_t y, int32_t amount)
    {
        CellLayers().resource[CellIndex(x, y)] = static_cast<uint8_t>(CCellLayers::ResourceFlag | amount);
    }
    static void Occupy(int32_t x, int32_t y)
    {
        uint32_t& word = CellLayers().cellWord[CellIndex(x, y)];
        word = WithCellOccupancy(word, 0, 2);
    }
    int32_t Nearby(int32_t flags, int32_t x, int32_t y, int32_t heading = 0)
    {
        return FindHarvestCellNearby(flags, m_player, nullptr, x, y, 0, heading, m_result);
    }
    int32_t Rings(int32_t flags, int32_t x, int32_t y, int32_t range = 20)
    {
        return FindHarvestCell(flags, m_player, nullptr, x, y, 0, range, m_result);
    }

    CW* m_world = nullptr;
    CPlayer* m_player = nullptr;
    CShort3 m_result{-1, -1, -1};
    testsupport::TraceCapture m_trace;
};

TEST_F(HarvestCellSearch, NearbyKeepsItsOwnCellUnlessANeighbourHoldsMore)
{
    struct Case
    {
        int32_t own;
        int32_t east;
        int32_t x;
    };
    for (const Case& c : {Case{3, 3, 20}, Case{3, 4, 21}, Case{0, 1, 21}, Case{1, 0, 20}})
    {
        ClearMap();
        Resource(20, 20, c.own);
        Resource(21, 20, c.east);
        m_trace.Clear();
        ASSERT_EQ(Nearby(0, 20, 20), 1) << c.own << " " << c.east;
        EXPECT_EQ(m_result.x, c.x);
        EXPECT_EQ(m_result.y, 20);
        EXPECT_EQ(m_result.z, 0);
        EXPECT_EQ(m_trace.Channel(4), std::vector<std::string>{c.x == 20 ? "CH::FR: ret=(0x14, 0x14)\n"
                                                                          : "CH::FR: ret=(0x15, 0x14)\n"});
    }
}

TEST_F(HarvestCellSearch, EmptySurroundingsAndWorldsWithoutResourcesAnswerZeroWithoutATrace)
{
    EXPECT_EQ(Nearby(0, 20, 20), 0);
    Resource(30, 30, 5);
    m_world->m_bHasResources = 0;
    Resource(20, 20, 5);
    EXPECT_EQ(Nearby(0, 20, 20), 0);
    EXPECT_EQ(Rings(0, 20, 20), 0);
    EXPECT_EQ(m_result.x, -1) << "the result stays untouched";
    EXPECT_TRUE(m_trace.Channel(4).empty());
    m_world->m_bHasResources = 1;
    ASSERT_EQ(Rings(0, 25, 25), 1);
    EXPECT_EQ(m_result.x, 20);
}

TEST_F(HarvestCellSearch, EqualNeighboursChooseInTableOrderOrByHeading)
{
    // Without a destination or start cell the reference point is the searcher's cell: orthogonal neighbours are
    // nearer than diagonal ones, and among equals the earlier in N, NE, E, SE, S, SW, W, NW wins.
    struct Pair
    {
        int32_t a;
        int32_t b;
        int32_t expected;
    };
    for (const Pair& p : {Pair{2, 6, 2}, Pair{1, 5, 1}, Pair{7, 3, 3}, Pair{4, 0, 0}, Pair{1, 2, 2}})
    {
        ClearMap();
        Resource(20 + NeighbourDx[p.a], 20 + NeighbourDy[p.a], 6);
        Resource(20 + NeighbourDx[p.b], 20 + NeighbourDy[p.b], 6);
        ASSERT_EQ(Nearby(0, 20, 20), 1);
        EXPECT_EQ(m_result.x, 20 + NeighbourDx[p.expected]) << p.a << "/" << p.b;
        EXPECT_EQ(m_result.y, 20 + NeighbourDy[p.expected]) << p.a << "/" << p.b;
    }
    // By heading 0: N, NE, NW, E, W, SE, SW, S; heading 64 (east) starts at E, then SE and NE.
    const std::vector<int32_t> north = {0, 1, 7, 2, 6, 3, 5, 4};
    for (size_t k = 0; k < north.size(); ++k)
    {
        ClearMap();
        for (size_t j = k; j < north.size(); ++j)
            Resource(20 + NeighbourDx[north[j]], 20 + NeighbourDy[north[j]], 4);
        ASSERT_EQ(Nearby(SearchByHeading, 20, 20, 0), 1);
        EXPECT_EQ(m_result.x, 20 + NeighbourDx[north[k]]) << k;
        EXPECT_EQ(m_result.y, 20 + NeighbourDy[north[k]]) << k;
        if (k == 0)
        {
            ASSERT_EQ(Nearby(SearchByHeading, 20, 20, 64), 1);
            EXPECT_EQ(m_result.x, 21);
            EXPECT_EQ(m_result.y, 20);
        }
    }
}

TEST_F(HarvestCellSearch, BlockedTypeFiveAndOccupiedCellsNeverCount)
{
    struct Case
    {
        const char* name;
        void (*spoil)(int32_t x, int32_t y);
    };
    const Case cases[] = {
        {"type 5", [](int32_t x, int32_t y) { CellLayers().cellWord[CellIndex(x, y)] |= 5; }},
        {"blocked", [](int32_t x, int32_t y) { CellLayers().flags[CellIndex(x, y)] |= BlockedCellFlag; }},
        {"occupied", [](int32_t x, int32_t y) { Occupy(x, y); }},
        {"type 9", [](int32_t x, int32_t y) { CellLayers().cellWord[CellIndex(x, y)] |= 9; }},
    };
    for (const Case& c : cases)
    {
        ClearMap();
        Resource(21, 20, 9);
        c.spoil(21, 20);
        Resource(19, 20, 2);
        ASSERT_EQ(Nearby(0, 20, 20), 1) << c.name;
        EXPECT_EQ(m_result.x, 19) << c.name;
        ASSERT_EQ(Rings(0, 23, 20), 1) << c.name;
        EXPECT_EQ(m_result.x, 19) << c.name;
    }
    // The own cell counts although the searcher stands on it; of type 5 it never does.
    ClearMap();
    Resource(20, 20, 3);
    Occupy(20, 20);
    ASSERT_EQ(Nearby(0, 20, 20), 1);
    EXPECT_EQ(m_result.x, 20);
    CellLayers().cellWord[CellIndex(20, 20)] |= 5;
    EXPECT_EQ(Nearby(0, 20, 20), 0);
}

TEST_F(HarvestCellSearch, RingsStopOnceARingScoredBelowFive)
{
    struct Case
    {
        int32_t adjacent;
        int32_t x;
    };
    // A ring-2 cell of the full amount scores 2. An adjacent cell of 7 scores 4 and ends the search after ring 1;
    // one of 5 scores 6, the search goes on and finds the better cell; a full adjacent one scores 1.
    for (const Case& c : {Case{7, 31}, Case{5, 32}, Case{10, 31}})
    {
        ClearMap();
        Resource(31, 30, c.adjacent);
        Resource(32, 30, 10);
        ASSERT_EQ(Rings(0, 30, 30), 1);
        EXPECT_EQ(m_result.x, c.x) << c.adjacent;
    }
    // The range bounds the search; the maximum per cell of 0 counts as 10.
    EXPECT_EQ(Rings(0, 30, 40, 5), 0);
    m_world->SetMaxResourcesPerGrid(0);
    ASSERT_EQ(Rings(0, 30, 40, 10), 1);
    EXPECT_EQ(m_result.y, 30);
}

TEST_F(HarvestCellSearch, TheReferencePointBreaksTiesWithFlagOneAndTheStartCell)
{
    // Two equal cells left and right of the searcher; the side's start cell lies to the right.
    m_world->m_LevelInfo.m_aPlayers[1].x = 50;
    m_world->m_LevelInfo.m_aPlayers[1].y = 30;
    m_world->m_LevelInfo.m_aPlayers[1].dwFlags = CLevelInfo::PlayerStartSet;
    Resource(27, 30, 10);
    Resource(33, 30, 10);
    ASSERT_EQ(Rings(0, 30, 30), 1);
    EXPECT_EQ(m_result.x, 27) << "without the tie-break the first of the ring order wins";
    ASSERT_EQ(Rings(SearchReferenceTieBreak, 30, 30), 1);
    EXPECT_EQ(m_result.x, 33) << "the cell farther from the start cell costs a point";
    // The nearby search measures from the start cell too.
    ClearMap();
    Resource(29, 30, 4);
    Resource(31, 30, 4);
    ASSERT_EQ(Nearby(0, 30, 30), 1);
    EXPECT_EQ(m_result.x, 31);
}

TEST_F(HarvestCellSearch, RingsPickWhatAScanOfTheWholeWindowPicks)
{
    // The window of range r around (x, y) lies inside the map. The scan takes every cell, its score and its place in
    // the ring order (ring, then top row, bottom row, left column, right column), and keeps the rings up to the
    // first after which a score below five was seen.
    std::mt19937 random(20261215);
    for (int32_t map = 0; map < 60; ++map)
    {
        ClearMap();
        const int32_t density = 2 + static_cast<int32_t>(random() % 30);
        for (int32_t y = 0; y < 64; ++y)
        {
            for (int32_t x = 0; x < 64; ++x)
            {
                if (static_cast<int32_t>(random() % 100) < density)
                    Resource(x, y, 1 + static_cast<int32_t>(random() % 10));
                if (random() % 20 == 0)
                    Occupy(x, y);
                if (random() % 40 == 0)
                    CellLayers().cellWord[CellIndex(x, y)] |= 5;
            }
        }
        const int32_t range = 1 + static_cast<int32_t>(random() % 12);
        const int32_t x = 14 + static_cast<int32_t>(random() % 36);
        const int32_t y = 14 + static_cast<int32_t>(random() % 36);
        const auto order = [&](int32_t cx, int32_t cy)
        {
            const int32_t dx = cx - x;
            const int32_t dy = cy - y;
            const int32_t r = std::max(std::abs(dx), std::abs(dy));
            int32_t part = 0;
            int32_t along = 0;
            if (dy == -r)
                along = dx;
            else if (dy == r)
                part = 1, along = dx;
            else if (dx == -r)
                part = 2, along = dy;
            else
                part = 3, along = dy;
            return ((r * 4 + part) * 64) + along + 32;
        };
        int32_t bestScore = INT_MAX;
        int32_t bestOrder = INT_MAX;
        int32_t bestX = -1;
        int32_t bestY = -1;
        for (int32_t r = 0; r <= range; ++r)
        {
            for (int32_t cy = y - r; cy <= y + r; ++cy)
            {
                for (int32_t cx = x - r; cx <= x + r; ++cx)
                {
                    if (std::max(std::abs(cx - x), std::abs(cy - y)) != r)
                        continue;
                    const int32_t amount = UsableAmount(cx, cy);
                    if (amount == 0 || !IsFreeCell(cx, cy))
                        continue;
                    const int32_t score = CellDistance(x, y, cx, cy) + 10 - amount;
                    const int32_t place = order(cx, cy);
                    if (score < bestScore || (score == bestScore && place < bestOrder))
                    {
                        bestScore = score;
                        bestOrder = place;
                        bestX = cx;
                        bestY = cy;
                    }
                }
            }
            if (bestScore < GoodEnoughScore)
                break;
        }
        m_result = CShort3(-1, -1, -1);
        const int32_t found = Rings(0, x, y, range);
        EXPECT_EQ(found, bestX >= 0 ? 1 : 0) << "map " << map;
        EXPECT_EQ(m_result.x, bestX) << "map " << map;
        EXPECT_EQ(m_result.y, bestY) << "map " << map;
    }
}
