// The campaign record: its start and end, the campaign step (timers, console value, worlds whose mission ended,
// delayed sounds), the world masks, the mission table's growth and the campaign's part of a saved game.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/LogicClasses.h"
#include "app/state/SaveHeader.h"
#include "app/state/StateHash.h"
#include "core/CObjectArchive.h"
#include "core/CSWDFileSystem.h"
#include "core/NewGuid.h"
#include "core/TService.h"
#include "platform/Environment.h"
#include "objects/CClassRegistry.h"
#include "players/CGamePlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/CampaignNatives.h"
#include "script/natives/CampaignState.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/CScriptSandbox.h"
#include "sound/services/CSoundService.h"
#include "tests/script/natives/ScriptInstanceFixture.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/CorpusSeeds.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

using levelfiles::TestGuid;

// One entry of the probe campaign: traces its tag and each of its arguments on one line, answers 0.
std::string CampaignEntry(const std::string& label, int32_t arguments)
{
    // Builds the assembler text of one handler. The label with a "t" in front names its tag in the
    // data section, so ProbeCampaignText has to define that string for every entry.
    std::string text = label + ": push @t" + label + "\n    call native ScriptRoot.Trace(string)\n";
    for (int32_t i = 0; i < arguments; ++i)
    {
        text += "    push @space\n    call native ScriptRoot.Trace(string)\n";
        // [esp] is the return address, [esp+4] the script's data block and the arguments start at
        // [esp+8], so the third argument of e3 is at [esp+16]. The offset holds in every round
        // because each native call takes its own argument off the stack.
        text += "    mov eax, [esp+" + std::to_string(8 + 4 * i) + "]\n    push eax\n";
        text += "    call native ScriptRoot.Trace(int)\n";
    }
    text += "    push @newline\n    call native ScriptRoot.Trace(string)\n    xor eax, eax\n";
    // The handler removes the data block's word and its arguments: e3 with three arguments ends in
    // "ret 16", c3 with none in "ret 4". A wrong count would leave the caller's stack shifted.
    text += "    ret " + std::to_string(4 * (arguments + 1)) + "\n";
    return text;
}

// A campaign that traces what it hears: "s N" for each step (N counts the steps in data word 2, which command 1
// saves), "c3", "c4", "c5 ARG", and "eN" with the arguments of every event 0 to 19.
std::string ProbeCampaignText()
{
    struct Entry
    {
        std::string label;
        int32_t arguments;
    };
    // The second number is how many arguments the handler receives and must match what the
    // campaign passes. Timer events 4 to 11 get none and custom events 12 to 19 get four.
    std::vector<Entry> entries = {{"c3", 0}, {"c4", 0}, {"c5", 1}, {"e0", 1}, {"e1", 2}, {"e2", 2}, {"e3", 3}};
    for (int32_t timer = 4; timer < 12; ++timer)
        entries.push_back({"e" + std::to_string(timer), 0});
    for (int32_t custom = 12; custom < 20; ++custom)
        entries.push_back({"e" + std::to_string(custom), 4});
    // The 16 bytes of data hold four words. The step counter is word 2, at byte offset 8.
    std::string text = "datasize 16\ndata\nspace: str \" \"\nnewline: str \"\\n\"\nts0: str \"s \"\n";
    for (const Entry& entry : entries)
        text += "t" + entry.label + ": str \"" + entry.label + "\"\n";
    text += "code\n    nop\n";
    // The data block's address is loaded from the stack a second time because the native call in
    // between may change eax.
    text += "s0: mov eax, [esp+4]\n    inc dword [eax+8]\n    push @ts0\n    call native ScriptRoot.Trace(string)\n"
            "    mov eax, [esp+4]\n    mov ecx, [eax+8]\n    push ecx\n    call native ScriptRoot.Trace(int)\n"
            "    push @newline\n    call native ScriptRoot.Trace(string)\n    xor eax, eax\n    ret 4\n";
    // Passes the counter's address and not its value, so the same command can both save the
    // counter and fill it in on a load.
    text += "c1: mov eax, [esp+4]\n    lea ecx, [eax+8]\n    push ecx\n"
            "    call native ScriptRoot.SerializeInt(int)\n    ret 4\n";
    for (const Entry& entry : entries)
        text += CampaignEntry(entry.label, entry.arguments);
    text += "state 0 s0\ncommand 1 c1\n";
    // The label's first letter picks the directive and the rest is the number: "c5" becomes
    // "command 5 c5" and "e12" becomes "event 12 e12".
    for (const Entry& entry : entries)
        text += (entry.label[0] == 'c' ? "command " : "event ") + entry.label.substr(1) + " " + entry.label + "\n";
    return text;
}

// A campaign whose step asks the profile to enable the campaign "end" (which the test's interface answers by
// closing the game) and traces "after" once that call has returned; command 4 traces "c4".
const char EnderText[] = R"(datasize 16
data
end: str "end"
after: str "after\n"
tc4: str "c4\n"
code
    nop
s0: push @end
    call native ScriptGlobal.EnableCampaign(string)
    push @after
    call native ScriptRoot.Trace(string)
    xor eax, eax
    ret 4
c4: push @tc4
    call native ScriptRoot.Trace(string)
    ret 4
state 0 s0
command 4 c4
)";

// The sound system as the campaign sees it: waves by name with their references, and what was played.
class RecordingSound : public CSoundService
{
public:
    // The count goes up with every WaveGet and down with every WaveRelease, so a number left above
    // 0 at the end is a reference somebody still holds.
    struct Wave
    {
        std::string name;
        int32_t refs = 0;
    };

    // The returned pointer is the address of a map entry. A std::map does not move its entries
    // when others are added, so it stays valid for later calls. A null name and the name "missing"
    // stand for a wave that cannot be found.
    void* WaveGet(const char* name) override
    {
        if (name == nullptr || std::string(name) == "missing")
            return nullptr;
        Wave& wave = waves[name];
        wave.name = name;
        ++wave.refs;
        return &wave;
    }
    // The entry stays in the map at 0 references, so its count can still be read after the last
    // release.
    void WaveRelease(void* wave) override
    {
        if (wave != nullptr)
            --static_cast<Wave*>(wave)->refs;
    }
    void PlayDialogSound(void* wave) override { played.push_back("dialog " + static_cast<Wave*>(wave)->name); }
    void PlaySoundOfKind(void* wave, int32_t kind) override
    {
        played.push_back("kind " + std::to_string(kind) + " " + static_cast<Wave*>(wave)->name);
    }
    // Looks the name up before indexing, because indexing a map with an unknown name would add an
    // entry.
    int32_t Refs(const std::string& name) { return waves.count(name) != 0 ? waves[name].refs : 0; }

