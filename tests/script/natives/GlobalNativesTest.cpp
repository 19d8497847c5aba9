// The global natives of campaign and mission scripts through the native table, with the interface, the shell and the
// sound system recorded: the exit code and the quit request, screens in and outside a game, the day time and the
// game rate within their ranges, terrain numbers by the names the file system registers, music, speech and sounds
// with their preloaded references, and console lines run restricted to the entries marked for scripts.
#include "script/natives/GlobalNatives.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "app/state/ProgramExit.h"
#include "core/CConsole.h"
#include "core/CConsoleVar.h"
#include "core/CTranslationTable.h"
#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "script/natives/CampaignState.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptClasses.h"
#include "sound/services/CSoundService.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tools/partext/ParText.h"
#include "world/CTerrainData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

using levelfiles::TestGuid;

// Passed as the argument word where a native takes a string, so the native gets no text at all
// rather than an empty one.
constexpr uint32_t Null = 0;

// Building a std::string from a null pointer is undefined, so the recorders go through here. It
// also keeps null and empty text apart in the expected lists: "picture (null)" against "picture ".
std::string Named(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// Each override adds one line to the same list, so comparing the whole list checks the arguments,
// the order across different methods and that nothing else recorded here was called.
class ScreenRecorder : public levelfiles::RecordingInterface
{
public:
    void RequestQuit(int32_t ask) override { calls.push_back("quit " + std::to_string(ask)); }
    void OpenMessageBox(const CWStr& text, uint32_t flags) override
    {
        calls.push_back("box " + std::to_string(flags) + " " + text.ToStr().c_str());
    }
    void ShowGameOverMenu() override { calls.push_back("game over"); }
    void SetEndVideo(const CStr& name) override { calls.push_back(std::string("end video ") + name.c_str()); }
    void ShowVideoScreen(const CStr& name) override { calls.push_back(std::string("video ") + name.c_str()); }
    void ShowTextScreen(const char* name, const char* second, int32_t value) override
    {
        calls.push_back("screen " + Named(name) + " " + Named(second) + " " + std::to_string(value));
    }
    void SetPendingTextScreen(const char* name, const char* second, int32_t value) override
    {
        calls.push_back("pending " + Named(name) + " " + Named(second) + " " + std::to_string(value));
    }
    void SelectDialogPage(int32_t page) override { calls.push_back("page " + std::to_string(page)); }
    void SetLoadingPicture(const char* name) override { calls.push_back("picture " + Named(name)); }
    void OpenLoadSaveDialog(int32_t mode) override { calls.push_back("load dialog " + std::to_string(mode)); }
    // The bits are written in decimal, so a single flag such as 0x200000 appears as "flags
    // 2097152".
    void SetInterfaceFlags(uint32_t bits) override { calls.push_back("flags " + std::to_string(bits)); }
    void ShowGameEndMessageBox(const CWStr& text) override
    {
        calls.push_back(std::string("game end box ") + text.ToStr().c_str());
    }

    std::vector<std::string> calls;
};

// Waves by name, each with its reference count; "Missing" cannot be loaded.
class WaveRecorder : public CSoundService
{
public:
    // The handle given out is the address of the count inside the map. Nodes of a std::map do not
    // move when others are added, so a handle stays valid for the recorder's life; a container
    // that moves its elements would break WaveRelease and NameOf.
    void* WaveGet(const char* name) override
    {
        const std::string key = name;
        if (key == "Missing")
            return nullptr;
        // try_emplace starts a new name at 0 and leaves a known one as it is, so getting "Hail"
        // twice gives one entry with a count of 2.
        auto [entry, added] = waves.try_emplace(key, 0);
        ++entry->second;
        return &entry->second;
    }
    // The entry stays in the map at 0, so its handle can still be named afterwards. One release
    // too many shows as a negative count.
    void WaveRelease(void* wave) override { --*static_cast<int32_t*>(wave); }
    void PlayDialogSound(void* wave) override { calls.push_back("speech " + NameOf(wave)); }
    void PlaySoundOfKind(void* wave, int32_t kind) override
    {
        calls.push_back("sound " + NameOf(wave) + " " + std::to_string(kind));
    }
    void MusicPlay(const char* name) override { calls.push_back(std::string("music ") + name); }

    // Finds the name by comparing addresses, not counts, since several waves may have the same
    // count. A pointer that WaveGet did not hand out is recorded as "?" and fails the comparison.
    std::string NameOf(void* wave) const
    {
        for (const auto& [name, refs] : waves)
        {
            if (&refs == wave)
                return name;
        }
        return "?";
    }
    // Answers 0 both for a name never loaded and for one whose references are all released.
    int32_t References(const std::string& name) const
    {
        const auto found = waves.find(name);
        return found != waves.end() ? found->second : 0;
    }

    std::map<std::string, int32_t> waves;
    std::vector<std::string> calls;
};

// The two installs take the addresses of the recorders and must stay declared after them: members
// are built in this order and destroyed in reverse, so the recorders outlive the installs.
class GlobalNatives : public levelfiles::LevelFilesFixture
{
protected:
    // Classes are registered and thunks bound before any test looks up a native, and the campaign
    // state is emptied so that counts of preloaded and queued sounds start at 0.
    GlobalNatives()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        ResetCampaignState();
    }
    // The body runs before the members are destroyed, so the campaign state is reset while the
    // sound recorder still exists. Exit code and translations outlive the fixture and would
    // otherwise reach the next test.
    ~GlobalNatives() override
    {
        ResetCampaignState();
        SetProgramExitCode(0);
        ResetTranslations();
    }

    uint32_t Text(const char* text) { return testsupport::GuestText(memory, text); }
    // Looks the native up by name and parameter list, both of which must match the table's
    // spelling, for example "string,int" without a space. The result word is turned into a signed
    // number so that answers such as -1 compare directly.
    int32_t Call(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        const int32_t index = testsupport::NativeIndex("ScriptGlobal", name, parameters);
        EXPECT_NE(CNativeTable::Instance().Get(index)->thunk, nullptr) << name << "(" << parameters << ") is not bound";
        return static_cast<int32_t>(testsupport::CallNativeAt(memory, index, std::move(arguments)));
    }

    CGuestMemory memory{0x02000000};
    ScreenRecorder screens;
    WaveRecorder sound;
    TServiceInstall<CInterfaceService> installScreens{&screens};
    TServiceInstall<CSoundService> installSound{&sound};
};

