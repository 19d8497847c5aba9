// The computer player's step and think scheduler, with the think tasks replaced by recorders: the set-up at the
// second step, the prime-phased rows, the start delays, the count-downs, the bridge alternation, the site
// cool-downs, the forgetting of old losses, the forced runs, the platoon walk, and a computer player that goes
// through a save and a load without setting itself up again.
#include "ai/CAIPlayer.h"
#include "app/state/GameFlowValues.h"
#include "objects/CClassInfo.h"
#include "objects/CClassRegistry.h"
#include "players/CGamePlayer.h"
#include "players/PlayerObjectList.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/ai/AITestSupport.h"
#include "tests/ai/AIThinkSupport.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace aitest
{
namespace
{

std::vector<std::string> g_thinkReports;

void CollectThinkReport(const char* text)
{
    g_thinkReports.emplace_back(text);
}

// A platoon whose step answers what the test says and counts its calls.
class SteppedPlatoon : public Platoon
{
public:
    int32_t Step(int32_t flags) override
    {
        ++steps;
        lastFlags = flags;
        return answer;
    }
    int32_t answer = 1;
    int32_t steps = 0;
    int32_t lastFlags = 0;
};

class AIThink : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        // Saved scripts load against the complete native table.
        if (GetScriptClassCount() == 0)
            RegisterScriptClasses();
        CAIPlayer::ClearForcedRuns();
        g_thinkReports.clear();
        SetScriptReportSink(&CollectThinkReport);
        m_world = std::make_unique<CW>();
        m_world->m_rect = CInt4(16, 32, 80, 96);
        m_world->m_nBorder = 3;
    }
    void TearDown() override
    {
        // The scripts hear command 4 when their computer players go, after the logs went.
        m_script.LogInto(nullptr);
        for (CAIPlayer* ai : m_ais)
            ai->Release();
        m_ais.clear();
        for (CPlayer* side : m_sides)
            side->Release();
        m_sides.clear();
        m_gamePlayers.clear();
        m_world.reset();
        SetScriptReportSink(nullptr);
        CAIPlayer::ClearForcedRuns();
        AIFixture::TearDown();
    }

    // A side of the number in the test's world; its start slot, when present, at (10 + number, 20) of the map.
    CPlayer* MakeSide(int32_t number, int32_t control = CGamePlayer::ControlComputer, bool startSlot = true)
    {
        m_gamePlayers.push_back(std::make_unique<CGamePlayer>());
        CGamePlayer& gamePlayer = *m_gamePlayers.back();
        gamePlayer.m_iff = static_cast<uint16_t>(1u << number);
        gamePlayer.m_alliance = gamePlayer.m_iff;
        gamePlayer.m_control = control;
        auto* side = new Side();
        side->SetGamePlayer(&gamePlayer);
        side->SetWorld(m_world.get());
        m_sides.push_back(side);
        m_world->m_LevelInfo.SetPlayerStart(number, startSlot ? 10 + number : -1, startSlot ? 20 : -1);
        return side;
    }

    // A recording computer player of the side, with the AI script or without.
    RecordingAI* MakeAI(CPlayer* side, bool withScript = true)
    {
        auto* ai = new RecordingAI(side);
        m_ais.push_back(ai);
        if (withScript)
            m_script.Attach(*ai);
        ai->log.clear();
        return ai;
    }

    // A computer player past its set-up, its log empty.
    RecordingAI* MakeThinking(int32_t number)
    {
        RecordingAI* ai = MakeAI(MakeSide(number));
        StepAt(*ai, 0, 0);
        StepAt(*ai, 0, 0);
        EXPECT_TRUE(ai->MayThink()) << number;
        ai->log.clear();
        return ai;
    }

    void StepAt(CAIPlayer& ai, uint32_t gameTick, uint32_t worldTick)
    {
        g_nGameTick = gameTick;
        m_world->m_tickCount = worldTick;
        ai.Step(0);
    }

    // The game ticks of [from, from + count) on which the task ran, one step per tick.
    std::set<uint32_t> TicksOf(RecordingAI& ai, const std::string& task, uint32_t from, uint32_t count,
                               uint32_t worldTick = 0)
    {
        std::set<uint32_t> ticks;
        for (uint32_t t = from; t < from + count; ++t)
        {
            ai.log.clear();
            StepAt(ai, t, worldTick);
            if (ai.Ran(task))
                ticks.insert(t);
        }
        return ticks;
    }

    static std::set<uint32_t> Expected(int32_t number, int32_t prime, uint32_t period, uint32_t from, uint32_t count)
    {
        const uint32_t phase = static_cast<uint32_t>(13 * (number + 1) * prime) % period;
        std::set<uint32_t> ticks;
        for (uint32_t t = from; t < from + count; ++t)
        {
            if (t % period == phase)
                ticks.insert(t);
        }
        return ticks;
    }

    // A game tick that passes the phase test of the prime and period for the player.
    static uint32_t PhaseTick(int32_t number, int32_t prime, uint32_t period)
    {
        return 100 * period + static_cast<uint32_t>(13 * (number + 1) * prime) % period;
    }

    std::unique_ptr<CW> m_world;
    AIScriptModule m_script;
    std::vector<std::unique_ptr<CGamePlayer>> m_gamePlayers;
    std::vector<CPlayer*> m_sides;
    std::vector<CAIPlayer*> m_ais;
};

