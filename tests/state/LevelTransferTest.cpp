/*
 * Follows a level's end into the next level: which statistics are kept, which level of the series
 * is loaded and which game type options carry over. PrepareLevelTransfer fills one shared transfer
 * record, which the fixture clears after each test. CheckNextLevel acts once world 0 is marked
 * finished and replaces that world, so the tests fetch the world again after it. Loaded levels are
 * told apart by the id of their level file, which is the mission's number plus 100.
 */
#include "app/state/GameModule.h"
#include "app/state/LevelSeries.h"
#include "app/state/LevelTransfer.h"
#include "app/state/RecordArrays.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CKasAssembler.h"
#include "script/runtime/CScriptInstance.h"
#include "tests/script/runtime/BodyStreams.h"
#include "tests/core/StreamTestSupport.h"
#include "tests/state/LevelFilesFixture.h"

#include <string>

namespace
{

using levelfiles::LevelFilesFixture;
using levelfiles::TestGuid;

class LevelTransferTest : public LevelFilesFixture
{
protected:
    // Runs before the base destructor closes the game, so no statistics are left for the next
    // test.
    ~LevelTransferTest() override { ClearLevelTransfer(1); }

    // A player in world 0 whose statistics go on to the next level.
    CGamePlayer* AddStatisticsPlayer(int32_t number)
    {
        // The player is handed to the game and not deleted here. World 0 has to exist first,
        // because the statistics flag is set on the player's part in that world.
        auto* player = new CGamePlayer;
        EXPECT_EQ(player->Init(1u << number, number, 2, CGamePlayer::ControlHuman, 0, 0, u"Kept"), 1);
        AddGamePlayer(player);
        player->GetPlayer(0)->m_bStatisticsEnabled = 1;
        return player;
    }
};

TEST_F(LevelTransferTest, StatisticsWaitForTheNextLevelOutsideCampaigns)
{
    AddWorlds(1);
    AddStatisticsPlayer(2);
    // A second player with statistics turned off, to show that only player 2 is recorded.
    auto* quiet = new CGamePlayer;
    ASSERT_EQ(quiet->Init(1u << 4, 4, 0, CGamePlayer::ControlComputer, 0, 0, u""), 1);
    AddGamePlayer(quiet);
    quiet->GetPlayer(0)->m_bStatisticsEnabled = 0;
    CGame::WriteState(CGame::StateSingle);
    {
        std::string next = "NextLevel";
        PrepareLevelTransfer(0, next.c_str(), -1);
        // Overwrites the caller's text, which is then destroyed at the end of the block; a record
        // that kept only the pointer would fail the name check below.
        next.assign(40, 'x');
    }
    EXPECT_EQ(IsLevelTransferPending(), 1);
    // A reference to the shared record, so the later checks see what the later calls change.
    const CLevelTransfer& transfer = LevelTransfer();
    ASSERT_EQ(transfer.statistics.GetSize(), 1);
    EXPECT_EQ(transfer.statistics[0].m_name, CWStr(u"Kept"));
    EXPECT_EQ(transfer.statistics[0].m_playerNumber, 2);
    // The name is the level's own copy.
    EXPECT_EQ(transfer.nextLevel, CStr("NextLevel"));
    EXPECT_EQ(transfer.hasNextLevel, 1);

    CGame::WriteState(CGame::StateCampaign);
    PrepareLevelTransfer(0, nullptr, -1);
    // In a campaign the transfer is marked as blocked, and a blocked transfer does not count as
    // pending.
    EXPECT_EQ(transfer.blocked, 1);
    EXPECT_EQ(IsLevelTransferPending(), 0);
    // A campaign's closing drops its statistics.
    CGame::CloseGame();
    EXPECT_EQ(transfer.blocked, 0);
    EXPECT_TRUE(transfer.statistics.IsEmpty());

    // Without the world only the table and the RPG marker are taken.
    PrepareLevelTransfer(3, "X", -1);
    // A name was passed, but without a finished world to leave there is no next level to go to.
    EXPECT_EQ(transfer.hasNextLevel, 0);
    EXPECT_EQ(IsLevelTransferPending(), 0);
}

TEST_F(LevelTransferTest, FinishedLevelsGoOnInTheirSeries)
{
    AddLevel("X", 1, 64, 64);
    CLevelInfo gameType;
    gameType.m_sText1 = "Skirmish";
    // AddLevel writes the level id and size into gameType, so the object can be used again for
    // X_2.
    AddLevel("X_1", 2, 64, 64, &gameType);
    AddLevel("X_2", 3, 64, 64, &gameType);
    Mount();
    // The series is made up from these ids, in this order: X is index 0, X_1 is 1 and X_2 is 2.
    Module().rpgLevelGuids = {TestGuid(1), TestGuid(2), TestGuid(3)};
    CGame::WriteState(CGame::StateSingle);

    // Marks world 0 as a finished level of series X. The name is set again each time because a
    // load replaces the world.
    const auto finishWorld = [this]
    {
        ASSERT_NE(CGame::GetWorld(0), nullptr);
        CGame::GetWorld(0)->m_levelName = "X";
        CGame::GetWorld(0)->m_bLevelFinished = 1;
    };
    ASSERT_EQ(CGame::LoadLevel(TestGuid(2), nullptr, 0, 0, 0), 1);
    // Nothing happens until the level reports that it is finished.
    CGame::GetWorld(0)->m_levelName = "X";
    CheckNextLevel();
    EXPECT_EQ(CGame::GetWorld(0)->m_LevelInfo.m_guidLevel, TestGuid(102));

    // Without an order the first level of the series: X itself has no game type, so nothing is loaded.
    finishWorld();
    CheckNextLevel();
    EXPECT_EQ(CGame::GetWorld(0)->m_LevelInfo.m_guidLevel, TestGuid(102));
    // The finished mark is cleared even though nothing was loaded, so the check does not repeat
    // itself on the next call.
    EXPECT_EQ(CGame::GetWorld(0)->IsLevelFinished(), 0);

    // The order picks by index modulo the series and moves on.
    Module().nextLevelOrder = {5, 1};
    finishWorld();
    CheckNextLevel();
    ASSERT_NE(CGame::GetWorld(0), nullptr);
    EXPECT_EQ(CGame::GetWorld(0)->m_LevelInfo.m_guidLevel, TestGuid(103));
    EXPECT_EQ(Module().nextLevelPosition, 1);
    finishWorld();
    CheckNextLevel();
    EXPECT_EQ(CGame::GetWorld(0)->m_LevelInfo.m_guidLevel, TestGuid(102));
    EXPECT_EQ(Module().nextLevelPosition, 0);
}

// A game type whose command 2 selects option 0 of command 4 and option 1 of command 5; commands 4 and 5 select the
// option they are given (the selections are the data area's words 8 and 12); command 6 has no options and does
// nothing.
const char GameTypeSource[] = R"(datasize 16
data
o4: options var=8
    option 1, "small", "x"
    option 2, "medium", "x"
    option 3, "large", "x"
    option 0, "Size", "x"
o5: options var=12
    option 1, "slow", "x"
    option 2, "fast", "x"
    option 0, "Speed", "x"
code
s0: mov eax, 1
    ret 4
c2: mov eax, [esp+4]
    mov ecx, 0
    mov [eax+8], ecx
    mov ecx, 1
    mov [eax+12], ecx
    ret 4
c4: mov eax, [esp+4]
    mov ecx, [esp+8]
    mov [eax+8], ecx
    ret 8
c5: mov eax, [esp+4]
    mov ecx, [esp+8]
    mov [eax+12], ecx
    ret 8
c6: ret 8
command 2 c2
command 4 c4 options=o4
command 5 c5 options=o5
command 6 c6
state 0 s0
)";

