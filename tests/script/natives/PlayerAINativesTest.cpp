// The player natives that steer a side's computer player and end the game for it: the switches and features, the
// AI script's commands, the main enemy, the start point, discovered blocks, and defeat and victory with their
// messages, mission results and lobby results.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CGuid.h"
#include "core/TService.h"
#include "lobby/services/LobbyServices.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "platform/Environment.h"
#include "tests/script/natives/ScriptInstanceFixture.h"
#include "tests/state/GameFixture.h"
#include "tests/support/ModuleFromText.h"
#include "tests/support/TempDir.h"
#include "tools/partext/ParText.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

namespace playerainativestest
{
namespace
{

// Runs the player natives through the native table with raw argument words and checks what they
// change on a side's computer player, what they return and what they report. The fixture builds
// one world with three sides and installs collectors for script reports and lobby calls, while
// game messages are read back from the recorded calls. Each test passes handles and guest
// addresses to Call, then compares state and collectors. The collectors and the game state are
// shared by all steps of a test, so they are cleared or reset between steps that must be told
// apart.
constexpr int32_t kHumanKind = 1;
constexpr int32_t kComputerKind = 16;
// The same id registers the answering script in the constructor, finds it in GiveScript and
// unregisters it in the destructor. Elements not listed are zero.
constexpr uint8_t kCommandScriptId[16] = {0xA1, 0x07, 0x9E};

// The report sink is a plain function without a context argument, so reports are gathered at
// namespace level. The list outlives each fixture, which is why the constructor empties it.
std::vector<std::string> g_aiReports;

void CollectAIReport(const char* text)
{
    // The text is copied into a string of its own, so later comparisons do not depend on the
    // caller's buffer.
    g_aiReports.emplace_back(text);
}

// An AI script that answers command N with N * 1000 plus its argument.
class AnsweringScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 0; }
    // The range is wider than the commands 5 to 9 that the PlayerCommand natives reach.
    bool HasCommand(int32_t command) const override { return command >= 3 && command <= 9; }
    int32_t RunCommand(CScriptInstance&, int32_t command, const int32_t* arguments, int32_t count) override
    {
        // The answer carries both the command and its argument, so a call routed to the wrong
        // command shows: command 5 with argument 7 gives 5007. Without arguments the array is not
        // read.
        return command * 1000 + (count > 0 ? arguments[0] : 0);
    }
};

// What the game tells the lobby.
class RecordingLobby : public CLobbyService
{
public:
    // Values are kept in call order, so a test can check the sequence and also that no further
    // call came.
    void SetLobbyReportFlag(int32_t pending) override { flags.push_back(pending); }
    void SetLobbyGameResult(int32_t result) override { results.push_back(result); }
    std::vector<int32_t> flags;
    std::vector<int32_t> results;
};

// World 0 (cells 0..63) with the local human side 0, a computer side 2 and side 13, all from the mission's start
// points but side 2's, which the mission does not define.
class PlayerAINatives : public GameFixture
{
protected:
    PlayerAINatives()
    {
        // Classes and natives are bound before any test looks a native up, and the world is added
        // before the sides because each GetPlayer(0) asks for the side's player in that world.
        RegisterScriptClasses();
        BindScriptNatives();
        g_aiReports.clear();
        SetScriptReportSink(&CollectAIReport);
        NativeScripts::Register(CGuid::FromBytes(kCommandScriptId), &answering);
        AddWorlds(1);
        world = CGame::GetWorld(0);
        human = CreateGamePlayer(0, 0, 0, kHumanKind, 1, 0, u"Me")->GetPlayer(0);
        computer = CreateGamePlayer(2, 2, 0, kComputerKind, 0, 0, u"Rival")->GetPlayer(0);
        thirteen = CreateGamePlayer(13, 13, 0, kComputerKind, 0, 0, u"Beasts")->GetPlayer(0);
        // Only side 0 gets a start point, cell (5, 7), so the start point natives have one side
        // with an answer and one without.
        world->m_LevelInfo.SetPlayerStart(0, 5, 7);
        // Building the world and the sides may itself be recorded, so the record starts empty for
        // the test.
        calls.Clear();
    }
    ~PlayerAINatives() override
    {
        // The game is closed while the answering script is still registered, as a test may have
        // left an instance of it on the computer side. The script object itself is a member and
        // lives until after this body.
        CGame::CloseGame();
        NativeScripts::Unregister(CGuid::FromBytes(kCommandScriptId));
        SetScriptReportSink(nullptr);
    }

