// The campaign's mission natives and mission loads with assembled campaign and mission modules: the missions a
// campaign queues while it starts load on the next frame, a world's end reaches the campaign as events 1 and 2, the
// natives keep to their ranges, the console entries parse their text or do nothing, and mission names that are no
// plain file names load nothing.
#include "app/state/CGame.h"
#include "app/state/LevelTransfer.h"
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "players/CGamePlayer.h"
#include "players/CPlayerStatistics.h"
#include "script/mission/CAIW.h"
#include "script/mission/MissionNatives.h"
#include "script/natives/CampaignMissionNatives.h"
#include "script/natives/CampaignState.h"
#include "script/natives/ScriptConsoleCommands.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CTerrainData.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

using levelfiles::LevelFilesFixture;
using levelfiles::TestGuid;
using missiontest::Log;
using missiontest::ProbeHandler;
using missiontest::ProbeLog;

// Natives are looked up by class, name and exact parameter list, and AddMission exists with 10 to
// 14 parameters. This text picks the shortest form, both for direct calls and inside the assembled
// invoke lines.
constexpr char AddMission10[] = "int,string,string,string,int,int,int,int,int,int";

// A campaign module that logs every event it hears with its arguments and command 4 (as 204), like the mission
// probe. Its first step defines missions 0 and 1 on the level "Dev" with the mission script "Probe" and queues them
// for worlds 0 and 1.
std::string CampaignProbeText()
{
    // One event handler to generate: the event's number and how many arguments it logs after that
    // number.
    struct Event
    {
        int32_t number;
        int32_t arguments;
    };
    // Events 0 to 3 carry one to three arguments, 4 to 11 carry none and 12 to 19 carry four. The
    // counts decide how many words each log entry has, so the expected logs in the tests depend on
    // them.
    std::vector<Event> events = {{0, 1}, {1, 2}, {2, 2}, {3, 3}};
    for (int32_t timer = 4; timer < 12; ++timer)
        events.push_back({timer, 0});
    // Custom event n arrives as event 12 + n, so RaiseCustomEvent(3, ...) is logged as 15.
    for (int32_t custom = 12; custom < 20; ++custom)
        events.push_back({custom, 4});
    // The begun flag of s0 is the word at offset 4096, so the data size has to reach past 4100.
    std::string text = "datasize 4112\ndata\nlevel: str \"Dev\"\nscript: str \"Probe\"\ntitle0: str \"translateFirst\"\n"
                       "title1: str \"translateSecond\"\ncode\n    nop\n";
    // The flag is set before the invokes, so missions are defined and queued by the first step
    // only and later steps jump straight to begun. A short jump reaches at most 127 bytes forward,
    // which limits the code that can be added in between.
    text += "s0: mov eax, [esp+4]\n    cmp dword [eax+4096], 0\n    jne short begun\n"
            "    mov dword [eax+4096], 1\n";
    // After the title come the group mask (1) and the five values (10 to 50). Mission 1 gets
    // different numbers, so the two entries can be told apart.
    text += std::string("    invoke ScriptCampaign.AddMission(") + AddMission10 +
            "), 0, @level, @script, @title0, 1, 10, 20, 30, 40, 50\n";
    text += std::string("    invoke ScriptCampaign.AddMission(") + AddMission10 +
            "), 1, @level, @script, @title1, 2, 11, 21, 31, 41, 51\n";
    // The arguments are the world and then the mission. The missions must be defined by now,
    // because a load for a mission outside the table is not queued.
    text += "    invoke ScriptCampaign.LoadMission(int,int), 0, 0\n";
    text += "    invoke ScriptCampaign.LoadMission(int,int), 1, 1\n";
    // The step takes one argument, which ret 4 removes from the stack.
    text += "begun: mov eax, 0\n    ret 4\n";
    text += ProbeHandler("c4", missiontest::CommandEntryBase + 4, 0, 0);
    for (const Event& event : events)
        text += ProbeHandler("e" + std::to_string(event.number), event.number, event.arguments, 0);
    // The handlers above are only labelled code; these lines tie them to state 0, command 4 and
    // the event numbers.
    text += "state 0 s0\ncommand 4 c4\n";
    for (const Event& event : events)
        text += "event " + std::to_string(event.number) + " e" + std::to_string(event.number) + "\n";
    return text;
}

// Assembles module text into the bytes of a .kco file. A failed assembly is reported with the
// assembler's message but does not stop the caller, so a broken probe shows up here first and then
// as later failures.
std::vector<uint8_t> ScriptBytes(const std::string& source)
{
    CCompiledScriptBody body;
    CStr problem;
    EXPECT_TRUE(CKasAssembler().Assemble(source, "test", body, &problem)) << problem.c_str();
    return WriteBodyBytes(body);
}

