// The set-up wizard's level and game-type tables on a file system of the test's own: what the builders offer and
// in which order, the role-playing variants, the level-list stream with its bounds, and the choice of game type and
// level as host and clients show, send and apply it.
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfComboBox.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/Network2/CDPNetBase.h"
#include "core/Network2/NetFileTransfer.h"
#include "core/Network2/services/NetSession.h"
#include "core/Translation.h"
#include "netgame/CNetworkWizard.h"
#include "netgame/WizardMessages.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/netgame/StartFixture.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/FakePeerSession.h"
#include "tests/support/FakeSessionPackets.h"
#include "tests/support/TraceLogCapture.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace wizardtablestest
{

using levelfiles::TestGuid;
using platform::net::PlayerId;
using startfixture::IdHost;
using startfixture::IdMe;
using startfixture::IdOther;
using startfixture::ModuleBytes;

// A game type whose command 4 offers three lines (data word 8, line 1 set by command 2) and whose event 11 answers
// the level mask given.
std::string GameTypeText(uint32_t mask)
{
    return "datasize 12\n"
           "data\n"
           "o4: options var=8\n"
           "    option 1, \"low\", \"x\"\n"
           "    option 2, \"mid\", \"x\"\n"
           "    option 3, \"high\", \"x\"\n"
           "    option 0, \"Money\", \"x\"\n"
           "code\n"
           "s0: mov eax, 1\n    ret 4\n"
           "c2: mov eax, [esp+4]\n    mov ecx, 1\n    mov [eax+8], ecx\n    ret 4\n"
           "c4: mov eax, [esp+4]\n    mov ecx, [esp+8]\n    mov [eax+8], ecx\n    ret 8\n"
           "e11: mov eax, " +
           std::to_string(mask) +
           "\n    ret 4\n"
           "command 2 c2\ncommand 4 c4 options=o4\nevent 11 e11\nstate 0 s0\n";
}

std::string Narrow(const CWStr& text)
{
    return text.ToStr().c_str();
}

class WizardTables : public startfixture::StartFixture
{
protected:
    WizardTables()
    {
        testsupport::LoadTranslationTexts({{"translateUserGameTypeFormat", u"%s (own)"},
                                           {"translateDownloadingFile", u"Downloading"},
                                           {"translateEditorNewSmall", u"Small"},
                                           {"translateEditorNewMedium", u"Medium"},
                                           {"translateEditorNewLarge", u"Large"},
                                           {"translateEditorNewExtraLarge", u"ExtraLarge"}},
                                          "tables.lan");
        m_hook = GetTranslationHook();
        SetTranslationHook(&TranslateToStr);
    }
    ~WizardTables() override
    {
        ResetTranslations();
        SetTranslationHook(m_hook);
    }

    // The set-up page of this machine's role, as the wizard's current dialog, its slot controls left unbound.
    void OpenPage(bool hosting) { StartFixture::OpenPage(hosting, false); }

    void AddGameType(const std::string& path, uint32_t n, uint32_t mask = 1)
    {
        AddEntry(path.c_str(), TestGuid(n), 10, ModuleBytes(GameTypeText(mask)));
    }

    void AddOfficialList(const std::string& text)
    {
        AddEntry("Scripts\\gamescripts.txt", TestGuid(900), 0, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // A mission at PATH.mis (n) on a level file PATH.lnd (n + 100) with the start points of the mask, the type bits
    // and the two texts.
    void AddLevelAt(const std::string& path, uint32_t n, uint32_t starts = 0x3, uint32_t type = 1,
                    const char* text1 = "", const char* text2 = "", int32_t size = 64)
    {
        // The level file's title is empty, so rows are named by their file.
        LevelFiles::SLandHead head;
        head.border = 8;
        head.terrain = TestGuid(999);
        AddEntry((path + ".lnd").c_str(), TestGuid(n + 100), 0x0600444C,
                 memorybytes::Written(
                     [&head, size](CStream& stream)
                     {
                         LevelFiles::WriteLandHead(stream, size, size, head);
                         levelbytes::WriteFlatLayers(stream, 6, size, size);
                     }));
        CLevelInfo info = Description(TestGuid(n + 100), size, size);
        info.m_dwFlags = static_cast<int32_t>(type);
        info.m_sText1 = text1;
        info.m_sText2 = text2;
        for (int32_t e = 0; e < 16; ++e)
        {
            if ((starts & (1u << e)) != 0)
            {
                info.m_aPlayers[e].dwFlags = CLevelInfo::PlayerStartSet;
                info.m_aPlayers[e].x = static_cast<uint8_t>(8 + e);
                info.m_aPlayers[e].y = static_cast<uint8_t>(8 + e);
            }
        }
        AddMission((path + ".mis").c_str(), TestGuid(n), info);
    }

    static std::vector<std::string> GameTypeNames()
    {
        std::vector<std::string> names;
        for (const auto& row : CNetworkWizard::m_aGameTypes)
            names.push_back(Narrow(row.strName));
        return names;
    }
    static std::vector<std::string> LevelNames()
    {
        std::vector<std::string> names;
        for (const auto& row : CNetworkWizard::m_aLevels)
            names.push_back(Narrow(row.strName));
        return names;
    }
    std::vector<std::string> ListLines() const
    {
        std::vector<std::string> lines;
        auto* list = dynamic_cast<CIfListBox*>(page->GetControl(CNetworkWizard::IdLevelList));
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i)
        {
            CWStr line;
            list->GetText(i, &line);
            lines.push_back(Narrow(line));
        }
        return lines;
    }

    static bool HasLine(const std::vector<std::string>& lines, const std::string& start)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&start](const std::string& line) { return line.rfind(start, 0) == 0; });
    }

    TranslationHook m_hook = nullptr;
};