    // A null player becomes word 0, which most of the natives here report as (00000000).
    static uint32_t Handle(CPlayer* player) { return player != nullptr ? CScriptHandles::Global().HandleOf(player) : 0; }
    // Calls occurrence n of a player native with its argument words, the player first.
    uint32_t Call(const char* name, const char* parameters, std::vector<uint32_t> arguments, int32_t occurrence = 0)
    {
        CNativeTable& table = CNativeTable::Instance();
        // Several natives share a name and a parameter list, such as the five PlayerCommand(int),
        // so the occurrence number is needed to pick one of them.
        const int32_t index = table.Find("ScriptPlayer", name, parameters, occurrence);
        // ASSERT_GE would need a function returning void, so the check only records the failure
        // and the return below keeps a negative index from being used.
        EXPECT_GE(index, 0) << name;
        if (index < 0)
            return 0;
        EXPECT_NE(table.Get(index)->thunk, nullptr) << name;
        // The argument words are passed as a pointer into the vector, which is a parameter and so
        // outlives the call.
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory, nullptr});
    }
    uint32_t Text(const char* text)
    {
        // One byte more than the length is allocated and written, so the terminating zero is in
        // guest memory too. The returned address is the word a string parameter takes.
        const uint32_t address = memory.Allocate(static_cast<uint32_t>(std::strlen(text) + 1));
        EXPECT_TRUE(memory.Write(address, text, static_cast<uint32_t>(std::strlen(text) + 1)));
        return address;
    }
    // Negative values keep their bit pattern: -1 is passed as 0xFFFFFFFF.
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    std::string HandleText(CPlayer* player) const
    {
        // Eight upper-case hexadecimal digits, as the reports print a handle, so expected reports
        // can be built from it.
        char text[16];
        std::snprintf(text, sizeof text, "%08X", Handle(player));
        return text;
    }
    void GiveScript(CPlayer* player)
    {
        CCompiledScript* module = NativeScripts::Get(CGuid::FromBytes(kCommandScriptId));
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(module, nullptr);
        player->GetAI()->SetScriptInstance(CScriptInstance::Create(module, nullptr));
        // The reference obtained from Get is given back once the instance exists; the tests go on
        // using the instance after this.
        CCompiledScript::Release(module);
    }
    // The messages shown: game messages, end messages in network games and end boxes.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const std::string& call : calls.Calls())
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Other recorded calls are passed over, which lets a test expect an empty list
            // although calls were made.
            if (call.rfind("UI message", 0) == 0 || call.rfind("UI game end", 0) == 0 ||
                call.rfind("GameDialog end", 0) == 0)
                shown.push_back(call);
        }
        return shown;
    }

    CGuestMemory memory{0x02000000};
    AnsweringScript answering;
    RecordingLobby lobby;
    // Declared after lobby, so it is built after the recorder and destroyed before it, and the
    // installed pointer refers to a live object for as long as the installation lasts.
    TServiceInstall<CLobbyService> lobbyInstall{&lobby};
    CW* world = nullptr;
    CPlayer* human = nullptr;
    CPlayer* computer = nullptr;
    CPlayer* thirteen = nullptr;
};