TEST_F(LevelTransferTest, TheNextLevelsGameTypeTakesOverTheChosenOptions)
{
    CCompiledScriptBody body;
    CStr problem;
    ASSERT_TRUE(CKasAssembler().Assemble(GameTypeSource, "test", body, &problem)) << problem.c_str();
    // The file's name matches the game type text "Skirmish" that the levels carry, which is how
    // the next level finds its script.
    AddEntry("Scripts\\GameTypes\\Single\\Skirmish.kco", TestGuid(50), 0, WriteBodyBytes(body));
    CLevelInfo gameType;
    gameType.m_sText1 = "Skirmish";
    AddLevel("X", 1, 64, 64, &gameType);
    AddLevel("X_1", 2, 64, 64, &gameType);
    // This border of 32, where the other levels have 8, makes the load fail at a point where the
    // world already exists.
    AddLand("Levels\\Border.lnd", TestGuid(104), 64, 64, 0x0600444C, {}, 32);
    AddMission("Levels\\Border.mis", TestGuid(4), Description(TestGuid(104), 64, 64));
    Mount();
    Module().rpgLevelGuids = {TestGuid(1), TestGuid(2)};
    CGame::WriteState(CGame::StateSingle);

    // The finished level was played as "large", with a speed outside the list.
    CCompiledScript* module = CCompiledScript::GetByFileId(TestGuid(50));
    ASSERT_NE(module, nullptr);
    CScriptInstance* played = CScriptInstance::Create(module, nullptr);
    // Gives back the reference from GetByFileId. The module is still used below, while the
    // instance made from it exists.
    CCompiledScript::Release(module);
    // Option indexes count from 0, so 2 is the third size, "large". The speed 7 matches no option
    // and its index reads -1.
    played->CallCommand1(4, 2);
    played->CallCommand1(5, 7);
    ASSERT_EQ(module->GetCommandOptionIndex(4, played->GetDataArea()), 2);
    ASSERT_EQ(module->GetCommandOptionIndex(5, played->GetDataArea()), -1);
    ASSERT_EQ(CGame::LoadLevel(TestGuid(2), played, 0, 0, 0), 1);
    CW* world = CGame::GetWorld(0);
    // A successful load takes the instance over: the world's script holds the same object, and the
    // instance points back to that script.
    EXPECT_EQ(world->m_script->GetScriptInstance(), played);
    EXPECT_EQ(played->GetWord1(), CAIW::HostWord1);
    EXPECT_EQ(played->GetObject(), world->m_script);
    world->m_levelName = "X";
    world->m_bLevelFinished = 1;

    CheckNextLevel();
    world = CGame::GetWorld(0);
    ASSERT_NE(world, nullptr);
    const CScriptInstance* next = world->m_script->GetScriptInstance();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, played);
    EXPECT_EQ(next->GetModule()->GetCommandOptionIndex(4, next->GetDataArea()), 2);
    // Command 2 of the new script set size 0 and speed 1. The size is replaced by the chosen 2,
    // but the old speed had no valid index, so the default 1 stays.
    EXPECT_EQ(next->GetModule()->GetCommandOptionIndex(5, next->GetDataArea()), 1);

    // A level file that fails after its world was made hands the script back to the caller.
    CScriptInstance* spare = CScriptInstance::Create(next->GetModule(), nullptr);
    EXPECT_EQ(CGame::LoadLevel(TestGuid(4), spare, 0, 1, 0), 0);
    // The instance no longer points to a world's script, so after a failed load the caller must
    // destroy it, as the next line does.
    EXPECT_EQ(spare->GetObject(), nullptr);
    CScriptInstance::Destroy(spare);
}

