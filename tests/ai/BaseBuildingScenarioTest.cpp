// A computer side with money builds its base through the think scheduler on a 64 x 64 map: it places its barracks
// (the command 341 trace line), lays a road (command 343) when a road-side mill finds no road to stand by, and, its
// base holding 21 buildings of kinds 1 and 2, founds a second base at the free start point. The same run twice
// gives the same trace.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "tests/ai/SiteSearchFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CLevelInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace basebuildingscenariotest
{
namespace
{

constexpr uint32_t kTicks = 1600;
// The free start point, 42 cells from the side's own.
constexpr int32_t FreeSlot = 6;
constexpr int32_t FreeX = 58;
constexpr int32_t FreeY = 58;

struct SRun
{
    // The side's commands, and every change of the order list and of the bases, as "tick what".
    std::vector<std::string> trace;
    bool barracksPlaced = false;
    int32_t roadCells = 0;
    std::vector<CShort3> bases;
};

class BaseBuildingScenario : public SiteSearchFixture
{
protected:
    // The race lays road cells for 5 each. The barracks stands anywhere, the mill by a road; huts (kind 2) fill the
    // base.
    std::string ExtraTypes() const override
    {
        return "category race 1 type 10\n"
               "record \"Folk\" size 46 @3 null @5 null @7 null @9 null @11 null @13 5 @14 null @16 null @18 null "
               "@30 null @32 null @34 null @36 null @38 null @44 null\n"
               "category race 1 type 4\n"
               "record \"Barracks\" size 125 @0 0x10111 @1 \"Big\" @13 150 @23 100 @92 6 @94 0x4010\n"
               "category race 1 type 4\n"
               "record \"Mill\" size 125 @0 0x10111 @1 \"Big\" @13 80 @23 100 @92 6 @94 0x10\n"
               "category race 1 type 4\n"
               "record \"Hut\" size 125 @0 0x10111 @1 \"Small\" @13 10 @23 100 @92 2 @94 0x4010\n";
    }

    static std::string Describe(const CAIOrder& order)
    {
        return std::to_string(order.id) + ":" + std::to_string(order.kind) + "/" + std::to_string(order.priority) +
               "@" + std::to_string(order.siteX) + "," + std::to_string(order.siteY);
    }

    SRun Run()
    {
        SRun run;
        m_side->m_money = 2000.0f;
        m_ai->m_dwFeatures |= CAIPlayer::FeatureNewBases | CAIPlayer::FeatureRoads;
        m_ai->m_wSitesTaken = 1u << 1;
        // The base tasks every 400 ticks instead of 8400.
        m_ai->SetThinkSpeed(8, 400);
        // A laid road block east of the base: the road search starts from it, but no mill stands by it.
        for (int32_t i = 0; i < 4; ++i)
            m_world->SetCellSurface(7, 34 + (i & 1), 30 + (i >> 1));
        // 21 huts within 17 cells of the base.
        for (int32_t i = 0; i < 21; ++i)
            Place("Hut", 20 + 2 * (i % 7), 38 + 2 * (i / 7));
        SLevelPlayer& start = m_world->m_LevelInfo.m_aPlayers[FreeSlot];
        start.x = static_cast<uint8_t>(FreeX - m_world->m_rect.left);
        start.y = static_cast<uint8_t>(FreeY - m_world->m_rect.top);
        start.dwFlags |= CLevelInfo::PlayerStartSet;
        CGame::SetGameTick(1);
        EXPECT_EQ(m_ai->OrderBuilding(Type("Barracks"), 5), 1);
        EXPECT_EQ(m_ai->OrderBuilding(Type("Mill"), 3), 1);

        testsupport::TraceLogCapture capture;
        std::vector<std::string> lastOrders;
        int32_t lastBases = m_ai->m_aBaseSites.GetSize();
        for (uint32_t tick = 2; tick <= kTicks; ++tick)
        {
            CGame::SetGameTick(tick);
            m_ai->Think();
            std::vector<std::string> orders;
            for (const CAIOrder& order : m_ai->m_aOrders)
                orders.push_back(Describe(order));
            if (orders != lastOrders)
            {
                std::string line = std::to_string(tick) + " orders";
                for (const std::string& order : orders)
                    line += " " + order;
                run.trace.push_back(line);
                lastOrders = orders;
            }
            if (m_ai->m_aBaseSites.GetSize() != lastBases)
            {
                lastBases = m_ai->m_aBaseSites.GetSize();
                run.trace.push_back(std::to_string(tick) + " bases " + std::to_string(lastBases) + " current " +
                                    std::to_string(m_ai->m_nCurrentSite));
            }
        }
        for (const std::string& line : capture.Lines())
        {
            if (line.find("CPlayer::SetPlayerCommand1: nCom=") == std::string::npos)
                continue;
            run.trace.push_back(line);
            run.barracksPlaced = run.barracksPlaced || (line.find("nCom=341") != std::string::npos &&
                                                        line.find(Hex(Type("Barracks"))) != std::string::npos);
            run.roadCells += line.find("nCom=343") != std::string::npos ? 1 : 0;
        }
        run.bases.assign(m_ai->m_aBaseSites.begin(), m_ai->m_aBaseSites.end());
        return run;
    }

    static std::string Hex(int32_t value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "dwObjID=0x%X,", static_cast<uint32_t>(value));
        return text;
    }
};

TEST_F(BaseBuildingScenario, TheSideBuildsLaysARoadFoundsASecondBaseAndTheRunRepeats)
{
    const SRun first = Run();
    EXPECT_TRUE(first.barracksPlaced);
    EXPECT_GT(first.roadCells, 0);
    ASSERT_EQ(first.bases.size(), 2u);
    EXPECT_EQ(first.bases[1], CShort3(FreeX, FreeY, FreeSlot));
    EXPECT_EQ(m_ai->m_nCurrentSite, 1);

    TearDown();
    SetUp();
    const SRun second = Run();
    EXPECT_EQ(second.trace, first.trace);
}

} // namespace
} // namespace basebuildingscenariotest