// The interface's answers recorded: the camera suspension, the flag word and the refreshes.
class LoadRecorder : public levelfiles::RecordingInterface
{
public:
    // Keeps the running flag word and also the order of the calls, written in decimal: bit 0x4000
    // appears as "set 16384".
    void SetInterfaceFlags(uint32_t bits) override
    {
        flags |= bits;
        events.push_back("set " + std::to_string(bits));
    }
    void ClearInterfaceFlags(uint32_t bits) override
    {
        flags &= ~bits;
        events.push_back("clear " + std::to_string(bits));
    }
    void SuspendGameCameras(int32_t suspend) override { events.push_back("suspend " + std::to_string(suspend)); }
    void RefreshAfterLoad() override { events.push_back("refresh"); }

    // Bits set and not yet cleared; 0 after a load means that nothing stayed blocked.
    uint32_t flags = 0;
    std::vector<std::string> events;
};

// The level "Levels\Dev.mis", the mission probe "Scripts\Campaigns\Probe.kco" and the campaign probe
// "Scripts\Campaigns\Twin.kco" in the test's file system; the natives bound and texts in guest memory.
class CampaignMissions : public LevelFilesFixture
{
protected:
    // Campaign state, queues and native bindings are process-wide, so they are reset here as well
    // as in the destructor. The files are only added: each test calls Mount itself, after adding
    // further entries of its own if it needs them.
    CampaignMissions()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        ResetCampaignState();
        ClearCampaignQueues();
        AddLevel("Dev", 1, 64, 64);
        AddEntry("Scripts\\Campaigns\\Probe.kco", TestGuid(50), 0, ScriptBytes(missiontest::ProbeModuleText()));
        AddEntry("Scripts\\Campaigns\\Twin.kco", TestGuid(51), 11, ScriptBytes(CampaignProbeText()));
    }
    // This body runs before the members are destroyed, so guest memory and the recording interface
    // still exist while the campaign script and the game's worlds are torn down.
    ~CampaignMissions() override
    {
        EndCampaignScript();
        CGame::CloseGame();
        ResetCampaignState();
        ClearCampaignQueues();
        ClearLevelTransfer(1);
    }

    static CCampaignState& State() { return GetCampaignState(); }

    // Puts the text in guest memory and returns its guest address, the form in which natives take
    // strings. Address 0 stands for a null string.
    uint32_t Text(const char* text) { return testsupport::GuestText(memory, text); }
    // Runs a native by its signature with raw 32-bit arguments. Signed values travel as their bit
    // pattern, so -1 is passed as 0xFFFFFFFF and results are cast back before they are compared.
    uint32_t Call(const char* className, const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        return testsupport::CallNativeAt(memory, testsupport::NativeIndex(className, name, parameters),
                                         std::move(arguments));
    }
    uint32_t Campaign(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        return Call("ScriptCampaign", name, parameters, std::move(arguments));
    }
    uint32_t Global(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        return Call("ScriptGlobal", name, parameters, std::move(arguments));
    }
    // Mission m through the 10-parameter AddMission, the level and script names as given.
    void Define(int32_t mission, const char* level, const char* script)
    {
        // Group mask and values are all 0 here; tests that check those fields call AddMission
        // directly.
        Campaign("AddMission", AddMission10,
                 {static_cast<uint32_t>(mission), Text(level), Text(script), Text("translateTitle"), 0, 0, 0, 0, 0, 0});
    }
    // Starts the campaign probe; its first step queued missions 0 and 1.
    CScriptInstance* StartTwin()
    {
        // A failed start is only recorded here and the returned pointer may be null, so callers
        // assert on it before using it.
        EXPECT_EQ(StartCampaignScript("Twin", 0), 1);
        return GetCampaignScript();
    }
    // Position of the first recorded call with this prefix, or -1 if there is none. Comparing two
    // positions shows which call came first.
    static int32_t CallIndex(const std::vector<std::string>& calls, const std::string& prefix)
    {
        const auto found = std::find_if(calls.begin(), calls.end(),
                                        [&](const std::string& call) { return call.starts_with(prefix); });
        return found != calls.end() ? static_cast<int32_t>(found - calls.begin()) : -1;
    }

    // Members are destroyed in reverse order: the install goes before the recorder it points to,
    // and guest memory goes last.
    CGuestMemory memory{0x02000000};
    LoadRecorder loads;
    TServiceInstall<CInterfaceService> installLoads{&loads};
};