TEST_F(AIThink, TheFirstStepDoesNothingTheSecondSetsUpTheThirdThinks)
{
    RecordingAI* ai = MakeAI(MakeSide(2));
    StepAt(*ai, 0, 0);
    EXPECT_TRUE(ai->log.empty());
    EXPECT_EQ(ai->m_dwState, CAIPlayer::StateInGame | CAIPlayer::StateSetUpPending | CAIPlayer::StateStartTasksPending);
    EXPECT_TRUE(ai->m_aBaseSites.IsEmpty());

    // The set-up runs the start tasks, and neither the script nor the scheduler.
    StepAt(*ai, 1, 0);
    EXPECT_EQ(ai->log, SetUpStartTasks());
    EXPECT_EQ(ai->m_dwState, CAIPlayer::StateInGame);

    ai->log.clear();
    StepAt(*ai, 2, 0);
    ASSERT_FALSE(ai->log.empty());
    EXPECT_EQ(ai->log.front(), "script step");
    EXPECT_TRUE(ai->Ran("UpdateLostBuildings"));
    for (const std::string& task : SetUpStartTasks())
        EXPECT_FALSE(ai->Ran(task)) << task;
}

TEST_F(AIThink, TheSetUpShrinksTheMapAndMakesTheStartItsFirstBase)
{
    RecordingAI* ai = MakeAI(MakeSide(5));
    StepAt(*ai, 0, 0);
    StepAt(*ai, 0, 0);
    // (16, 32, 80, 96) with a border of 3: b + 1 off the near sides, b + 2 off the far ones.
    EXPECT_EQ(ai->m_rcMap, CInt4(20, 36, 75, 91));
    EXPECT_EQ(ai->m_nStartX, 16 + 15);
    EXPECT_EQ(ai->m_nStartY, 32 + 20);
    ASSERT_EQ(ai->m_aBaseSites.GetSize(), 1);
    EXPECT_EQ(ai->m_aBaseSites[0], CShort3(31, 52, 5));
    EXPECT_EQ(ai->m_nCurrentSite, 0);
    EXPECT_EQ(ai->m_wSitesTaken, 1u << 5);
    EXPECT_EQ(ai->m_wSitesBlocked, 0u);
    ASSERT_EQ(ai->m_anSiteCounter.GetSize(), CAIPlayer::SiteSlots);
    for (int32_t i = 0; i < CAIPlayer::SiteSlots; ++i)
        EXPECT_EQ(ai->m_anSiteCounter[i], 0) << i;
}