// Game types: the session kind by the "RPG" prefix in any case, the official list and the folder's sign, the user
// format for unlisted ones, files of another type word left out, and the host's order by path.
TEST_F(WizardTables, GameTypesAreFilteredNamedAndOrderedByPath)
{
    AddGameType("Scripts\\GameTypes\\Skirmish.kco", 1);
    AddGameType("Scripts\\GameTypes\\rpgQuest.kco", 2);
    AddGameType("Download\\Scripts\\GameTypes\\Listed.kco", 3);
    AddGameType("Download\\Scripts\\GameTypes\\Mine.kco", 4);
    AddGameType("Scripts\\GameTypes\\RPGHunt.kco", 5);
    AddEntry("Scripts\\GameTypes\\Other.kco", TestGuid(6), 0, ModuleBytes(GameTypeText(1)));
    const std::array<char, 37> skirmish = TestGuid(1).ToText();
    const std::array<char, 37> listed = TestGuid(3).ToText();
    AddOfficialList(std::string("// official\n") + skirmish.data() + "\n  \tnot an id\n" + listed.data() + "\n" +
                    TestGuid(5).ToText().data() + "\n");
    AddLevelAt("Levels\\Any", 20);
    Mount();
    Start(true);
    OpenPage(true);

    EXPECT_GT(CNetworkWizard::BuildTablesRTS(), 0);
    EXPECT_EQ(GameTypeNames(), (std::vector<std::string>{"<0xFF0000FF>*<*> Listed", "Mine (own)", "Skirmish"}));
    EXPECT_EQ(CNetworkWizard::m_aOfficialGameTypes.size(), 3u);
    EXPECT_EQ(CNetworkWizard::m_aGameTypes[0].guid, TestGuid(3));
    EXPECT_EQ(CNetworkWizard::m_aGameTypes[0].bMissing, 0);

    EXPECT_GT(CNetworkWizard::BuildTablesRPG(), 0);
    EXPECT_EQ(GameTypeNames(), (std::vector<std::string>{"RPGHunt", "rpgQuest (own)"}));
}