// Covers the saved form of the statistics array, its refusal of a damaged count, and the copying
// of nested player records.
TEST(RecordArrayTest, StatisticsRoundTripAndPlayerDataCopies)
{
    CPlayerStatisticsArray statistics;
    statistics.SetSize(2, 3, 1);
    statistics[1].m_name = u"Second";
    statistics[1].m_unitsByLevel[12] = 9;
    MemoryBlock block;
    {
        CMemoryStream out(&block.data, &block.size, CStream::ModeWrite);
        statistics.Save(out);
        out.Close();
    }
    CPlayerStatisticsArray back;
    {
        CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
        back.Load(in);
        EXPECT_TRUE(in.IsGood());
    }
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back.GetGrowBy(), 3);
    EXPECT_EQ(back[1].m_name, CWStr(u"Second"));
    EXPECT_EQ(back[1].m_unitsByLevel[12], 9);
    // A count beyond the bytes there refuses the array.
    block.data[0] = 0x40;
    CMemoryStream in(&block.data, &block.size, CStream::ModeRead);
    back.Load(in);
    EXPECT_FALSE(in.IsGood());
    EXPECT_EQ(back.GetSize(), 0);

    CPlayerDataList source;
    source.m_value = 7;
    // Growing the array fills new records with their defaults, id -1 and b 1, not with zeros.
    source.m_records.SetSize(2, -1, 1);
    EXPECT_EQ(source.m_records[0].id, -1);
    EXPECT_EQ(source.m_records[0].b, 1);
    source.m_records[1].values.SetSize(3, -1, 1);
    source.m_records[1].values[2] = 11;
    source.m_records[1].text = u"Group";
    CPlayerDataList copy;
    // The target starts with more records than the source, so Assign has to shrink it to 2 as well
    // as copy the inner values and texts.
    copy.m_records.SetSize(5, -1, 1);
    copy.Assign(source);
    EXPECT_EQ(copy.m_value, 7);
    ASSERT_EQ(copy.m_records.GetSize(), 2);
    ASSERT_EQ(copy.m_records[1].values.GetSize(), 3);
    EXPECT_EQ(copy.m_records[1].values[2], 11);
    EXPECT_EQ(copy.m_records[1].text, CWStr(u"Group"));
}

} // namespace