TEST_F(PlayerAINatives, AIEnableNeverSwitchesOnPlayersThirteenAndFourteen)
{
    CAIPlayer* beasts = thirteen->GetAI();
    EXPECT_FALSE(beasts->IsSwitchedOn());
    // Switching side 13 on is ignored silently: the only report expected at the end comes from the
    // null player.
    Call("AIEnable", "int", {Handle(thirteen), 1});
    EXPECT_FALSE(beasts->IsSwitchedOn());
    Call("AIEnable", "int", {Handle(computer), 0});
    EXPECT_FALSE(computer->GetAI()->IsSwitchedOn());
    Call("AIEnable", "int", {Handle(computer), 1});
    EXPECT_TRUE(computer->GetAI()->IsSwitchedOn());
    Call("AIEnable", "int", {0, 1});
    EXPECT_EQ(g_aiReports, std::vector<std::string>{"\nError in script -> (00000000)->AIEnable(1)"});
}

TEST_F(PlayerAINatives, TheTwoFeatureFormsSwitchFeaturesAndTasksAndTheLocalSideTellsTheLobby)
{
    CAIPlayer* own = human->GetAI();
    // Occurrence 0 changes m_dwFeatures and occurrence 1 changes m_dwTaskSwitches. The last
    // argument chooses between setting and clearing the bits of the mask.
    Call("AIEnableFeatures", "int,int", {Handle(human), Word(CAIPlayer::FeatureLobbyResultPending), 0}, 0);
    EXPECT_EQ(own->m_dwFeatures, CAIPlayer::DefaultFeatures & ~CAIPlayer::FeatureLobbyResultPending);
    EXPECT_EQ(own->m_dwTaskSwitches, CAIPlayer::DefaultTaskSwitches);
    // One mask may hold several bits: 0x20004 restores the bit cleared above and adds 0x20000,
    // while the other features stay as they were.
    Call("AIEnableFeatures", "int,int", {Handle(human), 0x20004, 1}, 0);
    EXPECT_EQ(own->m_dwFeatures, CAIPlayer::DefaultFeatures | 0x20000u);
    // Bit 0x4 is used again, now on the task switches. The lobby list still holds just the 0 and 1
    // of the first two calls, so this form does not tell the lobby.
    Call("AIEnableFeatures", "int,int", {Handle(human), 0x4, 0}, 1);
    EXPECT_EQ(own->m_dwTaskSwitches, CAIPlayer::DefaultTaskSwitches & ~0x4u);
    EXPECT_EQ(lobby.flags, (std::vector<int32_t>{0, 1}));
    // A side played elsewhere does not reach the lobby.
    Call("AIEnableFeatures", "int,int", {Handle(computer), 0x4, 0}, 0);
    EXPECT_EQ(lobby.flags.size(), 2u);
    // For a null player both forms report the mask alone, without the on or off argument.
    Call("AIEnableFeatures", "int,int", {0, 0x4, 1}, 0);
    Call("AIEnableFeatures", "int,int", {0, 0x8, 1}, 1);
    EXPECT_EQ(g_aiReports, (std::vector<std::string>{"\nError in script -> (00000000)->AIEnableFeatures(4)",
                                                     "\nError in script -> (00000000)->AIEnableFeatures(8)"}));
}

TEST_F(PlayerAINatives, PlayerCommandsCallScriptCommandsFiveToNineOrReportWithoutAScript)
{
    // Occurrence n stands for command 5 + n. The computer side has no script yet, so each call
    // returns 0 and its report names the command and the argument.
    for (int32_t n = 0; n < 5; ++n)
        EXPECT_EQ(Call("PlayerCommand", "int", {Handle(computer), 7}, n), 0u);
    // Stops the test if reports are lacking, since the loop below indexes all five.
    ASSERT_EQ(g_aiReports.size(), 5u);
    for (int32_t n = 0; n < 5; ++n)
        EXPECT_EQ(g_aiReports[static_cast<size_t>(n)],
                  "\nError in script -> (" + HandleText(computer) + ")->PlayerCommand(" + std::to_string(5 + n) + ",7)");
    GiveScript(computer);
    // With the script attached the same calls reach RunCommand: n = 2 with argument 7 runs command
    // 7 and returns 7007.
    for (int32_t n = 0; n < 5; ++n)
        EXPECT_EQ(Call("PlayerCommand", "int", {Handle(computer), 7}, n), static_cast<uint32_t>((5 + n) * 1000 + 7));
    EXPECT_EQ(Call("PlayerCommand", "int", {0, 1}, 0), 0u);
    EXPECT_EQ(g_aiReports.back(), "\nError in script -> (00000000)->PlayerCommand(5,1)");
}

