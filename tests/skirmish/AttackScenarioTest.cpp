// Two computer sides of the development data's skirmish at war: with the start-attacks time at 1200 ticks they choose
// each other as main enemy, find their ground routes, send their platoons across the map and fight, each losing and
// killing units. The same start twice draws the same numbers and loses the same units.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/skirmish/DemoScenarioFixture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace attackscenario
{
namespace
{

using demoskirmish::DemoScenario;

constexpr int32_t SideA = 0;
constexpr int32_t SideB = 1;
constexpr int32_t MaxTicks = 6000;
// The platoons' fight command, recorded after the approach.
constexpr int32_t FightCommand = 122;

struct SAttackRun
{
    std::vector<std::string> draws;
    std::vector<int32_t> mainEnemies;
    // Each side's route to its main enemy reaches it.
    std::vector<bool> routeReached;
    // Each side recorded an attack (a fight command 122) into an offensive platoon.
    std::vector<bool> attacked;
    // Each side's fighters: the distance of the nearest to the enemy's position, at the start and at its least.
    std::vector<int32_t> startDistance;
    std::vector<int32_t> closest;
    // "tick lostA lostB" whenever a side's count of fighters drops.
    std::vector<std::string> losses;
    int32_t lostA = 0;
    int32_t lostB = 0;
    std::string problem;
};

class AttackScenario : public DemoScenario
{
protected:
    static std::vector<CGeneric*> Fighters(const CPlayer* side)
    {
        std::vector<CGeneric*> fighters = OnMap(side, "Swordsman");
        for (CGeneric* bowman : OnMap(side, "Bowman"))
            fighters.push_back(bowman);
        return fighters;
    }

    // The distance of the side's nearest fighter to the cell.
    static int32_t Nearest(const CPlayer* side, int32_t x, int32_t y)
    {
        int32_t nearest = INT32_MAX;
        for (CGeneric* fighter : Fighters(side))
            nearest = std::min(nearest, CellDistance(fighter->GetCellX() - x, fighter->GetCellY() - y));
        return nearest;
    }
    static bool RecordsAnAttack(const CAIPlayer* ai)
    {
        for (const auto& entry : ai->m_aOffensivePlatoons)
        {
            const CAIPlatoon* platoon = entry.Get();
            for (int32_t i = 0; platoon != nullptr && i < platoon->GetCommandList().GetSize(); ++i)
            {
                if (platoon->GetCommandList()[i]->m_nCom == FightCommand)
                    return true;
            }
        }
        return false;
    }

    // Plays sides 0 and 1 as computer players by their platoon and attack tasks (attacks: whether the attack
    // tasks may run) for MaxTicks ticks from their start tasks.
    SAttackRun Run(bool attacks)
    {
        SAttackRun run;
        g_gameSeeds[6] = 5;
        CPlayer* sides[2] = {Side(SideA), Side(SideB)};
        for (CPlayer* side : sides)
        {
            if (side == nullptr || side->GetAI() == nullptr || side->GetGamePlayer() == nullptr)
            {
                run.problem = "a side is missing";
                return run;
            }
            // Side 0 is the human side of the mission: here the computer plays it.
            side->GetGamePlayer()->m_control = CGamePlayer::ControlComputer;
            CAIPlayer* ai = side->GetAI();
            ai->SetStartAttacksTime(1200);
            // Computer players that spare each other would never choose each other.
            ai->m_dwFeatures &= ~(CAIPlayer::FeatureSpareComputers | CAIPlayer::FeatureProductionPlanning);
            ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | (attacks ? CAIPlayer::TaskAttacks : 0);
            // The platoon attack every 300 ticks, the general one every 900 after 2100.
            ai->SetThinkSpeed(7, 300);
            ai->SetThinkSpeed(8, 900);
            ai->SetUnitsInPlatoon(6);
        }
        // The set-up switches a computer player without script off; these play by their tasks alone.
        for (int32_t tick = 0; tick < 4; ++tick)
            CGame::Step(0);
        for (CPlayer* side : sides)
        {
            CAIPlayer* ai = side->GetAI();
            ai->m_dwFeatures |= CAIPlayer::FeatureAIOn;
            ai->m_dwState |= CAIPlayer::StateStartTasksPending;
            if (!ai->MayThink())
            {
                run.problem = "a computer player may not think";
                return run;
            }
        }
        const size_t startA = Fighters(sides[0]).size();
        const size_t startB = Fighters(sides[1]).size();
        RecordDraws();
        int32_t enemyX[2] = {};
        int32_t enemyY[2] = {};
        run.attacked.assign(2, false);
        run.closest.assign(2, INT32_MAX);
        for (int32_t tick = 0; tick < MaxTicks; ++tick)
        {
            CGame::Step(0);
            for (int32_t i = 0; i < 2; ++i)
            {
                CAIPlayer* ai = sides[i]->GetAI();
                if (tick == 0)
                {
                    ai->GetPlayerPosition(1 - i, enemyX[i], enemyY[i]);
                    run.startDistance.push_back(Nearest(sides[i], enemyX[i], enemyY[i]));
                }
                run.attacked[i] = run.attacked[i] || RecordsAnAttack(ai);
                run.closest[i] = std::min(run.closest[i], Nearest(sides[i], enemyX[i], enemyY[i]));
            }
            const int32_t lostA = static_cast<int32_t>(startA - Fighters(sides[0]).size());
            const int32_t lostB = static_cast<int32_t>(startB - Fighters(sides[1]).size());
            if (lostA != run.lostA || lostB != run.lostB)
                run.losses.push_back(std::to_string(tick) + " " + std::to_string(lostA) + " " + std::to_string(lostB));
            run.lostA = lostA;
            run.lostB = lostB;
        }
        run.draws = StopRecordingDraws();
        for (CPlayer* side : sides)
        {
            CAIPlayer* ai = side->GetAI();
            run.mainEnemies.push_back(ai->GetMainEnemy());
            const int32_t route = ai->GetMainEnemy() >= 0 ? ai->FindEnemyRoute(ai->GetMainEnemy(), 0) : -1;
            run.routeReached.push_back(route >= 0 && ai->m_aRoutes[route].reached != 0);
        }
        return run;
    }
};

TEST_F(AttackScenario, TwoComputerSidesAttackEachOtherAndTheRunRepeats)
{
    const SAttackRun first = Run(true);
    ASSERT_TRUE(first.problem.empty()) << first.problem;
    EXPECT_EQ(first.mainEnemies, (std::vector<int32_t>{SideB, SideA}));
    EXPECT_EQ(first.routeReached, (std::vector<bool>{true, true}));
    EXPECT_EQ(first.attacked, (std::vector<bool>{true, true}));
    // The fighters crossed the map to the enemy.
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_GT(first.startDistance[static_cast<size_t>(i)], 30) << "side " << i;
        EXPECT_LT(first.closest[static_cast<size_t>(i)], 10) << "side " << i;
    }
    EXPECT_GT(first.lostA, 0);
    EXPECT_GT(first.lostB, 0);

    // The same start again draws the same numbers and loses the same units at the same ticks.
    TearDown();
    SetUp();
    const SAttackRun second = Run(true);
    ASSERT_TRUE(second.problem.empty()) << second.problem;
    EXPECT_EQ(second.draws, first.draws);
    EXPECT_EQ(second.losses, first.losses);

    // Without the attack tasks the sides stay at home and lose nothing.
    TearDown();
    SetUp();
    const SAttackRun calm = Run(false);
    ASSERT_TRUE(calm.problem.empty()) << calm.problem;
    EXPECT_EQ(calm.lostA, 0);
    EXPECT_EQ(calm.lostB, 0);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_GT(calm.closest[static_cast<size_t>(i)], 30) << "side " << i;
}

} // namespace
} // namespace attackscenario
