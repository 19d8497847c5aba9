// A computer side of the development data's skirmish defends and keeps its base: six Swordsmen of side 0, ordered
// into its base at tick 3000 through their side's command queue, draw its defensive platoon to the spot they attack
// and die there; its watchtower, destroyed through the kill path, is ordered again at its old place and a new
// site is placed there. The same start twice draws the same numbers, and the game with the computer players saves,
// loads and saves to the same bytes.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/SaveHeader.h"
#include "core/CByte3.h"
#include "core/CRefPtr.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/skirmish/DemoScenarioFixture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace defencescenario
{
namespace
{

using demoskirmish::DemoScenario;

constexpr int32_t HumanSide = 0;
constexpr int32_t ComputerSide = 1;
constexpr uint32_t OrderTick = 3000;
constexpr size_t Attackers = 6;
// Where the attackers are sent: beside the computer side's block of fighters.
constexpr uint8_t TargetX = 97;
constexpr uint8_t TargetY = 25;
// The attack is over by then; the test destroys the watchtower and watches until the last tick.
constexpr uint32_t KillTick = 4400;
constexpr uint32_t LastTick = 8000;
// Commands: the attack move the human side gives, and the fight at the spot that ends a platoon's way there.
constexpr uint16_t AttackMove = 9;
constexpr uint16_t FightCommand = 122;

struct SDefenceRun
{
    std::vector<std::string> draws;
    // World ticks: the first hit on the computer side after the order, the first defensive platoon sent on its way
    // after it, and the cell it was sent to.
    int32_t firstHit = -1;
    int32_t dispatched = -1;
    int32_t dispatchX = -1;
    int32_t dispatchY = -1;
    // The attackers lost, and "tick lost" whenever that count grows.
    int32_t lost = 0;
    std::vector<std::string> losses;
    // The watchtower: where it stood, when its rebuild order appeared (and where), when a site for it stood at the
    // place, and what the computer side thought of the place when it ordered.
    int32_t towerX = -1;
    int32_t towerY = -1;
    int32_t orderedAt = -1;
    int32_t orderX = -1;
    int32_t orderY = -1;
    int32_t dangerous = -1;
    int32_t placedAt = -1;
    std::string problem;
};

class DefenceScenario : public DemoScenario
{
protected:
    static uint32_t WorldTick() { return CGame::GetWorld(0)->m_tickCount; }
    static void StepTo(uint32_t tick)
    {
        while (WorldTick() < tick)
            CGame::Step(0);
    }

    // The cell a defensive platoon was sent to by the way to a point (the move before its fight command), or false
    // while none walks such a way.
    static bool DefenderOnItsWay(const CAIPlayer* ai, int32_t& x, int32_t& y)
    {
        for (const auto& entry : ai->m_aDefensivePlatoons)
        {
            const CAIPlatoon* platoon = entry.Get();
            if (platoon == nullptr || platoon->GetScriptCommand() == nullptr)
                continue;
            const CPtrArray<CCommand>& commands = platoon->GetCommandList();
            for (int32_t i = 1; i < commands.GetSize(); ++i)
            {
                if (commands[i]->m_nCom != FightCommand)
                    continue;
                x = commands[i - 1]->m_pos1.x;
                y = commands[i - 1]->m_pos1.y;
                return true;
            }
        }
        return false;
    }

    // A construction site of the type at the cell (its building to be is of that type).
    static bool SiteStandsAt(CPlayer* side, int32_t type, int32_t x, int32_t y)
    {
        CPlayerUnitList* sites = *side->GetBuildingsOfKind7();
        for (int32_t i = 0; sites != nullptr && i < sites->GetSize(); ++i)
        {
            auto* site = dynamic_cast<CBuilding*>((*sites)[i]);
            const CGeneric* linked = site != nullptr ? site->GetLinkedBuilding() : nullptr;
            if (linked != nullptr && site->IsActive() && linked->GetTypeId() == type && site->GetCellX() == x &&
                site->GetCellY() == y)
                return true;
        }
        return false;
    }

    SDefenceRun Run()
    {
        SDefenceRun run;
        g_gameSeeds[6] = 5;
        CPlayer* human = Side(HumanSide);
        CPlayer* side = Side(ComputerSide);
        CAIPlayer* ai = side != nullptr ? side->GetAI() : nullptr;
        if (human == nullptr || ai == nullptr)
        {
            run.problem = "a side is missing";
            return run;
        }
        RecordDraws();
        // The set-up switches a computer player without script off; this one plays by its tasks alone, every task
        // and feature at its default but the production planning (as in the side's other scenarios: its order of
        // a headquarters, which stands only beside a road, would hold every other building order back).
        StepTo(4);
        ai->m_dwFeatures |= CAIPlayer::FeatureAIOn;
        ai->m_dwFeatures &= ~CAIPlayer::FeatureProductionPlanning;
        ai->m_dwState |= CAIPlayer::StateStartTasksPending;
        side->m_money = 5000.0f;
        if (!ai->MayThink() || (ai->m_dwFeatures & CAIPlayer::FeatureRebuildLost) == 0)
        {
            run.problem = "the computer player may not think or rebuild";
            return run;
        }
        StepTo(OrderTick);

        // Six Swordsmen of the human side attack-move into the computer side's base.
        std::vector<CRefPtr<CGeneric>> attackers;
        auto* units = new CPlayerUnitList;
        for (CGeneric* swordsman : OnMap(human, "Swordsman"))
        {
            if (attackers.size() == Attackers)
                break;
            attackers.emplace_back(swordsman);
            swordsman->AddRef();
            units->Add(swordsman);
        }
        auto* order = new CCommand(AttackMove);
        order->m_pos1 = CByte3(TargetX, TargetY, 0);
        human->AddCommand(order, &units);
        delete units;
        order->Release();
        if (attackers.size() != Attackers)
        {
            run.problem = "the human side has too few Swordsmen";
            return run;
        }

        // The computer side's objects and their hit points now: the first that falls marks the first hit.
        std::vector<CRefPtr<CGeneric>> defenders;
        for (CGeneric* object : OnMap(side, nullptr))
            defenders.emplace_back(object);
        const auto hitPoints = [&defenders]
        {
            int64_t sum = 0;
            for (const CRefPtr<CGeneric>& object : defenders)
                sum += object->IsActive() ? object->GetHitPoints() : 0;
            return sum;
        };
        const int64_t unhurt = hitPoints();
        while (WorldTick() < KillTick)
        {
            CGame::Step(0);
            const auto tick = static_cast<int32_t>(WorldTick());
            if (run.firstHit < 0 && hitPoints() < unhurt)
                run.firstHit = tick;
            if (run.firstHit >= 0 && run.dispatched < 0 && DefenderOnItsWay(ai, run.dispatchX, run.dispatchY))
                run.dispatched = tick;
            int32_t lost = 0;
            for (const CRefPtr<CGeneric>& attacker : attackers)
                lost += attacker->IsActive() ? 0 : 1;
            if (lost != run.lost)
                run.losses.push_back(std::to_string(tick) + " " + std::to_string(lost));
            run.lost = lost;
        }

        // The watchtower goes by the kill path, as from a deadly blow.
        auto* tower = dynamic_cast<CBuilding*>(FindOnMap(side, "Watchtower"));
        if (tower == nullptr)
        {
            run.problem = "the computer side's watchtower is gone before the test destroys it";
            return run;
        }
        const int32_t towerType = tower->GetTypeId();
        run.towerX = tower->GetCellX();
        run.towerY = tower->GetCellY();
        {
            const CRefPtr<CGeneric> held(tower);
            tower->Hit(tower->GetPosition(), -1, nullptr, 0);
        }
        while (WorldTick() < LastTick && run.placedAt < 0)
        {
            CGame::Step(0);
            const auto tick = static_cast<int32_t>(WorldTick());
            for (const CAIOrder& wish : ai->m_aOrders)
            {
                if (run.orderedAt >= 0 || wish.type != towerType)
                    continue;
                run.orderedAt = tick;
                run.orderX = wish.siteX;
                run.orderY = wish.siteY;
                run.dangerous = ai->IsDangerousPlace(run.towerX, run.towerY, 0);
            }
            if (SiteStandsAt(side, towerType, run.towerX, run.towerY))
                run.placedAt = tick;
        }
        run.draws = StopRecordingDraws();
        return run;
    }
};

TEST_F(DefenceScenario, AnAttackDrawsTheDefenceTheLostTowerIsPutUpAgainAndTheRunRepeats)
{
    const SDefenceRun first = Run();
    ASSERT_TRUE(first.problem.empty()) << first.problem;
    // The attackers reach the base and hit it; a defensive platoon is sent into the base within 300 ticks.
    ASSERT_GE(first.firstHit, 0);
    ASSERT_GE(first.dispatched, 0);
    EXPECT_LE(first.dispatched - first.firstHit, 300);
    int32_t baseX = 0;
    int32_t baseY = 0;
    Side(ComputerSide)->GetAI()->GetPlayerPosition(ComputerSide, baseX, baseY);
    EXPECT_LE(CellDistance(first.dispatchX - baseX, first.dispatchY - baseY), 12)
        << first.dispatchX << ", " << first.dispatchY;
    EXPECT_GE(2 * first.lost, static_cast<int32_t>(Attackers));
    // The watchtower is ordered again at its place, which one loss does not make dangerous, and a site stands there.
    ASSERT_GE(first.orderedAt, 0);
    EXPECT_EQ(first.orderX, first.towerX);
    EXPECT_EQ(first.orderY, first.towerY);
    EXPECT_EQ(first.dangerous, 0);
    ASSERT_GE(first.placedAt, 0);
    EXPECT_GE(first.placedAt, first.orderedAt);

    // The game with the computer players saves, loads and saves again to the same bytes.
    const std::vector<uint8_t> saved = SaveBytes(1);
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(CGame::LoadGame(MakeSaveName(1), 0, 0, 0), 1);
    EXPECT_EQ(SaveBytes(2), saved);

    // The same start again draws the same numbers and has the same fight and rebuild.
    TearDown();
    SetUp();
    const SDefenceRun second = Run();
    ASSERT_TRUE(second.problem.empty()) << second.problem;
    EXPECT_EQ(second.draws, first.draws);
    EXPECT_EQ(second.losses, first.losses);
    EXPECT_EQ(second.dispatched, first.dispatched);
    EXPECT_EQ(second.orderedAt, first.orderedAt);
    EXPECT_EQ(second.placedAt, first.placedAt);
}

} // namespace
} // namespace defencescenario
