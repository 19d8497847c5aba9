/*
 * Checks how campaigns are listed with their texts, offer difficulties, start, and move between a
 * profile's lists. Small scripts are assembled from text into module bytes and added as archive
 * entries; after Mount, CGame finds and runs them from there, so entries have to be added first.
 * The fixture's shell and ui record the calls they receive, which lets the tests check what was
 * asked of them and in which order. Translations, the game state and the menu scene flag outlive a
 * single test, so they are reset where a test could disturb the next.
 */
#include "app/state/CGame.h"
#include "app/state/GameModule.h"
#include "core/CLanFile.h"
#include "core/Translation.h"
#include "script/natives/CampaignNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/state/LevelFilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

using levelfiles::LevelFilesFixture;
using levelfiles::TestGuid;

// A campaign: command 3 selects option 1 ("Normal") of command 5, whose option list has three difficulties; state 0
// marks the data area's word 12 with 7.
const char CampaignSource[] = R"(datasize 16
data
o5: options var=8
    option 1, "translateEasy", "x"
    option 2, "translateNormal", "x"
    option 3, "translateHard", "x"
    option 0, "translateDifficulty", "x"
code
s0: mov eax, [esp+4]
    mov ecx, 7
    mov [eax+12], ecx
    mov eax, 1
    ret 4
c3: mov eax, [esp+4]
    mov ecx, 1
    mov [eax+8], ecx
    ret 4
c5: ret 8
command 3 c3
command 5 c5 options=o5
state 0 s0
)";

// A module of four command entries whose command 3 has an option list of its own.
const char ShortSource[] = R"(datasize 16
data
o3: options var=8
    option 1, "translateEasy", "x"
    option 0, "translateDifficulty", "x"
code
s0: mov eax, 1
    ret 4
c3: ret 4
command 3 c3 options=o3
state 0 s0
)";

// Six command entries, but command 5 has only its own record: no option list.
const char NoListSource[] = R"(datasize 16
data
o5: options
    option 0, "translateDifficulty", "x"
code
s0: mov eax, 1
    ret 4
c3: ret 4
c5: ret 8
command 3 c3
command 5 c5 options=o5
state 0 s0
)";

// Adds what campaigns need to the level file fixture: assembled scripts as archive entries,
// translations read from memory and a listing that can be checked as one value.
class CampaignsTest : public LevelFilesFixture
{
protected:
    // Loaded texts are shared by all tests. Left in place, they would break the checks that a key
    // without translation shows itself.
    ~CampaignsTest() override { ResetTranslations(); }

    // A script that does not assemble is reported with the assembler's message, but the body is
    // still written out, so look at the first failure of a test before the later ones.
    static std::vector<uint8_t> ScriptBytes(const char* source)
    {
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_TRUE(CKasAssembler().Assemble(source, "test", body, &problem)) << problem.c_str();
        return WriteBodyBytes(body);
    }

    // The key goes to the last entry of the archive, so it has to be set right after AddEntry,
    // before another entry follows. typeWord decides whether the entry is a campaign at all, and
    // comes back as the campaign's kind once it is started.
    void AddCampaign(const char* path, uint32_t n, uint32_t typeWord, const char* key,
                     const char* source = CampaignSource)
    {
        AddEntry(path, TestGuid(n), typeWord, ScriptBytes(source));
        m_archive.entries.back().displayName = key;
    }

    // Writes the texts in the language file format and loads them with the real reader, so no file
    // is needed on disk; the name only labels the stream.
    static void AddTexts(const std::vector<std::pair<const char*, const char16_t*>>& texts)
    {
        CRecordArray<CLanEntry> list;
        for (const auto& [key, text] : texts)
            list.Add(CLanEntry{CStr(key), CWStr(text)});
        const auto bytes = memorybytes::Written([&](CStream& stream) { CLanFile::Write(stream, list); });
        memorybytes::ReadFrom(bytes, [](CStream& stream) { EXPECT_EQ(LoadLanFile(stream, "test.lan"), 1); });
    }

