// The skirmish set-up screen of the demo menu style at 640 x 480 with the level "Skirmish4" chosen: the level list,
// the map picture turned as the screen shows it with a start sign at each of the four starts, the game type and its
// two options, the player slots and their races, compared with its golden picture.
#include "core/CArchiveWriter.h"
#include "core/CGuid.h"
#include "core/CMemoryStream.h"
#include "core/CSWDFileSystem.h"
#include "core/CStr.h"
#include "core/CStream.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Translation.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/services/CBmpCodec.h"
#include "objects/CParamDatabase.h"
#include "platform/Environment.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/leveltext/LevelFileWriter.h"
#include "tools/partext/ParText.h"
#include "tools/styletext/DemoSetPictures.h"
#include "tools/styletext/DemoSetupPictures.h"
#include "ui/CGameInterface.h"
#include "ui/GameSetupScreen.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "world/CTerrainData.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The demo races: two playable ones.
constexpr const char* kSetupRaces = R"(
category race 1 type 10
record "Settlers" size 46 @0 "Settlers" 1
category race 2 type 10
record "Nomads" size 46 @0 "Nomads" 1
)";

// Builds an archive entry that carries a GUID. The data is taken by value and moved in, so a
// caller passing a temporary pays for no second copy.
CArchiveWriter::Entry Entry(const std::string& name, const CGuid& guid, uint32_t typeWord, std::vector<uint8_t> data)
{
    CArchiveWriter::Entry entry;
    entry.name = name.c_str();
    entry.data = std::move(data);
    entry.typeWord = typeWord;
    entry.hasGuid = true;
    // The GUID is stored in the entry as raw bytes, so it is converted first and copied over byte
    // by byte.
    const auto bytes = guid.ToBytes();
    std::copy(bytes.begin(), bytes.end(), entry.guid);
    return entry;
}

// Gives GUIDs that are the same in every run and differ by n: SetupGuid(3) has data1 0x5E7A0003.
// The levels take 1 to 4 and the scripts 10 and 11, so none of them meet.
CGuid SetupGuid(uint32_t n)
{
    CGuid guid;
    guid.data1 = 0x5E7A0000u + n;
    return guid;
}

// Collects levels, scripts and a list in one archive and cleans up the globals the test changes.
// It has no SetUp of its own: the test body does that work, because the order of the steps matters
// there.
class UiSetup : public gltest::DemoStyleGraphics
{
protected:
    void TearDown() override
    {
        // The screen is closed first, while the hooks, the races and the texts it was built with
        // are still in place.
        CloseCurrentScreenWindow();
        SetMenuFlowHooks({});
        SetGameSetupHooks({});
        // Takes out the races that the test loaded into the shared database.
        CParamDatabase::Instance().Empty();
        // Writing the levels loaded the terrain data; the next test starts without it.
        FreeTerrainData();
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }

    // A level of the demo's size and starts through the game's own writers, beside its map picture.
    void AddLevel(const DemoMapPicture& picture, uint32_t n)
    {
        // Cuts off the four characters of ".bmp": "Levels\Demo.bmp" becomes "Levels\Demo", the
        // stem that the .lnd and .mis entries share with the picture.
        const std::string file = picture.name.substr(0, picture.name.size() - 4);
        SLevelSpec level;
        // Takes what follows the first backslash, here "Demo". With no backslash, find gives npos,
        // and npos + 1 wraps to 0, so the whole name would be used.
        level.name = file.substr(file.find('\\') + 1);
        level.width = picture.width;
        level.height = picture.height;
        // A level uses two GUIDs, n for the land and n + 1 for the mission, so callers have to
        // leave a gap of two between levels.
        level.guid = SetupGuid(n);
        SMissionSpec mission;
        mission.name = level.name;
        for (size_t k = 0; k < picture.starts.size(); ++k)
            mission.players.push_back({static_cast<int32_t>(k), picture.starts[k].first, picture.starts[k].second});
        mission.guid = SetupGuid(n + 1);
        SWrittenFile land;
        SWrittenFile missionFile;
        std::string error;
        // The land has to be written before the mission, because the mission writer reads the
        // finished land file.
        ASSERT_TRUE(WriteLevelFile(level, StandardTerrain(), land, error)) << error;
        ASSERT_TRUE(WriteMissionFile(mission, land.whole, missionFile, error)) << error;
        // The archive gets the bodies, with GUID and type word beside them in the entry; the whole
        // land file serves just as input for the mission above.
        archive.entries.push_back(Entry(file + ".lnd", land.guid, land.typeWord, land.body));
        archive.entries.push_back(Entry(file + ".mis", missionFile.guid, missionFile.typeWord, missionFile.body));
        // The picture is drawn from the same description as the level, so its size and the starts
        // agree with the map.
        const std::vector<uint32_t> pixels = DemoMapPicturePixels(picture);
        CArchiveWriter::Entry bitmap;
        bitmap.name = picture.name.c_str();
        bitmap.data = CBmpCodec::Encode(pixels.data(), picture.width, picture.height, 24);
        archive.entries.push_back(std::move(bitmap));
    }

