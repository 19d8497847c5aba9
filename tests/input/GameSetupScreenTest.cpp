// The game set-up screen on its own template: the levels, game types and computer players of a file system of the
// test's own, the slot rules, the start through the set-up record, the stored settings, and the pure parts (race
// choice, shuffle, start-sign places, the settings record).
#include "app/state/CGameSetupInfo.h"
#include "core/CRefCountedPtr.h"
#include "core/CSettingsKey.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/Network2/services/DPNetTraceLog2.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "objects/CRPGCharacterData.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "graphics/services/CBmpCodec.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/objects/ParTestSupport.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/TraceLogCapture.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/DialogDressing.h"
#include "ui/CTextWindow.h"
#include "ui/GameSetupScreen.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/MinimapPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using levelfiles::TestGuid;

// A game type: command 2 sets option 0 of command 4 and option 1 of command 6 (data words 8 and 12); commands 4 and
// 6 store the option they are given. Events 9, 11 and 12 answer the values given (races free, level mask, computer
// players allowed).
std::string GameTypeText(int32_t racesFree, int32_t mask, int32_t computers)
{
    return "datasize 16\n"
           "data\n"
           "o4: options var=8\n"
           "    option 1, \"small\", \"x\"\n"
           "    option 2, \"large\", \"x\"\n"
           "    option 0, \"Size\", \"x\"\n"
           "o6: options var=12\n"
           "    option 1, \"slow\", \"x\"\n"
           "    option 2, \"fast\", \"x\"\n"
           "    option 0, \"Speed\", \"x\"\n"
           "code\n"
           "s0: mov eax, 1\n    ret 4\n"
           "c2: mov eax, [esp+4]\n    mov ecx, 0\n    mov [eax+8], ecx\n    mov ecx, 1\n    mov [eax+12], ecx\n"
           "    ret 4\n"
           "c4: mov eax, [esp+4]\n    mov ecx, [esp+8]\n    mov [eax+8], ecx\n    ret 8\n"
           "c6: mov eax, [esp+4]\n    mov ecx, [esp+8]\n    mov [eax+12], ecx\n    ret 8\n"
           "e9: mov eax, " + std::to_string(racesFree) + "\n    ret 4\n"
           "e11: mov eax, " + std::to_string(mask) + "\n    ret 4\n"
           "e12: mov eax, " + std::to_string(computers) + "\n    ret 4\n"
           "command 2 c2\ncommand 4 c4 options=o4\ncommand 6 c6 options=o6\n"
           "event 9 e9\nevent 11 e11\nevent 12 e12\nstate 0 s0\n";
}

const char IdleText[] = "datasize 8\ncode\ns0: mov eax, 30\n    ret 4\nstate 0 s0\n";

std::vector<uint8_t> ModuleBytes(const std::string& text)
{
    CCompiledScriptBody body;
    CStr problem;
    EXPECT_TRUE(CKasAssembler().Assemble(text, "test", body, &problem)) << problem.c_str();
    return memorybytes::Written([&body](CStream& stream) { body.WriteBody(stream); });
}

struct SStarts
{
    int32_t games = 0;
    int32_t rpgGames = 0;
    CGameSetupInfo last;
};

SStarts& Starts()
{
    static SStarts starts;
    return starts;
}

class GameSetupScreenTest : public levelfiles::LevelFilesFixture
{
protected:
    GameSetupScreenTest()
    {
        Starts() = SStarts();
        for (testsupport::StyleSetBuilder* look : {&dialogLook, &textLook, &buttonLook})
            look->State(0);
        dialogLook.Install(0);
        textLook.Install(2);
        buttonLook.Install(3);
        GameSetupHooks hooks;
        hooks.startGame = [](const CGameSetupInfo& setup)
        {
            ++Starts().games;
            Starts().last = setup;
            return 1;
        };
        hooks.startRPGGame = [](const CGameSetupInfo& setup)
        {
            ++Starts().rpgGames;
            Starts().last = setup;
            return 1;
        };
        hooks.seed = [] { return 7u; };
        SetGameSetupHooks(hooks);
    }
    ~GameSetupScreenTest() override
    {
        SetCurrentScreenWindow(nullptr);
        if (dialog != nullptr && dialog->IsOpen() != 0)
            Close();
        CSWDFileSystem::SetInstance(&m_fs);
        dialog = nullptr;
        if (Starts().last.gameTypeScript != nullptr)
            CScriptInstance::Destroy(Starts().last.gameTypeScript);
        for (CScriptInstance* script : Starts().last.slotScripts)
            CScriptInstance::Destroy(script);
        Starts() = SStarts();
        SetGameSetupHooks({});
    }

    // A level "Levels\NAME.mis" whose player entries of the mask are present, of type flags 1.
    void AddSetupLevel(const char* name, uint32_t n, uint32_t players, int32_t width = 64, int32_t height = 64)
    {
        CLevelInfo info;
        info.m_dwFlags = 1;
        for (int32_t e = 0; e < 16; ++e)
        {
            if ((players & (1u << e)) != 0)
            {
                info.m_aPlayers[e].dwFlags = CLevelInfo::PlayerStartSet;
                info.m_aPlayers[e].x = static_cast<uint8_t>(8 + e);
                info.m_aPlayers[e].y = static_cast<uint8_t>(8 + e);
            }
        }
        AddLevel(name, n, width, height, &info);
    }
    void AddGameType(const char* name, uint32_t n, const std::string& text)
    {
        const std::string path = std::string("Scripts\\GameTypes\\Single\\") + name + ".kco";
        AddEntry(path.c_str(), TestGuid(n), 10, ModuleBytes(text));
    }
    void AddComputerPlayer(const char* name, uint32_t n)
    {
        const std::string path = std::string("Scripts\\AIPlayers\\") + name + ".kco";
        AddEntry(path.c_str(), TestGuid(n), 0, ModuleBytes(IdleText));
    }
    // Two levels, one game type with races free and computer players, and the given number of computer players.
    void AddStandardData(int32_t computers = 2)
    {
        AddSetupLevel("Four", 1, 0x0F);
        AddSetupLevel("Pair", 2, 0x21);
        AddGameType("Skirmish", 50, GameTypeText(1, 1, 1));
        for (int32_t k = 0; k < computers; ++k)
            AddComputerPlayer(k == 0 ? "Alpha" : "Beta", 60 + static_cast<uint32_t>(k));
    }

    // Each case of a table on a file system of its own: the entries of the fixture's start (the terrain) and the
    // case's own.
    void StartCase() { m_archive.entries.resize(1); }
    void MountCase(int32_t n)
    {
        const std::string name = "Case" + std::to_string(n) + ".wd";
        ASSERT_TRUE(m_archive.Write((m_dir.Path() / "data" / name).string().c_str()));
        fresh = std::make_unique<CSWDFileSystem>();
        fresh->AddFile((m_dir.Path() / "data").string().c_str(), name.c_str());
        CSWDFileSystem::SetInstance(fresh.get());
    }