    // Parallel arrays: the same index means the same campaign in each of them, so their sizes have
    // to agree.
    struct Listing
    {
        CStrArray names;
        CWStrArray displayNames;
        CWStrArray enabledTexts;
        CWStrArray disabledTexts;
        CIntArray disabled;
    };
    static Listing List(const char* folder)
    {
        Listing list;
        list.disabled.Add(5); // whatever the caller's arrays held goes
        // The stale 5 added above would make the flags one longer than the names, or shift them by
        // one, if the call did not empty its arrays first.
        CGame::ListCampaigns(folder, list.names, list.displayNames, list.enabledTexts, list.disabledTexts,
                             list.disabled);
        return list;
    }

    // Compares the whole recorded text with its arguments, so a call with another value does not
    // count.
    bool HasShellCall(const std::string& call) const
    {
        return std::find(shell.calls.begin(), shell.calls.end(), call) != shell.calls.end();
    }
};

TEST_F(CampaignsTest, CampaignsAreListedSortedWithTheirTextsAndDisabledFlags)
{
    // Added in the reverse of the expected order, so the result cannot simply follow the archive.
    // Type words 12 and 11 are both listed, while 0 below is not.
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\beta.kco", 1, 12, "translateBeta");
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\Alpha.kco", 2, 11, "translateAlpha");
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\AlphaDisabled.kco", 3, 11, "translateAlphaOff");
    // Not campaigns: type word 0, bytes that are no module, another group's folder.
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\Zero.kco", 4, 0, "translateZero");
    // The type word would do, but the bytes are no complete module, so the entry has to be left
    // out without spoiling the rest of the list.
    AddEntry("Scripts\\Campaigns\\Campaigns1\\Broken.kco", TestGuid(5), 11, {'K', 'C', 'O', 0, 0, 0, 3, 0});
    AddCampaign("Scripts\\Campaigns\\Campaigns2\\Other.kco", 6, 11, "translateOther");
    Mount();
    // The description keys are the campaign's own key with EnabledDescription or
    // DisabledDescription added, so translateAlphaOff leads to
    // translateAlphaOffDisabledDescription.
    AddTexts({{"translateAlpha", u"First Steps"},
              {"translateAlphaEnabledDescription", u"Ready"},
              {"translateAlphaOffDisabledDescription", u"Finish the first one"}});

    const Listing list = List("Campaigns1\\");
    ASSERT_EQ(list.names.GetSize(), 3);
    ASSERT_EQ(list.displayNames.GetSize(), 3);
    ASSERT_EQ(list.enabledTexts.GetSize(), 3);
    ASSERT_EQ(list.disabledTexts.GetSize(), 3);
    ASSERT_EQ(list.disabled.GetSize(), 3);
    EXPECT_STREQ(list.names[0], "Campaigns1\\Alpha");
    EXPECT_STREQ(list.names[1], "Campaigns1\\AlphaDisabled");
    EXPECT_STREQ(list.names[2], "Campaigns1\\beta");
    EXPECT_EQ(list.disabled[0], 0);
    // No profile list has been applied yet, so this flag comes from the file name alone.
    EXPECT_EQ(list.disabled[1], 1);
    EXPECT_EQ(list.disabled[2], 0);
    EXPECT_TRUE(list.displayNames[0] == CWStr(u"First Steps"));
    EXPECT_TRUE(list.enabledTexts[0] == CWStr(u"Ready"));
    EXPECT_TRUE(list.disabledTexts[0].IsEmpty());
    // A key without translation shows itself; missing description keys give empty texts.
    EXPECT_TRUE(list.displayNames[1] == CWStr(u"translateAlphaOff"));
    EXPECT_TRUE(list.enabledTexts[1].IsEmpty());
    EXPECT_TRUE(list.disabledTexts[1] == CWStr(u"Finish the first one"));
    EXPECT_TRUE(list.displayNames[2] == CWStr(u"translateBeta"));

    // The profile's lists: the enabled one wins over the file name and over the disabled list.
    ui.enabledCampaigns = {"campaigns1\\ALPHADISABLED"};
    ui.disabledCampaigns = {"Campaigns1\\Alpha", "Campaigns1\\AlphaDisabled"};
    CIntArray flags = list.disabled;
    // Alpha is only in the disabled list and goes from 0 to 1. AlphaDisabled is in both and goes
    // from 1 to 0. beta is in neither and keeps its flag.
    CGame::ApplyCampaignStates(list.names, flags);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 0);

    EXPECT_EQ(List("Campaigns3\\").names.GetSize(), 0);
}

