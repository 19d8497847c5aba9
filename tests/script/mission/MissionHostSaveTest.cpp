// The saved form of the world script host: a full round trip to the same bytes, what a load restores and raises,
// and what a damaged record is refused or read as.
#include "script/mission/CAIW.h"

#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "objects/ClassIds.h"
#include "platform/Environment.h"
#include "players/CPlayer.h"
#include "tests/script/mission/MissionHostArchive.h"
#include "tests/script/mission/MissionHostFixture.h"
#include "tests/support/CorpusSeeds.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace missiontest
{
namespace
{

CGuid Guid(uint32_t first)
{
    CGuid guid;
    guid.data1 = first;
    guid.data2 = 0x1234;
    guid.data4[7] = 0xEE;
    return guid;
}

class MissionHostSave : public MissionHost
{
protected:
    ~MissionHostSave() override
    {
        if (host != nullptr)
            host->Release();
        for (CPlayer* player : players)
            player->Release();
    }

    // A host of `home` with every saved field set to a value of its own, players 1 and 6 of that world. Its script's
    // module is held by the script alone, as a loaded one is.
    void MakeFullHost()
    {
        CCompiledScript* own = scripttest::BuildModule(ProbeModuleText());
        host = new CAIW(&home, CScriptInstance::Create(own, nullptr));
        CCompiledScript::Release(own);
        for (int32_t number : {1, 6})
        {
            auto* player = new CPlayer();
            player->SetWorld(&home);
            players.push_back(player);
            host->SetPlayerEntry(number, player);
        }
        host->S(0);
        host->SetTimer(0, 5);
        host->SetTimer(6, 40);
        host->m_aBriefingTexts.Add(CWStr(u"Hold the ford"));
        host->m_aBriefingTexts.Add(CWStr());
        host->m_aBriefingTexts.SetSize(2, 4321);
        host->m_aBriefingNames.Add(CStr("ford"));
        host->m_aBriefingNames.Add(CStr("bridge"));
        host->m_dwSoundFlags = 0xC;
        host->m_dwInterfaceOptions = 0x1ABCDEF;
        host->m_nMissionResult = 0;
        host->m_nMissionNum = 4;
        host->m_rcGame = CInt4(1, 2, 60, 61);
        host->m_rcLimitedStep = CInt4(-3, 4, 5, 6);
        host->m_wLimitedStep = 0x8001;
        host->m_aSaveTalkDialogs.Add(Guid(7));
        host->m_aSaveTalkDialogs.Add(Guid(8));
        host->m_aDialogsTitles.Add(CWStr(u"Ferryman"));
        host->m_aDialogsTexts.Add(CWStr(u"Who goes there?"));
        host->m_currSaveTalkDialog = Guid(0xC0FFEE);
        host->m_dialogsParagraph = CWStr(u"one two");
        host->m_bDialogsTextOpen = 1;
        host->m_wRevealedIFF = 0x9;
        ClearProbeLog(host->GetScriptInstance());
    }

    CSavedWorld home;
    CAIW* host = nullptr;
    std::vector<CPlayer*> players;
};

TEST_F(MissionHostSave, AFullHostSavesLoadsAndSavesToTheSameBytes)
{
    MakeFullHost();
    // A game's save defines the sides (and their world) ahead of the worlds' hosts.
    const std::vector<CSerializable*> sides = {&home, players[0], players[1]};
    const std::vector<uint8_t> first = SaveHost(host, sides);
    Loaded loaded;
    LoadHost(first, loaded, 3);
    ASSERT_TRUE(loaded.good);
    ASSERT_NE(loaded.host, nullptr);
    ASSERT_EQ(loaded.before.size(), 3u);
    const std::vector<uint8_t> second =
        SaveHost(loaded.host, {loaded.before[0], loaded.before[1], loaded.before[2]});
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
    EXPECT_EQ(second, first) << "first difference at " << (differ.first - first.begin()) << " of " << first.size();

    CAIW& back = *loaded.host;
    ASSERT_NE(back.GetScriptInstance(), nullptr);
    EXPECT_EQ(back.GetScriptInstance()->GetObject(), &back);
    // Nothing is raised on loading: the log the script saved empty stays empty.
    EXPECT_EQ(ProbeLog(back.GetScriptInstance()), Log{});
    EXPECT_EQ(back.GetTimer(0), 5);
    EXPECT_EQ(back.GetTimer(6), 40);
    EXPECT_EQ(back.GetTimer(1), CAIW::TimerOff);
    EXPECT_EQ(back.m_nMissionNum, 4);
    EXPECT_EQ(back.m_bStepped, 1);
    EXPECT_EQ(back.m_wRevealedIFF, 0x9);
    EXPECT_EQ(back.m_aBriefingTexts.GetGrowBy(), 4321);
    EXPECT_EQ(back.m_dialogsParagraph.GetLength(), 7);
    ASSERT_NE(back.GetPlayerEntry(6), nullptr);
    EXPECT_EQ(back.GetPlayerEntry(6)->GetWorld(), back.GetWorld());
    EXPECT_EQ(back.HasDialogsTexts(), 1);

    // The loaded host goes on where the saved one stopped: its timer of period 5 fires on world tick 10.
    back.GetWorld()->m_tickCount = 10;
    back.S(0);
    EXPECT_EQ(ProbeLog(back.GetScriptInstance()), (Log{StepEntry, 0}));
}

TEST_F(MissionHostSave, ATimerThatCannotDivideAndAForeignPlayerLoadAsOffAndNone)
{
    MakeFullHost();
    host->SetTimer(2, 0);
    host->SetTimer(3, -7);
    CSavedWorld elsewhere;
    auto* stranger = new CPlayer();
    stranger->SetWorld(&elsewhere);
    players.push_back(stranger);
    host->SetPlayerEntry(9, stranger);

    // A game's save defines the sides (and their worlds) ahead of the host.
    Loaded loaded;
    LoadHost(SaveHost(host, {&home, players[0], &elsewhere, stranger}), loaded, 4);
    ASSERT_NE(loaded.host, nullptr);
    ASSERT_EQ(loaded.before.size(), 4u);
    EXPECT_TRUE(loaded.good);
    EXPECT_EQ(loaded.host->GetTimer(2), CAIW::TimerOff);
    EXPECT_EQ(loaded.host->GetTimer(3), CAIW::TimerOff);
    EXPECT_NE(loaded.host->GetPlayerEntry(1), nullptr);
    EXPECT_EQ(loaded.host->GetPlayerEntry(9), nullptr);
    // A side the archive has not defined before the host is written as none: the host never carries one.
    Loaded alone;
    LoadHost(SaveHost(host), alone);
    ASSERT_NE(alone.host, nullptr);
    for (int32_t number = 0; number < CAIW::MaxPlayers; ++number)
        EXPECT_EQ(alone.host->GetPlayerEntry(number), nullptr) << number;
}

// Where the four-byte value `after` first follows `before` in the bytes (the position of `after`).
size_t FindPair(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& before, int32_t after)
{
    std::vector<uint8_t> pattern = before;
    for (int32_t i = 0; i < 4; ++i)
        pattern.push_back(static_cast<uint8_t>(static_cast<uint32_t>(after) >> (8 * i)));
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    EXPECT_NE(at, bytes.end());
    return static_cast<size_t>(at - bytes.begin()) + before.size();
}

void Patch(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

TEST_F(MissionHostSave, CountsBeyondTheBytesLeftOrTheLimitAreRefused)
{
    MakeFullHost();
    // The world is defined ahead of its host, as in a game's save, so a refused host leaves nothing behind.
    const std::vector<uint8_t> whole = SaveHost(host, {&home});
    // The briefing texts' count sits before their growth step 4321; the paragraph's count after the current
    // dialog's id.
    const size_t briefing = FindPair(whole, {2, 0, 0, 0}, 4321) - 4;
    const std::array<uint8_t, 16> id = Guid(0xC0FFEE).ToBytes();
    const size_t paragraph = FindPair(whole, std::vector<uint8_t>(id.begin(), id.end()), 7);
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
    };
    const Case cases[] = {
        {"briefing count above the limit", briefing, 65536},
        {"briefing count beyond the bytes", briefing, 60000},
        {"paragraph above the limit", paragraph, 0x7FFFFFFF},
        {"paragraph beyond the bytes", paragraph, 40000},
        {"negative paragraph", paragraph, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = whole;
        Patch(bytes, c.at, c.value);
        testsupport::TraceLogCapture log;
        Loaded loaded;
        LoadHost(bytes, loaded, 1);
        EXPECT_FALSE(loaded.good) << c.what;
        EXPECT_EQ(loaded.host, nullptr) << c.what;
        const std::vector<std::string> lines = log.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line)
                                { return line.find("World script host refused") != std::string::npos; }))
            << c.what;
    }
    Loaded intact;
    LoadHost(whole, intact, 1);
    EXPECT_TRUE(intact.good);
}