    // Closes the dialog as the menus do: the screen sees its close event.
    void Close()
    {
        GetGameSetupScreen().OnEvent(dialog.Get(), IfEventClosed, 0, 0);
        dialog->Close();
    }

    // Opens the set-up dialog; false when it went back at once.
    bool Open(int32_t rpg = 0)
    {
        dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->CreateFromTemplate("DIALOG0003", nullptr), 1);
        Backs() = 0;
        dialog->Open(
            [](CIfDialog* window, int32_t code, int32_t id, int32_t param)
            {
                const int32_t answer = GetGameSetupScreen().OnEvent(window, code, id, param);
                if (code == IfEventActivated && (id & 0xFF) == 1)
                    ++Backs();
                return answer;
            },
            rpg, 0, 0);
        return Backs() == 0;
    }
    static int32_t& Backs()
    {
        static int32_t count = 0;
        return count;
    }
    CIfComboBox* Combo(int32_t id) const { return dynamic_cast<CIfComboBox*>(dialog->GetControl(id)); }
    bool Shown(int32_t id) const
    {
        const CIfControl* control = dialog->GetControl(id);
        return control != nullptr && (control->GetFlags() & CIfControl::HiddenFlag) == 0;
    }
    int32_t Count(int32_t id) const
    {
        const CIfComboBox* combo = Combo(id);
        return combo != nullptr && combo->GetList() != nullptr ? combo->GetList()->GetCount() : -1;
    }
    void SelectLine(const char* title)
    {
        CIfListBox* list = dynamic_cast<CIfListBox*>(dialog->GetControl(SetupControl::LevelList));
        ASSERT_NE(list, nullptr);
        for (int32_t line = 0; line < list->GetCount(); ++line)
        {
            CWStr text;
            list->GetText(line, &text);
            if (text.ToStr() == CStr(title))
            {
                list->SetCurSel(line);
                GetGameSetupScreen().SelectLevel(dialog.Get(), line, 1);
                return;
            }
        }
        FAIL() << "no line " << title;
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        const CIfListBox* list = dynamic_cast<CIfListBox*>(dialog->GetControl(SetupControl::LevelList));
        for (int32_t line = 0; list != nullptr && line < list->GetCount(); ++line)
        {
            CWStr text;
            list->GetText(line, &text);
            lines.emplace_back(text.ToStr().c_str());
        }
        return lines;
    }
    // The player picks entry `type` of slot k's type combo.
    void ChooseSlotType(int32_t k, int32_t type)
    {
        Combo(SetupControl::FirstSlotType + k)->SelectItem(type);
        GetGameSetupScreen().OnEvent(dialog.Get(), IfComboChanged, SetupControl::FirstSlotType + k, type);
    }
    std::array<int32_t, 8> SlotTypes() const
    {
        std::array<int32_t, 8> types = {};
        for (int32_t k = 0; k < 8; ++k)
            types[static_cast<size_t>(k)] = GetGameSetupScreen().GetSlotType(k);
        return types;
    }

    testsupport::UiHarness harness;
    testsupport::StyleSetBuilder dialogLook;
    testsupport::StyleSetBuilder textLook;
    testsupport::StyleSetBuilder buttonLook;
    CRefCountedPtr<CIfDialog> dialog;
    std::unique_ptr<CSWDFileSystem> fresh;
};

TEST_F(GameSetupScreenTest, TheScreenListsTheFittingLevelsAndOpensTheFirstWithThePlayerAndAComputer)
{
    AddStandardData();
    // Fewer than two players, another level type, a '!' in the name: left out.
    AddSetupLevel("Lonely", 3, 0x01);
    AddSetupLevel("Skip!", 4, 0x03);
    CLevelInfo other;
    other.m_dwFlags = 2;
    other.m_aPlayers[0].dwFlags = other.m_aPlayers[1].dwFlags = CLevelInfo::PlayerStartSet;
    AddLevel("Other", 5, 64, 64, &other);
    Mount();
    ASSERT_TRUE(Open());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Four", "Pair"}));
    EXPECT_EQ(GetGameSetupScreen().GetComputerPlayerCount(), 2);
    // Slot 0 the player, slot 1 the first computer player, slots 2 and 3 nobody, the rest closed.
    EXPECT_EQ(SlotTypes(), (std::array<int32_t, 8>{1, 2, 0, 0, -1, -1, -1, -1}));
    EXPECT_TRUE(Shown(SetupControl::FirstSlotType + 3));
    EXPECT_FALSE(Shown(SetupControl::FirstSlotType + 4));
    // Nobody, the player, two computer players.
    EXPECT_EQ(Count(SetupControl::FirstSlotType), 4);
    EXPECT_FALSE(Shown(SetupControl::CreateHero));
    // The options at commands 4 and 6 use the first two combos with the script's selections; the third is hidden.
    EXPECT_TRUE(Shown(SetupControl::FirstOption));
    EXPECT_TRUE(Shown(SetupControl::FirstOption + 1));
    EXPECT_FALSE(Shown(SetupControl::FirstOption + 2));
    EXPECT_FALSE(Shown(SetupControl::FirstOptionLabel + 2));
    EXPECT_EQ(Combo(SetupControl::FirstOption)->GetCurSel(), 0);
    EXPECT_EQ(Combo(SetupControl::FirstOption + 1)->GetCurSel(), 1);
}