    // A script of the development data's sources, assembled, under its name in the archive.
    void AddScript(const char* source, const char* name, const CGuid& guid, uint32_t typeWord, const char* title)
    {
        // The source tree comes from the environment; without the variable the path is relative to
        // the working directory.
        const std::string path =
            platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") + "/tools/data/scripts/" + source;
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        CCompiledScriptBody body;
        CStr problem;
        ASSERT_TRUE(CKasAssembler().Assemble(text.str(), source, body, &problem)) << path << ": " << problem.c_str();
        // The stream is given the addresses of both variables and puts the written block and its
        // length there. The inner scope closes and destroys it before they are read.
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            body.WriteBody(stream);
            stream.Close();
        }
        // The bytes are copied into the entry's vector, after which the block, owned by this
        // method, can be deleted.
        CArchiveWriter::Entry entry = Entry(name, guid, typeWord, std::vector<uint8_t>(block, block + size));
        delete[] block;
        // The title is a translation key and not a finished text; the table loaded later in the
        // test has the English for it.
        entry.displayName = title;
        archive.entries.push_back(std::move(entry));
    }

    // Gathers the entries of AddLevel and AddScript in memory; nothing reaches the disk until the
    // test calls Write.
    CArchiveWriter archive;
};

TEST_F(UiSetup, TheSkirmishSetUpWithItsMapPictureAndStartSigns)
{
    // The levels' files are written in a scratch file system; the test's own is the program's again afterwards.
    for (const DemoMapPicture& picture : DemoMapPictures())
    {
        // Two of the demo's map pictures become levels and others are passed over. The numbers 1
        // and 3 leave room for the mission GUIDs 2 and 4.
        if (picture.name == "Levels\\Demo.bmp")
            AddLevel(picture, 1);
        else if (picture.name == "Levels\\Skirmish4.bmp")
            AddLevel(picture, 3);
    }
    CSWDFileSystem::SetInstance(&files);
    // An assertion that fails inside AddLevel returns from AddLevel alone, so the test has to ask
    // here whether it may go on. The same holds after the scripts below.
    ASSERT_FALSE(HasFatalFailure());
    // Kept in a variable because it is needed twice: as the GUID of the game type's script and as
    // its line in the list below.
    const CGuid gameType = SetupGuid(10);
    AddScript("GameTypes/Single/Skirmish.kas", "Scripts\\GameTypes\\Single\\Skirmish.kco", gameType, 10,
              "translateGameTypeSkirmish");
    AddScript("AIPlayers/Idle.kas", "Scripts\\AIPlayers\\Idle.kco", SetupGuid(11), 0, "translateAIPlayerIdle");
    ASSERT_FALSE(HasFatalFailure());
    // A plain text entry without a GUID, unlike those that Entry builds. It lists game types by
    // the text of their GUID, one to a line with a CRLF end, and here has a single line.
    CArchiveWriter::Entry official;
    official.name = "Scripts\\gamescripts.txt";
    const std::string list = std::string(gameType.ToText().data()) + "\r\n";
    official.data.assign(list.begin(), list.end());
    official.text = true;
    archive.entries.push_back(std::move(official));
    // Files of an archive without a time count as missing to the picture loader.
    archive.time = 0x01DB000000000000ull;
    // All entries have to be in by now: the archive is written once and then added to the file
    // system the screen reads from.
    ASSERT_TRUE(archive.Write((folder.Path() / "Setup.wd").string().c_str()));
    files.AddFile(folder.Path().string().c_str(), "Setup.wd");

    std::string error;
    for (const DemoSetPicture& picture : DemoSetPictures())
        ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), picture.file, error)) << error;
    // The signs drawn over the map picture come from a texture of their own, beside the pictures
    // of the set.
    ASSERT_TRUE(SaveTexFile("Interface\\LNTSigns.tex", DemoStartSigns(), error)) << error;
    ASSERT_TRUE(LoadParTextIntoDatabase(kSetupRaces, &error)) << error;
    // The game type and the computer player load against the script classes.
    if (GetScriptClassCount() == 0)
        RegisterScriptClasses();
    // The English texts of the development data.
    const std::vector<testsupport::TranslationText> texts = {
        {"translateMultiplayerGameType", u"Game type"},
        {"translateMultiplayerPlayers", u"Players"},
        {"translateMultiplayerRaces", u"Races"},
        {"translateMultiplayerRandomPositions", u"Random start positions"},
        {"translateMultiplayerStartGame", u"Start"},
        {"translateMultiplayerCreateHero", u"Heroes"},
        {"translateMultiplayerLoad", u"Load game"},
        {"translateMultiplayerBack", u"Back"},
        {"translateMainMenuExit", u"Exit"},
        {"translateInterfacePlayerNone", u"Nobody"},
        {"translateChooseRaceRandom", u"Random"},
        {"translateChooseRaceNo", u"Not "},
        {"translateEditorNewSmall", u"Small"},
        {"translateEditorNewMedium", u"Medium"},
        {"translateGameTypeSkirmish", u"Skirmish"},
        {"translateAIPlayerIdle", u"Idle computer"},
        {"translateSkirmishStartMoney", u"Start money"},
        {"translateSkirmishMoneyLow", u"Little"},
        {"translateSkirmishMoneyHigh", u"Plenty"},
        {"translateSkirmishPace", u"Pace"},
        {"translateSkirmishPaceCalm", u"Calm"},
        {"translateSkirmishPaceBrisk", u"Brisk"},
        {"translateRaceSettlers", u"Settlers"},
        {"translateRaceNomads", u"Nomads"},
    };
    ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "setup.lan"), 1);

    // The hooks stand in for the rest of the program: the campaign list stays as it was handed
    // over, and nobody asks to quit.
    MenuFlowHooks hooks;
    hooks.listCampaigns = [](const char*, SCampaignList&) {};
    hooks.isQuitRequested = [] { return false; };
    SetMenuFlowHooks(hooks);
    GameSetupHooks setup;
    // A constant seed makes what is drawn from it come out the same in each run, which the golden
    // picture needs.
    setup.seed = [] { return 7u; };
    SetGameSetupHooks(setup);
    ResourceModule::UseProgramResources();
    // Mode and screen size are set before the screen is opened, so that it is laid out for the
    // front end at 640 x 480.
    GetInterfaceState().mode = InterfaceMode::FrontEnd;
    SetInterfaceScreenSizeOnly(640, 480);
    ASSERT_EQ(ShowMenuScreen(MenuScreen::Skirmish), 1);
    CIfDialog* dialog = GetCurrentScreenWindow();
    ASSERT_NE(dialog, nullptr);

    // "Demo" sorts first; the player chooses "Skirmish4".
    auto* levels = dynamic_cast<CIfListBox*>(dialog->GetControl(SetupControl::LevelList));
    ASSERT_NE(levels, nullptr);
    // Both levels of the archive have to be listed; a level that failed to load would show here
    // and not as a puzzling difference in the picture.
    ASSERT_EQ(levels->GetCount(), 2);
    CWStr line;
    levels->GetText(1, &line);
    ASSERT_EQ(line, CWStr(u"Skirmish4"));
    // Marks the second row, and the call after it has the set-up screen take up the level of that
    // row, which brings the map picture and the signs checked below.
    levels->SetCurSel(1);
    ASSERT_TRUE(GetGameSetupScreen().SelectLevel(dialog, 1, 1));
    ASSERT_NE(dialog->GetControl(SetupControl::MapPicture), nullptr);
    // The four signs have consecutive control ids from FirstStartSign on, one for each start of
    // "Skirmish4".
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_NE(dialog->GetControl(SetupControl::FirstStartSign + slot), nullptr) << slot;

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    // The map picture lies over the dialog's background: grass, green above red and blue, between the signs.
    const uint32_t grass = pixels[static_cast<size_t>(140 * 640 + 340)];
    // Red is in the low byte, then green, then blue. A word 0xFF3C9650 has red 80, green 150 and
    // blue 60 and passes, as 150 is above both 120 and 100; a grey background pixel, with three
    // equal parts, fails.
    const uint32_t red = grass & 0xFF;
    const uint32_t green = (grass >> 8) & 0xFF;
    const uint32_t blue = (grass >> 16) & 0xFF;
    EXPECT_GT(green, red + 40) << std::hex << grass;
    EXPECT_GT(green, blue + 40) << std::hex << grass;
    EXPECT_TRUE(testsupport::MatchesGolden("ui-setup", 640, 480, pixels));
}

} // namespace