    std::map<std::string, Wave> waves;
    std::vector<std::string> played;
};

// The profile's campaign lists; enabling the campaign "end" closes the game from inside the script's call.
class EndingInterface : public levelfiles::RecordingInterface
{
public:
    // The base class records the call first. Closing the game then happens while the script that
    // made the call is still on the stack, which is the situation the Ender tests need.
    void SetProfileCampaignState(const CStr& name, int32_t disabled) override
    {
        RecordingInterface::SetProfileCampaignState(name, disabled);
        if (std::string(name.c_str()) == "end")
            CGame::CloseGame();
    }
};

// Fixture with a running script system but no worlds unless a test adds them. Scripts are
// assembled from text and mounted as files, the campaign is driven with Step, and what it heard is
// read with Heard. Sounds and profile calls go to recorders in place of the real services.
class CampaignState : public levelfiles::LevelFilesFixture
{
protected:
    // Scripts and level are added before Mount so that the mounted files include them. The game
    // tick is a global, so it is put back to 0 here and again at the end.
    CampaignState()
    {
        AddEntry("Scripts\\Campaigns\\Probe.kco", TestGuid(1), 11, ScriptBytes(ProbeCampaignText()));
        AddEntry("Scripts\\Campaigns\\Ender.kco", TestGuid(2), 11, ScriptBytes(EnderText));
        AddLevel("m1", 3, 64, 64);
        Mount();
        g_nGameTick = 0;
    }
    // Closing the game here, while the recorders are still members, lets the campaign release its
    // waves and reach the profile before those objects are gone.
    ~CampaignState() override
    {
        CGame::CloseGame();
        g_nGameTick = 0;
    }

    // An assembler error shows up as a failed expectation with the assembler's message, and the
    // bytes are still returned so the constructor can finish.
    static std::vector<uint8_t> ScriptBytes(const std::string& source)
    {
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_TRUE(CKasAssembler().Assemble(source, "test", body, &problem)) << problem.c_str();
        return WriteBodyBytes(body);
    }

    // The lines the campaign traced since the last call.
    std::vector<std::string> Heard()
    {
        // One line arrives in pieces, since the script traces tag, space, number and newline in
        // separate calls. The pieces are joined first and cut at the newlines afterwards; text
        // after the last newline is dropped.
        std::string all;
        for (const std::string& piece : trace.Channel(5))
            all += piece;
        trace.Clear();
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = all.find('\n'); end != std::string::npos; end = all.find('\n', start))
        {
            lines.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // Used mainly with "s " to take out the step lines, which come with every step and would hide
    // the events a test looks for.
    static std::vector<std::string> Without(std::vector<std::string> lines, const std::string& prefix)
    {
        std::erase_if(lines, [&](const std::string& line) { return line.starts_with(prefix); });
        return lines;
    }
    // Calls the campaign's step directly, so worlds do not advance and a test can jump to whatever
    // tick it wants.
    static void Step(uint32_t tick)
    {
        g_nGameTick = tick;
        CampaignScriptStep(0);
    }

    // Returns the bytes the writer produced, which lets tests compare two states of the record as
    // a whole.
    static std::vector<uint8_t> Save()
    {
        scripttest::MemoryArchive archive;
        EXPECT_EQ(SaveCampaignState(*archive), 1);
        EXPECT_TRUE((*archive).IsGood());
        return archive.Close();
    }

    // A reference to the one record of the process, which a start, an end and a load all refill in
    // place, so it remains usable across them.
    CCampaignState& state = GetCampaignState();
    RecordingSound sound;
    TServiceInstall<CSoundService> installSound{&sound};
    EndingInterface profile;
    TServiceInstall<CInterfaceService> installProfile{&profile};
    // The script's Trace output arrives on channel 5, which Heard reads, so it has to be switched
    // on before a script runs.
    testsupport::TraceChannelOn channel{5};
    testsupport::TraceCapture trace;
};

TEST_F(CampaignState, AMissingScriptLeavesTheRecordResetWithoutCampaign)
{
    ASSERT_EQ(StartCampaignScript("Probe", 0, "x"), 1);
    // Sets fields to something other than their resting values, so the checks after the failed
    // start show a real reset and not values that were there all along.
    state.timerPeriods[2] = 10;
    state.currentMission[1] = 3;
    state.consoleEvent = 4;
    state.pendingLoads.Add({0, 0});
    Heard();

    EXPECT_EQ(StartCampaignScript("Nowhere", 0, "x"), 0);
    EXPECT_EQ(GetCampaignScript(), nullptr);
    EXPECT_EQ(Heard(), std::vector<std::string>{"c4"}) << "the running campaign ended";
    // 0x7FFFFFFF is the resting period of a timer: a number of ticks so long that it does not come
    // round in a game.
    for (uint32_t period : state.timerPeriods)
        EXPECT_EQ(period, 0x7FFFFFFFu);
    for (int32_t mission : state.currentMission)
        EXPECT_EQ(mission, -1);
    // A failed StartCampaignScript leaves the mask at 0. It is CGame::StartCampaign, called at the
    // end of this test, that brings it to 0xF, the four worlds.
    EXPECT_EQ(GetActiveWorldsMask(), 0u);
    EXPECT_EQ(state.consoleEvent, -1);
    EXPECT_EQ(state.startArgument, 0u);
    EXPECT_TRUE(state.pendingLoads.IsEmpty());
    EXPECT_EQ(StartCampaignScript(nullptr, 0, nullptr), 0);

    // The game flow's start leaves every world shown again after a failed start.
    EXPECT_EQ(CGame::StartCampaign("Nowhere", 0, 0), 1);
    EXPECT_EQ(CGame::GetCampaignKind(), -1);
    EXPECT_EQ(GetActiveWorldsMask(), 0xFu);
}

TEST_F(CampaignState, TheStartTextLivesInGuestMemoryUntilTheCampaignEnds)
{
    ASSERT_EQ(StartCampaignScript("Probe", 0, "Hard mode"), 1);
    ASSERT_NE(state.startArgument, 0u);
    CGuestMemory& memory = CScriptSandbox::Program().Memory();
    // The word the script receives is a guest address, so the text is read back through guest
    // memory.
    const std::optional<CStr> text = memory.ReadNarrow(state.startArgument);
    ASSERT_TRUE(text.has_value());
    EXPECT_STREQ(text->c_str(), "Hard mode");
    // A start sends command 3, then command 5 with the text's address, and then runs one step. The
    // address is cast to signed because the script traces it as an int.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"c3", "c5 " + std::to_string(static_cast<int32_t>(state.startArgument)),
                                                 "s 1"}));
    EXPECT_EQ(GetActiveWorldsMask(), 0u);
    EXPECT_EQ(GetCampaignScript()->GetWord1(), 0x10000);

    // The block's address is copied because ending the campaign clears the record, and the check
    // after it asks the guest heap whether that block has been freed.
    const uint32_t block = state.startArgumentBlock;
    EXPECT_NE(memory.BlockSize(block), 0u);
    EXPECT_EQ(EndCampaignScript(), 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"c4"});
    EXPECT_EQ(memory.BlockSize(block), 0u) << "the text went with the campaign";
    EXPECT_EQ(state.startArgument, 0u);
    EXPECT_EQ(GetActiveWorldsMask(), 0xFu);

    // Without a text the script's argument is 0.
    ASSERT_EQ(StartCampaignScript("Probe", 0, nullptr), 1);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"c3", "c5 0", "s 1"}));
}