// The three folders sort together by prefix and title: the downloaded levels first, then the editor's, then the
// main folder's; levels of equal titles keep the order the search found them in.
TEST_F(GameSetupScreenTest, TheLevelFoldersSortTogetherAndEqualTitlesKeepTheirOrder)
{
    struct SCleanUp
    {
        ~SCleanUp() { ResetTranslations(); }
    } cleanUp;
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"levelSame", u"Same"}, {"levelAlpha", u"Alpha"}}, "levels.lan"), 1);
    const struct
    {
        const char* folder;
        const char* name;
        const char* title;
    } levels[] = {
        {"", "A", "levelAlpha"}, {"", "B", "levelSame"}, {"", "C", "levelSame"},
        {"Editor\\", "E", "levelSame"}, {"Download\\", "D", "levelAlpha"},
    };
    uint32_t n = 1;
    for (const auto& level : levels)
    {
        const std::string base = std::string(level.folder) + "Levels\\" + level.name;
        // The title key is the level file's name.
        LevelFiles::SLandHead head;
        head.border = 8;
        head.name = level.title;
        head.terrain = TestGuid(999);
        AddEntry((base + ".lnd").c_str(), TestGuid(n + 100), 0x0600444C,
                 memorybytes::Written(
                     [&head](CStream& stream)
                     {
                         LevelFiles::WriteLandHead(stream, 64, 64, head);
                         levelbytes::WriteFlatLayers(stream, 6, 64, 64);
                     }));
        CLevelInfo info = Description(TestGuid(n + 100), 64, 64);
        info.m_dwFlags = 1;
        info.m_aPlayers[0].dwFlags = info.m_aPlayers[1].dwFlags = CLevelInfo::PlayerStartSet;
        AddMission((base + ".mis").c_str(), TestGuid(n), info);
        ++n;
    }
    AddComputerPlayer("Alpha", 60);
    AddGameType("Skirmish", 50, GameTypeText(1, 1, 1));
    Mount();
    // The search finds both "Same" levels before the smaller "Alpha", so a sort that exchanges would swap them.
    std::vector<std::string> scan;
    CStr found;
    for (int handle = m_fs.FindFirst("Levels\\*.mis", found); handle >= 0 && !found.IsEmpty();)
    {
        scan.emplace_back(found.c_str());
        if (m_fs.FindNext(handle, found) != 0)
        {
            m_fs.FindClose(handle);
            break;
        }
    }
    ASSERT_EQ(scan, (std::vector<std::string>{"Levels\\C.mis", "Levels\\B.mis", "Levels\\A.mis"}));
    ASSERT_TRUE(Open());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<0xFF0000FF>*<*> Alpha", "<0xFF00FF00>*<*> Same", "Alpha", "Same",
                                                 "Same"}));
    // C before B as found, though the smaller A came after both.
    EXPECT_EQ(GetGameSetupScreen().GetListedLevels(),
              (std::vector<CGuid>{TestGuid(5), TestGuid(4), TestGuid(1), TestGuid(3), TestGuid(2)}));
}

// The size of the level shown: the three standard sizes by name, any other by its width and height.
TEST_F(GameSetupScreenTest, TheLevelSizeShowsItsClassOrItsCells)
{
    struct SCleanUp
    {
        ~SCleanUp() { ResetTranslations(); }
    } cleanUp;
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateEditorNewSmall", u"Small"},
                                                 {"translateEditorNewMedium", u"Medium"},
                                                 {"translateEditorNewLarge", u"Large"},
                                                 {"translateEditorNewCustomFormat", u"%d x %d"}},
                                                "sizes.lan"),
              1);
    SetTranslationHook(&TranslateToStr);
    const struct
    {
        const char* name;
        int32_t width;
        int32_t height;
        const char* text;
    } cases[] = {
        {"S", 96, 96, "Small"},       {"M", 128, 128, "Medium"},     {"L", 256, 256, "Large"},
        {"T", 96, 128, "96 x 128"},  {"W", 128, 96, "128 x 96"},
    };
    uint32_t n = 1;
    for (const auto& c : cases)
        AddSetupLevel(c.name, n++, 0x03, c.width, c.height);
    AddComputerPlayer("Alpha", 60);
    AddGameType("Skirmish", 50, GameTypeText(1, 1, 1));
    Mount();
    ASSERT_TRUE(Open());
    // The set-up template has no size text; a dialog that has one gets it set.
    for (const int32_t id : {SetupControl::SizeText, SetupControl::ZeroText})
    {
        auto label = CRefCountedPtr<CIfStatic>::Adopted(new CIfStatic);
        ASSERT_EQ(label->Create(CWStr(u"?"), 0, {0, 0, 40, 10}, dialog.Get(), id, nullptr), 1);
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectLine(c.name);
        EXPECT_EQ(dialog->GetControl(SetupControl::SizeText)->GetText().ToStr(), CStr(c.text));
        EXPECT_EQ(dialog->GetControl(SetupControl::ZeroText)->GetText().ToStr(), CStr("0"));
    }
}

