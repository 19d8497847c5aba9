// A computer side with money and a headquarters plans its units tick by tick through the think scheduler: it asks
// for its workers first, then draws units its headquarters makes, and once its script asks for fighters it files
// the barracks they need (the headquarters the barracks needs already stands); its headquarters takes a command 348
// within 400 ticks. The same run twice draws the same numbers
// and files the same orders.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "tests/ai/CatalogueFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace productionscenariotest
{
namespace
{

constexpr uint32_t kTicks = 400;

std::vector<std::string> g_scenarioDraws;

void RecordScenarioDraw(int stream, int32_t tag, int32_t result)
{
    if (stream == 7)
        g_scenarioDraws.push_back(std::to_string(tag) + ":" + std::to_string(result));
}

struct SRun
{
    // Every order filed, as "tick type priority", and the draws of stream 7.
    std::vector<std::string> trace;
    std::vector<std::string> draws;
    // The first tick at which the headquarters held a unit in its queue (-1: never).
    int64_t firstQueued = -1;
    bool barracksFiled = false;
    bool fighterAsked = false;
    bool builderAsked = false;
};

class ProductionScenario : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_savedSeed = g_gameSeeds[6];
        SetRandomTraceHook(&RecordScenarioDraw);
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        g_gameSeeds[6] = m_savedSeed;
        CatalogueFixture::TearDown();
    }

    // Runs the side's think scheduler for kTicks ticks from tick 1; its order task offers the orders to their
    // executors.
    SRun Run()
    {
        SRun run;
        g_gameSeeds[6] = 77;
        g_scenarioDraws.clear();
        CBuilding* headquarters = Place("Keep", 20, 20);
        headquarters->SwitchOn(1);
        m_ai->SetMinHarvesters(2);
        m_ai->SetMinBuilders(1);
        m_ai->BuildBuildingCatalogue();
        m_ai->BuildUnitCatalogue();
        int32_t filed = 0;
        for (uint32_t tick = 1; tick <= kTicks; ++tick)
        {
            CGame::SetGameTick(tick);
            // Halfway the side's script asks for Pikemen, whom only a barracks makes.
            if (tick == kTicks / 2)
                m_ai->SetUnitProdCount(Type("Pikeman"), 2);
            m_ai->Think();
            for (const CAIOrder& order : m_ai->m_aOrders)
            {
                if (order.id < filed)
                    continue;
                filed = order.id + 1;
                run.trace.push_back(std::to_string(tick) + " " + std::to_string(order.type) + " " +
                                    std::to_string(order.priority));
                run.barracksFiled = run.barracksFiled || order.type == Type("Hall");
                run.builderAsked = run.builderAsked || order.type == Type("Mason");
                const int32_t at = m_ai->FindUnitTypeRecord(order.type);
                run.fighterAsked = run.fighterAsked || (at >= 0 && m_ai->m_aUnitTypes[at].unitClass >= 2);
            }
            if (run.firstQueued < 0 && headquarters->GetQueue().GetSize() > 0)
                run.firstQueued = tick;
        }
        run.draws = g_scenarioDraws;
        return run;
    }

    uint32_t m_savedSeed = 0;
};

TEST_F(ProductionScenario, TheHeadquartersProducesWithinFourHundredTicksAndTheRunRepeats)
{
    const SRun first = Run();
    EXPECT_GE(first.firstQueued, 0) << "no command 348 reached the headquarters";
    EXPECT_LE(first.firstQueued, static_cast<int64_t>(kTicks));
    EXPECT_TRUE(first.builderAsked);
    EXPECT_TRUE(first.fighterAsked);
    EXPECT_TRUE(first.barracksFiled);

    EXPECT_FALSE(first.draws.empty());

    // The same start again: the same orders at the same ticks and the same draws.
    TearDown();
    SetUp();
    const SRun second = Run();
    EXPECT_EQ(second.trace, first.trace);
    EXPECT_EQ(second.draws, first.draws);
    EXPECT_EQ(second.firstQueued, first.firstQueued);
}

} // namespace
} // namespace productionscenariotest