TEST_F(GlobalNatives, EveryPositionOfTheProgramSoundsAndSlotsIsBound)
{
    // ScriptGlobal's natives stand at index 1264 - position.
    const CNativeTable& table = CNativeTable::Instance();
    // Both ends of a pair are included. Position 23 is index 1241 and position 196 is index 1068,
    // so a higher position means a lower index; the five ranges cover 161 natives.
    for (const auto& [first, last] : {std::pair{23, 24}, {27, 33}, {36, 44}, {47, 48}, {56, 196}})
    {
        for (int32_t position = first; position <= last; ++position)
        {
            const CNativeEntry* entry = table.Get(1264 - position);
            // Has to be an ASSERT, because the next checks read through the pointer.
            ASSERT_NE(entry, nullptr) << position;
            EXPECT_EQ(entry->className, "ScriptGlobal") << position;
            EXPECT_NE(entry->thunk, nullptr) << entry->Describe();
        }
    }
}

TEST_F(GlobalNatives, SetExitCodeKeepsTheCodeAndAsksTheShellToQuit)
{
    Call("SetExitCode", "int", {42});
    EXPECT_EQ(GetProgramExitCode(), 42);
    // The request goes out once and with 0 for its ask argument.
    EXPECT_EQ(screens.calls, std::vector<std::string>{"quit 0"});
}