TEST_F(PlayerAINatives, AttachAIScriptRefusesNamesThatLeaveTheFolder)
{
    GiveScript(computer);
    // A script is attached first, so that a refused name which replaced or dropped it would show
    // as a changed pointer.
    CScriptInstance* held = computer->GetAI()->GetScriptInstance();
    Call("AttachAIScript", "string", {Handle(computer), Text("..\\Campaigns\\Intro")});
    // A null name and a null player are also passed over without a report, unlike the null player
    // in most of the other natives.
    Call("AttachAIScript", "string", {Handle(computer), 0});
    Call("AttachAIScript", "string", {0, Text("Idle")});
    EXPECT_EQ(computer->GetAI()->GetScriptInstance(), held);
    EXPECT_TRUE(g_aiReports.empty());
}

TEST_F(PlayerAINatives, StartPointsAndDiscoveredBlocks)
{
    EXPECT_EQ(Call("GetStartingPointX", "", {Handle(human)}), 5u);
    EXPECT_EQ(Call("GetStartingPointY", "", {Handle(human)}), 7u);
    // A side without a start point answers -1 and reports nothing, while a null player answers 0
    // and is reported. Cell 0 is therefore not confused with an undefined start.
    EXPECT_EQ(static_cast<int32_t>(Call("GetStartingPointX", "", {Handle(computer)})), -1);
    EXPECT_EQ(static_cast<int32_t>(Call("GetStartingPointY", "", {Handle(computer)})), -1);
    EXPECT_EQ(Call("GetStartingPointX", "", {0}), 0u);
    EXPECT_EQ(g_aiReports, std::vector<std::string>{"\nError in script -> (00000000)->GetStartingPointX()"});

    g_aiReports.clear();
    // Hidden bits are kept per level for blocks of 4 by 4 cells: cell (40, 9) lies in block (10,
    // 2), and so does cell (41, 10) used below.
    uint16_t& block = CellLayers().hiddenMask[1][BlockIndex(40 >> 2, 9 >> 2)];
    const uint16_t saved = block;
    // A set bit hides the block from the side of that number. Only bit 2 is set, so side 2 gets 0
    // and side 0 gets 1 for the same block.
    block = static_cast<uint16_t>(1u << 2);
    EXPECT_EQ(Call("IsPointLocated", "int,int,int", {Handle(computer), 40, 9, 1}), 0u);
    EXPECT_EQ(Call("IsPointLocated", "int,int,int", {Handle(human), 41, 10, 1}), 1u);
    // The layers are reached through a global accessor and not owned by the fixture, so the block
    // gets its old value back.
    block = saved;
    const struct
    {
        // Each entry breaks one bound of a world with cells 0 to 63 and levels 0 and 1. The answer
        // is 0, as for a hidden block, so only the report tells the two apart.
        int32_t x, y, level;
    } refused[] = {{10, 10, 2}, {64, 10, 0}, {10, 64, 0}, {-1, 10, 0}, {10, 10, -1}};
    for (const auto& r : refused)
        EXPECT_EQ(Call("IsPointLocated", "int,int,int", {Handle(computer), Word(r.x), Word(r.y), Word(r.level)}), 0u);
    // The form without a level works on level 0 and reports it as a third argument, hence 64,3,0
    // below.
    EXPECT_EQ(Call("IsPointLocated", "int,int", {Handle(computer), 64, 3}), 0u);
    const std::string object = "\nError in script -> (" + HandleText(computer) + ")->IsPointLocated(";
    EXPECT_EQ(g_aiReports, (std::vector<std::string>{object + "10,10,2)", object + "64,10,0)", object + "10,64,0)",
                                                     object + "-1,10,0)", object + "10,10,-1)", object + "64,3,0)"}));
}