TEST_F(CampaignMissions, TwoMissionsQueuedWhileTheCampaignStartsLoadOnTheNextFrameInOrder)
{
    // Mounting must come before the start, which reads Twin.kco from the test's file system.
    Mount();
    CScriptInstance* campaign = StartTwin();
    ASSERT_NE(campaign, nullptr);
    ASSERT_EQ(State().missions.GetSize(), 2);
    ASSERT_EQ(State().pendingLoads.GetSize(), 2);
    // Nothing loads inside the start: the game views stay undrawn while the loads wait.
    EXPECT_TRUE(HasPendingMissionLoads());
    // Both slots must still be empty here, which shows that LoadMission only queues and that
    // ProcessPendingMissionLoads does the loading.
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetWorld(1), nullptr);

    ProcessPendingMissionLoads();
    EXPECT_FALSE(HasPendingMissionLoads());
    CW* first = CGame::GetWorld(0);
    CW* second = CGame::GetWorld(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // In queue order: world 0 took the first place of the grid, world 1 the place beside it.
    EXPECT_EQ(first->m_rect, CInt4(0, 0, 64, 64));
    EXPECT_EQ(second->m_rect, CInt4(64, 0, 128, 64));
    for (int32_t world : {0, 1})
    {
        const CAIW* host = CGame::GetWorld(world)->m_script;
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->m_nMissionNum, world);
        // World and mission numbers are equal in this setup because the probe queued 0 for 0 and 1
        // for 1.
        EXPECT_EQ(State().currentMission[static_cast<size_t>(world)], world);
        // The mission script heard command 2 right after it was made.
        const Log log = ProbeLog(host->GetScriptInstance());
        EXPECT_NE(std::find(log.begin(), log.end(), missiontest::CommandEntryBase + 2), log.end()) << world;
    }
    // A world that never received a mission reads -1, not 0, since 0 is a valid mission number.
    EXPECT_EQ(State().currentMission[2], -1);
    // Cameras held and selection blocked while no world existed, both released after.
    EXPECT_EQ(loads.events, (std::vector<std::string>{"suspend 1", "set 16384", "refresh", "refresh", "suspend 0",
                                                      "clear 16384", "refresh"}));
    // The 16384 set at the start of the loads was cleared again and no other bit was left behind.
    EXPECT_EQ(loads.flags, 0u);

    // The global natives read the hosts' mission numbers.
    EXPECT_EQ(Global("GetWorldMission", "int", {1}), 1u);
    EXPECT_EQ(Global("GetMissionWorld", "int", {1}), 1u);
    // World 2 is a valid but empty slot, world 4 is outside the range, and mission 5 is played in
    // no world. All three answer -1.
    EXPECT_EQ(static_cast<int32_t>(Global("GetWorldMission", "int", {2})), -1);
    EXPECT_EQ(static_cast<int32_t>(Global("GetWorldMission", "int", {4})), -1);
    EXPECT_EQ(static_cast<int32_t>(Global("GetMissionWorld", "int", {5})), -1);

    // An empty queue does nothing at all.
    loads.events.clear();
    ProcessPendingMissionLoads();
    EXPECT_TRUE(loads.events.empty());
}

TEST_F(CampaignMissions, TheEndOfWorldOnesMissionReachesTheCampaignAsEventsOneAndTwo)
{
    Mount();
    CScriptInstance* campaign = StartTwin();
    ASSERT_NE(campaign, nullptr);
    // The worlds have to exist before a mission can be ended, and they appear only once the queue
    // is processed.
    ProcessPendingMissionLoads();
    ASSERT_NE(CGame::GetWorld(1), nullptr);
    CGamePlayer* side = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"one");
    ASSERT_NE(side, nullptr);
    // The side needs a player in world 1, because the cancelled productions checked below are
    // calls on that player.
    ASSERT_NE(side->GetPlayer(1), nullptr);
    // Drops what the start and the loads logged, so the search below sees only what follows from
    // the end.
    missiontest::ClearProbeLog(campaign);

    // The native only notes the end: the result goes to the world's host and a bit to endRequests.
    // The world is still there on the next line and goes in the campaign step.
    Global("EndWorldMission", "int,int", {1, 7});
    EXPECT_EQ(CGame::GetWorld(1)->m_script->m_nMissionResult, 7);
    // One bit per world: 1 << 1 is 2 for world 1.
    EXPECT_EQ(State().endRequests, 2u);
    // The recorded calls are emptied so that the positions compared below come from the campaign
    // step alone.
    calls.Clear();
    CampaignScriptStep(0);

    EXPECT_EQ(CGame::GetWorld(1), nullptr);
    EXPECT_NE(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(State().currentMission[1], -1);
    EXPECT_EQ(State().currentMission[0], 0);
    const Log log = ProbeLog(campaign);
    // Each log entry is the event number followed by its arguments: event 1 with world 1 and
    // result 7, then event 2 with the same pair. The search wants these six words in a row but
    // allows other entries around them.
    const Log ends = {1, 1, 7, 2, 1, 7};
    EXPECT_TRUE(std::search(log.begin(), log.end(), ends.begin(), ends.end()) != log.end()) << log.size();
    // The side's productions in world 1 stopped before the world went.
    const int32_t cancelled = CallIndex(calls.Calls(), "CPlayer::CancelBuildingProductions 1");
    const int32_t detached = CallIndex(calls.Calls(), "CAIW::DetachPlayers");
    // Needed besides the order check: a missing cancel gives -1, which any found detach would
    // exceed.
    EXPECT_GE(cancelled, 0);
    EXPECT_GT(detached, cancelled);

    // Worlds that do not exist end nothing.
    for (uint32_t world : {1u, 3u, 4u, 0xFFFFFFFFu})
        Global("EndWorldMission", "int,int", {world, 1});
    // World 1 is gone by now, world 3 was never loaded, and 4 and -1 lie outside the range, so no
    // request bit may appear.
    EXPECT_EQ(State().endRequests, 0u);
}