TEST_F(CampaignState, TimersFireOnEveryTickTheirPeriodDivides)
{
    ASSERT_EQ(StartCampaignScript("Probe", 0, nullptr), 1);
    // Timer i raises event 4 + i, so timer 0 is heard as e4 and timer 7 as e11.
    state.timerPeriods[0] = 10;
    state.timerPeriods[1] = 0;          // off
    state.timerPeriods[5] = 0xFFFFFFFF; // a negative period from a script: a very long one
    state.timerPeriods[7] = 7;
    Heard();
    std::vector<std::string> fired;
    // Thirty ticks cover three rounds of period 10 and four of period 7, the last at 28. The
    // timers with periods 0 and 0xFFFFFFFF must stay silent throughout.
    for (uint32_t tick = 1; tick <= 30; ++tick)
    {
        Step(tick);
        for (const std::string& line : Without(Heard(), "s "))
            fired.push_back(std::to_string(tick) + ":" + line);
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"7:e11", "10:e4", "14:e11", "20:e4", "21:e11", "28:e11", "30:e4"}));
}

TEST_F(CampaignState, AConsoleValueIsSentOnceOnTheNextStep)
{
    ASSERT_EQ(StartCampaignScript("Probe", 0, nullptr), 1);
    Heard();
    // The step sends the value with event 0 and then sets it back to -1, which stands for no
    // value. That is why it is heard once.
    state.consoleEvent = 7;
    Step(1);
    EXPECT_EQ(Without(Heard(), "s "), std::vector<std::string>{"e0 7"});
    EXPECT_EQ(state.consoleEvent, -1);
    Step(2);
    EXPECT_TRUE(Without(Heard(), "s ").empty());
    state.consoleEvent = -1;
    Step(3);
    EXPECT_TRUE(Without(Heard(), "s ").empty());
    // 0 is a real value and must be sent, so a check for nonzero would be wrong here; -1 alone
    // means nothing is waiting.
    state.consoleEvent = 0;
    Step(4);
    EXPECT_EQ(Without(Heard(), "s "), std::vector<std::string>{"e0 0"});
}

TEST_F(CampaignState, TwoWorldsEndingInOneTickCloseInOrderAndDropTheDelayedSounds)
{
    ASSERT_EQ(StartCampaignScript("Probe", 0, nullptr), 1);
    AddWorlds(2);
    const int32_t missions[] = {4, 6};
    const int32_t results[] = {1, 0};
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        // Each world gets a host with its own mission and result, so the event lines show which
        // world they came from.
        CW* world = CGame::GetWorld(slot);
        auto* host = new CAIW(world, nullptr);
        host->m_nMissionNum = missions[slot];
        host->m_nMissionResult = results[slot];
        // The world's own host gives way to this one.
        if (world->m_script != nullptr)
            world->m_script->Release();
        // The world takes over the new host, so the old one has to be released before its pointer
        // is overwritten.
        world->m_script = host;
        state.currentMission[static_cast<size_t>(slot)] = missions[slot];
    }
    // Both worlds start out held, so the later checks can show that a request to end a world also
    // takes away its hold.
    state.heldWorlds = 0x3;
    ASSERT_TRUE(QueueCampaignSound(5, "Speech\\later", -1));
    // The requests are made for world 1 first and world 0 second. They are kept as bits, so the
    // step closes the worlds by slot and not in the order of the requests.
    RequestWorldEnd(CGame::GetWorld(1));
    RequestWorldEnd(CGame::GetWorld(0));
    EXPECT_EQ(GetWorldEndRequests(), 0x3u);
    EXPECT_EQ(state.heldWorlds, 0u);
    Heard();

    Step(1);
    // Events 1 and 2 both carry mission and result. World 0 is finished completely, with 4 and 1,
    // before world 1 follows with 6 and 0.
    EXPECT_EQ(Without(Heard(), "s "), (std::vector<std::string>{"e1 4 1", "e2 4 1", "e1 6 0", "e2 6 0"}));
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetWorld(1), nullptr);
    EXPECT_EQ(state.currentMission[0], -1);
    EXPECT_EQ(state.currentMission[1], -1);
    EXPECT_EQ(GetWorldEndRequests(), 0u);
    EXPECT_TRUE(state.delayedSounds.IsEmpty());
    EXPECT_TRUE(sound.played.empty()) << "dropped, not played";
}