TEST_F(AIThink, TheSetUpSwitchesOffWhoMayNotPlayAndLeavesTheStartTasksForLater)
{
    struct Case
    {
        const char* what;
        int32_t number;
        int32_t control;
        bool startSlot;
        bool script;
        bool reported;
    };
    const Case cases[] = {
        {"human", 1, CGamePlayer::ControlHuman, true, true, false},
        {"player 13", 13, CGamePlayer::ControlComputer, true, true, false},
        {"player 14", 14, CGamePlayer::ControlComputer, true, true, false},
        {"no start slot", 3, CGamePlayer::ControlComputer, false, true, false},
        {"no script", 4, CGamePlayer::ControlComputer, true, false, true},
    };
    for (const Case& c : cases)
    {
        g_thinkReports.clear();
        RecordingAI* ai = MakeAI(MakeSide(c.number, c.control, c.startSlot), c.script);
        StepAt(*ai, 0, 0);
        StepAt(*ai, 0, 0);
        EXPECT_FALSE(ai->IsSwitchedOn()) << c.what;
        EXPECT_TRUE(ai->log.empty()) << c.what;
        EXPECT_NE(ai->m_dwState & CAIPlayer::StateStartTasksPending, 0u) << c.what;
        if (c.reported)
        {
            ASSERT_EQ(g_thinkReports.size(), 1u) << c.what;
            EXPECT_NE(g_thinkReports[0].find(")->Not disabled AI without attached script(4)"), std::string::npos)
                << g_thinkReports[0];
        }
        else
        {
            EXPECT_TRUE(g_thinkReports.empty()) << c.what;
        }
        // Without its start slot the side is found at its first live building or unit, else mid-map.
        if (!c.startSlot)
        {
            EXPECT_EQ(ai->m_nStartX, (20 + 75) / 2);
            EXPECT_EQ(ai->m_nStartY, (36 + 91) / 2);
        }
    }
}

TEST_F(AIThink, AComputerPlayerWithoutOwnerOrWorldStepsWithoutPlaying)
{
    // As the class registry makes one before a load reads its owner, and a side not placed in any world.
    auto* ownerless = new RecordingAI();
    m_ais.push_back(ownerless);
    CPlayer* side = MakeSide(6);
    side->SetWorld(nullptr);
    RecordingAI* worldless = MakeAI(side);
    for (RecordingAI* ai : {ownerless, worldless})
    {
        for (uint32_t t = 0; t < 5; ++t)
            StepAt(*ai, t, t);
        EXPECT_FALSE(ai->IsSwitchedOn());
        EXPECT_TRUE(ai->log.empty());
        EXPECT_EQ(ai->m_rcMap, CInt4());
        EXPECT_EQ(ai->m_aBaseSites.GetSize(), 1);
    }
}

TEST_F(AIThink, AComputerPlayerSwitchedOnLaterRunsTheStartTasksOnceForTheUnitsItHas)
{
    CPlayer* side = MakeSide(4);
    RecordingAI* ai = MakeAI(side, false);
    StepAt(*ai, 0, 0);
    StepAt(*ai, 0, 0);
    ASSERT_FALSE(ai->IsSwitchedOn());

    // Two live units and a dead one in the side's unit list.
    auto* list = new CPlayerUnitList();
    *side->GetUnits() = list;
    auto* first = new Unit();
    auto* dead = new Unit();
    auto* second = new Unit();
    first->CLinkObject::SetLinked();
    second->CLinkObject::SetLinked();
    // The list holds references of its own.
    for (CGeneric* unit : {static_cast<CGeneric*>(first), static_cast<CGeneric*>(dead), static_cast<CGeneric*>(second)})
    {
        unit->AddRef();
        list->Add(unit);
    }

    m_script.Attach(*ai);
    ai->EnableAI(true);
    ai->log.clear();
    StepAt(*ai, 5, 0);
    const std::vector<std::string> rerun(ai->log.begin(), ai->log.begin() + 13);
    const std::string unit = "InitUnitMagicModes " + std::to_string(first->GetTypeId());
    EXPECT_EQ(rerun, (std::vector<std::string>{"BuildBuildingCatalogue", "BuildUnitCatalogue", "ManTowers 0",
                                               "OrganisePlatoons", unit, unit, "InitTakeEquipmentModes",
                                               "InitHarvestModes", "InitSmartAttackModes", "SetBridgeLayout",
                                               "ComputeEnemyRoutes", "UpdateMainEnemy 1", "BuildEquipmentCatalogue"}));
    EXPECT_EQ(ai->log[13], "script step");
    EXPECT_EQ(ai->m_dwState & CAIPlayer::StateStartTasksPending, 0u);
    // The dead unit left the side's list on the way.
    ASSERT_NE(*side->GetUnits(), nullptr);
    EXPECT_EQ((*side->GetUnits())->GetSize(), 2);

    ai->log.clear();
    StepAt(*ai, 6, 0);
    EXPECT_FALSE(ai->Ran("BuildBuildingCatalogue"));

    // Without the automatic magic modes the re-run gives the units nothing.
    RecordingAI* other = MakeAI(MakeSide(6), false);
    StepAt(*other, 0, 0);
    StepAt(*other, 0, 0);
    other->m_dwTaskSwitches &= ~CAIPlayer::TaskAutoMagicModes;
    m_script.Attach(*other);
    other->EnableAI(true);
    other->log.clear();
    StepAt(*other, 7, 0);
    EXPECT_TRUE(other->Ran("BuildBuildingCatalogue"));
    EXPECT_FALSE(other->Ran("InitAllMagicModes"));
    EXPECT_EQ(std::count_if(other->log.begin(), other->log.end(),
                            [](const std::string& e) { return e.rfind("InitUnitMagicModes", 0) == 0; }),
              0);

    *side->GetUnits() = nullptr;
    delete list;
    for (Unit* u : {first, second})
        u->ClearLinked();
    first->Release();
    dead->Release();
    second->Release();
}