// Levels of a strategy session: each folder's sign, "!" names and levels of fewer than two start points left out,
// rows ordered by name with the signed ones first; the first row's level goes out with the first game type and
// the host's own selection waits for that message.
TEST_F(WizardTables, StrategyLevelsAndTheAnnouncedChoice)
{
    AddGameType("Scripts\\GameTypes\\Skirmish.kco", 1);
    AddLevelAt("Levels\\Zeta", 20);
    AddLevelAt("Levels\\alpha", 21);
    AddLevelAt("Levels\\Lone", 22, 0x1);
    AddLevelAt("Levels\\Hidden!", 23);
    AddLevelAt("Download\\Levels\\Got", 24);
    AddLevelAt("Editor\\Levels\\Made", 25);
    AddLevelAt("Levels\\Cave_0", 26);
    AddLevelAt("Levels\\Cave_1", 27);
    Mount();
    Start(true);
    OpenPage(true);

    ASSERT_GT(CNetworkWizard::BuildTablesRTS(), 0);
    EXPECT_EQ(LevelNames(), (std::vector<std::string>{"<0xFF0000FF>*<*> Got", "<0xFF00FF00>*<*> Made", "alpha",
                                                      "Cave_0", "Cave_1", "Zeta"}));
    EXPECT_EQ(ListLines(), LevelNames());
    EXPECT_EQ(CNetworkWizard::m_nGameType, -1);
    EXPECT_EQ(CNetworkWizard::m_nLevel, -1);
    EXPECT_EQ(CNetworkWizard::m_dwLevelMask, 1u);
    for (const auto& level : CNetworkWizard::m_aLevels)
        EXPECT_FALSE(level.aVariants[0].IsSet());
    // The game type's one option: its name, its three lines; the other two pairs hidden.
    EXPECT_EQ(Narrow(page->GetControl(CNetworkWizard::IdOptionLabel)->GetText()), "Money");
    auto* option = dynamic_cast<CIfComboBox*>(page->GetControl(CNetworkWizard::IdOptionBox));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->GetList()->GetCount(), 3);
    for (const int32_t id : {CNetworkWizard::IdOptionLabel + 1, CNetworkWizard::IdOptionBox + 2})
        EXPECT_NE(page->GetControl(id)->GetFlags() & CIfControl::HiddenFlag, 0u) << id;
    auto* types = dynamic_cast<CIfComboBox*>(page->GetControl(CNetworkWizard::IdGameTypeBox));
    EXPECT_EQ(types->GetList()->GetCount(), 1);

    const auto settings = Sent(wizardmsg::Settings);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].first, 0u);
    const auto message = wizardmsg::ReadSettings(settings[0].second.data(), settings[0].second.size());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->present, 0x1F);
    EXPECT_EQ(message->optionsPresent, 0x803F);
    EXPECT_EQ(message->gameType, TestGuid(1));
    EXPECT_EQ(message->level, TestGuid(24));
    EXPECT_EQ(message->options[0], 1u);

    // The message returns to the host: now its choice shows.
    EXPECT_EQ(CNetworkWizard::ApplySettings(settings[0].second.data()), 1);
    EXPECT_EQ(CNetworkWizard::m_nGameType, 0);
    EXPECT_EQ(CNetworkWizard::m_guidLevel, TestGuid(24));
    EXPECT_EQ(dynamic_cast<CIfListBox*>(page->GetControl(CNetworkWizard::IdLevelList))->GetCurSel(), 0);
    // The session description names the level for searching peers: flag byte 0, then the name and its zero.
    const std::u16string name = u"<0xFF0000FF>*<*> Got";
    std::vector<uint8_t> data = {0};
    for (const char16_t c : name + u'\0')
    {
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    EXPECT_EQ(fake->Desc().reservedData, data);
}

// Role-playing levels: "_0", "_1", "_2" give one row with three variants, one drawn and logged; a sixth variant is
// dropped; the level type must match the game type's mask.
TEST_F(WizardTables, RolePlayingVariantsAreOneRowWithADrawnVariant)
{
    AddGameType("Scripts\\GameTypes\\RPGQuest.kco", 1, 2);
    for (uint32_t k = 0; k < 3; ++k)
        AddLevelAt("Levels\\Cave_" + std::to_string(k), 20 + k, 0x3, 2, "caveInfo");
    for (uint32_t k = 0; k < 6; ++k)
        AddLevelAt("Levels\\Deep_" + std::to_string(k), 30 + k, 0x3, 2);
    AddLevelAt("Levels\\WrongType", 40, 0x3, 1);
    Mount();
    Start(true);
    OpenPage(true);

    testsupport::TraceLogCapture trace;
    ASSERT_GT(CNetworkWizard::BuildTablesRPG(), 0);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_TRUE(HasLine(lines, "__srand__("));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("__rand__ -> ", 0) == 0; }),
              2);
    ASSERT_EQ(LevelNames(), (std::vector<std::string>{"Cave_0", "Deep_0"}));
    // Variants in the file system's search order: the three files, each once, and a drawn one as the row's id.
    const auto& cave = CNetworkWizard::m_aLevels[0];
    std::vector<CGuid> variants(cave.aVariants.begin(), cave.aVariants.begin() + 3);
    std::sort(variants.begin(), variants.end(), [](const CGuid& a, const CGuid& b) { return a.data1 < b.data1; });
    EXPECT_EQ(variants, (std::vector<CGuid>{TestGuid(20), TestGuid(21), TestGuid(22)}));
    EXPECT_FALSE(cave.aVariants[3].IsSet());
    EXPECT_NE(std::find(variants.begin(), variants.end(), cave.guid), variants.end());
    EXPECT_EQ(std::string(cave.strInfo.c_str()), "caveInfo");
    const uint32_t me = 1u << CDPNetBase::FindSlot(IdMe);
    EXPECT_EQ(cave.adwHaveMask[2], me);
    EXPECT_EQ(cave.adwHaveMask[3], 0u);
    // Six files: five distinct variants kept.
    const auto& deep = CNetworkWizard::m_aLevels[1];
    std::vector<CGuid> kept(deep.aVariants.begin(), deep.aVariants.end());
    std::sort(kept.begin(), kept.end(), [](const CGuid& a, const CGuid& b) { return a.data1 < b.data1; });
    EXPECT_EQ(std::unique(kept.begin(), kept.end()), kept.end());
    for (const CGuid& id : kept)
        EXPECT_TRUE(id.data1 >= TestGuid(30).data1 && id.data1 <= TestGuid(35).data1);
}