TEST_F(CampaignState, DelayedSoundsPlayAfterTheirDelayAndTakeOnePreloadedReference)
{
    // Preloading the same name twice makes two entries and takes two references, and they are used
    // up one at a time.
    ASSERT_TRUE(PreloadCampaignWave("Speech\\hello"));
    ASSERT_TRUE(PreloadCampaignWave("Speech\\hello"));
    EXPECT_FALSE(PreloadCampaignWave("missing"));
    EXPECT_EQ(state.preloadedWaves.GetSize(), 2);
    // The arguments are delay, wave name and kind, where kind -1 plays as a dialog sound. A delay
    // of 0 plays on the next step and a delay of 3 on the fourth.
    ASSERT_TRUE(QueueCampaignSound(0, "Speech\\hello", -1));
    ASSERT_TRUE(QueueCampaignSound(3, "Effects\\bell", 4));
    // A wave that cannot be found is still accepted into the queue; when its turn comes it plays
    // nothing and is dropped.
    ASSERT_TRUE(QueueCampaignSound(0, "missing", 2));

    std::vector<std::string> played;
    for (uint32_t tick = 1; tick <= 5; ++tick)
    {
        Step(tick);
        for (const std::string& line : sound.played)
            played.push_back(std::to_string(tick) + ": " + line);
        sound.played.clear();
    }
    EXPECT_EQ(played, (std::vector<std::string>{"1: dialog Speech\\hello", "4: kind 4 Effects\\bell"}));
    EXPECT_TRUE(state.delayedSounds.IsEmpty());
    // Playing the dialog sound used up one of its two preloaded entries.
    EXPECT_EQ(state.preloadedWaves.GetSize(), 1);
    EXPECT_EQ(sound.Refs("Speech\\hello"), 1) << "one preloaded reference left";
    // The bell was not preloaded, so the reference taken for playing it had to be given back
    // afterwards.
    EXPECT_EQ(sound.Refs("Effects\\bell"), 0);

    // The end of the campaign lets go of the rest.
    EndCampaignScript();
    // The remaining preloaded reference belongs to the campaign and goes when the campaign ends.
    EXPECT_EQ(sound.Refs("Speech\\hello"), 0);
    EXPECT_TRUE(state.preloadedWaves.IsEmpty());
}

TEST_F(CampaignState, TheSoundQueuesStopAtTheirCaps)
{
    // No step runs in this test, so the queue fills up to its limit without anything leaving it.
    for (int32_t i = 0; i < CCampaignState::MaxDelayedSounds; ++i)
        ASSERT_TRUE(QueueCampaignSound(100, "Speech\\a", -1));
    for (int32_t i = 0; i < CCampaignState::MaxPreloadedWaves; ++i)
        ASSERT_TRUE(PreloadCampaignWave("Speech\\b"));
    EXPECT_FALSE(QueueCampaignSound(0, "Speech\\a", -1));
    EXPECT_FALSE(PreloadCampaignWave("Speech\\b"));
    EXPECT_EQ(state.delayedSounds.GetSize(), CCampaignState::MaxDelayedSounds);
    EXPECT_EQ(state.preloadedWaves.GetSize(), CCampaignState::MaxPreloadedWaves);
    // The count equals the number of entries, which shows that the refused preload did not keep a
    // reference of its own.
    EXPECT_EQ(sound.Refs("Speech\\b"), CCampaignState::MaxPreloadedWaves);
    ClearCampaignQueues();
    EXPECT_EQ(sound.Refs("Speech\\b"), 0);
    EXPECT_TRUE(state.delayedSounds.IsEmpty());
}