TEST_F(CampaignMissions, AddMissionStoresItsValuesAndTheMissingExtrasAsMinusOne)
{
    const char* level = "Level";
    const char* script = "Script";
    struct Case
    {
        // The length of the parameter list, and the extras the entry should then hold.
        int32_t parameters;
        std::array<int32_t, 4> extras;
    };
    const Case cases[] = {
        {10, {-1, -1, -1, -1}}, {11, {6, -1, -1, -1}}, {12, {6, 7, -1, -1}}, {13, {6, 7, 8, -1}}, {14, {6, 7, 8, 9}},
    };
    // With 12 parameters the loop below adds two ints, 6 and 7, so the extras are 6, 7, -1, -1.
    // The reset at the top of each round empties the table, without which the size check would
    // prove nothing after the first round.
    for (const Case& c : cases)
    {
        ResetCampaignState();
        ClearCampaignQueues();
        std::string parameters = "int,string,string,string,int,int,int,int,int,int";
        std::vector<uint32_t> arguments = {3, Text(level), Text(script), Text("translateTitle"), 0x30, 1, 2, 3, 4, 5};
        for (int32_t extra = 0; extra < c.parameters - 10; ++extra)
        {
            parameters += ",int";
            arguments.push_back(static_cast<uint32_t>(6 + extra));
        }
        Campaign("AddMission", parameters.c_str(), arguments);
        // Defining index 3 in an empty table makes it four entries long.
        ASSERT_EQ(State().missions.GetSize(), 4) << c.parameters;
        const CCampaignMission& entry = State().missions[3];
        EXPECT_STREQ(entry.levelName, "Level");
        EXPECT_STREQ(entry.scriptName, "Script");
        EXPECT_TRUE(entry.title == CWStr(u"translateTitle"));
        EXPECT_EQ(entry.flags, 0u);
        EXPECT_EQ(entry.groupMask, 0x30);
        EXPECT_EQ(entry.values, (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
        EXPECT_EQ(entry.extras, c.extras) << c.parameters;
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(static_cast<int32_t>(Campaign("GetMissionValue", "int,int", {3, static_cast<uint32_t>(k)})),
                      c.extras[static_cast<size_t>(k)]);
        // Entries 0 to 2 were made empty.
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(State().missions[i].scriptName.IsEmpty());
            // Entries made only to fill the gap hold extras of 0, while a defined mission holds -1
            // for each extra it was not given.
            EXPECT_EQ(State().missions[i].extras, (std::array<int32_t, 4>{}));
        }
    }

    // Defining an entry again replaces it and clears its state and flags; null names are empty names.
    State().missions[3].flags = 0x3F;
    // Level, script and title are all guest address 0.
    Campaign("AddMission", AddMission10, {3, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(State().missions[3].flags, 0u);
    EXPECT_TRUE(State().missions[3].scriptName.IsEmpty());
    EXPECT_TRUE(State().missions[3].levelName.IsEmpty());
    EXPECT_TRUE(State().missions[3].title.IsEmpty());
    // AddMission 5 on the four entries grows the table to six; negative and huge indexes do nothing.
    Define(5, level, script);
    EXPECT_EQ(State().missions.GetSize(), 6);
    EXPECT_TRUE(State().missions[4].levelName.IsEmpty());
    // 0xFFFFFFFF is -1 as a signed index. The refusal must come before the table grows, otherwise
    // 2000000000 would ask for that many entries.
    for (uint32_t index : {0xFFFFFFFFu, 1024u, 2000000000u})
        Campaign("AddMission", AddMission10, {index, Text(level), Text(script), 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(State().missions.GetSize(), 6);
    // A name longer than a saved game may hold is kept empty, so that the save stays readable.
    const std::string longName(CCampaignState::MaxNameLength + 1, 'n');
    Define(0, longName.c_str(), longName.c_str());
    EXPECT_TRUE(State().missions[0].scriptName.IsEmpty());
    EXPECT_TRUE(State().missions[0].levelName.IsEmpty());
}

TEST_F(CampaignMissions, TheValueNativesKeepToTheirRanges)
{
    Define(0, "Dev", "Probe");
    Define(1, "Dev", "Probe");
    // The two flags are 0x10 and 0x20 and the state is 3, so the word starts as 0x33.
    State().missions[0].flags = CCampaignMission::FlagA | CCampaignMission::FlagB | 3;
    struct StateCase
    {
        uint32_t mission;
        uint32_t value;
        uint32_t flags;
    };
    // Values 0 to 15 replace the state bits and keep the flags; 16 and up, or a mission outside, change nothing.
    const StateCase states[] = {{0, 15, 0x3F}, {0, 16, 0x3F}, {0, 0xFFFFFFFFu, 0x3F}, {0, 0, 0x30},
                                {2, 5, 0x30},  {0xFFFFFFFFu, 5, 0x30}};
    // The cases build on each other, as each expects the word left by those before it: 15 turns
    // 0x33 into 0x3F, 16 and -1 leave that, and 0 clears the state bits to 0x30, which the two bad
    // missions must not change.
    for (const StateCase& c : states)
    {
        Campaign("SetMissionState", "int,int", {c.mission, c.value});
        EXPECT_EQ(State().missions[0].flags, c.flags) << c.mission << " " << c.value;
    }
    // Mission 1 was never addressed, so a write for mission 2 or -1 that landed on it would show
    // here.
    EXPECT_EQ(State().missions[1].flags, 0u);

    // The stage takes 0 to 255 only.
    for (const auto& [stage, kept] : std::vector<std::pair<uint32_t, int32_t>>{
             {255, 255}, {256, 255}, {0xFFFFFFFFu, 255}, {0, 0}, {17, 17}})
    {
        // A refused stage leaves the previous one in place, so the order of the pairs matters: 256
        // and -1 both still read 255.
        Campaign("SetCampaignStage", "int", {stage});
        EXPECT_EQ(static_cast<int32_t>(Campaign("GetCampaignStage", "", {})), kept) << stage;
    }

    // Extra values outside the table or outside 0..3 read -1.
    for (const auto& [mission, k] : std::vector<std::pair<uint32_t, uint32_t>>{
             {2, 0}, {0xFFFFFFFFu, 0}, {0, 4}, {0, 0xFFFFFFFFu}})
        EXPECT_EQ(static_cast<int32_t>(Campaign("GetMissionValue", "int,int", {mission, k})), -1);

    // Timers 0 to 7; a negative period is kept as a very long one.
    Campaign("SetCampaignTimer", "int,int", {0, 10});
    // The period is stored unsigned, so -1 becomes 0xFFFFFFFF. The next two calls use timers 8 and
    // -1 and must leave all eight slots alone.
    Campaign("SetCampaignTimer", "int,int", {7, 0xFFFFFFFFu});
    Campaign("SetCampaignTimer", "int,int", {8, 5});
    Campaign("SetCampaignTimer", "int,int", {0xFFFFFFFFu, 5});
    EXPECT_EQ(State().timerPeriods,
              (std::array<uint32_t, 8>{10, CCampaignState::NoPeriod, CCampaignState::NoPeriod, CCampaignState::NoPeriod,
                                       CCampaignState::NoPeriod, CCampaignState::NoPeriod, CCampaignState::NoPeriod,
                                       0xFFFFFFFFu}));

    // 0xFFFFFFF6 is -10 in two's complement; the value is stored signed.
    Campaign("SetCampaignValue", "int", {0xFFFFFFF6u});
    EXPECT_EQ(State().value, -10);
    // Set directly in the state; the native must return the full 32 bits unchanged.
    State().startArgument = 0x02000010;
    EXPECT_EQ(Global("GetCampaignStartArgument", "", {}), 0x02000010u);
    Global("ApplyActiveWorldsMask", "int", {5});
    EXPECT_EQ(GetActiveWorldsMask(), 5u);
    EXPECT_EQ(Global("GetActiveWorldsMask", "", {}), 5u);

    // Loads are queued for worlds 0..3 and missions of the table only.
    for (const auto& [world, mission] : std::vector<std::pair<uint32_t, uint32_t>>{
             {4, 0}, {0xFFFFFFFFu, 0}, {0, 2}, {0, 0xFFFFFFFFu}, {3, 1}})
        Campaign("LoadMission", "int,int", {world, mission});
    // Only the last pair is valid. World 3 does not exist yet, which does not matter for queueing:
    // only the ranges of the numbers count.
    ASSERT_EQ(State().pendingLoads.GetSize(), 1);
    EXPECT_EQ(State().pendingLoads[0].world, 3);
    EXPECT_EQ(State().pendingLoads[0].mission, 1);
}

TEST_F(CampaignMissions, TransferredStatisticsAreFoundByPlayerNumber)
{
    // These records belong to the process-wide level transfer, which the fixture's destructor
    // clears.
    CPlayerStatisticsArray& records = LevelTransfer().statistics;
    // Number 5 is in the list twice with different counts, so the answer tells which of the two
    // records was read.
    for (const auto& [number, built] : std::vector<std::pair<int32_t, int32_t>>{{3, 4}, {5, 9}, {5, 11}})
    {
        CPlayerStatistics record;
        record.m_playerNumber = number;
        record.m_buildingsBuilt = built;
        records.Add(record);
    }
    const uint32_t built = CPlayerStatistics::TypeBuildingsBuilt;
    EXPECT_EQ(Campaign("GetTransferredStatistic", "int,int", {3, built}), 4u);
    // The first record of a number counts.
    EXPECT_EQ(Campaign("GetTransferredStatistic", "int,int", {5, built}), 9u);
    // A player not in the list, and a type that is none, answer 0.
    EXPECT_EQ(Campaign("GetTransferredStatistic", "int,int", {7, built}), 0u);
    EXPECT_EQ(Campaign("GetTransferredStatistic", "int,int", {3, 999}), 0u);
}

TEST_F(CampaignMissions, SaveRequestsKeepTheTranslatedDescription)
{
    // The expected description is the key's own text.
    Global("SaveRestartPoint", "string", {Text("translateRestartHere")});
    EXPECT_EQ(State().restartSaveRequest, 1);
    EXPECT_TRUE(State().restartSaveDescription == CWStr(u"translateRestartHere"));
    // A null text still makes a request and replaces the earlier description with an empty one.
    Global("SaveRestartPoint", "string", {0});
    EXPECT_TRUE(State().restartSaveDescription.IsEmpty());

    Global("SaveMissionEnd", "int,string", {12, Text("translateWon")});
    EXPECT_EQ(State().endMissionSaveRequest, 1);
    EXPECT_EQ(State().endMissionSaveNumber, 12);
    EXPECT_TRUE(State().endMissionSaveDescription == CWStr(u"translateWon"));
    // A second request overwrites the first, number and description alike; requests are not
    // collected.
    Global("SaveMissionEnd", "int,string", {13, 0});
    EXPECT_EQ(State().endMissionSaveNumber, 13);
    EXPECT_TRUE(State().endMissionSaveDescription.IsEmpty());
}

TEST_F(CampaignMissions, AtMostSixtyFourLoadsWaitAndEachRefusalIsTraced)
{
    Define(0, "Dev", "Probe");
    testsupport::TraceLogCapture trace;
    // The world runs through 0 to 3 and mission 0 is defined, so the full queue is the only ground
    // for refusal. Repeated pairs are queued again, not merged, and the two loads over the limit
    // give the two trace lines counted below.
    for (int32_t i = 0; i < CCampaignState::MaxPendingLoads + 2; ++i)
        Campaign("LoadMission", "int,int", {static_cast<uint32_t>(i % 4), 0});
    EXPECT_EQ(State().pendingLoads.GetSize(), CCampaignState::MaxPendingLoads);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("mission loads wait") != std::string::npos; }),
              2);
}

TEST_F(CampaignMissions, MissionNamesThatAreNoPlainFileNamesLoadNothing)
{
    struct Case
    {
        const char* name;
        bool plain;
    };
    // A single dot inside a name is fine. A backslash, a slash, a colon or two dots in a row make
    // it a path.
    const Case names[] = {{"Probe", true},       {"Dev", true},      {"Mission.1", true}, {"..\\Probe", false},
                          {"Sub\\Probe", false}, {"Sub/Probe", false}, {"C:Probe", false},  {"a..b", false},
                          {"..", false}};
    for (const Case& c : names)
        EXPECT_EQ(IsPlainCampaignFileName(CStr(c.name)), c.plain) << c.name;

    // This script and the level below really exist where the path names would lead, so loading
    // nothing proves that the names were refused and not that files were missing.
    AddEntry("Scripts\\Probe.kco", TestGuid(52), 0, ScriptBytes(missiontest::ProbeModuleText()));
    AddLevel("Sub\\Dev", 2, 64, 64);
    Mount();
    // Mission 0 has a path as script name, mission 1 a path as level name, mission 2 an empty
    // script name, and mission 3 a plain name without a file.
    Define(0, "Dev", "..\\Probe");
    Define(1, "Sub\\Dev", "Probe");
    Define(2, "Dev", "");
    Define(3, "Dev", "Missing");
    testsupport::TraceLogCapture trace;
    for (int32_t mission : {0, 1, 2})
    {
        EXPECT_EQ(LoadCampaignMission(0, mission), 0) << mission;
        EXPECT_EQ(CGame::GetWorld(0), nullptr) << mission;
        // A refused name leaves the current mission at -1, unlike a level that fails to load,
        // which still sets it.
        EXPECT_EQ(State().currentMission[0], -1) << mission;
    }
    // The two lines come from missions 0 and 1; the empty script name of mission 2 loads nothing
    // either but is not reported as a path.
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("names a path") != std::string::npos; }),
              2);
    // Indexes outside load nothing either.
    EXPECT_EQ(LoadCampaignMission(4, 0), 0);
    EXPECT_EQ(LoadCampaignMission(0, 9), 0);
    // A mission whose script file is missing loads its level without a script.
    EXPECT_EQ(LoadCampaignMission(2, 3), 1);
    ASSERT_NE(CGame::GetWorld(2), nullptr);
    // The world still gets its host; only the script instance inside it is missing.
    ASSERT_NE(CGame::GetWorld(2)->m_script, nullptr);
    EXPECT_EQ(CGame::GetWorld(2)->m_script->GetScriptInstance(), nullptr);
    EXPECT_EQ(State().currentMission[2], 3);
}

