// The console commands of the computer players: switching a side's AI on and off, the platoon mode command and its
// strict reading of "N VALUE", the forced runs through the shared player number, the status lines, and the
// registration of every name closed to level scripts.
#include "ai/AIConsoleCommands.h"
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/CConsole.h"
#include "core/CShort3.h"
#include "core/ConsoleNames.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "tests/ai/AIThinkSupport.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace aitest
{
namespace
{

// A platoon that records the commands handed to it.
class CommandedPlatoon : public CAIPlatoon
{
public:
    using CAIPlatoon::SetCommand;
    // Overriding one SetCommand hides the base's other overloads, which the using line brings
    // back. The base version is not called, so a command has no effect beyond the record.
    int32_t SetCommand(CCommand* command) override
    {
        // Keeps the text "command number, x of the first position" instead of the pointer, so a
        // test can compare it without relying on how long the command lives.
        received.push_back(std::to_string(command->m_nCom) + " " + std::to_string(command->m_pos1.x));
        return 0;
    }
    std::vector<std::string> received;
};

// Sets up a world with computer sides 2, 3 and 13. The tests rely on the other numbers being free:
// 7 and 9 stand for absent sides, and 13 is the side that the on command refuses.
class AIConsole : public ObjectFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        // The forced runs are one record shared by all computer players, so a request left by
        // another test would run here. TearDown clears them again for the same reason.
        CAIPlayer::ClearForcedRuns();
        world = AddWorld(0);
        for (int32_t number : {2, 3, 13})
        {
            world->m_LevelInfo.SetPlayerStart(number, 8 + number, 8);
            sides[number] = AddPlayer(number, CGamePlayer::ControlComputer, 0);
            ASSERT_NE(sides[number], nullptr);
        }
    }
    void TearDown() override
    {
        // The scripts hear command 4 when their computer players go, after the logs went.
        m_script.LogInto(nullptr);
        // Runs after the script's log is detached, because a player that goes still sends the
        // script a command.
        for (RecordingAI* ai : m_ais)
            ai->Release();
        m_ais.clear();
        CAIPlayer::ClearForcedRuns();
        ObjectFixture::TearDown();
    }

    // A recording computer player of the side, past its set-up.
    RecordingAI* Thinking(int32_t number)
    {
        // m_ais takes over the reference that new gives, and TearDown releases it; a test must not
        // release the player itself.
        auto* ai = new RecordingAI(sides[number]);
        m_ais.push_back(ai);
        m_script.Attach(*ai);
        // Two steps bring the player past its set-up, which the MayThink check confirms.
        ai->Step(0);
        ai->Step(0);
        EXPECT_TRUE(ai->MayThink()) << number;
        // Drops what the set-up logged, so that Ran and Count see only what the test itself
        // causes.
        ai->log.clear();
        return ai;
    }

    CW* world = nullptr;
    CPlayer* sides[16] = {};
    AIScriptModule m_script;
    std::vector<RecordingAI*> m_ais;
};

TEST_F(AIConsole, OnAndOffActOnlyOnASideOfTheWorldShownAndNeverSwitchOnThirteen)
{
    CAIPlayer* ai = sides[2]->GetAI();
    AIOffCommand(2);
    EXPECT_FALSE(ai->IsSwitchedOn());
    AIOnCommand(2);
    EXPECT_TRUE(ai->IsSwitchedOn());

    CAIPlayer* thirteen = sides[13]->GetAI();
    // Side 13 has to be off beforehand, or the check after the on command would prove nothing.
    ASSERT_FALSE(thirteen->IsSwitchedOn());
    AIOnCommand(13);
    EXPECT_FALSE(thirteen->IsSwitchedOn());

    // Numbers outside 0..15 and empty slots name nobody.
    for (int32_t number : {16, 99, -1, 7})
    {
        // 16, 99 and -1 lie outside the table and 7 is an empty slot. The commands have to accept
        // all four without touching anything.
        EXPECT_EQ(FindPlayerInViewedWorld(number), nullptr) << number;
        AIOffCommand(number);
        AIOnCommand(number);
    }
    // A side that exists is still found, so the nulls above do not come from a lookup that fails
    // for every number.
    EXPECT_EQ(FindPlayerInViewedWorld(3), sides[3]);
    EXPECT_TRUE(ai->IsSwitchedOn());
}