// A role-playing level that names an unfinished level is greyed after the sign's "<*>", or in front without one;
// the linked name comes from the "_0" file when the plain one is not there.
TEST_F(WizardTables, UnfinishedLinkedLevelsAreGreyed)
{
    AddGameType("Scripts\\GameTypes\\RPGQuest.kco", 1, 0);
    AddLevelAt("Levels\\First_0", 20, 0x3, 0);
    AddLevelAt("Levels\\Second", 21, 0x3, 0, "", "First");
    AddLevelAt("Download\\Levels\\Third", 22, 0x3, 0, "", "Missing");
    AddLevelAt("Download\\Levels\\Fourth", 23, 0x3, 0, "", "Got");
    AddLevelAt("Download\\Levels\\Got", 24, 0x3, 0);
    Mount();
    Start(true);
    OpenPage(true);
    CNetworkWizard::m_bRPG = 1;
    ASSERT_GT(CNetworkWizard::BuildTablesRPG(), 0);
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"<0xFF0000FF>*<*><0xFF808080> Fourth", "<0xFF0000FF>*<*> Got",
                                                     "<0xFF0000FF>*<*> Third", "First_0", "<0xFF808080>Second"}));
    EXPECT_EQ(Narrow(CNetworkWizard::m_aLevels[4].strLinkedLevel), "First_0");
    EXPECT_TRUE(CNetworkWizard::m_aLevels[2].strLinkedLevel.IsEmpty());
}

// No game type of the session's kind although game-type files exist: both tables stay empty, Start Session is
// hidden and the selection operations find no row to use. No file at all: the builders answer 0.
TEST_F(WizardTables, NoGameTypeOfTheKindLeavesEmptyTables)
{
    AddGameType("Scripts\\GameTypes\\RPGQuest.kco", 1);
    AddLevelAt("Levels\\Any", 20);
    Mount();
    Start(true);
    OpenPage(true);
    EXPECT_EQ(CNetworkWizard::BuildTablesRTS(), 0);
    EXPECT_TRUE(CNetworkWizard::m_aGameTypes.empty());
    EXPECT_TRUE(CNetworkWizard::m_aLevels.empty());
    EXPECT_EQ(CNetworkWizard::m_pGameTypeScript, nullptr);
    CIfControl* start = page->GetControl(CNetworkWizard::IdStartSession);
    ASSERT_NE(start, nullptr);
    EXPECT_NE(start->GetFlags() & CIfControl::HiddenFlag, 0u);
    EXPECT_TRUE(Sent(wizardmsg::Settings).empty());
    EXPECT_EQ(CNetworkWizard::UpdateGameDescription(), 1);
    EXPECT_EQ(CNetworkWizard::SendLevelChoice(0), 0);
    wizardmsg::SSettings settings;
    settings.present = 0x1F;
    settings.gameType = TestGuid(1);
    settings.level = TestGuid(20);
    EXPECT_EQ(CNetworkWizard::ApplySettings(wizardmsg::WriteSettings(settings).data()), 0);
    EXPECT_EQ(CNetworkWizard::m_nGameType, -1);

    CSWDFileSystem empty;
    CSWDFileSystem::SetInstance(&empty);
    EXPECT_EQ(CNetworkWizard::BuildTablesRTS(), 0);
    CSWDFileSystem::SetInstance(&m_fs);
}