TEST_F(CampaignState, ReservingAMissionGrowsTheTableWithEmptyEntriesUpToItsCap)
{
    // The argument is a mission's index and not a count: index 1 makes two entries and index 5
    // makes six.
    ASSERT_TRUE(ReserveCampaignMission(1));
    state.missions[0].scriptName = "First";
    state.missions[1].values[2] = 9;
    ASSERT_TRUE(ReserveCampaignMission(5));
    ASSERT_EQ(state.missions.GetSize(), 6);
    EXPECT_STREQ(state.missions[0].scriptName.c_str(), "First");
    EXPECT_EQ(state.missions[1].values[2], 9);
    // Entries 2 to 4 were passed over by the jump from two entries to six, so they must be
    // completely empty and not hold leftover memory.
    for (int32_t i = 2; i <= 4; ++i)
    {
        const CCampaignMission& entry = state.missions[i];
        EXPECT_TRUE(entry.scriptName.IsEmpty() && entry.levelName.IsEmpty() && entry.title.IsEmpty()) << i;
        EXPECT_EQ(entry.flags, 0u);
        EXPECT_EQ(entry.groupMask, 0);
        EXPECT_TRUE(std::all_of(entry.values.begin(), entry.values.end(), [](int32_t v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(entry.extras.begin(), entry.extras.end(), [](int32_t v) { return v == 0; }));
    }
    EXPECT_TRUE(ReserveCampaignMission(3));
    EXPECT_EQ(state.missions.GetSize(), 6) << "never shrunk";
    // The table holds at most 1,024 missions, so 1023 is the highest index. 1024 is the first one
    // refused, and a huge index must fail before anything is allocated.
    for (const int32_t index : {-1, 1024, 2000000000})
    {
        EXPECT_FALSE(ReserveCampaignMission(index)) << index;
        EXPECT_EQ(state.missions.GetSize(), 6) << index;
    }
    EXPECT_TRUE(ReserveCampaignMission(1023));
    EXPECT_EQ(state.missions.GetSize(), 1024);
}

TEST_F(CampaignState, MessagesAndCustomEventsReachOnlyARunningCampaign)
{
    // No campaign runs yet, so both calls have nobody to reach and must pass without effect.
    NotifyCampaign(1, 2, 3);
    RaiseCampaignCustomEvent(0, 1, 2, 3, 4);
    EXPECT_TRUE(Heard().empty());
    ASSERT_EQ(StartCampaignScript("Probe", 0, nullptr), 1);
    Heard();
    // A notification arrives as event 3 with its three values. Custom event n arrives as event 12
    // + n, so 3 becomes e15, while 8 would be 20, one past the last.
    NotifyCampaign(2, -5, 7);
    RaiseCampaignCustomEvent(3, 1, 2, 3, 4);
    RaiseCampaignCustomEvent(8, 1, 2, 3, 4); // event 20: the campaign class has none
    EXPECT_EQ(Heard(), (std::vector<std::string>{"e3 2 -5 7", "e15 1 2 3 4"}));
}

TEST_F(CampaignState, SwitchingWorldsOffCancelsTheProductionsThere)
{
    AddWorlds(3);
    for (int32_t number : {0, 5})
        ASSERT_NE(CreateGamePlayer(number, number, 0, 2, 0, 0, nullptr), nullptr);
    // Drops the calls recorded while the worlds and sides were made, so what remains comes from
    // the mask alone.
    calls.Clear();
    // 0x5 is binary 101: worlds 0 and 2 stay on and world 1 goes off. Productions are cancelled
    // for each side that has a player there, which is why players 0 and 5 both appear.
    ApplyActiveWorldsMask(0x5);
    EXPECT_EQ(GetActiveWorldsMask(), 0x5u);
    EXPECT_EQ(IsWorldActive(0), 1u);
    EXPECT_EQ(IsWorldActive(1), 0u);
    // The answer is the world's own bit, so world 2 gives 4. Callers should test for nonzero and
    // not compare with 1.
    EXPECT_EQ(IsWorldActive(2), 4u);
    EXPECT_EQ(IsWorldActive(-1), 0u);
    // World 40 is beyond the 32 bits of the mask. It has to be refused before shifting, because a
    // shift that wide is undefined in C++.
    EXPECT_EQ(IsWorldActive(40), 0u);
    // World 1 is off (and worlds 3 and up have no sides).
    EXPECT_EQ(calls.Matching("CPlayer::CancelBuildingProductions"),
              (std::vector<std::string>{"CPlayer::CancelBuildingProductions 0",
                                        "CPlayer::CancelBuildingProductions 5"}));
    calls.Clear();
    // Switches every world off through the plain setter, where cancelling would be most visible if
    // it took place.
    SetActiveWorldsMask(0);
    EXPECT_TRUE(calls.Matching("CPlayer::CancelBuildingProductions").empty()) << "storing the mask does no more";
}

TEST_F(CampaignState, ANativeEndingTheGameFromInsideTheCampaignsCallWaitsForItToReturn)
{
    // The enable call reaches the profile only during a game, so this state is what lets the
    // script's first step close the game.
    CGame::WriteState(CGame::StateCampaign);
    ASSERT_EQ(StartCampaignScript("Ender", 0, nullptr), 1);
    EXPECT_EQ(GetCampaignScript(), nullptr) << "its first step ended the game";
    // "c4" comes before "after": the campaign hears its end while its own step is still waiting
    // for the native to return, and the step then runs on to its last line. The script's code and
    // data must therefore outlive the record's pointer to it.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"c4", "after"}));

    CGame::WriteState(CGame::StateFrontEnd);
    ASSERT_EQ(StartCampaignScript("Ender", 0, nullptr), 1);
    ASSERT_NE(GetCampaignScript(), nullptr) << "outside a game the profile is left alone";
    CGame::WriteState(CGame::StateCampaign);
    // Timer 0 and the console value are both due on this step. They are sent after the script's
    // own step, so by then the campaign is already gone.
    state.timerPeriods[0] = 1;
    state.consoleEvent = 3;
    Heard();
    Step(1);
    EXPECT_EQ(GetCampaignScript(), nullptr);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"c4", "after"})) << "no event went to the ended campaign";
    // The mark for a running call must be taken down even though the campaign ended inside it;
    // otherwise later ends would keep waiting.
    EXPECT_FALSE(CampaignCall::IsRunning());
}