TEST_F(AIConsole, PlatoonModeTakesExactlyTwoNumbersAndReachesEveryLivePlatoon)
{
    CAIPlayer* ai = sides[2]->GetAI();
    auto* first = new CommandedPlatoon();
    auto* dead = new CommandedPlatoon();
    auto* second = new CommandedPlatoon();
    // Only first and second are linked. The unlinked platoon between them is the one the command
    // has to pass over and take off the list.
    first->CLinkObject::SetLinked();
    second->CLinkObject::SetLinked();
    ai->AddPlatoon(first);
    ai->AddPlatoon(dead);
    ai->AddPlatoon(second);

    struct Case
    {
        const char* text;
        int32_t given;
    };
    // The refusals cover a missing number, text before or after a number, a third number, values
    // too large for 32 bits, and sides that are out of range or absent. Each answers 0 and sends
    // nothing.
    const Case refused[] = {
        {"2", 0},     {"", 0},     {"x 2", 0},           {"2 x", 0},
        {"2 3 4", 0}, {"2 3x", 0}, {"99999999999 1", 0}, {"2 99999999999", 0},
        {"16 3", 0},  {"-1 3", 0}, {"7 3", 0},
    };
    for (const Case& c : refused)
    {
        EXPECT_EQ(AIPlatoonModeCommand(c.text), c.given) << c.text;
        EXPECT_TRUE(first->received.empty()) << c.text;
    }
    EXPECT_EQ(AIPlatoonModeCommand(nullptr), 0);

    // The value's low byte goes in the first byte of the first position; the dead entry leaves the list.
    EXPECT_EQ(AIPlatoonModeCommand(" 2   300 "), 2);
    // 300 is 0x12C and its low byte 0x2C is 44; 128 is the command's number. Spaces around the
    // numbers do not matter.
    EXPECT_EQ(first->received, (std::vector<std::string>{"128 44"}));
    EXPECT_EQ(second->received, (std::vector<std::string>{"128 44"}));
    EXPECT_TRUE(dead->received.empty());
    // Three platoons were added and the unlinked one is gone.
    EXPECT_EQ(ai->m_pPlatoons->GetSize(), 2);
    EXPECT_EQ(AIPlatoonModeCommand("2 -1"), 2);
    // The low byte of -1 is 255: a negative value is cut like a large one, not refused.
    EXPECT_EQ(first->received.back(), "128 255");

    // The list lets go of the platoons first; then the links are cleared and the test drops the
    // references it got from new.
    ai->m_pPlatoons.reset();
    first->ClearLinked();
    second->ClearLinked();
    first->Release();
    dead->Release();
    second->Release();
}

TEST_F(AIConsole, ARequestWaitsForASwitchedOffPlayerAndRunsOnceWhenItThinksAgain)
{
    RecordingAI* ai = Thinking(2);
    ai->EnableAI(false);
    AIForceCommand<CAIPlayer::ForcedClearBaseArea>(2);
    ai->Step(0);
    EXPECT_FALSE(ai->Ran("ClearBaseArea"));
    // A step of a switched-off player leaves the request standing, so it is delayed and not lost.
    EXPECT_EQ(CAIPlayer::ForcedRuns().flags[static_cast<size_t>(CAIPlayer::ForcedClearBaseArea)], 1);
    ai->EnableAI(true);
    ai->Step(0);
    EXPECT_EQ(ai->Count("ClearBaseArea"), 1);
    // The step before used the request up; another one must not run the task again.
    ai->Step(0);
    EXPECT_EQ(ai->Count("ClearBaseArea"), 1);
}