// Selection sorts: game types by path, case-sensitive; levels by name without case, where equal rows may change
// places ("b" before "B" ends behind it).
TEST_F(WizardTables, SelectionSortsKeepTheirOrderOfEqualRows)
{
    CNetworkWizard::m_aLevels.resize(3);
    CNetworkWizard::m_aLevels[0].strName = u"b";
    CNetworkWizard::m_aLevels[1].strName = u"B";
    CNetworkWizard::m_aLevels[2].strName = u"a";
    CNetworkWizard::SortLevels();
    EXPECT_EQ(LevelNames(), (std::vector<std::string>{"a", "B", "b"}));

    CNetworkWizard::m_aGameTypes.resize(3);
    CNetworkWizard::m_aGameTypes[0].strPath = u"b";
    CNetworkWizard::m_aGameTypes[1].strPath = u"B";
    CNetworkWizard::m_aGameTypes[2].strPath = u"a";
    CNetworkWizard::SortGameTypes();
    EXPECT_EQ(Narrow(CNetworkWizard::m_aGameTypes[0].strPath), "B");
    EXPECT_EQ(Narrow(CNetworkWizard::m_aGameTypes[1].strPath), "a");
}

// The level-list stream: written and read back field by field, the folder sign of this computer's copy put on,
// a record cut short dropped, and oversized names, too many records and an oversized body stopping the read with a
// trace line while keeping what was read.
TEST_F(WizardTables, TheLevelListStreamRoundTripsAndKeepsItsBounds)
{
    AddLevelAt("Download\\Levels\\Got", 20);
    Mount();
    CNetworkWizard::m_nLevel = 1;
    CNetworkWizard::m_nGameType = 0;
    CNetworkWizard::m_aLevels.resize(2);
    auto& first = CNetworkWizard::m_aLevels[0];
    first.guid = TestGuid(20);
    first.strName = u"<0xFF00FF00>*<*>Got";
    first.dwLevelType = 5;
    first.strLinkedLevel = u"Before";
    first.strInfo = "info";
    first.aVariants[0] = TestGuid(20);
    first.aVariants[4] = TestGuid(7);
    first.bMissing = 1;
    first.adwHaveMask[0] = 3;
    auto& second = CNetworkWizard::m_aLevels[1];
    second.guid = TestGuid(30);
    second.strName = u"Plain";
    const std::vector<uint8_t> bytes =
        memorybytes::Written([](CStream& stream) { CNetworkWizard::WriteLevelList(stream); });
    ASSERT_EQ(bytes.size(), 8u + 2u * (16 + 4 + 2 * 0 + 4 + 4 + 4 + 80) + 2 * 19 + 2 * 6 + 4 + 2 * 5);

    CNetworkWizard::m_aLevels.clear();
    // The game-type index is the host's row; this computer keeps its own selection.
    CNetworkWizard::m_nGameType = -1;
    EXPECT_EQ(CNetworkWizard::ReadLevelList(bytes), 1);
    EXPECT_EQ(CNetworkWizard::m_nGameType, -1);
    ASSERT_EQ(CNetworkWizard::m_aLevels.size(), 2u);
    const auto& back = CNetworkWizard::m_aLevels[0];
    EXPECT_EQ(Narrow(back.strName), "<0xFF0000FF>*<*>Got");
    EXPECT_EQ(back.dwLevelType, 5u);
    EXPECT_EQ(Narrow(back.strLinkedLevel), "Before");
    EXPECT_EQ(std::string(back.strInfo.c_str()), "info");
    EXPECT_EQ(back.aVariants[4], TestGuid(7));
    EXPECT_EQ(back.bMissing, 0);
    EXPECT_EQ(back.adwHaveMask[0], 0u);
    EXPECT_EQ(Narrow(CNetworkWizard::m_aLevels[1].strName), "Plain");
    EXPECT_EQ(CNetworkWizard::m_nLevel, 1);
    EXPECT_EQ(CNetworkWizard::m_guidLevel, TestGuid(30));

    // Cut inside the second record: the first stays.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 10);
    EXPECT_EQ(CNetworkWizard::ReadLevelList(cut), 0);
    EXPECT_EQ(CNetworkWizard::m_aLevels.size(), 1u);
    EXPECT_EQ(CNetworkWizard::m_nLevel, -1);

    // A name of 4097 characters after a good record.
    std::vector<uint8_t> longName(bytes.begin(), bytes.end());
    const size_t secondStart = bytes.size() - (16 + 4 + 10 + 4 + 4 + 4 + 80);
    longName.resize(secondStart + 16);
    for (uint8_t b : {0x01, 0x10, 0x00, 0x00})
        longName.push_back(b);
    longName.resize(longName.size() + 2 * 4097, 'x');
    {
        testsupport::TraceLogCapture trace;
        EXPECT_EQ(CNetworkWizard::ReadLevelList(longName), 0);
        EXPECT_TRUE(HasLine(trace.Lines(), "Level list: a name of 4097 characters"));
    }
    EXPECT_EQ(CNetworkWizard::m_aLevels.size(), 1u);

    // 4097 records: 4096 kept.
    CNetworkWizard::m_aLevels.assign(4097, CNetworkWizard::SLevelRecord());
    const std::vector<uint8_t> many =
        memorybytes::Written([](CStream& stream) { CNetworkWizard::WriteLevelList(stream); });
    {
        testsupport::TraceLogCapture trace;
        EXPECT_EQ(CNetworkWizard::ReadLevelList(many), 0);
        EXPECT_TRUE(HasLine(trace.Lines(), "Level list: more than 4096 levels"));
    }
    EXPECT_EQ(CNetworkWizard::m_aLevels.size(), 4096u);

    // A body that inflated to the bound was cut there.
    std::vector<uint8_t> big(bytes.begin(), bytes.end());
    big.resize(wizardmsg::MaxInflatedBody, 0);
    {
        testsupport::TraceLogCapture trace;
        CNetworkWizard::ReadLevelList(big);
        EXPECT_TRUE(HasLine(trace.Lines(), "Level list: the body inflates beyond"));
    }
    EXPECT_GE(CNetworkWizard::m_aLevels.size(), 2u);
}