TEST_F(AIThink, EachRowRunsOnTheTicksOfItsPrimeAndPeriodForItsPlayer)
{
    struct Row
    {
        const char* task;
        int32_t prime;
        int32_t speed; // -1: 3600 ticks
        int32_t periods;
    };
    const Row rows[] = {
        {"PlanUnitProduction", 29, 0, 1},      {"ExecuteOrders", 31, 1, 1},
        {"ThinkConstruction", 37, 2, 1},       {"ThinkRepairs", 41, 2, 1},
        {"ThinkCoBuilders", 113, 2, 1},        {"ThinkHarvesters", 43, 2, 1},
        {"ThinkHarvesterGuards", 127, 3, 4},   {"ManTowers 1", 53, 3, 1},
        {"ThinkPlatoonUpkeep", 59, 3, 1},      {"ThinkAbandonSites", 67, 4, 1},
        {"ThinkHarvesterBuildings", 67, 4, 1}, {"ThinkRebuild", 67, 4, 1},
        {"ThinkDockWatch", 67, 4, 1},          {"ThinkDefence", 71, 5, 1},
        {"ClearBaseArea", 101, 6, 1},          {"ExpandBase", 109, 8, 1},
    };
    // Short periods, each of its own, so that two of each fit in a short run.
    const int32_t speeds[] = {17, 19, 23, 11, 29, 31, 37, 41, 43};
    for (int32_t number : {0, 1, 7})
    {
        RecordingAI* ai = MakeThinking(number);
        for (int32_t i = 0; i < 9; ++i)
            ai->SetThinkSpeed(i, speeds[i]);
        for (const Row& row : rows)
        {
            const auto period = static_cast<uint32_t>(speeds[row.speed] * row.periods);
            EXPECT_EQ(TicksOf(*ai, row.task, 1000, 2 * period), Expected(number, row.prime, period, 1000, 2 * period))
                << row.task << " player " << number;
        }
    }
}

TEST_F(AIThink, DefaultSpeedsPlanProductionOnTheirPhaseAndLostBuildingsEveryTick)
{
    RecordingAI* first = MakeThinking(0);
    RecordingAI* second = MakeThinking(1);
    EXPECT_EQ(TicksOf(*first, "PlanUnitProduction", 0, 200), (std::set<uint32_t>{27, 77, 127, 177}));
    EXPECT_EQ(TicksOf(*second, "PlanUnitProduction", 0, 200), (std::set<uint32_t>{4, 54, 104, 154}));
    EXPECT_EQ(TicksOf(*first, "UpdateLostBuildings", 500, 30).size(), 30u);
    // Manning the towers from the scheduler has its own switch.
    const uint32_t man = PhaseTick(0, 53, 100);
    first->log.clear();
    StepAt(*first, man, 0);
    EXPECT_TRUE(first->Ran("ManTowers 1"));
    first->m_dwTaskSwitches &= ~CAIPlayer::TaskManTowers;
    first->log.clear();
    StepAt(*first, man, 0);
    EXPECT_FALSE(first->Ran("ManTowers 1"));
}