TEST_F(CampaignMissions, ALevelThatDoesNotLoadStillSetsTheCurrentMissionAndFreesTheScript)
{
    Mount();
    // The script name is good and the level has no file, so the failure comes from the level and
    // not from the name check.
    Define(0, "Nowhere", "Probe");
    EXPECT_EQ(LoadCampaignMission(1, 0), 0);
    EXPECT_EQ(CGame::GetWorld(1), nullptr);
    // The slot holds mission 0 although world 1 does not exist, so a current mission is no proof
    // of a loaded world.
    EXPECT_EQ(State().currentMission[1], 0);
    // The mission's module was released with its instance.
    EXPECT_EQ(CCompiledScript::FindLoaded(TestGuid(50)), nullptr);
    // A world slot that is taken refuses the load the same way.
    Define(1, "Dev", "Probe");
    // The first load fills world 0 and the second finds it taken. The mission itself is good, as
    // the first answer shows.
    ASSERT_EQ(LoadCampaignMission(0, 1), 1);
    EXPECT_EQ(LoadCampaignMission(0, 1), 0);
}

TEST_F(CampaignMissions, CustomEventsMessagesAndReloadsReachTheCampaign)
{
    Mount();
    CScriptInstance* campaign = StartTwin();
    ASSERT_NE(campaign, nullptr);
    ProcessPendingMissionLoads();
    // From here on the log holds only the events raised below.
    missiontest::ClearProbeLog(campaign);
    RaiseCustomEvent(3, 1, 2, 3, 4);
    // Only custom events 0 to 7 exist. Unchecked, 9 would become event 21, and -1 would become 11,
    // a timer event that the probe does log.
    RaiseCustomEvent(9, 1, 2, 3, 4);
    RaiseCustomEvent(-1, 1, 2, 3, 4);
    EXPECT_EQ(ProbeLog(campaign), (Log{15, 1, 2, 3, 4}));

    missiontest::ClearProbeLog(campaign);
    CAIW* host = CGame::GetWorld(1)->m_script;
    // The native takes the mission host as a script handle, not as a pointer or world number.
    const uint32_t handle = CScriptHandles::Global().HandleOf(host);
    Call("ScriptMission", "SendCampaignEvent", "int,int", {handle, 5, 6});
    // Event 3 carries the sender's world, here 1, ahead of the two values sent.
    EXPECT_EQ(ProbeLog(campaign), (Log{3, 1, 5, 6}));

    // The module has not changed on disk: the reload answers so; without a campaign it answers 0.
    EXPECT_EQ(ReloadCampaignScriptCommand(), 111);
    EndCampaignScript();
    EXPECT_EQ(ReloadCampaignScriptCommand(), 0);
}