// A joining client takes the host's game type, level and options; what it lacks gets a "Downloading" row and one
// request to the host each.
TEST_F(WizardTables, AJoiningClientAsksOnceForWhatItLacks)
{
    AddGameType("Scripts\\GameTypes\\Skirmish.kco", 1);
    AddLevelAt("Levels\\Here", 20);
    Mount();
    Start(false);
    OpenPage(false);
    ASSERT_GT(CNetworkWizard::BuildTablesRTS(), 0);
    EXPECT_TRUE(Sent(wizardmsg::Settings).empty());
    const size_t before = fake->Sends().size();

    wizardmsg::SSessionSetup setup;
    setup.gameType = TestGuid(1);
    setup.level = TestGuid(77);
    setup.options = {2, 0xFF, 0xFF};
    setup.randomPositions = 1;
    EXPECT_EQ(CNetworkWizard::ApplySessionSetup(wizardmsg::WriteSessionSetup(setup).data()), 1);
    EXPECT_EQ(CNetworkWizard::m_nGameType, 0);
    ASSERT_NE(CNetworkWizard::m_pGameTypeScript, nullptr);
    EXPECT_EQ(
        CNetworkWizard::m_pGameTypeModule->GetCommandOptionIndex(4, CNetworkWizard::m_pGameTypeScript->GetDataArea()),
        2);
    EXPECT_EQ(CNetworkWizard::m_bRandomPositions, 1);
    ASSERT_EQ(CNetworkWizard::m_nLevel, 1);
    EXPECT_EQ(Narrow(CNetworkWizard::m_aLevels[1].strName), "Downloading");
    EXPECT_EQ(CNetworkWizard::m_aLevels[1].bMissing, 1);
    const auto requests = Sent(wizardmsg::FileRequest, before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, IdHost);
    EXPECT_EQ(wizardmsg::ReadFileRequest(requests[0].second.data(), requests[0].second.size()), TestGuid(77));

    // The description shows the placeholder.
    CNetworkWizard::UpdateGameDescription();
    EXPECT_EQ(Narrow(page->GetControl(CNetworkWizard::IdLevelList)->GetText()), "Downloading");

    // The host's next option line and check boxes.
    wizardmsg::SSettings settings;
    settings.present = 4 | 8 | 16;
    settings.optionsPresent = 1;
    settings.options[0] = 0;
    settings.randomPositions = 0;
    settings.dynamicConnect = 1;
    EXPECT_EQ(CNetworkWizard::ApplySettings(wizardmsg::WriteSettings(settings).data()), 1);
    EXPECT_EQ(CNetworkWizard::m_aOptions[0], 0);
    EXPECT_EQ(
        CNetworkWizard::m_pGameTypeModule->GetCommandOptionIndex(4, CNetworkWizard::m_pGameTypeScript->GetDataArea()),
        0);
    EXPECT_EQ(Narrow(page->GetControl(CNetworkWizard::IdOptionBox)->GetText()), "low");
    EXPECT_EQ(CNetworkWizard::m_bRandomPositions, 0);
    EXPECT_NE(dynamic_cast<CIfButton*>(page->GetControl(CNetworkWizard::IdDynamicConnect))->GetCheck(), 0);
}