TEST_F(PlayerAINatives, TheMainEnemyIsASideOfTheSameWorldAndOnlyNumbersOfSidesAreTaken)
{
    // Without a main enemy the handle form answers 0 and the number form -1, because 0 is a valid
    // side number.
    EXPECT_EQ(Call("GetMainEnemy", "", {Handle(computer)}), 0u);
    EXPECT_EQ(static_cast<int32_t>(Call("GetMainEnemyIFFNum", "", {Handle(computer)})), -1);
    computer->GetAI()->m_nMainEnemy = 0;
    EXPECT_EQ(Call("GetMainEnemy", "", {Handle(computer)}), Handle(human));
    // A stored number that matches no side gives a null handle without a report.
    computer->GetAI()->m_nMainEnemy = 5; // no such side
    EXPECT_EQ(Call("GetMainEnemy", "", {Handle(computer)}), 0u);
    EXPECT_TRUE(g_aiReports.empty());

    // The stored number is 5 at this point, so the 0 checked below proves that this call was taken
    // and that 16 and -1 changed nothing.
    Call("SetMainEnemyIFFNum", "int", {Handle(computer), 0});
    Call("SetMainEnemyIFFNum", "int", {Handle(computer), 16});
    Call("SetMainEnemyIFFNum", "int", {Handle(computer), Word(-1)});
    Call("SetMainEnemyIFFNum", "int", {0, 3});
    EXPECT_EQ(computer->GetAI()->m_nMainEnemy, 0);
    const std::string object = "\nError in script -> (" + HandleText(computer) + ")->SetMainEnemyIFFNum(";
    EXPECT_EQ(g_aiReports, (std::vector<std::string>{object + "16)", object + "-1)",
                                                     "\nError in script -> (00000000)->SetMainEnemyIFFNum(3)"}));
}

TEST_F(PlayerAINatives, AVictoryOfASidePlayedElsewhereSetsItsBitAndShowsNothing)
{
    // Without a local controller the Victory below would be reported, as the last but one test
    // shows.
    CreateLocalController(human->GetGamePlayer(), 0);
    Call("Victory", "", {Handle(computer)});
    // A victorious side stays in play: both bits are set together.
    EXPECT_EQ(computer->GetAI()->m_dwState & (CAIPlayer::StateVictorious | CAIPlayer::StateInGame),
              CAIPlayer::StateVictorious | CAIPlayer::StateInGame);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(lobby.results.empty());
    EXPECT_TRUE(g_aiReports.empty());
}