// The fuzz target's seeds are this writer's bytes; TARNHELVE_WRITE_SEEDS=1 writes them again.
TEST_F(MissionHostSave, TheFuzzSeedsAreTheWritersBytes)
{
    MakeFullHost();
    const std::vector<uint8_t> full = SaveHost(host);
    CAIW bare(nullptr, nullptr);
    bare.AddRef();
    const std::vector<uint8_t> empty = SaveHost(&bare);
    testsupport::ExpectCorpusSeeds("fuzz_aiw_load", {{"full_host", full}, {"bare_host", empty}});
}

} // namespace
} // namespace missiontest

namespace missiontest
{
namespace
{

// A mission module written with the macros: it counts the units it loses, and when a talk ends it raises custom
// event 2 with its arguments in a known order; command 1 is made by serialize.
const char* const kMacroModule = R"(; counts lost units
var lost
var last ref
var side player
code
    nop
proc s0, 0
    return 5
endp
proc e16, 1
    inc dword [lost]
    mov eax, arg1
    cmp eax, 0
    je short none
    return 16
none: return
endp
proc e21, 1
    mov ecx, 77
    invoke ScriptGlobal.RaiseCustomEvent(int,int,int,int,int), 2, arg1, [lost], ecx, self
endp
serialize
state 0 s0
event 16 e16
event 21 e21
)";

TEST_F(MissionHostSave, AModuleWrittenWithTheMacrosRunsAndKeepsItsVariablesThroughASave)
{
    CCompiledScript* macro = scripttest::BuildModule(kMacroModule);
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->GetDataSize(), 20);
    CAIW* mission = new CAIW(&home, CScriptInstance::Create(macro, nullptr));
    CCompiledScript::Release(macro);
    CScriptInstance* script = mission->GetScriptInstance();
    EXPECT_EQ(script->Step(), 5);
    CPlaced unit(1, 1, 0);
    mission->NUD(&unit);
    mission->NUD(nullptr);
    int32_t lost = 0;
    std::memcpy(&lost, script->GetHostData() + 8, 4);
    EXPECT_EQ(lost, 2);