// A client receiving the host's choice of a game type it lacks: a placeholder row, and a request only while the
// update box is checked.
TEST_F(WizardTables, AClientRequestsAMissingGameTypeOnlyWhenUpdatesAreAllowed)
{
    AddGameType("Scripts\\GameTypes\\Skirmish.kco", 1);
    AddLevelAt("Levels\\Here", 20);
    Mount();
    Start(false);
    for (const int32_t allowed : {0, 1})
    {
        SCOPED_TRACE(allowed);
        OpenPage(false);
        ASSERT_GT(CNetworkWizard::BuildTablesRTS(), 0);
        dynamic_cast<CIfButton*>(page->GetControl(CNetworkWizard::IdUpdateFiles))->SetCheck(allowed);
        const size_t before = fake->Sends().size();
        wizardmsg::SSettings settings;
        settings.present = 1;
        settings.gameType = TestGuid(55);
        EXPECT_EQ(CNetworkWizard::ApplySettings(wizardmsg::WriteSettings(settings).data()), 1);
        ASSERT_EQ(CNetworkWizard::m_nGameType, 1);
        EXPECT_EQ(Narrow(CNetworkWizard::m_aGameTypes[1].strName), "Downloading");
        EXPECT_EQ(CNetworkWizard::m_aGameTypes[1].bMissing, 1);
        EXPECT_EQ(CNetworkWizard::m_pGameTypeScript, nullptr);
        EXPECT_EQ(Sent(wizardmsg::FileRequest, before).size(), static_cast<size_t>(allowed));
    }
}

// A placeholder row is completed when its file arrives: the game type takes the entry's title and its script loads,
// the level its file's name.
TEST_F(WizardTables, MissingRowsAreCompletedWhenTheirFilesArrive)
{
    AddGameType("Scripts\\GameTypes\\Skirmish.kco", 1);
    AddLevelAt("Levels\\Here", 20);
    Mount();
    Start(false);
    OpenPage(false);
    ASSERT_GT(CNetworkWizard::BuildTablesRTS(), 0);
    wizardmsg::SSessionSetup setup;
    setup.gameType = TestGuid(7);
    setup.level = TestGuid(30);
    CNetworkWizard::ApplySessionSetup(wizardmsg::WriteSessionSetup(setup).data());
    ASSERT_EQ(CNetworkWizard::m_nGameType, 1);
    ASSERT_EQ(CNetworkWizard::m_nLevel, 1);
    CNetworkWizard::RefreshTableNames();
    EXPECT_EQ(CNetworkWizard::m_aGameTypes[1].bMissing, 1);
    EXPECT_EQ(CNetworkWizard::m_aLevels[1].bMissing, 1);

    // Both files arrive in a second archive.
    m_archive.entries.resize(1);
    AddLevelAt("Download\\Levels\\Late", 30);
    CArchiveWriter::Entry script =
        levelbytes::GuidEntry("Download\\Scripts\\GameTypes\\Late.kco", TestGuid(7), 10, ModuleBytes(GameTypeText(1)));
    script.displayName = "lateTitle";
    m_archive.entries.push_back(script);
    ASSERT_TRUE(m_archive.Write((m_dir.Path() / "data" / "Late.wd").string().c_str()));
    m_fs.AddFile((m_dir.Path() / "data").string().c_str(), "Late.wd");

    CNetworkWizard::UpdateGameDescription();
    EXPECT_EQ(CNetworkWizard::m_aGameTypes[1].bMissing, 0);
    EXPECT_EQ(Narrow(CNetworkWizard::m_aGameTypes[1].strName), "lateTitle");
    EXPECT_NE(CNetworkWizard::m_pGameTypeScript, nullptr);
    EXPECT_EQ(CNetworkWizard::m_aLevels[1].bMissing, 0);
    EXPECT_EQ(Narrow(CNetworkWizard::m_aLevels[1].strName), "Late");
    EXPECT_EQ(Narrow(page->GetControl(CNetworkWizard::IdGameTypeBox)->GetText()), "lateTitle");
}

