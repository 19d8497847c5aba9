/*
 * Drives the game's start paths from end to end: levels and missions are put into a test file
 * system and then loaded, started, saved or refused through CGame. Where a test needs files, the
 * order is to add the entries, call Mount and then load or start. The outcome is read back from
 * the module's worlds, players and state, and from fakes that record shell and interface calls.
 * Refusals are followed through the captured trace log and by checking that no world was left
 * behind.
 */
#include "app/state/CGameSetupInfo.h"
#include "app/state/GameModule.h"
#include "app/state/StatisticsWindowSettings.h"
#include "core/GameRandom.h"
#include "core/ResourcePath.h"
#include "graphics/services/CBmpCodec.h"
#include "graphics/services/CRenderHooks.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureFrame.h"
#include "graphics/services/CTextureService.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "ai/CAIPlayer.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/core/MemoryBytes.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace
{

using levelfiles::LevelFilesFixture;
using levelfiles::TestGuid;

// The trace hook is a plain function that gets integers, so the test's vector reaches it through
// this pointer. While it is null, tags are dropped.
std::vector<int32_t>* s_tags = nullptr;

void RecordTag(int, int32_t tag, int32_t)
{
    if (s_tags != nullptr)
        s_tags->push_back(tag);
}

// Every refusal names the mission in the trace log.
bool TracesRefusal(testsupport::TraceLogCapture& trace, const char* name)
{
    // Both words must stand in the same line, so a refusal of some other mission does not count.
    for (const std::string& line : trace.Lines())
    {
        if (line.find("refused") != std::string::npos && line.find(name) != std::string::npos)
            return true;
    }
    return false;
}

using GameStartTest = LevelFilesFixture;

TEST_F(GameStartTest, WorldsArePlacedInTheFirstFreeCandidate)
{
    struct Case
    {
        CInt4 first;
        CInt4 expected;
    };
    // Places along a row are tried before the next row: beside the world 128 wide, 128,0 wins
    // although 0,128 is free as well. Beside the one 224 wide, 224 + 64 = 288 would pass the map's
    // edge at 256, so the place moves down to 0,128.
    const Case cases[] = {
        {CInt4(0, 0, 128, 128), CInt4(128, 0, 192, 64)},
        {CInt4(0, 0, 224, 128), CInt4(0, 128, 64, 192)},
        // Touching the first world is no overlap.
        {CInt4(64, 0, 128, 64), CInt4(0, 0, 64, 64)},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(AddWorld(MakeWorld("A", c.first.left, c.first.top, c.first.right, c.first.bottom), 0), 1);
        CInt4 place;
        ASSERT_EQ(FindWorldPlace(64, 64, place), 1);
        EXPECT_EQ(place, c.expected);
        // Null takes all worlds out, which frees slot 0 for the next case.
        DestroyWorlds(nullptr, 0);
    }
    // This world covers the whole 256 x 256 map, so not even a 16 x 16 place is left.
    ASSERT_EQ(AddWorld(MakeWorld("A", 0, 0, 256, 256), 0), 1);
    CInt4 place;
    EXPECT_EQ(FindWorldPlace(16, 16, place), 0);

    // A left edge of 8 is no multiple of 16. A refused world stays with the caller, hence the
    // delete.
    CW* misaligned = MakeWorld("B", 8, 0, 72, 64);
    EXPECT_EQ(AddWorld(misaligned, 1), 0);
    EXPECT_EQ(CGame::GetWorld(1), nullptr);
    delete misaligned;
}

TEST_F(GameStartTest, MissionMagicComesFromTheTypeWordOrAnOldBody)
{
    AddLand("Levels\\L.lnd", TestGuid(100), 64, 64);
    const CLevelInfo info = Description(TestGuid(100), 64, 64);
    // The low word tells the kind of file and the top byte its version: 0x0700444D is a mission of
    // version 7. The next three vary this: version 7 in the body with a type word of 0, version
    // 13, and the land word 0x444C in place of 0x444D.
    AddMission("Levels\\Typed.mis", TestGuid(1), info, 0x0700444D);
    AddMission("Levels\\Untyped7.mis", TestGuid(2), info, 0, 0x0700444D);
    AddMission("Levels\\Version13.mis", TestGuid(3), info, 0x0D00444D);
    AddMission("Levels\\Land.mis", TestGuid(4), info, 0x0C00444C);
    Mount();
    testsupport::TraceLogCapture trace;
    // The same word that loads as a type word is refused when it stands in the body alone.
    EXPECT_EQ(CGame::LoadLevel(TestGuid(2), nullptr, 0, 0, 0), 0);
    EXPECT_TRUE(TracesRefusal(trace, "Untyped7"));
    EXPECT_EQ(CGame::LoadLevel(TestGuid(3), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(CGame::LoadLevel(TestGuid(4), nullptr, 0, 0, 0), 0);
    // A required version must be the mission's.
    EXPECT_EQ(CGame::LoadLevel(TestGuid(1), nullptr, 0x08000000, 0, 0), 0);
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    // A refused load has to take back the loading mark too, not just leave the slot empty.
    EXPECT_EQ(Module().levelLoading, 0);

    // The mission refused above for version 8 loads when the version asked for in the top byte is
    // its own 7.
    ASSERT_EQ(CGame::LoadLevel(TestGuid(1), nullptr, 0x07000000, 0, 0), 1);
    CW* world = CGame::GetWorld(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->m_rect, CInt4(0, 0, 64, 64));
    EXPECT_EQ(world->m_levelName, CStr("Land"));
    EXPECT_EQ(world->m_nBorder, 8);
    EXPECT_EQ(GetCurrentTerrainId(), TestGuid(999));
    EXPECT_EQ(shell.IsLoadingScreenShown(), 0);
}

TEST_F(GameStartTest, LevelFilesThatDoNotMatchAreRefusedWithNothingChanged)
{
    // Each land has its own peculiarity: Small is 48 high where its mission says 64, Old and
    // OldBad have no type word and carry versions 3 and 4 in the body, Border has a border of 32,
    // and Odd is 40 wide, which is no multiple of 16. The mission NoLand names a land that was not
    // added.
    AddLand("Levels\\Small.lnd", TestGuid(100), 64, 48);
    AddLand("Levels\\Old.lnd", TestGuid(101), 64, 64, 0, 0x0300444C);
    AddLand("Levels\\OldBad.lnd", TestGuid(102), 64, 64, 0, 0x0400444C);
    AddLand("Levels\\Border.lnd", TestGuid(103), 64, 64, 0x0600444C, {}, 32);
    AddLand("Levels\\Odd.lnd", TestGuid(104), 40, 64);
    AddMission("Levels\\Small.mis", TestGuid(1), Description(TestGuid(100), 64, 64));
    AddMission("Levels\\Old.mis", TestGuid(2), Description(TestGuid(101), 64, 64));
    AddMission("Levels\\OldBad.mis", TestGuid(3), Description(TestGuid(102), 64, 64));
    AddMission("Levels\\Border.mis", TestGuid(4), Description(TestGuid(103), 64, 64));
    AddMission("Levels\\Odd.mis", TestGuid(5), Description(TestGuid(104), 40, 64));
    AddMission("Levels\\NoLand.mis", TestGuid(6), Description(TestGuid(105), 64, 64));
    Mount();
    testsupport::TraceLogCapture trace;
    EXPECT_EQ(CGame::LoadLevel(TestGuid(1), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(CGame::LoadLevel(TestGuid(3), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(CGame::LoadLevel(TestGuid(6), nullptr, 0, 0, 0), 0);
    EXPECT_TRUE(TracesRefusal(trace, "Small"));
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    // These three fail before anything is closed, so the state is still the one the fixture wrote.
    EXPECT_EQ(CGame::GetState(), CGame::StateStartUp);

    // A level file that passes its header but not the world's checks closes the game into the front end.
    CGame::WriteState(CGame::StateSingle);
    EXPECT_EQ(CGame::LoadLevel(TestGuid(4), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(CGame::GetState(), CGame::StateFrontEnd);
    EXPECT_EQ(CGame::LoadLevel(TestGuid(5), nullptr, 0, 0, 0), 0);
    EXPECT_EQ(CGame::GetWorld(0), nullptr);

    // Version 3 without a type word is accepted where version 4 was not. The fourth argument is
    // the world slot, so the level goes into slot 2.
    ASSERT_EQ(CGame::LoadLevel(TestGuid(2), nullptr, 0, 2, 0), 1);
    EXPECT_NE(CGame::GetWorld(2), nullptr);
    // The slot is taken now.
    EXPECT_EQ(CGame::LoadLevel(TestGuid(2), nullptr, 0, 2, 0), 0);
}

TEST_F(GameStartTest, RandomStartPositionsDrawInTheSameOrderEverywhere)
{
    CGameSetupInfo setup;
    setup.startFlags = CGameSetupInfo::FlagRandomPositions;
    // Slots 0, 5 and 9 are taken, so there are three positions to hand out.
    setup.slots[0] = CGameSetupInfo::KindHuman;
    setup.slots[5] = CGameSetupInfo::KindComputer | 2u << 8;
    setup.slots[9] = CGameSetupInfo::KindComputer;
    std::vector<int32_t> tags;
    s_tags = &tags;
    SetRandomTraceHook(&RecordTag);
    int32_t positions[16];
    DrawStartPositions(setup, positions);
    // Hook and pointer are cleared before the vector goes out of scope, or a later draw would
    // write into a dead object.
    SetRandomTraceHook(nullptr);
    s_tags = nullptr;
    // The tags pin both the number and the order of the draws. Two machines that draw in different
    // orders would get different results from the same seed.
    const std::vector<int32_t> expected = {680, 680, 682, 682, 680, 680, 680, 680, 694, 694, 694};
    EXPECT_EQ(tags, expected);
    // Which slot gets which position is left open. Sorted, the three must be 0, 1 and 2, with no
    // gap and no repeat, while the free slot 3 keeps its own number.
    std::vector<int32_t> drawn = {positions[0], positions[5], positions[9]};
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(positions[3], 3);

    // Without the flag nothing is shuffled, and slots 5 and 9 stand at the positions of their own
    // numbers.
    setup.startFlags = 0;
    DrawStartPositions(setup, positions);
    EXPECT_EQ(positions[5], 5);
    EXPECT_EQ(positions[9], 9);
}

TEST_F(GameStartTest, ClosedSlotsGetComputerPlayersWhereTheLevelAsks)
{
    CLevelInfo info;
    // The level marks slot 9 for a player, but the setup below leaves that slot closed.
    info.m_aPlayers[9].dwFlags = CLevelInfo::PlayerStartSet;
    AddLevel("M", 1, 64, 64, &info);
    Mount();
    CGameSetupInfo setup;
    setup.mission = TestGuid(1);
    setup.slots[0] = CGameSetupInfo::KindHuman | CGameSetupInfo::LocalHuman;
    setup.names[0] = u"Me";
    ASSERT_EQ(CGame::StartGame(setup), 1);
    // Slots 13 and 14 are filled although neither level nor setup names them, while the level's
    // mark on slot 9 is not enough by itself.
    for (int32_t slot = 1; slot < 16; ++slot)
        EXPECT_EQ(CGame::GetPlayer(slot) != nullptr, slot == 13 || slot == 14) << slot;
    EXPECT_EQ(CGame::GetPlayer(13)->m_control, CGamePlayer::ControlComputer);
    EXPECT_EQ(CGame::GetPlayer(0)->m_name, CWStr(u"Me"));
    ASSERT_NE(CGame::GetLocalController(), nullptr);
    EXPECT_EQ(CGame::GetLocalController()->GetGamePlayer(), CGame::GetPlayer(0));

    // With this flag the level's mark counts: slot 9 gets a player and its unmarked neighbours
    // stay empty. The second start runs over the first game without a close in between.
    setup.startFlags = CGameSetupInfo::FlagCommand10;
    ASSERT_EQ(CGame::StartGame(setup), 1);
    for (int32_t slot = 8; slot <= 12; ++slot)
        EXPECT_EQ(CGame::GetPlayer(slot) != nullptr, slot == 9) << slot;
}

// The started game owns the slots' scripts: a computer side runs its own, one that no side takes is destroyed.
TEST_F(GameStartTest, TheStartedGameOwnsEverySlotScript)
{
    CLevelInfo info;
    info.m_aPlayers[0].dwFlags = CLevelInfo::PlayerStartSet;
    info.m_aPlayers[1].dwFlags = CLevelInfo::PlayerStartSet;
    AddLevel("M", 1, 64, 64, &info);
    CCompiledScriptBody body;
    CStr problem;
    // A minimal script with a single state, whose code returns 30 and does nothing else.
    ASSERT_TRUE(CKasAssembler().Assemble("datasize 8\ncode\ns0: mov eax, 30\n    ret 4\nstate 0 s0\n", "idle", body,
                                         &problem))
        << problem.c_str();
    // The assembled body is stored as a file's contents, so that the module can be looked up by
    // its path below.
    AddEntry("Scripts\\AIPlayers\\Idle.kco", TestGuid(60), 0,
             memorybytes::Written([&body](CStream& stream) { body.WriteBody(stream); }));
    Mount();
    CCompiledScript* module = CCompiledScript::GetByFileName("Scripts\\AIPlayers\\Idle.kco");
    ASSERT_NE(module, nullptr);
    CGameSetupInfo setup;
    setup.mission = TestGuid(1);
    setup.slots[0] = CGameSetupInfo::KindHuman | CGameSetupInfo::LocalHuman;
    setup.slots[1] = CGameSetupInfo::KindComputer;
    setup.slotScripts[1] = CScriptInstance::Create(module, nullptr);
    // A closed slot with a script: no side takes it.
    setup.slotScripts[5] = CScriptInstance::Create(module, nullptr);
    // One reference is the test's own from the lookup, and each of the two instances holds
    // another: 1 + 2 = 3.
    ASSERT_EQ(module->GetRefCount(), 3);
    ASSERT_EQ(CGame::StartGame(setup), 1);
    ASSERT_NE(CGame::GetPlayer(1), nullptr);
    ASSERT_NE(CGame::GetPlayer(1)->GetPlayer(0), nullptr);
    EXPECT_EQ(CGame::GetPlayer(1)->GetPlayer(0)->GetAI()->GetScriptInstance(), setup.slotScripts[1]);
    // The start destroyed the instance of slot 5, which gave its reference back: 3 - 1 = 2. The
    // pointer left in the setup must not be used from here on.
    EXPECT_EQ(module->GetRefCount(), 2);
    CGame::CloseGame();
    // Closing destroys the computer side's script as well and leaves the test's own reference.
    // Once that is released, the module can no longer be found among the loaded ones.
    EXPECT_EQ(module->GetRefCount(), 1);
    CCompiledScript::Release(module);
    EXPECT_EQ(CCompiledScript::FindLoaded(TestGuid(60)), nullptr);
}

TEST_F(GameStartTest, CampaignLevelsBringTheirOwnPlayers)
{
    CLevelInfo info;
    // The race is stored from bit 4 upwards: 3 << 4 is 0x30, which comes back as race 3 below.
    info.m_aPlayers[2].dwFlags = CLevelInfo::PlayerStartSet | 3 << 4;
    AddLevel("C", 1, 64, 64, &info);
    Mount();
    // There is no setup here. In the campaign state LoadLevel itself creates the players from the
    // level's marks, so slot 2 is filled and the unmarked slot 3 is not.
    CGame::WriteState(CGame::StateCampaign);
    ASSERT_EQ(CGame::LoadLevel(TestGuid(1), nullptr, 0, 0, 0), 1);
    ASSERT_NE(CGame::GetPlayer(2), nullptr);
    EXPECT_EQ(CGame::GetPlayer(2)->m_race, 3);
    EXPECT_EQ(CGame::GetPlayer(2)->m_control, CGamePlayer::ControlComputer);
    EXPECT_NE(CGame::GetPlayer(13), nullptr);
    EXPECT_NE(CGame::GetPlayer(14), nullptr);
    EXPECT_EQ(CGame::GetPlayer(3), nullptr);
}

TEST_F(GameStartTest, ColoursAndPlayerRemoval)
{
    auto* player = new CGamePlayer;
    // The first argument is the slot as a bit, 1 << 3 for slot 3, and the second is the colour,
    // 12.
    ASSERT_EQ(player->Init(1u << 3, 12, 0, CGamePlayer::ControlHuman, 0, 0, u""), 1);
    AddGamePlayer(player);
    EXPECT_EQ(IsColourInUse(12), 1);
    // Colours 8 apart count as one, so 12 also takes 12 - 8 = 4.
    EXPECT_EQ(IsColourInUse(4), 1);
    EXPECT_EQ(IsColourInUse(3), 0);
    CGame::WriteState(CGame::StateEditor);
    // In the editor 3 counts as used too, although it is the player's slot and not its colour.
    EXPECT_EQ(IsColourInUse(3), 1);
    CGame::WriteState(CGame::StateStartUp);

    CGamePlayer stranger;
    // The stranger has the same slot bit but was not added to the table. Removal goes by the
    // object and not by the number, so the player in slot 3 stays.
    ASSERT_EQ(stranger.Init(1u << 3, 3, 0, CGamePlayer::ControlHuman, 0, 0, u""), 1);
    EXPECT_EQ(RemoveGamePlayers(&stranger), 0);
    EXPECT_EQ(CGame::GetPlayer(3), player);
    EXPECT_EQ(RemoveGamePlayers(player), 1);
    EXPECT_EQ(CGame::GetPlayer(3), nullptr);
}

TEST_F(GameStartTest, EditorStartClosesACampaignAndMakesAnEmptyMap)
{
    Mount();
    AddWorlds(2);
    auto* player = new CGamePlayer;
    ASSERT_EQ(player->Init(1u << 1, 1, 0, CGamePlayer::ControlHuman, 0, 0, u""), 1);
    AddGamePlayer(player);
    CGame::WriteState(CGame::StateCampaign);
    CGame::SetCampaignKind(11);
    ASSERT_EQ(CGame::StartEditor(), 1);
    // Leaving the campaign saves the profile exactly once, before its players and worlds are
    // replaced by the editor's.
    EXPECT_EQ(ui.profileSaves, 1);
    EXPECT_EQ(CGame::GetPlayer(1), nullptr);
    EXPECT_EQ(CGame::GetWorld(1), nullptr);
    ASSERT_NE(CGame::GetWorld(0), nullptr);
    // Slot 0 is filled again, with a fresh 96 x 96 map in place of the 64 x 64 world added above.
    EXPECT_EQ(CGame::GetWorld(0)->m_rect, CInt4(0, 0, 96, 96));
    EXPECT_EQ(CGame::GetState(), CGame::StateEditor);
    EXPECT_EQ(CGame::GetCampaignKind(), -1);
    EXPECT_EQ(CGame::GetDayPhase(), EditorDayPhase);
    EXPECT_NE(CGame::GetLocalController(), nullptr);
    EXPECT_EQ(shell.threadRunning, 1);
}

// Overviews of a world as white pictures of its size.
class WhiteOverviewHooks : public CRenderHooks
{
public:
    void BuildTerrainOverview(CW* world, CTexture** holder, int32_t) override
    {
        const int32_t width = world->m_rect.right - world->m_rect.left;
        const int32_t height = world->m_rect.bottom - world->m_rect.top;
        *holder = TextureCreate(width, height, 1, 0, nullptr, -1);
        uint32_t* texels = (*holder)->GetFrame(0)->Lock();
        // The fill treats the frame as one unbroken run of width * height texels, which is 9216
        // for a 96 x 96 map.
        std::fill(texels, texels + width * height, 0xFFFFFFFFu);
        (*holder)->GetFrame(0)->Unlock();
    }
};

TEST_F(GameStartTest, EditorLevelsGetAFramedPreviewUnlessTheirNameStartsWithABang)
{
    // The inside of the picture has to be white, or the black frame could not be told apart from
    // it.
    WhiteOverviewHooks overview;
    TServiceInstall<CRenderHooks> install(&overview);
    Mount();
    ASSERT_EQ(CGame::StartEditor(), 1);
    ASSERT_EQ(CGame::SaveLevel("t", TestGuid(50), 0), 1);
    CBmpImage picture;
    ASSERT_TRUE(CBmpCodec::Load("Editor\\Levels\\t.bmp", picture));
    ASSERT_EQ(picture.width, 96);
    ASSERT_EQ(picture.height, 96);
    // Rows are 96 pixels long, so 95,40 is pixel 40 * 96 + 95 = 3935. The mask drops the top byte,
    // which leaves the colour alone to be compared.
    const auto at = [&](int32_t x, int32_t y) { return picture.pixels[static_cast<size_t>(y * 96 + x)] & 0xFFFFFFu; };
    // The four corners and a point on each edge must be black. White at 1,1 and 94,94 then shows
    // that the frame is one pixel wide.
    for (const auto& [x, y] : {std::pair{0, 0}, {95, 0}, {0, 95}, {95, 95}, {40, 0}, {0, 40}, {95, 40}, {40, 95}})
        EXPECT_EQ(at(x, y), 0u) << x << ", " << y;
    EXPECT_EQ(at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(at(94, 94), 0xFFFFFFu);

    // A new map's level file takes the name it is saved under.
    ASSERT_EQ(CGame::StartEditor(), 1);
    ASSERT_EQ(CGame::SaveLevel("!quiet", TestGuid(51), 0), 1);
    CSWDFileInfo info;
    // The level file is written all the same; the bang holds back just the picture. Finding the
    // earlier t.bmp in the same folder shows that the missing one was looked for in the right
    // place.
    EXPECT_NE(m_fs.Lookup("Editor\\Levels\\!quiet.lnd", info), nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "out" / "Editor" / "Levels" / "!quiet.bmp"));
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / "out" / "Editor" / "Levels" / "t.bmp"));
}

TEST_F(GameStartTest, EditorLevelSavedAndStartedAsASingleGame)
{
    Mount();
    ASSERT_EQ(CGame::StartEditor(), 1);
    // The id given to the save becomes the mission file's id, by which both the name lookup and
    // the later start find the level.
    const CGuid missionId = TestGuid(50);
    ASSERT_EQ(CGame::SaveLevel("t", missionId, 0), 1);
    CStr name;
    m_fs.GetNameByGuid(name, missionId);
    EXPECT_EQ(name, CStr("Editor\\Levels\\t.mis"));
    CSWDFileInfo info;
    ASSERT_NE(m_fs.Lookup("Editor\\Levels\\t.lnd", info), nullptr);
    EXPECT_EQ(info.typeWord, LevelFiles::LandWord);
    ASSERT_NE(m_fs.Lookup(name, info), nullptr);
    EXPECT_EQ(info.typeWord, LevelFiles::MissionWord);

    CGameSetupInfo setup;
    setup.mission = missionId;
    setup.slots[0] = CGameSetupInfo::KindHuman | CGameSetupInfo::LocalHuman;
    // The editor's calls are dropped, so that the last entry checked below comes from StartGame,
    // whose final shell call must be the one that runs the game thread.
    shell.calls.clear();
    ASSERT_EQ(CGame::StartGame(setup), 1);
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
    EXPECT_EQ(shell.threadRunning, 1);
    ASSERT_FALSE(shell.calls.empty());
    EXPECT_EQ(shell.calls.back(), "RunGameThread 1");
    ASSERT_NE(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetWorld(0)->m_rect, CInt4(0, 0, 96, 96));
    EXPECT_EQ(g_nArtefactRespawnDivisor.load(), 4);

    // A start whose mission does not load fails.
    setup.mission = TestGuid(77);
    EXPECT_EQ(CGame::StartGame(setup), 0);
    EXPECT_EQ(StartMissionByName("nothing"), 0);
}

TEST_F(GameStartTest, MissionStartsByName)
{
    AddLevel("Demo", 1, 64, 64);
    Mount();
    // What the last mission set for its statistics window does not outlive it.
    GetStatisticsWindowSettings().showDelay = 40;
    GetStatisticsWindowSettings().bitmapName = "Victory";
    // The name goes without folder and extension. No setup is passed either: the start itself
    // makes player 0 and gives it the local input.
    ASSERT_EQ(StartMissionByName("Demo"), 1);
    EXPECT_EQ(GetStatisticsWindowSettings().showDelay, 0);
    EXPECT_TRUE(GetStatisticsWindowSettings().bitmapName.IsEmpty());
    EXPECT_EQ(CGame::GetState(), CGame::StateSingle);
    ASSERT_NE(CGame::GetPlayer(0), nullptr);
    EXPECT_EQ(CGame::GetPlayer(0)->m_input, 1);
    EXPECT_NE(CGame::GetWorld(0), nullptr);
    EXPECT_NE(CGame::GetPlayer(0)->GetPlayer(0), nullptr);

    // A closed game leaves an empty module.
    CGame::CloseGame();
    EXPECT_EQ(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetPlayer(0), nullptr);
    EXPECT_EQ(CGame::GetLocalController(), nullptr);
    EXPECT_EQ(CGame::GetCampaignKind(), -1);
}

TEST_F(GameStartTest, LevelDescriptionReadsWithoutLoading)
{
    AddLevel("D", 1, 64, 64);
    Mount();
    CLevelDesc desc;
    ASSERT_EQ(ReadLevelInfo(TestGuid(1), desc, 0), 1);
    EXPECT_EQ(desc.m_sLevelName, CStr("Land"));
    EXPECT_EQ(desc.m_guidTerrain, TestGuid(999));
    EXPECT_EQ(desc.m_sTerrainFile, CStr("Terrains\\Teren1.dat"));
    EXPECT_EQ(desc.m_byTerrainKind, 7);
    // 0x0B000000 asks for a version this mission does not have. 0x0000FFFF has a top byte of 0 and
    // so asks for none; its low word is not compared.
    EXPECT_EQ(ReadLevelInfo(TestGuid(1), desc, 0x0B000000), 0);
    EXPECT_EQ(ReadLevelInfo(TestGuid(1), desc, 0x0000FFFF), 1);
    EXPECT_EQ(ReadLevelInfo(TestGuid(2), desc, 0), 0);
}

} // namespace

namespace
{

TEST_F(GameStartTest, RolePlayingStartsTakeTheirCharactersAndLevels)
{
    CLevelInfo info;
    info.m_aPlayers[3].dwFlags = CLevelInfo::PlayerStartSet;
    info.m_aPlayers[9].dwFlags = CLevelInfo::PlayerStartSet;
    AddLevel("R", 1, 64, 64, &info);
    Mount();
    CGameSetupInfo setup;
    setup.mission = TestGuid(1);
    setup.startFlags = CGameSetupInfo::FlagOpenForJoining | CGameSetupInfo::FlagRandomPositions;
    setup.slots[0] = CGameSetupInfo::KindHuman | CGameSetupInfo::LocalHuman;
    setup.characters[0].m_typeId = 42;
    setup.characters[0].m_sName = u"Hero";
    setup.characterPositions[0] = 6;
    setup.rpgLevels = {TestGuid(1), TestGuid(55)};
    setup.nextLevelOrder = {1, 0};
    ASSERT_EQ(CGame::StartRPGGame(setup), 1);
    EXPECT_EQ(g_bRPGGame.load(), 1);
    CGamePlayer* hero = CGame::GetPlayer(0);
    ASSERT_NE(hero, nullptr);
    // The position given with the character holds, even though random positions are switched on.
    EXPECT_EQ(hero->m_position, 6);
    EXPECT_EQ(hero->m_rpgData.m_typeId, 42);
    EXPECT_EQ(hero->m_rpgData.m_sName, CWStr(u"Hero"));
    EXPECT_EQ(Module().characterTypes, (std::vector<int32_t>{42}));
    // The mask names slots by bit: 1 is slot 0, the one that plays type 42.
    EXPECT_EQ(Module().characterMasks, (std::vector<uint16_t>{1}));
    ASSERT_EQ(Module().rpgLevelNames.size(), 2u);
    // Id 55 belongs to no file. Its name is empty but its entry is kept, so the names still line
    // up with the ids in rpgLevels.
    EXPECT_EQ(Module().rpgLevelNames[0], CStr("Levels\\R.mis"));
    EXPECT_TRUE(Module().rpgLevelNames[1].IsEmpty());
    EXPECT_EQ(Module().nextLevelOrder, (std::vector<int32_t>{1, 0}));
    // Open for joining: the level's slot 3 below 8 waits as a placeholder whose computer control is off; the level
    // players of slots 8 and above come with the level itself.
    CGamePlayer* placeholder = CGame::GetPlayer(3);
    ASSERT_NE(placeholder, nullptr);
    ASSERT_NE(placeholder->GetPlayer(0), nullptr);
    EXPECT_EQ(placeholder->GetPlayer(0)->IsAIEnabled(), 0);
    EXPECT_NE(CGame::GetPlayer(9), nullptr);
    EXPECT_EQ(Module().joinOpen, 1);
}

} // namespace