TEST_F(AIThink, TheSearchRadiiStartAgainEvery3600Ticks)
{
    RecordingAI* ai = MakeThinking(0);
    CAIFootprintClass footprint;
    footprint.ringMin = 4;
    footprint.ringMax = 25;
    ai->m_aFootprintClasses.Add(footprint);
    ai->m_nSearchRadiusDone = 15;
    ai->m_nSearchRadius = 20;
    // 13 x 23 = 299.
    StepAt(*ai, 3600 + 298, 0);
    EXPECT_EQ(ai->m_nSearchRadius, 20);
    EXPECT_EQ(ai->m_aFootprintClasses[0].ringMax, 25);
    StepAt(*ai, 3600 + 299, 0);
    EXPECT_EQ(ai->m_nSearchRadiusDone, 0);
    EXPECT_EQ(ai->m_nSearchRadius, 10);
    EXPECT_EQ(ai->m_aFootprintClasses[0].ringMin, 0);
    EXPECT_EQ(ai->m_aFootprintClasses[0].ringMax, 10);
}

TEST_F(AIThink, TheDelayedTasksFirstRunAfterTheirWorldTick)
{
    struct Case
    {
        const char* task;
        int32_t prime;
        uint32_t period;
        uint32_t lastIdle; // the last world tick on which the task stays idle
        uint32_t clearFeatures;
    };
    // The defaults: start-attacks time 6000, think speeds 100 (s4), 3600 (s7), 8400 (s8), 2400 (s9), 3000 (s10),
    // 6000 (s11, s12), 4800 (s13).
    const Case cases[] = {
        {"ThinkPlatoonAttack", 73, 3600, 6000, 0},
        {"ThinkGeneralAttack", 79, 8400, 14400, 0},
        {"ThinkConversionRaid", 61, 2400, 8400, 0},
        {"ThinkCaptureRaid", 83, 3000, 9000, 0},
        {"RebuildBridges", 97, 6000, 18000, 0},
        {"PlanCrossing", 89, 6000, 18000, CAIPlayer::FeatureRebuildBridges},
        {"ThinkEquipment", 131, 4800, 4800, 0},
        {"PatrolMap", 103, 3600, 4500, 0},
        {"PatrolBase", 107, 3600, 3000, 0},
        // A third of the start-attacks time with the higher tower limit, else the whole of it.
        {"ThinkTowers", 67, 300, 2000, 0},
        {"ThinkTowers", 67, 300, 6000, CAIPlayer::FeatureMoreTowers},
    };
    for (const Case& c : cases)
    {
        RecordingAI* ai = MakeThinking(3);
        ai->m_dwFeatures &= ~c.clearFeatures;
        const uint32_t tick = PhaseTick(3, c.prime, c.period);
        StepAt(*ai, tick, c.lastIdle);
        EXPECT_FALSE(ai->Ran(c.task)) << c.task << " at " << c.lastIdle;
        StepAt(*ai, tick, c.lastIdle + 1);
        EXPECT_TRUE(ai->Ran(c.task)) << c.task << " at " << c.lastIdle + 1;
    }
}