// The level list follows the game type's mask: 0 lists exactly the levels of type 0; a change that unlists the
// selected level makes the host send the first row's level.
TEST_F(WizardTables, TheLevelListFollowsTheGameTypesMask)
{
    AddGameType("Scripts\\GameTypes\\Any.kco", 1, 0);
    AddGameType("Scripts\\GameTypes\\Two.kco", 2, 2);
    AddLevelAt("Levels\\A0", 20, 0x3, 0);
    AddLevelAt("Levels\\B1", 21, 0x3, 1);
    AddLevelAt("Levels\\C2", 22, 0x3, 2);
    AddLevelAt("Levels\\D3", 23, 0x3, 3);
    Mount();
    Start(true);
    OpenPage(true);
    ASSERT_GT(CNetworkWizard::BuildTablesRTS(), 0);
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"A0"}));
    EXPECT_EQ(CNetworkWizard::m_aLevelRow, (std::vector<int32_t>{0, -1, -1, -1}));
    ASSERT_EQ(CNetworkWizard::ApplySettings(Sent(wizardmsg::Settings)[0].second.data()), 1);
    EXPECT_EQ(CNetworkWizard::m_nLevel, 0);

    // The host picks the other game type: A0 is no longer listed, and the first listed row's level goes out.
    const size_t before = fake->Sends().size();
    wizardmsg::SSettings settings;
    settings.present = 1;
    settings.gameType = TestGuid(2);
    EXPECT_EQ(CNetworkWizard::ApplySettings(wizardmsg::WriteSettings(settings).data()), 1);
    EXPECT_EQ(CNetworkWizard::m_dwLevelMask, 2u);
    EXPECT_EQ(ListLines(), (std::vector<std::string>{"C2", "D3"}));
    EXPECT_EQ(CNetworkWizard::m_aRowLevel, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(CNetworkWizard::m_nLevel, -1);
    const auto sent = Sent(wizardmsg::Settings, before);
    ASSERT_EQ(sent.size(), 1u);
    const auto choice = wizardmsg::ReadSettings(sent[0].second.data(), sent[0].second.size());
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->present, 2);
    EXPECT_EQ(choice->level, TestGuid(22));
    EXPECT_EQ(CNetworkWizard::ApplySettings(sent[0].second.data()), 1);
    EXPECT_EQ(CNetworkWizard::m_nLevel, 2);

    // A level the host's table lacks is refused.
    settings.present = 2;
    settings.level = TestGuid(99);
    EXPECT_EQ(CNetworkWizard::ApplySettings(wizardmsg::WriteSettings(settings).data()), 0);
    EXPECT_EQ(CNetworkWizard::m_nLevel, -1);
}

// Choosing the selected role-playing level again sends its next variant, wrapping past empty ones; a single variant
// is sent again; a row outside the table sends nothing.
TEST_F(WizardTables, ChoosingTheSelectedLevelAgainStepsThroughItsVariants)
{
    Start(true);
    CNetworkWizard::m_bRPG = 1;
    CNetworkWizard::m_aLevels.resize(2);
    auto& level = CNetworkWizard::m_aLevels[0];
    level.aVariants = {TestGuid(1), CGuid(), TestGuid(3), CGuid(), CGuid()};
    CNetworkWizard::m_aLevels[1].guid = TestGuid(9);
    CNetworkWizard::m_aLevels[1].aVariants[0] = TestGuid(9);
    const struct
    {
        int32_t index;
        int32_t selected;
        CGuid current;
        CGuid sent;
    } cases[] = {
        {0, 0, TestGuid(1), TestGuid(3)},
        {0, 0, TestGuid(3), TestGuid(1)},
        {0, 1, TestGuid(1), TestGuid(1)},
        {1, 1, TestGuid(9), TestGuid(9)},
    };
    for (const auto& c : cases)
    {
        level.guid = c.current;
        CNetworkWizard::m_nLevel = c.selected;
        const size_t before = fake->Sends().size();
        EXPECT_EQ(CNetworkWizard::SendLevelChoice(c.index), 1);
        const auto sent = Sent(wizardmsg::Settings, before);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(wizardmsg::ReadSettings(sent[0].second.data(), sent[0].second.size())->level, c.sent);
    }
    EXPECT_EQ(CNetworkWizard::SendLevelChoice(2), 0);
}

// The size class of a level's size value.
TEST(WizardLevelSize, SizeClassesByTheirBounds)
{
    const struct
    {
        uint32_t size;
        const char* key;
    } cases[] = {
        {96, "translateEditorNewSmall"},      {97, "translateEditorNewMedium"}, {160, "translateEditorNewMedium"},
        {161, "translateEditorNewLarge"},     {192, "translateEditorNewLarge"}, {193, "translateEditorNewExtraLarge"},
        {0x10060, "translateEditorNewSmall"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CNetworkWizard::LevelSizeClassKey(c.size), c.key) << c.size;
}

} // namespace wizardtablestest
