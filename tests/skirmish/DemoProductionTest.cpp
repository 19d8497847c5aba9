// A computer side of the development data's skirmish plans its units through the think scheduler: with money, it
// asks for workers and, once its script asks for Swordsmen, for them too; its buildings take a command 348 within
// 400 ticks, and the same start twice files the same orders and draws the same numbers.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "players/PlayerObjectList.h"
#include "tests/skirmish/DemoSkirmishFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace demoproduction
{

using demoskirmish::DemoSkirmish;

constexpr uint32_t kProductionTicks = 400;

std::vector<std::string> g_productionDraws;

void RecordProductionDraw(int stream, int32_t tag, int32_t result)
{
    if (stream == 7)
        g_productionDraws.push_back(std::to_string(tag) + ":" + std::to_string(result));
}

struct SProductionRun
{
    std::vector<std::string> orders;
    std::vector<std::string> draws;
    int64_t firstQueued = -1;
};

class DemoProduction : public DemoSkirmish
{
protected:
    static int32_t Type(const char* name) { return FindRecordByName(name); }

    // Units queued in the side's buildings.
    static int32_t Queued(CPlayer* side)
    {
        int32_t queued = 0;
        CPlayerUnitList* buildings = *side->GetBuildings();
        for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize(); ++i)
        {
            if (auto* building = dynamic_cast<CBuilding*>((*buildings)[i]))
                queued += building->GetQueue().GetSize();
        }
        return queued;
    }

    // The side's think scheduler for kProductionTicks ticks; its order task offers the orders to their executors.
    static SProductionRun Run()
    {
        SProductionRun run;
        CPlayer* side = Side(1);
        CAIPlayer* ai = side != nullptr ? side->GetAI() : nullptr;
        if (ai == nullptr)
            return run;
        g_gameSeeds[6] = 91;
        g_productionDraws.clear();
        SetRandomTraceHook(&RecordProductionDraw);
        side->m_moneyMaximum = 100000.0f;
        side->m_money = 100000.0f;
        ai->m_aOrders.SetSize(0, -1, 1);
        ai->m_aProdCounts.SetSize(0, -1, 1);
        ai->SetMinHarvesters(2);
        ai->SetMinBuilders(1);
        ai->BuildBuildingCatalogue();
        ai->BuildUnitCatalogue();
        const int32_t queuedBefore = Queued(side);
        const uint32_t start = CGame::GetGameTick();
        int32_t filed = ai->m_nNextOrderId;
        for (uint32_t tick = start + 1; tick <= start + kProductionTicks; ++tick)
        {
            CGame::SetGameTick(tick);
            if (tick == start + kProductionTicks / 2)
                ai->SetUnitProdCount(Type("Swordsman"), 3);
            ai->Think();
            for (const CAIOrder& order : ai->m_aOrders)
            {
                if (order.id < filed)
                    continue;
                filed = order.id + 1;
                run.orders.push_back(std::to_string(tick - start) + " " + std::to_string(order.kind) + " " +
                                     std::to_string(order.type) + " " + std::to_string(order.priority));
            }
            if (run.firstQueued < 0 && Queued(side) > queuedBefore)
                run.firstQueued = tick - start;
        }
        SetRandomTraceHook(nullptr);
        run.draws = g_productionDraws;
        return run;
    }
};

TEST_F(DemoProduction, AComputerSideWithMoneyProducesWithinFourHundredTicksAndTheRunRepeats)
{
    const SProductionRun first = Run();
    EXPECT_GE(first.firstQueued, 0) << "no command 348 reached the side's buildings";
    EXPECT_FALSE(first.draws.empty());
    // Orders are "tick kind type priority": the first builder at 100, then the headquarters and, once the script
    // asks for Swordsmen, the barracks after it.
    const auto filed = [&first](int32_t kind, const char* name)
    {
        const std::string key = " " + std::to_string(kind) + " " + std::to_string(Type(name)) + " ";
        for (size_t i = 0; i < first.orders.size(); ++i)
        {
            if (first.orders[i].find(key) != std::string::npos)
                return static_cast<int64_t>(i);
        }
        return int64_t{-1};
    };
    EXPECT_GE(filed(CAIOrder::KindUnit, "Carpenter"), 0);
    EXPECT_GE(filed(CAIOrder::KindUnit, "Swordsman"), 0);
    const int64_t headquarters = filed(CAIOrder::KindBuilding, "DevHeadquarters");
    const int64_t barracks = filed(CAIOrder::KindBuilding, "DevBarracks");
    EXPECT_GE(headquarters, 0);
    EXPECT_GT(barracks, headquarters);

    // The same start again.
    TearDown();
    SetUp();
    const SProductionRun second = Run();
    EXPECT_EQ(second.orders, first.orders);
    EXPECT_EQ(second.draws, first.draws);
    EXPECT_EQ(second.firstQueued, first.firstQueued);
}

} // namespace demoproduction