TEST_F(CampaignState, ASavedCampaignComesBackWholeAndGoesOnWhereItWas)
{
    ASSERT_EQ(StartCampaignScript("Probe", 0, "start"), 1);
    // The start ran step 1 and these two calls run steps 2 and 3, so the saved counter is 3.
    Step(1);
    Step(2);
    // Index 2 makes three missions. Mission 1 stays empty, so the save also covers an empty entry
    // between filled ones.
    ASSERT_TRUE(ReserveCampaignMission(2));
    state.missions[0].scriptName = "Missions\\One";
    state.missions[0].levelName = "Level1";
    state.missions[0].title = CWStr(u"First mission");
    state.missions[0].flags = 0x23;
    state.missions[0].groupMask = -2;
    state.missions[0].values = {1, 2, 3, 4, 5};
    state.missions[2].extras = {-1, 6, -1, 8};
    state.value = -7;
    state.stage = 200;
    state.timerPeriods[3] = 10;
    state.consoleEvent = 7;
    state.activeWorlds = 0x5;
    state.endRequests = 0x2;
    state.heldWorlds = 0x8;
    state.currentMission = {2, -1, 0, -1};
    state.pendingLoads.Add({1, 2});
    ASSERT_TRUE(QueueCampaignSound(3, "Speech\\a", -1));
    ASSERT_TRUE(QueueCampaignSound(0, "Effects\\b", 6));
    state.stringSlots.Add(CStr("one"));
    state.stringSlots.Add(CStr());
    // Taken before the save to show that the load restores the bare word and does not place the
    // text again under a new address.
    const uint32_t argument = state.startArgument;
    // The bytes are kept for two purposes: the load below reads them, and a second save is
    // compared with them.
    const std::vector<uint8_t> first = Save();
    Heard();

    scripttest::MemoryArchive reader(&first);
    ASSERT_EQ(LoadCampaignState(*reader), 1);
    ASSERT_TRUE((*reader).IsGood());
    EXPECT_EQ(Heard(), std::vector<std::string>{"c4"}) << "the replaced campaign ended; the loaded one got no 3 or 5";
    ASSERT_NE(GetCampaignScript(), nullptr);
    EXPECT_EQ(GetCampaignScript()->GetWord1(), 0x10000);
    ASSERT_EQ(state.missions.GetSize(), 3);
    EXPECT_STREQ(state.missions[0].scriptName.c_str(), "Missions\\One");
    EXPECT_STREQ(state.missions[0].levelName.c_str(), "Level1");
    EXPECT_TRUE(state.missions[0].title == CWStr(u"First mission"));
    EXPECT_EQ(state.missions[0].flags, 0x23u);
    EXPECT_EQ(state.missions[0].groupMask, -2);
    EXPECT_EQ(state.missions[0].values, (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(state.missions[2].extras, (std::array<int32_t, 4>{-1, 6, -1, 8}));
    EXPECT_EQ(state.value, -7);
    EXPECT_EQ(state.stage, 200);
    EXPECT_EQ(state.timerPeriods[3], 10u);
    EXPECT_EQ(state.timerPeriods[4], 0x7FFFFFFFu);
    EXPECT_EQ(state.consoleEvent, 7);
    EXPECT_EQ(GetActiveWorldsMask(), 0x5u);
    EXPECT_EQ(state.endRequests, 0x2u);
    EXPECT_EQ(state.heldWorlds, 0x8u);
    EXPECT_EQ(state.startArgument, argument) << "the word as it was";
    EXPECT_EQ(state.currentMission, (std::array<int32_t, 4>{2, -1, 0, -1}));
    ASSERT_EQ(state.pendingLoads.GetSize(), 1);
    // The entry was added as {1, 2}, so this also fixes the order of its fields: world first, then
    // mission.
    EXPECT_EQ(state.pendingLoads[0].world, 1);
    EXPECT_EQ(state.pendingLoads[0].mission, 2);
    ASSERT_EQ(state.delayedSounds.GetSize(), 2);
    EXPECT_EQ(state.delayedSounds[0].delay, 3);
    EXPECT_STREQ(state.delayedSounds[1].waveName.c_str(), "Effects\\b");
    EXPECT_EQ(state.delayedSounds[1].kind, 6);
    ASSERT_EQ(state.stringSlots.GetSize(), 2);
    EXPECT_STREQ(state.stringSlots[0].c_str(), "one");

    // Catches what the single checks above leave out: a field that was lost or changed on loading
    // would alter the bytes.
    EXPECT_EQ(Save(), first) << "save, load, save: the same bytes";
    // The record came back with a request to end world 1. It is cleared so that the step below is
    // heard without events of a world's end.
    state.endRequests = 0;
    Step(30);
    // The counter goes on from 3 to 4. Timer 3 with period 10 is due at tick 30 as event 7, and
    // the waiting console value 7 follows as event 0.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"s 4", "e7", "e0 7"})) << "the loaded script counts on";
}

// The fuzz target's seeds are this writer's bytes; TARNHELVE_WRITE_SEEDS=1 writes them again.
TEST_F(CampaignState, TheFuzzSeedsAreTheWritersBytes)
{
    // Saved before any campaign starts, so this seed is the record at rest.
    const std::vector<uint8_t> none = Save();
    ASSERT_EQ(StartCampaignScript("Probe", 0, "seed"), 1);
    ASSERT_TRUE(ReserveCampaignMission(1));
    state.missions[0].scriptName = "One";
    state.missions[0].levelName = "Level";
    state.missions[0].title = CWStr(u"Title");
    state.timerPeriods[1] = 4;
    state.startArgument = 0x00100000; // where the text lies depends on what the guest heap held before
    state.currentMission[0] = 0;
    // Mission 1 exists because two entries were reserved above, so the pending load is one the
    // reader accepts.
    state.pendingLoads.Add({1, 1});
    ASSERT_TRUE(QueueCampaignSound(2, "Speech\\a", -1));
    state.stringSlots.Add(CStr("slot"));
    const std::vector<uint8_t> running = Save();
    testsupport::ExpectCorpusSeeds("fuzz_campaign_state", {{"no_campaign", none}, {"running_campaign", running}});
}

// A single game on a 64 x 64 mission with the campaign running above it, saved into the profile's save folder of the
// test's output folder.
class CampaignGame : public CampaignState
{
protected:
    // The save clock and the generator of new ids are fixed before anything is saved, since a real
    // time or a random id would make two saves of the same game differ. The final Heard discards
    // the lines of the campaign's start.
    CampaignGame()
    {
        RegisterLogicClasses(CClassRegistry::Program());
        SetSaveClock(&CampaignSaveClock);
        SeedNewGuid(145);
        EXPECT_EQ(StartMissionByName("m1"), 1);
        EXPECT_EQ(StartCampaignScript("Probe", 0, "start"), 1);
        Heard();
    }
    // Runs before the base class closes the game, so clock and ids are back to normal by the time
    // the next test begins.
    ~CampaignGame() override
    {
        SetSaveClock(nullptr);
        UnseedNewGuid();
    }

    static CSystemTime CampaignSaveClock()
    {
        CSystemTime time;
        time.year = 2026;
        time.month = 12;
        time.day = 17;
        return time;
    }
    // A save name uses backslashes, so they are turned into slashes to open the file below the
    // output folder. A file that cannot be opened gives an empty vector.
    std::vector<uint8_t> FileBytes(int32_t number)
    {
        std::string path = (m_dir.Path() / "out").string() + "/";
        const CStr name = MakeSaveName(number);
        for (const char* c = name.c_str(); *c != '\0'; ++c)
            path += *c == '\\' ? '/' : *c;
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A file time of 0 stands for a file that is not there.
    bool Exists(int32_t number) { return m_fs.GetFileTime(MakeSaveName(number)) != 0; }

    CGuid m_id = TestGuid(145);
};

TEST_F(CampaignGame, ASavedGameKeepsTheCampaignAndSavesTheSameBytesAgain)
{
    Step(1);
    ASSERT_TRUE(ReserveCampaignMission(1));
    state.missions[1].scriptName = "Two";
    state.stage = 3;
    state.timerPeriods[0] = 2;
    state.pendingLoads.Add({0, 1});
    // Description and game id are the same in both saves of this test, so the file name is the one
    // thing that differs, and it must not find its way into the bytes.
    ASSERT_EQ(CGame::SaveGame(MakeSaveName(1), u"Mid", 0, 0, &m_id, 0), 1);
    const std::vector<uint8_t> first = FileBytes(1);
    Heard();

    // Loads over the running campaign, which has to be told of its end before the loaded record
    // takes its place.
    ASSERT_EQ(CGame::LoadGame(MakeSaveName(1), 0, 0, 0), 1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"c4"}) << "the replaced campaign ended; the loaded one got no 3 or 5";
    ASSERT_NE(GetCampaignScript(), nullptr);
    EXPECT_EQ(state.stage, 3);
    EXPECT_STREQ(state.missions[1].scriptName.c_str(), "Two");
    ASSERT_EQ(CGame::SaveGame(MakeSaveName(2), u"Mid", 0, 0, &m_id, 0), 1);
    EXPECT_EQ(FileBytes(2), first);
}

TEST_F(CampaignGame, TheStateHashCoversTheCampaign)
{
    const uint64_t start = ComputeStateHash();
    ASSERT_NE(start, 0u);
    // Each entry changes one part of the record. The order matters for new entries: the changes
    // pile up on one another, and the pending load for mission 0 comes after the entry that
    // creates that mission. The last one runs the script once, which raises the counter in the
    // script's own data, so that data must be hashed too.
    const std::vector<std::pair<const char*, void (*)(CCampaignState&)>> changes = {
        {"value", [](CCampaignState& s) { s.value = 1; }},
        {"mission", [](CCampaignState&) { ReserveCampaignMission(0); }},
        {"timer", [](CCampaignState& s) { s.timerPeriods[7] = 3; }},
        {"console", [](CCampaignState& s) { s.consoleEvent = 2; }},
        {"masks", [](CCampaignState& s) { s.heldWorlds = 4; }},
        {"argument", [](CCampaignState& s) { s.startArgument = 5; }},
        {"current", [](CCampaignState& s) { s.currentMission[3] = 0; }},
        {"stage", [](CCampaignState& s) { s.stage = 6; }},
        {"load", [](CCampaignState& s) { s.pendingLoads.Add({0, 0}); }},
        {"sound", [](CCampaignState&) { QueueCampaignSound(1, "x", -1); }},
        {"slot", [](CCampaignState& s) { s.stringSlots.Add(CStr("x")); }},
        {"script", [](CCampaignState&) { GetCampaignScript()->Step(); }},
    };
    // Every hash is compared with the one just before it and not with the first, so a change has
    // to differ from what the earlier ones left behind.
    uint64_t before = start;
    for (const auto& [what, change] : changes)
    {
        change(state);
        const uint64_t after = ComputeStateHash();
        EXPECT_NE(after, before) << what;
        before = after;
    }
}

TEST_F(CampaignGame, ASaveRequestIsServedOnceOnTheNextTick)
{
    // Both requests are set together and served by a single call, which clears them and the
    // restart description.
    state.restartSaveRequest = 1;
    state.restartSaveDescription = CWStr(u"Start");
    state.endMissionSaveRequest = 1;
    state.endMissionSaveNumber = 3;
    CampaignPendingActions();
    EXPECT_EQ(state.restartSaveRequest, 0);
    EXPECT_EQ(state.endMissionSaveRequest, 0);
    EXPECT_TRUE(state.restartSaveDescription.IsEmpty());
    EXPECT_TRUE(Exists(999999));
    // The mission save's number is 40000 plus the requested one, so 3 gives 40003. The restart
    // save has the fixed number 999999.
    EXPECT_TRUE(Exists(40003));

    // A number that would land on the restart save, or past six digits, saves nothing.
    for (const int32_t number : {959999, 2000000000, -40001})
    {
        // The restart save of the first part exists at this point. It is removed so that finding
        // it afterwards would mean this round wrote it.
        CSWDFileSystem::Instance().DeleteFile(MakeSaveName(999999));
        state.endMissionSaveRequest = 1;
        // 959999 + 40000 is exactly 999999, 2000000000 + 40000 has ten digits, and -40001 + 40000
        // is -1. The request is still cleared each time, so a refused number is not tried again on
        // the next tick.
        state.endMissionSaveNumber = number;
        CampaignPendingActions();
        EXPECT_EQ(state.endMissionSaveRequest, 0);
        EXPECT_FALSE(Exists(999999)) << number;
    }
}

// Bytes of the campaign's record written by hand.
class RecordBytes
{
public:
    // Writes the lowest byte first, so 0x1234 becomes 34 12 00 00. Returning the object lets
    // fields be chained in the order of the record.
    RecordBytes& U32(uint32_t value)
    {
        for (int32_t shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    // Used for one UTF-16 unit of a title, again with the low byte first.
    RecordBytes& U16(uint16_t value)
    {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    // The length in bytes comes first and no zero byte follows the text.
    RecordBytes& Text(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }

    std::vector<uint8_t> bytes;
};

// The defaults describe a record the loader accepts, so a test changes a single field and knows
// what caused a failure. World 3 is the last of the four worlds and mission 0 the only mission,
// both at the edge of what is allowed.
struct RecordShape
{
    uint32_t missions = 1;
    uint32_t missionStep = 0;
    std::string scriptName = "M";
    uint32_t loads = 1;
    uint32_t loadWorld = 3;
    uint32_t loadMission = 0;
    uint32_t sounds = 1;
    std::string waveName = "W";
    uint32_t slots = 1;
    size_t cut = 0; // bytes taken off the end
};

// Writes the fields in the order the loader reads them, so a change of the format has to be made
// here as well. Elements follow a count only when it is 1. With a count such as 1025 nothing
// stands behind it, and the loader has to refuse the number itself.
std::vector<uint8_t> HandMadeRecord(const RecordShape& shape)
{
    RecordBytes out;
    out.U32(11);                                   // value word
    // An array is written as its count followed by its growth step.
    out.U32(shape.missions).U32(shape.missionStep); // mission table
    if (shape.missions == 1)
    {
        out.Text(shape.scriptName).Text("L").U32(1).U16('T'); // names, title of one unit
        out.U32(0x12).U32(3);                                  // flags, group mask
        // Nine words for two arrays: 1 to 5 fill the mission's five values and 6 to 9 its four
        // extras, so values[4] is 5 and extras[3] is 9.
        for (uint32_t value = 1; value <= 9; ++value)
            out.U32(value);
    }
    // All eight timers rest except timer 2, whose period of 5 shows that the words land at the
    // right index.
    for (int32_t timer = 0; timer < 8; ++timer)
        out.U32(timer == 2 ? 5 : 0x7FFFFFFF);
    out.U32(0xFFFFFFFF);                  // console event value
    out.U32(0);                           // no campaign script
    // In order: active worlds 0 and 1, an end request for world 0, and no held worlds.
    out.U32(0x3).U32(0x1).U32(0x0);       // masks
    out.U32(0x1234);                      // start argument
    // The current mission of each of the four worlds: mission 0 in world 0 and none, written as
    // -1, in the others.
    out.U32(0).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
    out.U32(9);                           // stage
    out.U32(shape.loads).U32(0);
    if (shape.loads == 1)
        out.U32(shape.loadWorld).U32(shape.loadMission);
    out.U32(shape.sounds).U32(0);
    // One delayed sound: a delay of 2, the wave name, and kind -1.
    if (shape.sounds == 1)
        out.U32(2).Text(shape.waveName).U32(0xFFFFFFFF);
    out.U32(shape.slots).U32(0);
    if (shape.slots == 1)
        out.Text("slot");
    // Shortens the record from the end. A cut of 2 leaves the last slot's length at 4 with just
    // "sl" behind it, so the reader runs out in the middle of the text.
    out.bytes.resize(out.bytes.size() - shape.cut);
    return out.bytes;
}

TEST_F(CampaignState, AHandMadeRecordLoadsFieldByField)
{
    // The record at rest, kept for the comparison at the end of the test.
    const std::vector<uint8_t> fresh = Save();
    // The growth step is set to 7 so that it can be told from the default of 0, both in the array
    // and in the bytes written again.
    const std::vector<uint8_t> bytes = HandMadeRecord({.missionStep = 7});
    scripttest::MemoryArchive reader(&bytes);
    ASSERT_EQ(LoadCampaignState(*reader), 1);
    ASSERT_TRUE((*reader).IsGood());
    // The script word is 0, so the rest of the record has to load without a campaign behind it.
    EXPECT_EQ(GetCampaignScript(), nullptr);
    EXPECT_EQ(state.value, 11);
    ASSERT_EQ(state.missions.GetSize(), 1);
    EXPECT_STREQ(state.missions[0].scriptName.c_str(), "M");
    EXPECT_TRUE(state.missions[0].title == CWStr(u"T"));
    EXPECT_EQ(state.missions[0].flags, 0x12u);
    EXPECT_EQ(state.missions[0].values[4], 5);
    EXPECT_EQ(state.missions[0].extras[3], 9);
    EXPECT_EQ(state.timerPeriods[2], 5u);
    EXPECT_EQ(GetActiveWorldsMask(), 0x3u);
    EXPECT_EQ(state.endRequests, 0x1u);
    EXPECT_EQ(state.startArgument, 0x1234u);
    EXPECT_EQ(state.stage, 9);
    EXPECT_EQ(state.pendingLoads[0].world, 3);
    EXPECT_EQ(state.delayedSounds[0].kind, -1);
    EXPECT_STREQ(state.stringSlots[0].c_str(), "slot");
    EXPECT_EQ(state.missions.GetGrowBy(), 7);
    EXPECT_EQ(Save(), bytes) << "written back as read";

    // Its end leaves nothing of it behind, growth steps included, for the next game's saves and state hash.
    EndCampaignScript();
    // Compares the bytes and not the visible fields, because a growth step that stayed at 7 would
    // be seen nowhere else.
    EXPECT_EQ(Save(), fresh);
}

TEST_F(CampaignState, ADamagedRecordFailsTheLoadWithoutGrowingAnything)
{
    // The last field is the stream state the loader must leave behind. A value of -1 means the
    // test asks only that the stream has failed, without saying how.
    struct Case
    {
        const char* what;
        RecordShape shape;
        int32_t state;
    };
    // One character over the longest name the reader takes.
    const std::string longName(1025, 'n');
    // Each row spoils one field. Counts go just past their limits (1,025, 65 and 4,097) or far
    // beyond them, the growth step 0xFFFFFFFE is -2 when read as signed, and the pending loads
    // name world 4 of 0 to 3 and mission 1 in a table of one.
    std::vector<Case> cases = {
        {"1,025 missions", {.missions = 1025}, CStream::StateNotAllowed},
        {"2,000,000,000 missions", {.missions = 2000000000}, CStream::StateNotAllowed},
        {"a bad growth step", {.missionStep = 0xFFFFFFFE}, CStream::StateNotAllowed},
        {"a script name too long", {.scriptName = longName}, CStream::StateNotAllowed},
        {"65 pending loads", {.loads = 65}, CStream::StateNotAllowed},
        {"a load for world 4", {.loadWorld = 4}, CStream::StateNotAllowed},
        {"a load for a mission outside the table", {.loadMission = 1}, CStream::StateNotAllowed},
        {"4,097 delayed sounds", {.sounds = 4097}, CStream::StateNotAllowed},
        {"a wave name too long", {.waveName = longName}, CStream::StateNotAllowed},
        {"more slots than bytes", {.slots = 1000}, CStream::StateNotAllowed},
        {"cut inside the last slot", {.cut = 2}, -1},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = HandMadeRecord(c.shape);
        scripttest::MemoryArchive reader(&bytes);
        LoadCampaignState(*reader);
        EXPECT_FALSE((*reader).IsGood()) << c.what;
        if (c.state >= 0)
        {
            EXPECT_EQ((*reader).GetState(), c.state) << c.what;
        }
        // An element read before the damage may still be there, but no array may have grown to the
        // size the record announced.
        EXPECT_LE(state.missions.GetSize(), 1) << c.what;
        EXPECT_LE(state.pendingLoads.GetSize(), 1) << c.what;
        EXPECT_LE(state.delayedSounds.GetSize(), 1) << c.what;
        // Clears what the failed load left, so the next case starts from the record at rest.
        EndCampaignScript();
    }
    // Over-long names are written empty, so a saved game always reads back.
    ASSERT_TRUE(ReserveCampaignMission(0));
    // Puts the over-long name straight into the table, since the loader would not have let it in.
    // The writer then has to deal with it.
    state.missions[0].scriptName = CStr(longName.c_str());
    const std::vector<uint8_t> bytes = Save();
    scripttest::MemoryArchive reader(&bytes);
    ASSERT_EQ(LoadCampaignState(*reader), 1);
    EXPECT_TRUE((*reader).IsGood());
    EXPECT_TRUE(state.missions[0].scriptName.IsEmpty());
}

} // namespace