TEST_F(AIThink, ACountDownRunsItsTaskOnItsLastTickThenThePrimeTestDecidesAgain)
{
    struct Case
    {
        const char* task;
        int32_t CAIPlayer::*countdown;
        int32_t speed;
        int32_t prime;
        uint32_t world; // a world tick past the start delay
    };
    const Case cases[] = {
        {"ThinkPlatoonAttack", &CAIPlayer::m_nAttackCountdown, 7, 73, 6001},
        {"ThinkGeneralAttack", &CAIPlayer::m_nGeneralAttackCountdown, 8, 79, 14401},
    };
    for (const Case& c : cases)
    {
        RecordingAI* ai = MakeThinking(2);
        // Period 1: the task runs on every tick.
        ai->SetThinkSpeed(c.speed, 1);
        EXPECT_EQ(TicksOf(*ai, c.task, 10, 4, c.world).size(), 4u) << c.task;
        // A count-down of 3 holds it back for two ticks and runs it on the third.
        ai->*c.countdown = 3;
        EXPECT_EQ(TicksOf(*ai, c.task, 20, 5, c.world), (std::set<uint32_t>{22, 23, 24})) << c.task;
        EXPECT_EQ(ai->*c.countdown, -1) << c.task;

        // On its real period the count-down runs the task off its phase, once.
        ai->SetThinkSpeed(c.speed, 1000);
        const uint32_t phase = static_cast<uint32_t>(13 * 3 * c.prime) % 1000;
        const uint32_t from = 5000 + phase + 1;
        ai->*c.countdown = 3;
        EXPECT_EQ(TicksOf(*ai, c.task, from, 10, c.world), (std::set<uint32_t>{from + 2})) << c.task;
        EXPECT_EQ(TicksOf(*ai, c.task, 5000 + phase, 1, c.world).size(), 1u) << c.task;

        // Before the start delay is over the count-down does not count.
        ai->*c.countdown = 3;
        TicksOf(*ai, c.task, 7000, 5, 10);
        EXPECT_EQ(ai->*c.countdown, 3) << c.task;
    }
}

TEST_F(AIThink, WithKindOneBridgesThePlannerWaitsForARunOfTheRebuilding)
{
    for (const bool kindOne : {true, false})
    {
        RecordingAI* ai = MakeThinking(1);
        ai->SetThinkSpeed(11, 1);
        ai->SetThinkSpeed(12, 5);
        if (!kindOne)
            ai->m_dwFeatures &= ~CAIPlayer::FeatureRebuildBridges;
        const std::set<uint32_t> rebuilt = TicksOf(*ai, "RebuildBridges", 100, 20, 50000);
        EXPECT_EQ(rebuilt, Expected(1, 97, 5, 100, 20));
        const std::set<uint32_t> planned = TicksOf(*ai, "PlanCrossing", 100, 20, 50000);
        if (kindOne)
        {
            // On the rebuilding's ticks alone, right after it; the alternation is back at 0.
            EXPECT_EQ(planned, rebuilt);
            EXPECT_EQ(ai->m_nBridgeAlternation, 0);
            ai->log.clear();
            StepAt(*ai, *rebuilt.begin(), 50000);
            EXPECT_EQ(std::find(ai->log.begin(), ai->log.end(), "RebuildBridges") + 1,
                      std::find(ai->log.begin(), ai->log.end(), "PlanCrossing"));
        }
        else
        {
            EXPECT_EQ(planned.size(), 20u);
        }
    }
}

TEST_F(AIThink, ABlockedSlotCountsDownAndIsReleasedOnTheTickThatFindsZero)
{
    RecordingAI* ai = MakeThinking(0);
    ai->m_wSitesBlocked = (1u << 2) | (1u << 5) | (1u << 15);
    ai->m_anSiteCounter[2] = 2;
    ai->m_anSiteCounter[5] = 0;
    ai->m_anSiteCounter[15] = 1;
    ai->m_anSiteCounter[7] = 9; // not blocked: left alone
    StepAt(*ai, 1, 1);
    EXPECT_EQ(ai->m_wSitesBlocked, (1u << 2) | (1u << 15));
    EXPECT_EQ(ai->m_anSiteCounter[2], 1);
    EXPECT_EQ(ai->m_anSiteCounter[15], 0);
    StepAt(*ai, 2, 2);
    EXPECT_EQ(ai->m_wSitesBlocked, 1u << 2);
    EXPECT_EQ(ai->m_anSiteCounter[2], 0);
    StepAt(*ai, 3, 3);
    EXPECT_EQ(ai->m_wSitesBlocked, 0u);
    EXPECT_EQ(ai->m_anSiteCounter[7], 9);
}