TEST_F(GlobalNatives, ScreensAndMessagesGoToTheInterface)
{
    // ShowMessage is expected to translate its text, so the hook and one entry are set up first;
    // the fixture's destructor takes them away again.
    SetTranslationHook(&TranslateToStr);
    CTranslationTable::Get().Set("translateHello", CWStr(u"Hello there"));
    // Outside a game the text screen waits for the campaign's game; a null name is passed on.
    CGame::WriteState(CGame::StateFrontEnd);
    // In the front end state the call ends in SetPendingTextScreen, and after the switch to the
    // campaign state in ShowTextScreen. The number 3, 4 or 5 tells the three calls apart in the
    // list.
    Call("ShowScreen", "string,string,int", {Text("Intro"), Text("Second"), 3});
    Call("ShowScreen", "string,string,int", {Null, Text("Second"), 4});
    CGame::WriteState(CGame::StateCampaign);
    Call("ShowScreen", "string,string,int", {Text("Intro"), Null, 5});
    Call("ShowMessage", "string", {Text("translateHello")});
    // A null message still opens the box, with empty text, which is why the expected line ends in
    // a space.
    Call("ShowMessage", "string", {Null});
    Call("OpenLoadGameDialog", "", {});
    Call("ShowGameOverMenu", "", {});
    // Without a human player's controller there is no dialog to turn a page of and no video screen.
    Call("SelectDialogPage", "int", {1});
    // Neither this call nor SelectDialogPage has a line in the expected list. Both methods are
    // recorded, so a "video" or "page" line would make the comparison fail.
    Call("PlayVideo", "string", {Text("Intro")});
    Call("SetLoadingScreenPicture", "string", {Text("Pictures\\Load.jpg")});
    Call("SetLoadingScreenPicture", "string", {Null});
    // No file on disk: no end video, only the end box.
    Call("EndGameWithVideo", "string", {Text("Video\\Nowhere.twv")});
    // A null name takes the same way as a file that is not there, giving the second "game end box
    // ".
    Call("EndGameWithVideo", "string", {Null});
    EXPECT_EQ(screens.calls, (std::vector<std::string>{
                                 "pending Intro Second 3",
                                 "pending (null) Second 4",
                                 "screen Intro (null) 5",
                                 "box 4096 Hello there",
                                 "box 4096 ",
                                 "load dialog 2",
                                 "game over",
                                 "picture Pictures\\Load.jpg",
                                 "picture (null)",
                                 "game end box ",
                                 "game end box ",
                             }));
}

TEST_F(GlobalNatives, EndGameWithVideoPlaysAFileThatLiesOnDisk)
{
    // The file is written to disk and also added to the file system under the same name, and the
    // native is then given the bare name without its folder.
    const std::filesystem::path video = m_dir.Path() / "data" / "End.twv";
    std::ofstream(video) << "video";
    m_fs.AddFile((m_dir.Path() / "data").string().c_str(), "End.twv");
    Call("EndGameWithVideo", "string", {Text("End.twv")});
    // The order matters: the video is set first, then the flag 0x200000, and the end box still
    // follows as it does without a video.
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"end video End.twv", "flags 2097152", "game end box "}));
}

TEST_F(GlobalNatives, GameRateAndDayTimeStayInTheirRanges)
{
    // One request and the rate that must be in force after it.
    struct Rate
    {
        int32_t asked;
        int32_t kept;
    };
    // SetGameRate answers the rate it replaces, so the loop carries the last kept rate along and
    // checks it against the next answer.
    int32_t previous = static_cast<int32_t>(g_nGameRate.load());
    // Rates are pulled into 15..50: 100 becomes 50, and 5 and -7 become 15. The -7 travels as a
    // large unsigned word, so reading it unsigned would wrongly give 50.
    for (const Rate& rate : {Rate{100, 50}, Rate{5, 15}, Rate{-7, 15}, Rate{40, 40}, Rate{30, 30}})
    {
        EXPECT_EQ(Call("SetGameRate", "int", {static_cast<uint32_t>(rate.asked)}), previous) << rate.asked;
        EXPECT_EQ(Call("GetGameRate", "", {}), rate.kept) << rate.asked;
        // The shell has to be told the limited rate, not the one asked for.
        EXPECT_EQ(shell.calls.back(), "SetGameRate " + std::to_string(rate.kept));
        previous = rate.kept;
    }

    // Both ends of the valid range, 0 and 597, are taken. 200 comes last so that the refused
    // values below have a known phase to leave in place.
    for (const int32_t phase : {597, 0, 200})
    {
        Call("SetTimeOfDay", "int", {static_cast<uint32_t>(phase)});
        EXPECT_EQ(g_nDayPhase.load(), phase);
    }
    const uint32_t tick = g_nGameTick;
    // Unlike the game rate, a phase out of range is ignored and not pulled to the nearest end: 598
    // leaves 200, not 597. The game tick must not move either.
    for (const int32_t phase : {598, -1})
    {
        Call("SetTimeOfDay", "int", {static_cast<uint32_t>(phase)});
        EXPECT_EQ(g_nDayPhase.load(), 200) << phase;
        EXPECT_EQ(g_nGameTick.load(), tick) << phase;
    }
    // A negative length is raised to 0, while 250 shows that values above 100 percent are kept.
    Call("SetDayLength", "int", {static_cast<uint32_t>(-5)});
    EXPECT_EQ(g_nDayLengthPercent.load(), 0);
    Call("SetDayLength", "int", {250});
    EXPECT_EQ(g_nDayLengthPercent.load(), 250);
    EXPECT_EQ(Call("IsNetworkGame", "", {}), 0);
}