TEST_F(GameSetupScreenTest, SlotChoicesKeepOneHumanAndAtLeastOneComputerPlayer)
{
    struct SStep
    {
        int32_t slot;
        int32_t type;
        std::array<int32_t, 4> expected;
    };
    const struct
    {
        const char* name;
        int32_t computers;
        std::vector<SStep> steps;
    } cases[] = {
        // The player on slot 3 trades with slot 0, which takes slot 3's old type.
        {"player moves", 2, {{3, 1, {0, 2, 0, 1}}}},
        // The human cannot leave a slot by choosing another type.
        {"human stays", 2, {{0, 3, {1, 2, 0, 0}}}},
        // The only computer player cannot become nobody.
        {"last computer stays", 1, {{1, 0, {1, 2, 0, 0}}}},
        // With a second one the first may go.
        {"second computer", 2, {{2, 3, {1, 2, 3, 0}}, {1, 0, {1, 0, 3, 0}}, {2, 0, {1, 0, 3, 0}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartCase();
        AddStandardData(c.computers);
        MountCase(c.computers * 10 + static_cast<int32_t>(c.steps.size()));
        ASSERT_TRUE(Open());
        for (const SStep& step : c.steps)
        {
            ChooseSlotType(step.slot, step.type);
            const auto types = SlotTypes();
            EXPECT_EQ((std::array<int32_t, 4>{types[0], types[1], types[2], types[3]}), step.expected);
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(Combo(SetupControl::FirstSlotType + k)->GetCurSel(), step.expected[static_cast<size_t>(k)]);
        }
        Close();
    }
}

TEST_F(GameSetupScreenTest, AGameTypeWithoutComputerPlayersLeavesNobodyAndThePlayer)
{
    AddSetupLevel("Four", 1, 0x0F);
    AddGameType("Lonely", 50, GameTypeText(1, 1, 0));
    AddComputerPlayer("Alpha", 60);
    Mount();
    ASSERT_TRUE(Open());
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(Count(SetupControl::FirstSlotType + k), 2);
    EXPECT_EQ(SlotTypes(), (std::array<int32_t, 8>{1, 0, 0, 0, -1, -1, -1, -1}));
}

TEST_F(GameSetupScreenTest, StartFillsTheRecordAndTheCloseStartsTheGameOnce)
{
    AddStandardData();
    Mount();
    ASSERT_TRUE(Open());
    // Entries 0 and 5 are present: slots 0 and 1 open, slot 1 starts at entry 5.
    SelectLine("Pair");
    EXPECT_EQ(SlotTypes(), (std::array<int32_t, 8>{1, 2, -1, -1, -1, -1, -1, -1}));
    // An id whose low byte is 0x85 is not the start button.
    EXPECT_EQ(GetGameSetupScreen().OnEvent(dialog.Get(), IfEventActivated, 0x0185, 0), 1);
    EXPECT_EQ(GetGameSetupScreen().GetSetupRecord().gameTypeScript, nullptr);
    EXPECT_EQ(GetGameSetupScreen().OnEvent(dialog.Get(), IfEventActivated, SetupControl::Start, 0), 0);
    EXPECT_EQ(dialog->IsOpen(), 0);
    ASSERT_EQ(Starts().games, 1);
    const CGameSetupInfo& setup = Starts().last;
    EXPECT_EQ(setup.mission, TestGuid(2));
    EXPECT_NE(setup.gameTypeScript, nullptr);
    EXPECT_EQ(setup.startFlags, CGameSetupInfo::FlagCommand9);
    EXPECT_EQ(CGameSetupInfo::Kind(setup.slots[0]), CGameSetupInfo::KindHuman);
    EXPECT_NE(setup.slots[0] & CGameSetupInfo::LocalHuman, 0u);
    EXPECT_EQ(CGameSetupInfo::Kind(setup.slots[5]), CGameSetupInfo::KindComputer);
    EXPECT_NE(setup.slotScripts[5], nullptr);
    for (int32_t e : {1, 2, 3, 4, 6, 7, 8, 15})
        EXPECT_EQ(setup.slots[e], CGameSetupInfo::KindClosed) << e;
    // The close took the record: a second close starts nothing.
    EXPECT_EQ(GetGameSetupScreen().GetSetupRecord().gameTypeScript, nullptr);
    GetGameSetupScreen().OnClosed(dialog.Get());
    EXPECT_EQ(Starts().games, 1);
    // The slot lines of the start.
    std::ifstream log(DPNetTraceLog2Path());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("slot:0, typ:player(1), rasa:"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("slot:5, typ:AI(16), rasa:"), std::string::npos) << text.str();
}

// A start the game refuses: the scripts made for it go, and the set-up screen comes back with a message (the main
// menu when the set-up cannot open any more).
TEST_F(GameSetupScreenTest, AStartTheGameRefusesBringsTheScreenBackAndHandsTheScriptsBack)
{
    const struct
    {
        const char* name;
        bool levelsGone; // the refusing start takes the levels away
        int32_t screen;  // shown afterwards
    } cases[] = {
        {"set-up again", false, MenuScreen::Skirmish},
        {"main menu", true, MenuScreen::MainMenu},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartCase();
        AddStandardData();
        MountCase(40 + static_cast<int32_t>(&c - cases));
        Starts() = SStarts();
        static bool levelsGone = false;
        levelsGone = c.levelsGone;
        GameSetupHooks hooks;
        hooks.startGame = [](const CGameSetupInfo& setup)
        {
            ++Starts().games;
            EXPECT_NE(setup.slotScripts[1], nullptr);
            if (levelsGone)
                CSWDFileSystem::SetInstance(nullptr);
            return 0;
        };
        hooks.seed = [] { return 7u; };
        SetGameSetupHooks(hooks);
        testsupport::TraceLogCapture trace;
        ShowMenuScreen(MenuScreen::Skirmish);
        CRefCountedPtr<CIfDialog> first(GetCurrentScreenWindow());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->GetControl(SetupControl::LevelList), nullptr);
        ASSERT_NE(CCompiledScript::FindLoaded(TestGuid(50)), nullptr);

        first->SendMessage(IfEventActivated, SetupControl::Start, 0);
        EXPECT_EQ(Starts().games, 1);
        EXPECT_EQ(first->IsOpen(), 0);
        // The computer player's script went with its instance.
        EXPECT_EQ(CCompiledScript::FindLoaded(TestGuid(60)), nullptr);
        CIfDialog* shown = GetCurrentScreenWindow();
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown, first.Get());
        EXPECT_NE(shown->IsOpen(), 0);
        EXPECT_EQ(GetInterfaceState().pendingMenuScreen & 0xFF, static_cast<uint32_t>(c.screen));
        EXPECT_EQ(shown->GetControl(SetupControl::LevelList) != nullptr, c.screen == MenuScreen::Skirmish);
        EXPECT_EQ(GetInterfaceState().messageBoxes.size(), 1u);
        const std::vector<std::string> lines = trace.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line)
                                { return line.find("Game set-up: the game on \"Levels\\Four.mis\" did not start") !=
                                         std::string::npos; }));

        // The screen shown again closes as the menus would close it.
        if (c.screen == MenuScreen::Skirmish)
            GetGameSetupScreen().OnEvent(shown, IfEventClosed, 0, 0);
        CloseCurrentScreenWindow();
        for (CIfWindow* box : GetInterfaceState().messageBoxes)
            CIfDesktop::RemoveWindow(box);
        GetInterfaceState().messageBoxes.clear();
        GetInterfaceState().messageBoxKinds.clear();
        ReleaseUnlistedMessageBoxes();
        CSWDFileSystem::SetInstance(fresh.get());
    }
}

TEST_F(GameSetupScreenTest, BackReleasesTheGameTypeAndTheCloseStartsNothing)
{
    AddStandardData();
    Mount();
    ASSERT_TRUE(Open());
    ASSERT_NE(GetGameSetupScreen().GetGameTypeInstance(), nullptr);
    // Any id whose low byte is 1 is Back.
    EXPECT_EQ(GetGameSetupScreen().OnEvent(dialog.Get(), IfEventActivated, 0x0101, 0), 1);
    EXPECT_EQ(GetGameSetupScreen().GetGameTypeInstance(), nullptr);
    Close();
    EXPECT_EQ(Starts().games, 0);
}