TEST_F(CampaignsTest, AMenuSceneWithoutTextKeyShowsItsFolder)
{
    // With an empty key there is nothing to translate, so the last folder of the path, MainMenu,
    // is shown and not the file name Scene.
    AddCampaign("Scripts\\Campaigns\\MainMenu\\Scene.kco", 1, 11, "");
    Mount();
    const Listing list = List("MainMenu\\");
    ASSERT_EQ(list.names.GetSize(), 1);
    EXPECT_STREQ(list.names[0], "MainMenu\\Scene");
    EXPECT_TRUE(list.displayNames[0] == CWStr(u"MainMenu"));
    EXPECT_TRUE(list.enabledTexts[0].IsEmpty());
    EXPECT_EQ(list.disabled[0], 0);
}

TEST_F(CampaignsTest, DifficultiesComeFromCommandFiveWithTheDefaultTheScriptSelects)
{
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\Alpha.kco", 1, 11, "translateAlpha");
    // Short has an option list, but on command 3, and ends before command 5. NoList reaches
    // command 5 but finds no options there. Neither may be taken for a list of difficulties.
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\Short.kco", 2, 11, "translateShort", ShortSource);
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\NoList.kco", 3, 11, "translateNoList", NoListSource);
    Mount();
    AddTexts({{"translateNormal", u"Normal"}});

    CWStrArray texts;
    // A value the call would not give by itself, so the check below proves that it was written.
    int32_t index = -5;
    CGame::ListCampaignDifficulties("Campaigns1\\Alpha", texts, index);
    // The list has four records, but option 0 carries the title and is not a difficulty.
    ASSERT_EQ(texts.GetSize(), 3);
    EXPECT_TRUE(texts[0] == CWStr(u"translateEasy"));
    EXPECT_TRUE(texts[1] == CWStr(u"Normal"));
    EXPECT_TRUE(texts[2] == CWStr(u"translateHard"));
    // The index counts from 0. Command 3 stores 1 at offset 8, the list's variable, and that is
    // the second entry, Normal.
    EXPECT_EQ(index, 1);

    for (const char* name :
         {"Campaigns1\\Short", "Campaigns1\\NoList", "Campaigns1\\Missing", static_cast<const char*>(nullptr)})
    {
        // Old contents are put in before each round, because a failing call has to clear both
        // results and not just leave them alone.
        texts.Add(CWStr(u"stale"));
        index = 9;
        CGame::ListCampaignDifficulties(name, texts, index);
        EXPECT_EQ(texts.GetSize(), 0) << (name != nullptr ? name : "null");
        EXPECT_EQ(index, 0) << (name != nullptr ? name : "null");
    }
    // No instance or module is left behind.
    EXPECT_EQ(CCompiledScript::FindLoaded(TestGuid(1)), nullptr);
}