TEST_F(PlayerAINatives, DefeatAndVictoryOfTheLocalSideSetTheResultsAndShowTheirEndMessages)
{
    // The game state picks the end box or the network end message, and the native picks the
    // mission result, 0 for defeat and 1 for victory. The lobby result is 0 only for a defeat
    // while the lobby result is pending; the other three cases give 2.
    const struct
    {
        const char* native;
        int32_t state;
        uint32_t lobbyPending;
        int32_t missionResult;
        int32_t lobbyResult;
        const char* shown;
    } cases[] = {
        {"Defeat", GameStateSingle, CAIPlayer::FeatureLobbyResultPending, 0, 0, "GameDialog end translateDefeatMessage"},
        {"Defeat", GameStateNetwork, 0, 0, 2, "UI game end 0 translateDefeatMessage"},
        {"Victory", GameStateNetwork, CAIPlayer::FeatureLobbyResultPending, 1, 2, "UI game end 1 translateVictoryMessage"},
        {"Victory", GameStateSingle, 0, 1, 2, "GameDialog end translateVictoryMessage"},
    };
    auto* host = new CAIW(world, nullptr);
    // The world's own host gives way to this one.
    if (world->m_script != nullptr)
        world->m_script->Release();
    // The old host was released before its pointer is overwritten. The local pointer is kept only
    // to reset and read the mission result.
    world->m_script = host;
    CreateLocalController(human->GetGamePlayer(), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.native) + " " + std::to_string(c.state));
        CAIPlayer* own = human->GetAI();
        // The state is reset for each case, because a side already defeated would not produce its
        // results and messages again.
        own->m_dwState = CAIPlayer::DefaultState;
        // Only the pending bit differs between cases; the other features keep their defaults.
        own->m_dwFeatures = (CAIPlayer::DefaultFeatures & ~CAIPlayer::FeatureLobbyResultPending) | c.lobbyPending;
        // -1 is neither of the expected results, so a native that wrote nothing would be noticed.
        host->m_nMissionResult = -1;
        g_nGameState = c.state;
        lobby.results.clear();
        calls.Clear();
        Call(c.native, "", {Handle(human)});
        EXPECT_EQ(host->m_nMissionResult, c.missionResult);
        EXPECT_EQ(lobby.results, std::vector<int32_t>{c.lobbyResult});
        // Ending the game uses the pending bit up, whichever way the side ended.
        EXPECT_EQ(own->m_dwFeatures & CAIPlayer::FeatureLobbyResultPending, 0u);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.shown});
    }
    // A second defeat finds the side out of play: nothing but the end test.
    Call("Defeat", "", {Handle(human)});
    // The last case was a victory, which leaves the side in play, so the call above is its first
    // defeat. Its records are dropped to look at the second one alone.
    calls.Clear();
    lobby.results.clear();
    Call("Defeat", "", {Handle(human)});
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(lobby.results.empty());
    EXPECT_TRUE(g_aiReports.empty());
    // The game state is a global which the loop left at GameStateSingle.
    g_nGameState = GameStateStartUp;
}

TEST_F(PlayerAINatives, ALosingSidePlayedElsewhereIsAnnouncedUntilTheLocalEndMessageWasShown)
{
    CLocalPlayer* controller = CreateLocalController(human->GetGamePlayer(), 0);
    Call("Defeat", "", {Handle(computer)});
    EXPECT_FALSE(computer->GetAI()->IsInGame());
    EXPECT_EQ(Shown(), std::vector<std::string>{"UI message translateEliminatedMessage"});

    calls.Clear();
    // The default state is put in place before the defeat, and the controller is told that the end
    // was shown. The defeat then still takes side 13 out of play, but without the eliminated
    // message.
    thirteen->GetAI()->m_dwState = CAIPlayer::DefaultState;
    controller->SetGameEndShown(1);
    Call("Defeat", "", {Handle(thirteen)});
    EXPECT_FALSE(thirteen->GetAI()->IsInGame());
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(g_aiReports.empty());
}

TEST_F(PlayerAINatives, WithoutALocalControllerDefeatAndVictoryReport)
{
    // No test controller was created here. The natives still change the side's state before they
    // report: side 2 leaves play and side 13 becomes victorious.
    Call("Defeat", "", {Handle(computer)});
    Call("Victory", "", {Handle(thirteen)});
    Call("Defeat", "", {0});
    EXPECT_FALSE(computer->GetAI()->IsInGame());
    EXPECT_NE(thirteen->GetAI()->m_dwState & CAIPlayer::StateVictorious, 0u);
    EXPECT_EQ(g_aiReports, (std::vector<std::string>{"\nError in script -> (" + HandleText(computer) + ")->Defeat()",
                                                     "\nError in script -> (" + HandleText(thirteen) + ")->Victory()",
                                                     "\nError in script -> (00000000)->Defeat()"}));
    EXPECT_EQ(Call("IsPlaying", "", {Handle(computer)}), 0u);
    // Victory does not end playing, so IsPlaying is 1 for the winner and 0 for the defeated side.
    EXPECT_EQ(Call("IsPlaying", "", {Handle(thirteen)}), 1u);
}