TEST_F(GameSetupScreenTest, MissingLevelsComputerPlayersOrGameTypesSendTheScreenBack)
{
    const struct
    {
        const char* name;
        bool levels;
        bool computers;
        bool types;
        const char* line; // in the second network trace log, or empty
    } cases[] = {
        {"no level", false, true, true, ""},
        {"no computer player", true, false, true, "AI players not found!. Exiting!"},
        {"no game type", true, true, false, "Game scripts not found. Exiting!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartCase();
        CloseDPNetTraceLog2();
        std::remove(DPNetTraceLog2Path().c_str());
        if (c.levels)
            AddSetupLevel("Four", 1, 0x0F);
        if (c.computers)
            AddComputerPlayer("Alpha", 60);
        if (c.types)
            AddGameType("Skirmish", 50, GameTypeText(1, 1, 1));
        else
            AddGameType("AdventureRPG", 51, GameTypeText(1, 1, 1));
        MountCase(static_cast<int32_t>(&c - cases));
        EXPECT_FALSE(Open());
        std::ifstream log(DPNetTraceLog2Path());
        std::stringstream text;
        text << log.rdbuf();
        EXPECT_EQ(text.str(), std::string(c.line));
        Close();
    }
}

TEST_F(GameSetupScreenTest, GameTypesFollowTheRulesByTheirNames)
{
    AddSetupLevel("Four", 1, 0x0F);
    AddComputerPlayer("Alpha", 60);
    AddGameType("XRPG", 50, GameTypeText(1, 1, 1));
    AddGameType("Yrpg", 51, GameTypeText(1, 1, 1));
    AddGameType("RPGX", 52, GameTypeText(1, 1, 1));
    Mount();
    ASSERT_TRUE(Open(0));
    EXPECT_EQ(GetGameSetupScreen().GetGameTypes(), (std::vector<CGuid>{TestGuid(52)}));
    Close();
    ASSERT_TRUE(Open(1));
    EXPECT_EQ(GetGameSetupScreen().GetGameTypes(), (std::vector<CGuid>{TestGuid(50), TestGuid(51)}));
    // Under the role-playing rules the game type, its label and the random positions are hidden, the box checked.
    EXPECT_FALSE(Shown(SetupControl::GameType));
    EXPECT_FALSE(Shown(SetupControl::GameTypeLabel));
    EXPECT_FALSE(Shown(SetupControl::RandomPositions));
    EXPECT_NE(dynamic_cast<CIfButton*>(dialog->GetControl(SetupControl::RandomPositions))->GetCheck(), 0);
}

TEST_F(GameSetupScreenTest, TheOfficialListSkipsCommentsBlanksAndMalformedLines)
{
    AddEntry("Scripts\\gamescripts.txt", TestGuid(70), 0,
             memorybytes::Written(
                 [](CStream& stream)
                 {
                     const std::string text = "// official\r\n\r\n  " + std::string(TestGuid(50).ToText().data()) +
                                              " \t\r\nnot-a-guid\r\n" + TestGuid(51).ToText().data() +
                                              " // trailing\r\n00000000-0000-0000-0000-000000000000\r\n";
                     stream.write(text.data(), static_cast<int32_t>(text.size()));
                 }));
    Mount();
    std::vector<CGuid> list;
    CGameSetupScreen::ReadOfficialGameTypes(list, "Scripts\\gamescripts.txt");
    EXPECT_EQ(list, (std::vector<CGuid>{TestGuid(50), TestGuid(51)}));
    CGameSetupScreen::ReadOfficialGameTypes(list, "Scripts\\missing.txt");
    EXPECT_TRUE(list.empty());
}

TEST_F(GameSetupScreenTest, TheSettingsComeBackOnTheNextVisitAndWrongValuesAreIgnored)
{
    AddStandardData();
    Mount();
    ASSERT_TRUE(Open());
    SelectLine("Pair");
    Combo(SetupControl::FirstOption)->SelectItem(1);
    GetGameSetupScreen().SetOption(dialog.Get(), 0, 1);
    ChooseSlotType(1, 3);
    ASSERT_EQ(GetGameSetupScreen().OnEvent(dialog.Get(), IfEventActivated, SetupControl::Start, 0), 0);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(CSettingsKey(CSettingsKey::Root(), "Save").QueryBinary("SkirmishConfig", stored));
    SGameSetupSettings settings;
    ASSERT_TRUE(SGameSetupSettings::Read(stored, settings));
    EXPECT_STREQ(settings.level.c_str(), "Levels\\Pair.mis");
    EXPECT_STREQ(settings.gameType.c_str(), "Scripts\\GameTypes\\Single\\Skirmish.kco");
    EXPECT_EQ(settings.options, (std::array<int32_t, 3>{1, 1, -1}));
    EXPECT_EQ(settings.slotTypes[1], 3);

    ASSERT_TRUE(Open());
    EXPECT_EQ(Lines()[static_cast<size_t>(
                  dynamic_cast<CIfListBox*>(dialog->GetControl(SetupControl::LevelList))->GetCurSel())],
              "Pair");
    EXPECT_EQ(Combo(SetupControl::FirstOption)->GetCurSel(), 1);
    EXPECT_EQ(GetGameSetupScreen().GetSlotType(1), 3);
    Close();

    // A value of another size leaves the defaults.
    for (const size_t size : {599u, 601u})
    {
        std::vector<uint8_t> bytes = stored;
        bytes.resize(size);
        CSettingsKey(CSettingsKey::Root(), "Save").SetBinary("SkirmishConfig", bytes.data(),
                                                             static_cast<int32_t>(bytes.size()));
        ASSERT_TRUE(Open());
        EXPECT_EQ(Lines()[static_cast<size_t>(
                      dynamic_cast<CIfListBox*>(dialog->GetControl(SetupControl::LevelList))->GetCurSel())],
                  "Four");
        EXPECT_EQ(GetGameSetupScreen().GetSlotType(1), 2);
        Close();
    }
}

TEST_F(GameSetupScreenTest, TheMapPictureShowsASignForEachPresentEntryAtItsStartCell)
{
    // Entries 0, 3 and 7 present: slots 0, 1 and 2, the player, the first computer player and nobody.
    AddSetupLevel("Signs", 1, 0x89, 128, 128);
    AddComputerPlayer("Alpha", 60);
    AddGameType("Skirmish", 50, GameTypeText(1, 1, 1));
    const std::vector<uint32_t> grass(16 * 16, 0xFF308030u);
    CArchiveWriter::Entry picture;
    picture.name = "Levels\\Signs.bmp";
    picture.data = CBmpCodec::Encode(grass.data(), 16, 16, 24);
    m_archive.entries.push_back(std::move(picture));
    Mount();
    testsupport::FakeTextures textures;
    textures.AddPicture("Interface\\LNTSigns.tex", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFFu));
    ASSERT_TRUE(Open());
    auto* map = dynamic_cast<MinimapPicture*>(dialog->GetControl(SetupControl::MapPicture));
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->GetTexture(), nullptr);
    int32_t left = 0;
    int32_t top = 0;
    int32_t side = 0;
    ASSERT_TRUE(GetGameSetupScreen().MapSquare(dialog.Get(), left, top, side));
    const struct
    {
        int32_t entry;
        int32_t sign;
    } signs[] = {{0, 9}, {3, 1}, {7, 8}};
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        SCOPED_TRACE(slot);
        const auto* control = dynamic_cast<CIfTexture*>(dialog->GetControl(SetupControl::FirstStartSign + slot));
        ASSERT_NE(control, nullptr);
        const int32_t cell = 8 + signs[slot].entry;
        const SStartSignPlace place = PlaceStartSignRect(left, top, side, 128, 128, cell, cell, 64, 64);
        EXPECT_EQ(control->GetRect(), place.rect);
        const float u = static_cast<float>(signs[slot].sign % 4) * 0.25f;
        const float v = static_cast<float>(signs[slot].sign / 4) * 0.25f;
        EXPECT_FLOAT_EQ(control->GetSource()[0], u);
        EXPECT_FLOAT_EQ(control->GetSource()[2], v);
    }
    EXPECT_EQ(dialog->GetControl(SetupControl::FirstStartSign + 3), nullptr);
    // The pictures go with the dialog and the screen's close, before the textures' stand-in does.
    Close();
    CIfDesktop::RemoveWindow(dialog.Get());
    dialog = nullptr;
}

// The network game as a session in set-up gives it.
class SetupSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return flags; }
    bool GetGameDescription(SNetGameDescription& out) override
    {
        out = game;
        return true;
    }
    uint32_t flags = 0;
    SNetGameDescription game;
};