TEST_F(GlobalNatives, TerrainNumbersComeFromTheNamesTheFileSystemRegisters)
{
    // A terrain file with an id of its own, which the test later loads directly by that id.
    AddEntry("Terrains\\Hills.dat", TestGuid(998), LevelFiles::TerrainWord,
             memorybytes::Written(
                 [](CStream& stream)
                 {
                     STerrainFile file;
                     file.kind = 7;
                     CTerrainData::Write(stream, file);
                 }));
    AddLevel("Dev", 1, 64, 64);
    // Mounted only after the terrain and the level have been added, so that both are there for the
    // lookups below.
    Mount();

    EXPECT_EQ(Call("GetTerrainNumber", "", {}), -1);
    // Only number 1 was added, so 2 names no terrain and the answer stays -1.
    Call("LoadTerrainNumber", "int", {2});
    EXPECT_EQ(Call("GetTerrainNumber", "", {}), -1);
    Call("LoadTerrainNumber", "int", {1});
    EXPECT_EQ(Call("GetTerrainNumber", "", {}), 1);
    // Loading by id succeeds but brings in a terrain that has no level number, so the current
    // number falls back from 1 to -1.
    ASSERT_EQ(LoadTerrainData(TestGuid(998)), 1);
    EXPECT_EQ(Call("GetTerrainNumber", "", {}), -1);

    struct Level
    {
        const char* name;
        int32_t number;
    };
    // Case does not matter, so "dev" finds "Dev". Names with a slash, a backslash or a drive colon
    // give -1, even "Levels\Dev", whose last part is a known level.
    for (const Level& level :
         {Level{"Dev", 1}, Level{"dev", 1}, Level{"Missing", -1}, Level{nullptr, -1}, Level{"..\\Levels\\Dev", -1},
          Level{"Sub/Dev", -1}, Level{"C:Dev", -1}, Level{"Levels\\Dev", -1}})
        EXPECT_EQ(Call("GetLevelTerrainNumber", "string", {Text(level.name)}), level.number) << Named(level.name);
}

TEST_F(GlobalNatives, TheExperienceTableIsChosenByRecordName)
{
    // The record gives the lookup a name to find; "Nobody" has none.
    LoadParTextIntoDatabase("category type 9\nrecord \"Veterans\" size 40\n");
    const int32_t before = CGame::GetExperienceTableId();
    Call("SetExperienceTable", "string", {Text("Nobody")});
    Call("SetExperienceTable", "string", {Null});
    // An unknown name and a null one both leave the earlier table in force.
    EXPECT_EQ(CGame::GetExperienceTableId(), before);
    Call("SetExperienceTable", "string", {Text("Veterans")});
    EXPECT_EQ(CGame::GetExperienceTableId(), FindRecordByName("Veterans"));
    // If the lookup had failed, both sides of the equality above could hold the same negative
    // number, so the id is checked on its own as well.
    EXPECT_GE(CGame::GetExperienceTableId(), 0);
}