TEST_F(CampaignMissions, ConsoleEntriesActOnTextThatParsesAndOnNothingElse)
{
    Mount();
    CConsole console;
    CConsole::SetInstance(&console);
    // Comes after SetInstance so that the entries land in this console, which the FindEntry checks
    // confirm.
    RegisterScriptConsoleCommands();
    for (const char* name : {ConsoleNames::GameStartCampaign, ConsoleNames::CampaignQueueMission,
                             ConsoleNames::CampaignEndWorldMission, ConsoleNames::CampaignActiveWorlds,
                             ConsoleNames::CampaignLoadTerrain, ConsoleNames::CampaignEvent,
                             ConsoleNames::CampaignStartArgument})
        EXPECT_GE(console.FindEntry(name), 0) << name;

    // A level script's line is refused.
    console.ExecuteLine("Game.StartCampaign Twin", 0, 0, true);
    EXPECT_EQ(GetCampaignScript(), nullptr);
    // An empty line and a line with three words are both refused.
    for (const char* text : {"", "Twin extra more"})
        EXPECT_EQ(StartCampaignCommand(text), 0) << text;
    EXPECT_EQ(GetCampaignScript(), nullptr);
    // The same line as before without the last argument, which shows that the origin of the line
    // was the reason for refusal. The probe's first step has queued its two loads when the call
    // returns.
    console.ExecuteLine("Game.StartCampaign Twin", 0, 0);
    ASSERT_NE(GetCampaignScript(), nullptr);
    ASSERT_EQ(State().pendingLoads.GetSize(), 2);

    // Exactly two decimal numbers are wanted. Refused here are missing, extra and non-numeric
    // words, worlds 4 and -1, mission 2 in a table of two, and hexadecimal.
    for (const char* text : {"", "1", "1 x", "1 0 0", "4 0", "-1 0", "0 2", "0x1 0"})
        EXPECT_EQ(QueueMissionCommand(text), 0) << text;
    EXPECT_EQ(State().pendingLoads.GetSize(), 2);
    console.ExecuteLine("Campaign.QueueMission 3 1", 0, 0);
    ASSERT_EQ(State().pendingLoads.GetSize(), 3);
    EXPECT_EQ(State().pendingLoads[2].world, 3);
    ProcessPendingMissionLoads();
    ASSERT_NE(CGame::GetWorld(3), nullptr);

    // "2 1" is well formed but world 2 has no mission loaded, so it is refused like the malformed
    // lines.
    for (const char* text : {"", "3", "3 y", "2 1", "3 1 1"})
        EXPECT_EQ(EndWorldMissionCommand(text), 0) << text;
    EXPECT_EQ(State().endRequests, 0u);
    console.ExecuteLine("Campaign.EndWorldMission 3 -4", 0, 0);
    // World 3 gives bit 1 << 3, which is 8. A negative result is accepted and kept as it is.
    EXPECT_EQ(State().endRequests, 8u);
    EXPECT_EQ(CGame::GetWorld(3)->m_script->m_nMissionResult, -4);

    for (const char* text : {"", "mask", "1 2"})
        EXPECT_EQ(ActiveWorldsCommand(text), 0) << text;
    console.ExecuteLine("Campaign.ActiveWorlds 6", 0, 0);
    EXPECT_EQ(GetActiveWorldsMask(), 6u);

    console.ExecuteLine("Campaign.Event 7", 0, 0);
    // The command only stores the number; no event has been raised at this point.
    EXPECT_EQ(State().consoleEvent, 7);
    console.ExecuteLine("Campaign.StartArgument 1234", 0, 0);
    EXPECT_EQ(State().startArgument, 1234u);

    // Terrains by number: "Terrains\TEREN1.dat" is there, 2 is not.
    ForgetTerrain();
    // Forgetting the current terrain first means that the id checked below can only come from the
    // load that succeeds.
    for (const char* text : {"", "2", "one"})
        EXPECT_EQ(LoadTerrainCommand(text), 0) << text;
    EXPECT_EQ(LoadTerrainCommand("1"), 1);
    EXPECT_EQ(GetCurrentTerrainId(), TestGuid(999));
    // The console is a local object, so the global pointer has to be taken off it before the test
    // returns.
    CConsole::SetInstance(nullptr);
}

TEST_F(CampaignMissions, EveryNativeOfTheMissionTableIsBound)
{
    // Table indexes fixed by number, so a native that moved or lost its binding is caught even if
    // no other test calls it.
    const int32_t indexes[] = {1239, 1238, 1230, 1214, 1213, 1212, 1210, 1209, 2385, 2384, 2383, 2382,
                               2381, 2368, 2367, 2363, 2362, 2358, 2357, 2356, 2344};
    CNativeTable& table = CNativeTable::Instance();
    for (const int32_t index : indexes)
    {
        const CNativeEntry* entry = table.Get(index);
        // A missing entry ends the test because the next line reads through it. A missing thunk is
        // only recorded, so one run lists all of those.
        ASSERT_NE(entry, nullptr) << index;
        EXPECT_NE(entry->thunk, nullptr) << index;
    }
}

} // namespace