// The development data's AI script: attached, it switches the towers on and the magic strikes off and tunes its
// production (think speeds, builders, production counts, start of attacks); commands 5 to 9 answer their value,
// which it keeps across a save with the number of commands answered.
TEST_F(PlayerAINatives, TheDemoAIScriptSetsItsFeaturesAndAnswersItsCommands)
{
    // The unit types its production counts name.
    struct SDemoUnitTypes
    {
        // The types must be in the database before the script is attached, since its production
        // counts are looked up by unit name. The destructor empties the database even when an
        // ASSERT leaves the test early.
        SDemoUnitTypes()
        {
            std::string error;
            EXPECT_TRUE(LoadParTextIntoDatabase("category type 1\nrecord \"Swordsman\" size 1 @0 0x300111\n"
                                                "record \"Bowman\" size 1 @0 0x300111\n",
                                                &error))
                << error;
        }
        ~SDemoUnitTypes() { CParamDatabase::Instance().Empty(); }
    } demoUnitTypes;
    // Without the environment variable the path is taken relative to the working directory.
    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") +
                               "/tools/data/scripts/AIPlayers/Demo.kas";
    const std::vector<unsigned char> text = testsupport::ReadFileBytes(source);
    CStr problem;
    CCompiledScript* module = testsupport::ModuleFromText(std::string(text.begin(), text.end()), &problem);
    ASSERT_NE(module, nullptr) << problem.c_str();
    CAIPlayer* ai = computer->GetAI();
    // The settings checked below are read straight after attaching, before any command is called.
    ai->SetScriptInstance(CScriptInstance::Create(module, nullptr));
    CCompiledScript::Release(module);
    EXPECT_EQ(ai->m_dwFeatures, CAIPlayer::DefaultFeatures | CAIPlayer::FeatureTowers);
    EXPECT_EQ(ai->m_dwTaskSwitches, CAIPlayer::DefaultTaskSwitches & ~CAIPlayer::TaskMagicStrikes);
    EXPECT_EQ(ai->GetThinkSpeed(0), 30);
    EXPECT_EQ(ai->GetThinkSpeed(1), 30);
    EXPECT_EQ(ai->GetMinBuilders(), 2);
    EXPECT_EQ(ai->GetUnitProdCount(FindRecordByName("Swordsman")), 6);
    EXPECT_EQ(ai->GetUnitProdCount(FindRecordByName("Bowman")), 4);
    EXPECT_EQ(ai->GetStartAttacksTime(), 3000);
    // Commands 5 to 9 receive 40 to 44 and return them unchanged, so 44 is the last value and 5
    // the number of commands answered.
    for (int32_t n = 0; n < 5; ++n)
        EXPECT_EQ(Call("PlayerCommand", "int", {Handle(computer), Word(40 + n)}, n), static_cast<uint32_t>(40 + n));
    EXPECT_TRUE(g_aiReports.empty());

    std::vector<uint8_t> bytes;
    {
        // The inner scope ends this archive once its bytes are taken, before another one reads
        // them.
        scripttest::MemoryArchive archive;
        ASSERT_EQ(CScriptInstance::SaveInstance(*archive, ai->GetScriptInstance()), 1);
        bytes = archive.Close();
    }
    scripttest::MemoryArchive archive(&bytes);
    CScriptInstance* loaded = nullptr;
    ASSERT_EQ(CScriptInstance::LoadInstance(*archive, loaded, computer), 1);
    int32_t words[2] = {};
    // The script's two words start 8 bytes into the host data; copying them avoids reading
    // integers through a byte pointer.
    std::memcpy(words, loaded->GetHostData() + 8, sizeof words);
    EXPECT_EQ(words[0], 44);
    EXPECT_EQ(words[1], 5);
    // The loaded instance was not attached to any side, so the test destroys it itself.
    CScriptInstance::Destroy(loaded);
}

} // namespace
} // namespace playerainativestest