TEST_F(AIThink, OldLossesAreForgottenEveryTwentiethWorldTickBridgesFirst)
{
    RecordingAI* ai = MakeThinking(0);
    for (const uint32_t world : {40u, 41u, 59u, 60u})
    {
        ai->log.clear();
        StepAt(*ai, 1, world);
        std::vector<std::string> forgetting;
        std::copy_if(ai->log.begin(), ai->log.end(), std::back_inserter(forgetting),
                     [](const std::string& e) { return e.rfind("ForgetOldPlaceEvents", 0) == 0; });
        if (world % 20 == 0)
            EXPECT_EQ(forgetting,
                      (std::vector<std::string>{"ForgetOldPlaceEvents bridges", "ForgetOldPlaceEvents losses"}));
        else
            EXPECT_TRUE(forgetting.empty()) << world;
    }
}

TEST_F(AIThink, AForcedRunIgnoresTheDelaysAndRunsOnceForItsPlayerOnly)
{
    struct Case
    {
        CAIPlayer::EForcedTask task;
        const char* ran;
    };
    const Case cases[] = {
        {CAIPlayer::ForcedPlanCrossing, "PlanCrossing"},
        {CAIPlayer::ForcedRebuildBridges, "RebuildBridges"},
        {CAIPlayer::ForcedClearBaseArea, "ClearBaseArea"},
        {CAIPlayer::ForcedPlatoonAttack, "ThinkPlatoonAttack"},
        {CAIPlayer::ForcedGeneralAttack, "ThinkGeneralAttack"},
        {CAIPlayer::ForcedTowers, "ThinkTowers"},
        {CAIPlayer::ForcedMapPatrol, "PatrolMap"},
        {CAIPlayer::ForcedBasePatrol, "PatrolBase"},
    };
    RecordingAI* other = MakeThinking(2);
    RecordingAI* ai = MakeThinking(3);
    // World tick 0: every delayed task is idle; game tick 1 matches none of these phases.
    for (const Case& c : cases)
    {
        ai->m_nAttackCountdown = 5;
        ai->m_nBridgeAlternation = 0;
        CAIPlayer::RequestForcedRun(c.task, 3);
        other->log.clear();
        StepAt(*other, 1, 0);
        EXPECT_FALSE(other->Ran(c.ran)) << c.ran;
        EXPECT_EQ(CAIPlayer::ForcedRuns().flags[static_cast<size_t>(c.task)], 1) << c.ran;
        ai->log.clear();
        StepAt(*ai, 1, 0);
        EXPECT_EQ(ai->Count(c.ran), 1) << c.ran;
        EXPECT_EQ(ai->log.back(), c.ran);
        EXPECT_EQ(CAIPlayer::ForcedRuns().flags[static_cast<size_t>(c.task)], 0) << c.ran;
        // Nothing of the scheduler's state moved: the count-down is not the scheduler's (W is 0).
        EXPECT_EQ(ai->m_nAttackCountdown, 5) << c.ran;
        EXPECT_EQ(ai->m_nBridgeAlternation, 0) << c.ran;
        ai->log.clear();
        StepAt(*ai, 1, 0);
        EXPECT_FALSE(ai->Ran(c.ran)) << c.ran;
    }

    // All eight at once run in their order; a request for player 20 is never taken.
    for (const Case& c : cases)
        CAIPlayer::RequestForcedRun(c.task, 3);
    ai->log.clear();
    StepAt(*ai, 1, 0);
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.emplace_back(c.ran);
    EXPECT_EQ(std::vector<std::string>(ai->log.end() - 8, ai->log.end()), expected);
    CAIPlayer::RequestForcedRun(CAIPlayer::ForcedTowers, 20);
    StepAt(*ai, 2, 0);
    StepAt(*other, 2, 0);
    EXPECT_EQ(CAIPlayer::ForcedRuns().flags[static_cast<size_t>(CAIPlayer::ForcedTowers)], 1);
}