TEST_F(AIConsole, TwoForcedAttacksForTwoPlayersBothRunForTheSecond)
{
    RecordingAI* two = Thinking(2);
    RecordingAI* three = Thinking(3);
    CConsole console;
    // The console is a local object, so the instance pointer has to be reset before the test ends,
    // or it would outlive the console.
    CConsole::SetInstance(&console);
    RegisterAIConsoleCommands();
    console.ExecuteLine("AI.ForcePlatoonAttack 2", 0, 0);
    // Each command sets its own flag but both write the one player number. This line changes it
    // from 2 to 3 while the platoon attack's flag stays set, so side 3 runs both tasks and side 2
    // none.
    console.ExecuteLine("AI.ForceGeneralAttack 3", 0, 0);
    two->Step(0);
    three->Step(0);
    EXPECT_FALSE(two->Ran("ThinkPlatoonAttack"));
    EXPECT_FALSE(two->Ran("ThinkGeneralAttack"));
    EXPECT_EQ(three->Count("ThinkPlatoonAttack"), 1);
    EXPECT_EQ(three->Count("ThinkGeneralAttack"), 1);

    // Every forcing command sets its own request.
    const std::vector<std::pair<const char*, CAIPlayer::EForcedTask>> forcing = {
        {ConsoleNames::AIForceCrossing, CAIPlayer::ForcedPlanCrossing},
        {ConsoleNames::AIForceBridgeRebuild, CAIPlayer::ForcedRebuildBridges},
        {ConsoleNames::AIForceClearBase, CAIPlayer::ForcedClearBaseArea},
        {ConsoleNames::AIForcePlatoonAttack, CAIPlayer::ForcedPlatoonAttack},
        {ConsoleNames::AIForceGeneralAttack, CAIPlayer::ForcedGeneralAttack},
        {ConsoleNames::AIForceTowers, CAIPlayer::ForcedTowers},
        {ConsoleNames::AIForceMapPatrol, CAIPlayer::ForcedMapPatrol},
        {ConsoleNames::AIForceBasePatrol, CAIPlayer::ForcedBasePatrol},
    };
    for (const auto& [name, task] : forcing)
    {
        // Without clearing, the flags of the earlier commands would still be 1 and fail the loop
        // over all flags.
        CAIPlayer::ClearForcedRuns();
        console.ExecuteLine((std::string(name) + " 5").c_str(), 0, 0);
        for (int32_t i = 0; i < CAIPlayer::ForcedTaskCount; ++i)
            EXPECT_EQ(CAIPlayer::ForcedRuns().flags[static_cast<size_t>(i)], i == task ? 1 : 0) << name;
        // The fixture has no side 5: a forcing command records the number without looking the side
        // up.
        EXPECT_EQ(CAIPlayer::ForcedRuns().player, 5) << name;
    }
    CConsole::SetInstance(nullptr);
}

TEST_F(AIConsole, TheCommandsAreRegisteredAndClosedToLevelScripts)
{
    CConsole console;
    CConsole::SetInstance(&console);
    RegisterAIConsoleCommands();
    for (const char* name :
         {ConsoleNames::AIOn, ConsoleNames::AIOff, ConsoleNames::AIPlatoonMode, ConsoleNames::AIForceCrossing,
          ConsoleNames::AIForceBridgeRebuild, ConsoleNames::AIForceClearBase, ConsoleNames::AIForcePlatoonAttack,
          ConsoleNames::AIForceGeneralAttack, ConsoleNames::AIForceTowers, ConsoleNames::AIForceMapPatrol,
          ConsoleNames::AIForceBasePatrol, ConsoleNames::AIStatus})
        EXPECT_GE(console.FindEntry(name), 0) << name;
    CAIPlayer* ai = sides[2]->GetAI();
    // The last argument marks the line as coming from a level script. Both commands are
    // registered, yet the side stays on and no request is set.
    console.ExecuteLine("AI.Off 2", 0, 0, true);
    console.ExecuteLine("AI.ForceTowers 2", 0, 0, true);
    EXPECT_TRUE(ai->IsSwitchedOn());
    EXPECT_EQ(CAIPlayer::ForcedRuns().flags[static_cast<size_t>(CAIPlayer::ForcedTowers)], 0);
    // The same command without the mark works, so the refusal above was due to the caller and not
    // to the text.
    console.ExecuteLine("AI.Off 2", 0, 0);
    EXPECT_FALSE(ai->IsSwitchedOn());
    console.ExecuteLine("AI.On 2", 0, 0);
    EXPECT_TRUE(ai->IsSwitchedOn());
    CConsole::SetInstance(nullptr);
}