TEST_F(CampaignsTest, AStartClosesTheRunningGameAndRunsTheCampaignInStateZero)
{
    AddCampaign("Scripts\\Campaigns\\Campaigns1\\beta.kco", 1, 12, "translateBeta");
    Mount();
    // A single game has to be running first, so that the start has something to close.
    ASSERT_EQ(EnterEmptyGame(), 1);
    ASSERT_EQ(CGame::GetState(), CGame::StateSingle);

    EXPECT_EQ(CGame::StartCampaign("Campaigns1\\beta", 2, 0), 1);
    EXPECT_EQ(ui.profileSaves, 1);
    EXPECT_EQ(CGame::GetState(), CGame::StateCampaign);
    EXPECT_EQ(CGame::GetKind(), CGame::StateCampaign);
    EXPECT_EQ(CGame::GetCampaignKind(), 12);
    EXPECT_EQ(g_bMenuScene, 0);
    EXPECT_TRUE(HasShellCall("SetGameRate 30"));
    EXPECT_TRUE(HasShellCall("RunGameThread 1"));
    EXPECT_EQ(shell.calls.back(), "ShowPendingBriefing in state 0") << "the briefing comes once the campaign runs";
    CScriptInstance* script = GetCampaignScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetObject(), nullptr);
    // Command 3 ran first (it selects option 1), then the difficulty was set, then the first step ran.
    EXPECT_EQ(script->GetModule()->GetCommandOptionIndex(5, script->GetDataArea()), 2);
    int32_t mark = 0;
    // State 0 stores the 7 at offset 12, so finding it shows that the first step ran before
    // StartCampaign returned.
    std::memcpy(&mark, script->GetHostData() + 12, 4);
    EXPECT_EQ(mark, 7);

    // A difficulty outside the list leaves the script's own choice; the menu scene flag is kept.
    EXPECT_EQ(CGame::StartCampaign("Campaigns1\\beta", 3, 1), 1);
    // The second start replaced the running script, so the earlier pointer is stale and has to be
    // fetched again. Difficulty 3 lies past the indices 0 to 2, which leaves the 1 from command 3.
    script = GetCampaignScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetModule()->GetCommandOptionIndex(5, script->GetDataArea()), 1);
    EXPECT_EQ(g_bMenuScene, 1);

    // A failed start closes the campaign and stays in the front end, with no briefing.
    shell.calls.clear();
    // The return value is 1 here as well, so it does not tell whether the campaign runs; the state
    // and the script do.
    EXPECT_EQ(CGame::StartCampaign("Campaigns1\\Missing", 0, 0), 1);
    EXPECT_TRUE(std::none_of(shell.calls.begin(), shell.calls.end(),
                             [](const std::string& call) { return call.starts_with("ShowPendingBriefing"); }));
    EXPECT_EQ(CGame::GetState(), CGame::StateFrontEnd);
    EXPECT_EQ(CGame::GetCampaignKind(), -1);
    EXPECT_EQ(GetCampaignScript(), nullptr);
    EXPECT_EQ(CCompiledScript::FindLoaded(TestGuid(1)), nullptr);
    // The flag is global, so it is put back for the tests that follow.
    g_bMenuScene = 0;
}

TEST_F(CampaignsTest, ABenchmarkCampaignStartsAtTheFirstStateChangeAndIsNeverSaved)
{
    AddCampaign("Scripts\\Campaigns\\Bench\\Flyby.kco", 1, 11, "translateFlyby");
    Mount();
    // WriteState only sets the starting point, while SetGameState below makes a real change of
    // state. That change asks for the front end but ends in the campaign the shell names.
    CGame::WriteState(CGame::StateStartUp);
    shell.benchmark = "Bench\\Flyby";
    SetGameState(CGame::StateFrontEnd);
    EXPECT_EQ(CGame::GetState(), CGame::StateCampaign);
    EXPECT_EQ(CGame::GetCampaignKind(), 11);
    EXPECT_NE(GetCampaignScript(), nullptr);
    EXPECT_TRUE(IsBenchmarkCampaignNamed());
    EXPECT_EQ(CGame::SaveGame("Players\\bench.sav", u"x", 0, 0, nullptr, 0), 0);
    // The module keeps the name after the test, and later tests would still count as benchmark
    // runs.
    Module().benchmarkCampaign = CStr();
}

TEST_F(CampaignsTest, TheScriptsMoveACampaignToAProfileListOnlyWhileAGameRuns)
{
    CGame::WriteState(CGame::StateFrontEnd);
    // In the front end the call is dropped without an error, so neither a list nor the profile is
    // touched.
    EnableCampaignNative("Campaigns1\\Beta");
    EXPECT_TRUE(ui.calls.empty()) << "no game runs";
    for (const int32_t state : {CGame::StateCampaign, CGame::StateSingle, CGame::StateNetwork, CGame::StateEditor})
    {
        // The records are emptied for each state, so one round's calls cannot make up for those
        // missing in the next.
        ui.calls.clear();
        ui.profileSaves = 0;
        CGame::WriteState(state);
        EnableCampaignNative("Campaigns1\\Beta");
        DisableCampaignNative("Campaigns1\\Gamma");
        // A null name is ignored, so two calls and two profile saves are expected below, not
        // three.
        EnableCampaignNative(nullptr);
        EXPECT_EQ(ui.calls, (std::vector<std::string>{"Enable Campaigns1\\Beta", "Disable Campaigns1\\Gamma"}))
            << state;
        EXPECT_EQ(ui.profileSaves, 2) << state;
    }
    CGame::WriteState(CGame::StateStartUp);
}

} // namespace