    // invoke pushes its arguments last first: the probe host of the world in the table hears them in order.
    CAIW* probe = world->m_script;
    world->m_script = NewHost();
    probe->Release();
    probe = world->m_script;
    ClearProbeLog(probe->GetScriptInstance());
    mission->SEET(6, -1);
    EXPECT_EQ(ProbeLog(probe->GetScriptInstance()), (Log{31, 6, 2, 77, Handle(mission)}));
    EXPECT_FALSE(script->IsFaulted());

    Loaded loaded;
    LoadHost(SaveHost(mission), loaded);
    mission->Release();
    ASSERT_NE(loaded.host, nullptr);
    std::memcpy(&lost, loaded.host->GetScriptInstance()->GetHostData() + 8, 4);
    EXPECT_EQ(lost, 2);
}

TEST_F(MissionHostSave, MacroMistakesAreRefusedWithTheirSourceLine)
{
    struct Case
    {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"var a\nvar b float\ncode\n", "the module does not assemble: test:2: a variable is int, ref or player, not "
                                       "'float'"},
        {"var a\nvar a\n", "the module does not assemble: test:2: the variable 'a' is defined twice"},
        {"code\n  nop\nendp\n", "the module does not assemble: test:3: 'endp' without a proc"},
        {"code\n  nop\n  return 1\n", "the module does not assemble: test:3: 'return' is outside a proc"},
        {"code\nproc p, 1\n  mov eax, arg2\nendp\n", "the module does not assemble: test:3: the proc has no argument 2"},
        {"code\nproc p, 0\n  nop", "the module does not assemble: test:3: the last proc has no 'endp'"},
        {"code\n  nop\n  invoke\n", "the module does not assemble: test:3: write: invoke NATIVE, ARGUMENTS"},
        {"var a\ncode\n  nop\n  invoke 25, self\n", "the module does not assemble: test:4: 'self' is used outside a "
                                                     "proc"},
        {"data\n  serialize\n", "the module does not assemble: test:2: 'serialize' belongs in the code section"},
        {"code\n  nop\nproc p, 0\n  mov eax, [nothing]\nendp\n", "the module does not assemble: test:4: "},
    };
    for (const Case& c : cases)
    {
        CStr problem;
        CCompiledScript* built = testsupport::ModuleFromText(c.text, &problem);
        EXPECT_EQ(built, nullptr) << c.text;
        CCompiledScript::Release(built);
        EXPECT_EQ(std::string(problem.c_str()).compare(0, std::strlen(c.problem), c.problem), 0)
            << c.text << " -> " << problem.c_str();
    }
}

} // namespace
} // namespace missiontest
