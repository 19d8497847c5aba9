// A computer side of the development data's skirmish at work: it forms its platoons at the start, its build workers
// raise its barracks from a site through the build order (106) and their work (33), its harvesters get harvest points
// and deliver to its refinery, and the barracks' first unit joins the platoon with the fewest members. The same
// start twice draws the same numbers and forms the same platoons, and the game with the computer player, its
// platoons and its units saves, loads and saves to the same bytes.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/SaveHeader.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/buildings/CBuilding.h"
#include "objects/harvest/CHarvester.h"
#include "objects/placement/CBuildWorker.h"
#include "objects/units/CMoveable.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/skirmish/DemoScenarioFixture.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace workersscenario
{
namespace
{

using demoskirmish::DemoScenario;

constexpr int32_t ComputerSide = 1;
constexpr int32_t MaxTicks = 9000;
constexpr size_t FightersPerGroup = 6;

struct SWorkersRun
{
    std::vector<std::string> draws;
    // Each platoon as "state: type@x,y ..." after the start tasks and at the end.
    std::vector<std::string> startPlatoons;
    std::vector<std::string> endPlatoons;
    int32_t buildOrders = 0;
    int32_t workOrders = 0;
    int32_t harvestPoints = 0;
    bool barracksStands = false;
    float delivered = 0.0f;
    // The member counts of the platoons the twelve fighters stand in after the start tasks.
    std::vector<int32_t> fighterPlatoons;
    // The barracks' first unit joined a fighting platoon that had the fewest members.
    bool joinedSmallest = false;
    std::string problem;
};

class WorkersScenario : public DemoScenario
{
protected:
    static int32_t Type(const char* name) { return FindRecordByName(name); }

    static std::vector<std::string> Platoons(CAIPlayer* ai)
    {
        std::vector<std::string> described;
        for (int32_t i = 0; ai->m_pPlatoons != nullptr && i < ai->m_pPlatoons->GetSize(); ++i)
        {
            CAIPlatoon* platoon = (*ai->m_pPlatoons)[i].Get();
            if (platoon == nullptr)
                continue;
            std::string line = std::to_string(platoon->GetState()) + ":";
            for (const CPlatoonMember& entry : platoon->GetMembers())
            {
                const CShort3& at = entry.member->GetPosition();
                line += " " + std::to_string(entry.member->GetTypeId()) + "@" + std::to_string(at.GetCellX()) + "," +
                        std::to_string(at.GetCellY());
            }
            described.push_back(line);
        }
        return described;
    }

    // A construction site of the type placed as the computer player places one (player command 341), on the first
    // cell eastwards of (x, y) where it may stand; null when none takes it.
    static CBuilding* PlaceSite(CPlayer* owner, const char* type, int32_t x, int32_t y)
    {
        for (int32_t dx = 0; dx < 24; ++dx)
        {
            auto* command = new CCommand(341);
            command->m_pos1 = CByte3(static_cast<uint8_t>(x + dx), static_cast<uint8_t>(y), 0);
            command->m_dwObjID = Type(type);
            const int32_t placed = owner->SetPlayerCommand1(command);
            command->Release();
            CPlayerUnitList* sites = *owner->GetBuildingsOfKind7();
            if (placed != 0 && sites != nullptr && sites->GetSize() > 0)
                return dynamic_cast<CBuilding*>((*sites)[sites->GetSize() - 1]);
        }
        return nullptr;
    }

    // Moves the unit to the first free cell ring by ring round (x, y).
    static bool MoveApart(CMoveable* unit, int32_t x, int32_t y)
    {
        for (int32_t ring = 0; unit != nullptr && ring < 8; ++ring)
        {
            for (int32_t dy = -ring; dy <= ring; ++dy)
            {
                for (int32_t dx = -ring; dx <= ring; ++dx)
                {
                    if (std::max(std::abs(dx), std::abs(dy)) == ring && unit->Relocate(x + dx, y + dy, 0) != 0)
                        return true;
                }
            }
        }
        return false;
    }

    SWorkersRun Run()
    {
        SWorkersRun run;
        CPlayer* side = Side(ComputerSide);
        CAIPlayer* ai = side != nullptr ? side->GetAI() : nullptr;
        if (ai == nullptr)
        {
            run.problem = "no computer player";
            return run;
        }
        g_gameSeeds[6] = 5;
        side->m_moneyMaximum = 100000.0f;
        // Only the tasks of the units: platoons, builders, repairs, harvesting, guards and co-builders.
        ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | CAIPlayer::TaskBuildersToSites |
                               CAIPlayer::TaskBuildersToRepairs | CAIPlayer::TaskHarvesting |
                               CAIPlayer::TaskHarvesterGuards | CAIPlayer::TaskCoBuilders;
        ai->m_dwFeatures &= ~CAIPlayer::FeatureProductionPlanning;
        // The set-up switches a computer player without script off; this one plays by its tasks alone.
        for (int32_t tick = 0; tick < 4 && (ai->m_dwState & CAIPlayer::StateSetUpPending) != 0; ++tick)
            CGame::Step(0);
        ai->m_dwFeatures |= CAIPlayer::FeatureAIOn;
        ai->m_dwState |= CAIPlayer::StateStartTasksPending;
        if (!ai->MayThink())
        {
            run.problem = "the computer player may not think (computer " + std::to_string(ai->IsComputer()) + ")";
            return run;
        }

        CGeneric* factory = FindOnMap(side, "DevFactory");
        CGeneric* refinery = FindOnMap(side, "Refinery");
        if (factory == nullptr || refinery == nullptr)
        {
            run.problem = "the side has no factory or refinery";
            return run;
        }
        const CShort3 at = factory->GetPosition();
        side->m_money = 5000.0f;
        // The barracks needs the headquarters: it stands west of the factory, finished at once.
        CBuilding* headquarters = PlaceSite(side, "DevHeadquarters", at.GetCellX() - 14, at.GetCellY() - 2);
        for (int32_t i = 0; headquarters != nullptr && i < 100 && headquarters->AddConstructionWork(1000.0f) == 0; ++i)
        {
        }
        CBuilding* site = PlaceSite(side, "DevBarracks", at.GetCellX() + 4, at.GetCellY() + 6);
        CBuilding* barracks = site != nullptr ? dynamic_cast<CBuilding*>(site->GetLinkedBuilding()) : nullptr;
        if (headquarters == nullptr || barracks == nullptr)
        {
            run.problem = "no cell for the headquarters or the barracks site";
            return run;
        }
        // Half the fighters stand apart: two groups of six, each a platoon of its own.
        ai->SetUnitsInPlatoon(FightersPerGroup);
        std::vector<CGeneric*> fighters = OnMap(side, "Swordsman");
        for (CGeneric* bowman : OnMap(side, "Bowman"))
            fighters.push_back(bowman);
        if (fighters.size() != 2 * FightersPerGroup)
        {
            run.problem = "the side has " + std::to_string(fighters.size()) + " fighters";
            return run;
        }
        for (size_t i = FightersPerGroup; i < fighters.size(); ++i)
        {
            if (!MoveApart(dynamic_cast<CMoveable*>(fighters[i]), at.GetCellX() - 12, at.GetCellY() + 12))
            {
                run.problem = "no cell for the second group";
                return run;
            }
        }
        std::vector<CHarvester*> harvesters;
        for (CGeneric* object : OnMap(side, "Harvester"))
            harvesters.push_back(dynamic_cast<CHarvester*>(object));

        // From the start tasks on: the draws and the commands the units get.
        RecordDraws();
        testsupport::TraceCapture trace;
        SetNetTraceSwitch(4, 1);
        SetNetTraceOffline(1);
        CGame::Step(0);
        run.startPlatoons = Platoons(ai);
        std::vector<CGeneric*> swordsmen;
        std::vector<std::pair<const CAIPlatoon*, int32_t>> counts;
        std::vector<const CAIPlatoon*> seen;
        for (CGeneric* fighter : fighters)
        {
            const CAIPlatoon* platoon = dynamic_cast<CActive*>(fighter)->GetPlatoon();
            if (platoon != nullptr && std::find(seen.begin(), seen.end(), platoon) != seen.end())
                continue;
            seen.push_back(platoon);
            run.fighterPlatoons.push_back(platoon != nullptr ? platoon->GetMemberCount() : 0);
        }
        for (int32_t tick = 0; tick < MaxTicks; ++tick)
        {
            CGame::Step(0);
            for (CGeneric* builder : OnMap(side, "Mason"))
            {
                const auto* worker = dynamic_cast<CBuildWorker*>(builder);
                run.workOrders += worker->IsWorking() != 0 && worker->GetCommandTarget() == site ? 1 : 0;
            }
            if (!run.barracksStands && barracks->IsPlaced())
            {
                run.barracksStands = true;
                auto* command = new CCommand(348);
                command->m_dwObjID = Type("Swordsman");
                barracks->SetCommand(command);
                command->Release();
                swordsmen = OnMap(side, "Swordsman");
                counts.clear();
                for (const CAIPlatoonList* list : {&ai->m_aOffensivePlatoons, &ai->m_aDefensivePlatoons})
                {
                    for (const auto& entry : *list)
                        counts.emplace_back(entry.Get(), entry.Get()->GetMemberCount());
                }
            }
            float delivered = 0.0f;
            for (CHarvester* harvester : harvesters)
                delivered += harvester != nullptr ? harvester->GetDelivered() : 0.0f;
            run.delivered = delivered;
            if (!swordsmen.empty() && OnMap(side, "Swordsman").size() > swordsmen.size())
                break;
        }
        for (CGeneric* unit : OnMap(side, "Swordsman"))
        {
            if (swordsmen.empty() || std::find(swordsmen.begin(), swordsmen.end(), unit) != swordsmen.end())
                continue;
            const CAIPlatoon* platoon = dynamic_cast<CActive*>(unit)->GetPlatoon();
            int32_t fewest = INT32_MAX;
            int32_t joined = -1;
            for (const auto& [counted, members] : counts)
            {
                fewest = std::min(fewest, members);
                joined = counted == platoon ? members : joined;
            }
            run.joinedSmallest = joined >= 0 && joined == fewest;
        }
        for (const std::string& line : trace.Channel(4))
        {
            if (line.find("CScriptedActive::SetCommand:") == std::string::npos)
                continue;
            run.buildOrders += line.find("nCom=106,") != std::string::npos ? 1 : 0;
            run.harvestPoints += line.find("nCom=107,") != std::string::npos ? 1 : 0;
        }
        SetNetTraceSwitch(4, 0);
        SetNetTraceOffline(0);
        run.endPlatoons = Platoons(ai);
        run.draws = StopRecordingDraws();
        return run;
    }
};

TEST_F(WorkersScenario, WorkersFinishTheBarracksHarvestersDeliverAndTheRunRepeats)
{
    const SWorkersRun first = Run();
    ASSERT_TRUE(first.problem.empty()) << first.problem;
    EXPECT_EQ(first.fighterPlatoons, (std::vector<int32_t>{6, 6}));
    EXPECT_GT(first.buildOrders, 0);
    EXPECT_GT(first.workOrders, 0);
    EXPECT_TRUE(first.barracksStands);
    EXPECT_GT(first.harvestPoints, 0);
    EXPECT_GT(first.delivered, 0.0f);
    EXPECT_TRUE(first.joinedSmallest);
    EXPECT_FALSE(first.draws.empty());

    // The game saves, loads and saves again to the same bytes; the loaded computer player has its platoons.
    const std::vector<uint8_t> saved = SaveBytes(1);
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(CGame::LoadGame(MakeSaveName(1), 0, 0, 0), 1);
    CPlayer* side = Side(ComputerSide);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(Platoons(side->GetAI()), first.endPlatoons);
    EXPECT_EQ(SaveBytes(2), saved);

    // The same start again draws the same numbers and forms the same platoons.
    TearDown();
    SetUp();
    const SWorkersRun second = Run();
    ASSERT_TRUE(second.problem.empty()) << second.problem;
    EXPECT_EQ(second.draws, first.draws);
    EXPECT_EQ(second.startPlatoons, first.startPlatoons);
    EXPECT_EQ(second.endPlatoons, first.endPlatoons);
}

} // namespace
} // namespace workersscenario