// The network set-up dialog shows the network game's chosen level with signs from its slot rows.
TEST_F(GameSetupScreenTest, TheNetworkSetUpShowsTheChosenLevelAndSignsFromTheSlotRows)
{
    AddSetupLevel("Signs", 1, 0x89, 128, 128);
    AddSetupLevel("Plain", 2, 0x03, 64, 64);
    CArchiveWriter::Entry picture;
    picture.name = "Levels\\Signs.bmp";
    const std::vector<uint32_t> grass(16 * 16, 0xFF308030u);
    picture.data = CBmpCodec::Encode(grass.data(), 16, 16, 24);
    m_archive.entries.push_back(std::move(picture));
    Mount();
    testsupport::FakeTextures textures;
    textures.AddPicture("Interface\\LNTSigns.tex", 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFFu));
    SetupSession session;
    TServiceInstall<CNetSession> install(&session);
    auto network = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(network->CreateFromTemplate("DIALOG0003", nullptr), 1);
    network->Open([](CIfDialog*, int32_t, int32_t, int32_t) { return 1; }, 0, 0, 0);
    SetNetworkSetupDialog(network.Get());
    const auto sign = [&network](int32_t slot) -> int32_t
    {
        const auto* control = dynamic_cast<CIfTexture*>(network->GetControl(SetupControl::FirstStartSign + slot));
        if (control == nullptr)
            return -1;
        return static_cast<int32_t>(control->GetSource()[0] * 4.0f + 0.5f) +
               4 * static_cast<int32_t>(control->GetSource()[2] * 4.0f + 0.5f);
    };

    session.flags = CNetSession::SESSION_CONNECTED;
    session.game.levels = {TestGuid(2).ToBytes(), TestGuid(1).ToBytes()};
    session.game.chosenLevel = 1;
    session.game.localPlayerId = 5;
    session.game.rows[0] = {SNetGameDescription::HumanSlot, 6};
    session.game.rows[1] = {SNetGameDescription::HumanSlot, 5};
    session.game.rows[2] = {SNetGameDescription::EmptySlot, 0};
    RefreshNetworkMapPreview();
    ASSERT_NE(network->GetControl(SetupControl::MapPicture), nullptr);
    // Another player's slot shows its number, this machine's player its own sign, the empty slot the open one.
    EXPECT_EQ((std::array<int32_t, 4>{sign(0), sign(1), sign(2), sign(3)}), (std::array<int32_t, 4>{0, 9, 8, -1}));

    // Random places: every sign is the open one; the picture stays.
    session.game.randomPositions = 1;
    RefreshNetworkStartSigns();
    EXPECT_EQ((std::array<int32_t, 3>{sign(0), sign(1), sign(2)}), (std::array<int32_t, 3>{8, 8, 8}));
    EXPECT_NE(network->GetControl(SetupControl::MapPicture), nullptr);

    // A running game counts as a session; a closed session (state word 0) does not.
    session.flags = 0;
    session.game.chosenLevel = -1;
    RefreshNetworkMapPreview();
    EXPECT_NE(network->GetControl(SetupControl::MapPicture), nullptr) << "outside a session the shown level stays";
    session.flags = CNetSession::SESSION_GAME_RUNNING;
    RefreshNetworkMapPreview();
    EXPECT_EQ(network->GetControl(SetupControl::MapPicture), nullptr) << "no level chosen: no picture";
    EXPECT_EQ(sign(0), -1);

    EXPECT_TRUE(GetGameSetupScreen().HoldsStartSignTexture());
    ReleaseMapPreviewTextures();
    EXPECT_FALSE(GetGameSetupScreen().HoldsStartSignTexture());
    SetNetworkSetupDialog(nullptr);
    RefreshNetworkMapPreview();
    RefreshNetworkStartSigns();
    network->Close();
    CIfDesktop::RemoveWindow(network.Get());
}

// The profile's heroes as the interface gives them.
class HeroInterface : public levelfiles::RecordingInterface
{
public:
    int32_t GetRPGCharacterCount() override { return static_cast<int32_t>(heroes.size()); }
    const CRPGCharacterData* GetRPGCharacter(int32_t index) override
    {
        return index >= 0 && index < GetRPGCharacterCount() ? &heroes[static_cast<size_t>(index)] : nullptr;
    }
    std::vector<CRPGCharacterData> heroes;
};

TEST_F(GameSetupScreenTest, UnderTheRolePlayingRulesNumberedLevelsAreVariantsOfOneLine)
{
    for (const auto& [name, n] : std::vector<std::pair<const char*, uint32_t>>{
             {"X_0", 1}, {"X_1", 2}, {"X_2", 3}, {"Y_1", 4}, {"Plain", 5}})
        AddSetupLevel(name, n, 0x03);
    AddComputerPlayer("Alpha", 60);
    AddGameType("RPG", 50, GameTypeText(1, 1, 1));
    AddGameType("Skirmish", 51, GameTypeText(1, 1, 1));
    Mount();
    HeroInterface heroes;
    heroes.heroes.resize(3);
    for (size_t k = 0; k < 3; ++k)
    {
        heroes.heroes[k].m_typeId = 7;
        heroes.heroes[k].m_sName = CWStr(k == 0 ? u"Ada" : k == 1 ? u"Bo" : u"Cy");
    }
    TServiceInstall<CInterfaceService> install(&heroes);

    ASSERT_TRUE(Open(0));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Plain", "X_0", "X_1", "X_2", "Y_1"}));
    Close();

    ASSERT_TRUE(Open(1));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Plain", "X_0"}));
    const auto& variants = GetGameSetupScreen().GetLevelVariants();
    ASSERT_EQ(variants.size(), 2u);
    // The variants in the order the search found them.
    EXPECT_TRUE(std::is_permutation(variants[1].begin(), variants[1].end(),
                                    std::vector<CGuid>{TestGuid(1), TestGuid(2), TestGuid(3)}.begin()));
    EXPECT_EQ(variants[1].size(), 3u);
    // Every hero combo holds the three heroes, the hidden ones too; the human's slot starts at the first.
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(Count(SetupControl::FirstSlotChoice + k), 3) << k;
    EXPECT_TRUE(Shown(SetupControl::FirstSlotChoice));
    EXPECT_FALSE(Shown(SetupControl::FirstSlotChoice + 1));
    EXPECT_EQ(GetGameSetupScreen().GetSlotChoice(0), 0);
    // The level without a script name plays the game type "RPG".
    ASSERT_NE(GetGameSetupScreen().GetGameTypeInstance(), nullptr);
    EXPECT_EQ(GetGameSetupScreen().GetGameTypeInstance()->GetModule()->GetFileId(), TestGuid(50));

    // Start: the accepted levels and a hundred random numbers go with the record, the hero with the human's slot
    // (wherever the random positions put it).
    EXPECT_EQ(GetGameSetupScreen().OnEvent(dialog.Get(), IfEventActivated, SetupControl::Start, 0), 0);
    ASSERT_EQ(Starts().rpgGames, 1);
    EXPECT_EQ(Starts().last.nextLevelOrder.size(), 100u);
    EXPECT_EQ(Starts().last.rpgLevels.size(), 2u);
    int32_t humans = 0;
    for (int32_t e = 0; e < CGameSetupInfo::Slots; ++e)
    {
        if (CGameSetupInfo::Kind(Starts().last.slots[e]) != CGameSetupInfo::KindHuman)
            continue;
        ++humans;
        EXPECT_TRUE(Starts().last.characters[e].m_sName == CWStr(u"Ada")) << e;
    }
    EXPECT_EQ(humans, 1);
}