TEST_F(GlobalNatives, SpeechAndSoundsDropOnePreloadedReferenceEach)
{
    // Preloading the same name twice is not merged: each call adds an entry to the campaign state
    // and takes a reference.
    Call("PreloadSound", "string", {Text("Hail")});
    Call("PreloadSound", "string", {Text("Hail")});
    EXPECT_EQ(GetCampaignState().preloadedWaves.GetSize(), 2);
    EXPECT_EQ(sound.References("Hail"), 2);

    Call("PlaySpeech", "string", {Text("Hail")});
    EXPECT_EQ(GetCampaignState().preloadedWaves.GetSize(), 1);
    EXPECT_EQ(sound.References("Hail"), 1);
    // 9 is the highest kind accepted. Together with the speech before it, this takes both the list
    // and the count from 2 to 0.
    Call("PlaySound", "string,int", {Text("Hail"), 9});
    EXPECT_EQ(GetCampaignState().preloadedWaves.GetSize(), 0);
    EXPECT_EQ(sound.References("Hail"), 0);
    // Kinds outside 0..9, null names and waves that do not load play nothing.
    Call("PlaySound", "string,int", {Text("Hail"), 10});
    Call("PlaySound", "string,int", {Text("Hail"), static_cast<uint32_t>(-1)});
    Call("PlaySound", "string,int", {Null, 1});
    Call("PlaySpeech", "string", {Text("Missing")});
    Call("PlayMusic", "string", {Text("Music\\Theme.ogg")});
    Call("PlayMusic", "string", {Null});
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"speech Hail", "sound Hail 9", "music Music\\Theme.ogg"}));
    // The refused calls above must not leave a reference behind, so the count is still 0.
    EXPECT_EQ(sound.References("Hail"), 0);

    // Delayed calls only queue an entry. For sounds the kind comes before the delay, so 4 and 5
    // end up as kind 4 and delay 5; kind 10 and the null name queue nothing, leaving two entries.
    Call("PlaySpeechDelayed", "string,int", {Text("Later"), 3});
    Call("PlaySoundDelayed", "string,int,int", {Text("Bang"), 4, 5});
    Call("PlaySoundDelayed", "string,int,int", {Text("Bang"), 10, 5});
    Call("PlaySpeechDelayed", "string,int", {Null, 3});
    const auto& queued = GetCampaignState().delayedSounds;
    ASSERT_EQ(queued.GetSize(), 2);
    EXPECT_EQ(queued[0].delay, 3);
    EXPECT_STREQ(queued[0].waveName.c_str(), "Later");
    // Speech takes no kind from the script; the queue marks it with this one to tell it from
    // sounds.
    EXPECT_EQ(queued[0].kind, CCampaignSound::DialogKind);
    EXPECT_EQ(queued[1].delay, 5);
    EXPECT_STREQ(queued[1].waveName.c_str(), "Bang");
    EXPECT_EQ(queued[1].kind, 4);
}

// The console entries are plain functions without an object to count in, so the counters live here
// and the test sets them to 0 before use.
int32_t g_scriptLines = 0;
int32_t g_quitLines = 0;

// Answers 7 only when the argument text is exactly "7"; every answer is non-zero, so a line that
// ran differs from the 0 of a refused one.
int32_t ScriptLine(const char* text)
{
    ++g_scriptLines;
    return text != nullptr && std::strcmp(text, "7") == 0 ? 7 : 1;
}

int32_t QuitLine()
{
    ++g_quitLines;
    return 1;
}

TEST_F(GlobalNatives, ConsoleLinesRunOnlyEntriesMarkedForScripts)
{
    CConsole console;
    CConsole::SetInstance(&console);
    g_scriptLines = 0;
    g_quitLines = 0;
    // The two entries differ in the script mark: this one has it, Game.Quit does not.
    console.AddEntry(CConsoleVar().InitCommandRetIntStr("Test.ForScripts", ScriptLine).AllowInScripts());
    console.AddEntry(CConsoleVar().InitCommandRetInt("Game.Quit", QuitLine));

    EXPECT_EQ(Call("ExecuteConsoleCommand", "string", {Text("Game.Quit")}), 0);
    // The answer 0 alone would not show that the command stayed unrun, so its counter is checked
    // too.
    EXPECT_EQ(g_quitLines, 0);
    EXPECT_NE(Call("ExecuteConsoleCommand", "string", {Text("Test.ForScripts 7")}), 0);
    EXPECT_EQ(g_scriptLines, 1);
    EXPECT_EQ(Call("ExecuteConsoleCommand", "string", {Null}), 0);
    // The console is a local object, so the global pointer to it must be cleared before it goes
    // out of scope.
    CConsole::SetInstance(nullptr);
}

} // namespace