TEST_F(AIThink, PlatoonsStepEveryTickAndOneThatEndsLeavesTheList)
{
    RecordingAI* ai = MakeThinking(0);
    auto* first = new SteppedPlatoon();
    auto* dead = new SteppedPlatoon();
    auto* last = new SteppedPlatoon();
    first->CLinkObject::SetLinked();
    last->CLinkObject::SetLinked();
    ai->AddPlatoon(first);
    ai->AddPlatoon(dead);
    ai->AddPlatoon(last);
    g_nGameTick = 1;
    ai->Step(0x55);
    EXPECT_EQ(first->steps, 1);
    EXPECT_EQ(first->lastFlags, 0x55);
    EXPECT_EQ(last->steps, 1);
    EXPECT_EQ(dead->steps, 0);
    ASSERT_NE(ai->m_pPlatoons, nullptr);
    EXPECT_EQ(ai->m_pPlatoons->GetSize(), 2);
    EXPECT_EQ(dead->GetRefCount(), 1);

    // The first ends: the one after it still steps on the same tick.
    first->answer = 0;
    ai->Step(0);
    EXPECT_EQ(ai->m_pPlatoons->GetSize(), 1);
    EXPECT_EQ(last->steps, 2);
    EXPECT_EQ(first->GetRefCount(), 1);
    // The last one takes the list with it; a set-up switched-off player still steps its platoons.
    last->answer = 0;
    ai->EnableAI(false);
    ai->Step(0);
    EXPECT_EQ(ai->m_pPlatoons, nullptr);
    EXPECT_EQ(last->steps, 3);

    for (SteppedPlatoon* p : {first, last})
        p->ClearLinked();
    first->Release();
    dead->Release();
    last->Release();
}

TEST_F(AIThink, ASavedComputerPlayerLoadsToTheSameBytesAndGoesOnWithoutSettingUpAgain)
{
    CClassRegistry registry;
    registry.Register(CClassInfo::For<RecordingAI>(ClassIds::AIPlayer));
    registry.Register(CClassInfo::For<Side>(ClassIds::Player));
    registry.Register(CClassInfo::For<Platoon>(ClassIds::AIPlatoon));
    registry.Register(CClassInfo::For<CCompiledScript>(CCompiledScript::ClassId));

    RecordingAI* ai = MakeThinking(2);
    ai->m_nAttackCountdown = 4;
    ai->m_nGeneralAttackCountdown = 9;
    ai->m_wSitesBlocked = 1u << 3;
    ai->m_anSiteCounter[3] = 7;
    ai->m_nBridgeAlternation = 1;
    StepAt(*ai, 11, 20);
    const std::vector<uint8_t> bytes = SaveThrough(registry, ai);

    int32_t state = 0;
    m_script.LogInto(nullptr);
    auto* loaded = LoadThrough<RecordingAI>(registry, bytes, state);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(state, CStream::StateOk);
    m_ais.push_back(loaded);
    ASSERT_NE(loaded->GetPlayer(), nullptr);
    m_sides.push_back(loaded->GetPlayer());
    ASSERT_NE(loaded->GetScriptInstance(), nullptr);
    EXPECT_EQ(SaveThrough(registry, loaded), bytes);
    EXPECT_EQ(loaded->m_dwState, CAIPlayer::StateInGame);
    EXPECT_EQ(loaded->m_nAttackCountdown, 4);
    EXPECT_EQ(loaded->m_nGeneralAttackCountdown, 9);

    // The loaded side plays the same game player in the same world: it thinks at once and sets up nothing.
    CPlayer* side = loaded->GetPlayer();
    side->SetGamePlayer(m_gamePlayers.back().get());
    side->SetWorld(m_world.get());
    loaded->log.clear();
    ai->log.clear();
    m_script.LogInto(loaded);
    StepAt(*loaded, 12, 21);
    EXPECT_EQ(loaded->log.front(), "script step");
    for (const std::string& task : SetUpStartTasks())
        EXPECT_FALSE(loaded->Ran(task)) << task;
    EXPECT_EQ(loaded->m_aBaseSites.GetSize(), 1);
    EXPECT_EQ(loaded->m_anSiteCounter[3], 5);
    // Both go on alike.
    m_script.LogInto(ai);
    StepAt(*ai, 12, 21);
    EXPECT_EQ(ai->log, loaded->log);
    EXPECT_EQ(ai->m_nAttackCountdown, loaded->m_nAttackCountdown);
}

} // namespace
} // namespace aitest