TEST_F(GameSetupScreenTest, WithoutHeroesTheRolePlayingScreenOpensTheHeroSelectionWhichGoesBack)
{
    AddSetupLevel("X_0", 1, 0x03);
    AddComputerPlayer("Alpha", 60);
    AddGameType("RPG", 50, GameTypeText(1, 1, 1));
    Mount();
    ASSERT_TRUE(Open(1));
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(Count(SetupControl::FirstSlotChoice + k), 0);
    // Start wants a hero.
    EXPECT_EQ(GetGameSetupScreen().StartGame(dialog.Get()), 0);
    // The first timer event opens the hero selection, which finds no hero and goes back.
    GetGameSetupScreen().OnEvent(dialog.Get(), IfEventTimer, 0, 0);
    EXPECT_EQ(Backs(), 1);
    GetGameSetupScreen().OnEvent(dialog.Get(), IfEventTimer, 0, 0);
    EXPECT_EQ(Backs(), 1);
}

// A hero type with three experience levels (0, 100 and 300).
constexpr const char* kHeroTypes = R"(
category type 5
record "Hero" size 181 @0 0x4300111 @1 "Long" @151 "Lvl0"
category type 8
record "Lvl0" size 4 0 0 0 0
record "Lvl1" size 4 100 2 1 0
record "Lvl2" size 4 300 2 1 0
)";

// The hero's unit type gives the next threshold; a level the hero has not unlocked shows a hint at the pointer and
// starts nothing.
TEST_F(GameSetupScreenTest, HeroesShowTheirNextThresholdAndALockedLevelAHintAtThePointer)
{
    struct SCleanUp
    {
        ~SCleanUp()
        {
            CParamDatabase::Instance().Empty();
            ResetTranslations();
            SetMousePosition(0, 0);
        }
    } cleanUp;
    partest::LoadText(kHeroTypes);
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateUnitTowerExpPointsFormat", u"%d/%d"},
                                                 {"translateRPGLevelFinishPrevLevel", u"Finish %s"}},
                                                "setup.lan"),
              1);
    SetTranslationHook(&TranslateToStr);
    AddSetupLevel("Prev", 1, 0x03);
    CLevelInfo next;
    next.m_dwFlags = 1;
    next.m_sText2 = "Prev";
    next.m_aPlayers[0].dwFlags = next.m_aPlayers[1].dwFlags = CLevelInfo::PlayerStartSet;
    AddLevel("Next", 2, 64, 64, &next);
    AddComputerPlayer("Alpha", 60);
    AddGameType("RPG", 50, GameTypeText(1, 1, 1));
    Mount();
    HeroInterface heroes;
    const int32_t levels[] = {0, 1, 2, 7};
    for (const int32_t level : levels)
    {
        CRPGCharacterData hero;
        hero.m_typeId = FindRecordByName("Hero");
        hero.m_nLevel = level;
        hero.m_sName = CWStr(u"Ada");
        heroes.heroes.push_back(hero);
    }
    TServiceInstall<CInterfaceService> install(&heroes);
    ASSERT_TRUE(Open(1));

    // Level 0 goes for 100, level 1 for 300; the last level and beyond show the last threshold.
    const int32_t thresholds[] = {100, 300, 300, 300};
    for (int32_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(levels[k]);
        Combo(SetupControl::FirstSlotChoice)->SelectItem(k);
        GetGameSetupScreen().OnEvent(dialog.Get(), IfComboChanged, SetupControl::FirstSlotChoice, k);
        const CTextWindow* info = GetGameSetupScreen().GetInfoWindow(0);
        ASSERT_NE(info, nullptr);
        const std::string text = info->GetText().ToStr().c_str();
        const std::string tail = "0/" + std::to_string(thresholds[k]);
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail) << text;
    }
    // The info hovers over the combo's field, not over the whole combo with the room of its drop-down list.
    const CIfComboBox* combo = Combo(SetupControl::FirstSlotChoice);
    ASSERT_NE(combo->GetEdit(), nullptr);
    EXPECT_NE(combo->GetEdit()->GetRect(), combo->GetRect());
    EXPECT_EQ(GetGameSetupScreen().GetInfoWindow(0)->GetHoverArea(), combo->GetEdit()->GetRect());

    // None of the heroes finished "Prev": "Next" is greyed.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<0xFF808080>Next", "Prev"}));
    EXPECT_EQ(GetGameSetupScreen().GetHintWindow(), nullptr);
    SetMousePosition(200, 150);
    SelectLine("<0xFF808080>Next");
    const CTextWindow* hint = GetGameSetupScreen().GetHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetText(), CWStr(u"Finish Prev"));
    EXPECT_EQ(const_cast<CTextWindow*>(hint)->IsOpen(), 1);
    EXPECT_EQ(hint->GetFlags() & CIfToolTip::HiddenFlag, 0u);
    EXPECT_EQ(hint->GetRect().left, 200);
    EXPECT_EQ(hint->GetRect().top, 150);
    // Start on the greyed level starts nothing and leaves the screen as it was.
    EXPECT_EQ(GetGameSetupScreen().OnEvent(dialog.Get(), IfEventActivated, SetupControl::Start, 0), 0);
    EXPECT_EQ(Starts().rpgGames, 0);
    EXPECT_NE(dialog->IsOpen(), 0);
    EXPECT_EQ(GetGameSetupScreen().GetSetupRecord().gameTypeScript, nullptr);
    // The hint stays while the pointer is near and goes once it has left.
    SetMousePosition(210, 160);
    GetGameSetupScreen().OnEvent(dialog.Get(), IfEventTimer, 0, 0);
    EXPECT_EQ(GetGameSetupScreen().GetHintWindow(), hint);
    SetMousePosition(200 + 30, 150);
    GetGameSetupScreen().OnEvent(dialog.Get(), IfEventTimer, 0, 0);
    EXPECT_EQ(GetGameSetupScreen().GetHintWindow(), nullptr);
    // An unlocked level shows no hint and closes one that is open.
    SetMousePosition(200, 150);
    SelectLine("<0xFF808080>Next");
    ASSERT_NE(GetGameSetupScreen().GetHintWindow(), nullptr);
    SelectLine("Prev");
    EXPECT_EQ(GetGameSetupScreen().GetHintWindow(), nullptr);
}