TEST_F(AIConsole, StatusTracesStateSwitchesEnemyOrdersPlatoonsAndBases)
{
    CAIPlayer* ai = sides[3]->GetAI();
    ai->m_nMainEnemy = 2;
    for (int32_t kind : {CAIOrder::KindUnit, CAIOrder::KindUnit, CAIOrder::KindBuilding, CAIOrder::KindBridge})
    {
        CAIOrder order;
        order.kind = kind;
        order.id = ai->m_nNextOrderId++;
        if (kind == CAIOrder::KindBridge)
        {
            // One pending and two done cells give the "1 cells pending and 2 done" of the status
            // line.
            order.pending.Add(CShort3(5, 6, 0));
            order.done.Add(CShort3(4, 6, 0));
            order.done.Add(CShort3(3, 6, 0));
        }
        ai->m_aOrders.InsertSorted(order);
    }
    // Two missing sites of the second kind and none of the first read as "0/2".
    ai->m_aMissingSites2.SetSize(2);
    auto* platoon = new CommandedPlatoon();
    platoon->CLinkObject::SetLinked();
    ai->AddPlatoon(platoon);
    ai->m_aOffensivePlatoons.AddObject(platoon);
    CActive member;
    platoon->AddMember(&member);
    ai->m_aBaseSites.Add(CShort3(11, 8, 3));
    ai->m_aBaseSites.Add(CShort3(40, 41, 6));
    // An index into the base sites: 1 is the second one, at 40,41, whose z value 6 is printed as
    // its slot.
    ai->m_nCurrentSite = 1;

    testsupport::TraceLogCapture trace;
    EXPECT_EQ(AIStatusCommand(3), 1);
    const std::vector<std::string> lines = trace.Lines();
    auto has = [&lines](const std::string& text)
    {
        for (const std::string& line : lines)
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(has("AI.Status 3: state 0xf (in the game)")) << testing::PrintToString(lines);
    EXPECT_TRUE(has("features 0x1f65f, switches 0x2ffffff"));
    EXPECT_TRUE(has("main enemy 2"));
    EXPECT_TRUE(has("orders: building 1, road 0, unit 2, bridge 1, equipment 0"));
    // No movement regions join the start point and the enemy's place in this world.
    EXPECT_TRUE(has("bridges: sites missing 0/2, standing 0/0 (kind 1/2), bridge orders 1 with 1 cells pending and 2 "
                    "done, main enemy reachable 0"));
    EXPECT_TRUE(has("platoon 0 offensive: 1 members"));
    EXPECT_TRUE(has("bases 2 (current 1)"));
    EXPECT_TRUE(has("base 1 at 40,41, slot 6"));

    // An absent side answers 0, and its description is a single line.
    EXPECT_EQ(AIStatusCommand(9), 0);
    EXPECT_EQ(DescribeAIPlayer(9).size(), 1u);

    // The member is a local object and has to leave the platoon before it is destroyed.
    platoon->RemoveMember(&member);
    ai->m_aOffensivePlatoons.SetSize(0);
    ai->m_pPlatoons.reset();
    platoon->ClearLinked();
    platoon->Release();
}

} // namespace
} // namespace aitest