TEST(GameSetupSettings, TheRecordRoundTripsAndItsNamesEndWithinTheirFields)
{
    SGameSetupSettings settings;
    settings.level = "Levels\\Pair.mis";
    settings.gameType = "Scripts\\GameTypes\\Single\\Skirmish.kco";
    settings.options = {2, -1, 0};
    settings.slotTypes = {1, 2, 0, -1, -1, -1, -1, -1};
    settings.choices = {3, 0, -1, -1, -1, -1, -1, -1};
    settings.randomPositions = 1;
    const std::vector<uint8_t> bytes = settings.Write();
    ASSERT_EQ(bytes.size(), 600u);
    EXPECT_EQ(bytes[596], 1);
    EXPECT_EQ(bytes[520], 2);
    SGameSetupSettings read;
    ASSERT_TRUE(SGameSetupSettings::Read(bytes, read));
    EXPECT_STREQ(read.level.c_str(), settings.level.c_str());
    EXPECT_STREQ(read.gameType.c_str(), settings.gameType.c_str());
    EXPECT_EQ(read.options, settings.options);
    EXPECT_EQ(read.slotTypes, settings.slotTypes);
    EXPECT_EQ(read.choices, settings.choices);
    EXPECT_EQ(read.randomPositions, 1);

    // Names without a terminator stop at the end of their field.
    std::vector<uint8_t> unterminated(600, 'A');
    ASSERT_TRUE(SGameSetupSettings::Read(unterminated, read));
    EXPECT_EQ(std::string(read.level.c_str()), std::string(259, 'A'));
    EXPECT_EQ(std::string(read.gameType.c_str()), std::string(259, 'A'));
    for (const size_t size : {0u, 599u, 601u})
        EXPECT_FALSE(SGameSetupSettings::Read(std::vector<uint8_t>(size, 0), read)) << size;
}

struct SDraws
{
    std::vector<uint32_t> values;
    size_t next = 0;
};

uint32_t NextDraw(void* context)
{
    auto* draws = static_cast<SDraws*>(context);
    return draws->values[draws->next++ % draws->values.size()];
}

TEST(GameSetupRaces, TheRaceListAndTheChoicesResolveToPlayableRaces)
{
    // One playable race: one entry; two: Random and the two; three or more: 1 + 2p.
    for (const auto& [playable, size] : std::vector<std::pair<std::vector<int32_t>, int32_t>>{
             {{1}, 1}, {{1, 2}, 3}, {{0, 2, 3}, 7}, {{0, 1, 2, 3}, 9}})
    {
        SSetupRaces races;
        races.playable = playable;
        EXPECT_EQ(races.ListSize(), size);
    }
    // Races 0, 2 and 3 playable, race 1 a record that is not: entries Random, 0, 2, 3, not 0, not 2, not 3.
    SSetupRaces races;
    races.playable = {0, 2, 3};
    races.records = 4;
    const struct
    {
        int32_t selection;
        std::vector<uint32_t> draws;
        int32_t race;
        int32_t shown;
    } cases[] = {
        {0, {2}, 3, 3},  // Random: the third playable race
        {2, {0}, 2, 2},  // race 2 itself
        {3, {0}, 3, 3},
        // "Not 2" (entry 5): any playable race but race 2, drawn among the two others.
        {5, {0}, 0, 1},
        {5, {1}, 3, 3},
        {5, {3}, 3, 3},
        // "Not 3" (entry 6): races 0 and 2.
        {6, {1}, 2, 2},
        {-1, {0}, 0, 1}, // no selection: race 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.selection);
        SDraws draws{c.draws};
        const SResolvedRace resolved = ResolveRaceChoice(races, c.selection, &NextDraw, &draws);
        EXPECT_EQ(resolved.race, c.race);
        EXPECT_EQ(resolved.shown, c.shown);
    }
    // A single playable race: whatever the choice.
    SSetupRaces one;
    one.playable = {4};
    one.records = 2;
    SDraws draws{{5}};
    EXPECT_EQ(ResolveRaceChoice(one, 0, &NextDraw, &draws).race, 4);
}

TEST(GameSetupRaces, RandomPositionsExchangeHalfTheOpenSlots)
{
    const struct
    {
        std::array<int32_t, 8> types;
        std::vector<uint32_t> draws;
        std::array<int32_t, 8> expected;
    } cases[] = {
        // Two open slots: one exchange, the repeated draw skipped.
        {{1, 2, -1, -1, -1, -1, -1, -1}, {0, 0, 1}, {2, 1, -1, -1, -1, -1, -1, -1}},
        // One open slot: none.
        {{1, -1, -1, -1, -1, -1, -1, -1}, {0}, {1, -1, -1, -1, -1, -1, -1, -1}},
        // Four: two exchanges.
        {{1, 2, 3, 0, -1, -1, -1, -1}, {0, 3, 1, 2}, {0, 3, 2, 1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases)
    {
        std::array<int32_t, 8> types = c.types;
        std::array<int32_t, 8> choices = {10, 11, 12, 13, 14, 15, 16, 17};
        SDraws draws{c.draws};
        ShuffleSetupSlots(types, choices, &NextDraw, &draws);
        EXPECT_EQ(types, c.expected);
        // The choices moved with their slots.
        for (size_t k = 0; k < 8; ++k)
        {
            const auto from = static_cast<size_t>(std::find(c.types.begin(), c.types.end(), types[k]) - c.types.begin());
            if (types[k] != -1 && types[k] != 0)
            {
                EXPECT_EQ(choices[k], 10 + static_cast<int32_t>(from)) << k;
            }
        }
    }
}

TEST(GameSetupMap, StartSignsSitAtTheirCellsOnTheTurnedPicture)
{
    // The square (100, 50) of side 90 for a 128 x 128 level and a 64 x 64 atlas of 16 x 16 signs.
    const struct
    {
        int32_t x;
        int32_t y;
        int32_t px;
        int32_t py;
    } cases[] = {
        {64, 64, 145, 95},  // the centre stays
        {128, 64, 176, 63}, // east turns to north-east
        {64, 128, 176, 126},
    };
    for (const auto& c : cases)
    {
        const SStartSignPlace place = PlaceStartSignRect(100, 50, 90, 128, 128, c.x, c.y, 64, 64);
        EXPECT_NEAR(place.px, c.px, 1) << c.x << "," << c.y;
        EXPECT_NEAR(place.py, c.py, 1) << c.x << "," << c.y;
        EXPECT_EQ(place.rect.right - place.rect.left, 16);
        EXPECT_EQ(place.rect.left, place.px - 8);
        EXPECT_EQ(place.rect.top, place.py - 8);
    }
}

} // namespace
