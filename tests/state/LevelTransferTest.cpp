#include "app/state/GameModule.h"
#include "app/state/LevelSeries.h"
#include "app/state/LevelTransfer.h"
#include "app/state/RecordArrays.h"
#include "players/CPlayer.h"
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
    ~LevelTransferTest() override { ClearLevelTransfer(1); }

    // A player in world 0 whose statistics go on to the next level.
    CGamePlayer* AddStatisticsPlayer(int32_t number)
    {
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
    auto* quiet = new CGamePlayer;
    ASSERT_EQ(quiet->Init(1u << 4, 4, 0, CGamePlayer::ControlComputer, 0, 0, u""), 1);
    AddGamePlayer(quiet);
    quiet->GetPlayer(0)->m_bStatisticsEnabled = 0;
    CGame::WriteState(CGame::StateSingle);
    {
        std::string next = "NextLevel";
        PrepareLevelTransfer(0, next.c_str(), -1);
        next.assign(40, 'x');
    }
    EXPECT_EQ(IsLevelTransferPending(), 1);
    const CLevelTransfer& transfer = LevelTransfer();
    ASSERT_EQ(transfer.statistics.GetSize(), 1);
    EXPECT_EQ(transfer.statistics[0].m_name, CWStr(u"Kept"));
    EXPECT_EQ(transfer.statistics[0].m_playerNumber, 2);
    // The name is the level's own copy.
    EXPECT_EQ(transfer.nextLevel, CStr("NextLevel"));
    EXPECT_EQ(transfer.hasNextLevel, 1);

    CGame::WriteState(CGame::StateCampaign);
    PrepareLevelTransfer(0, nullptr, -1);
    EXPECT_EQ(transfer.blocked, 1);
    EXPECT_EQ(IsLevelTransferPending(), 0);
    // A campaign's closing drops its statistics.
    CGame::CloseGame();
    EXPECT_EQ(transfer.blocked, 0);
    EXPECT_TRUE(transfer.statistics.IsEmpty());

    // Without the world only the table and the RPG marker are taken.
    PrepareLevelTransfer(3, "X", -1);
    EXPECT_EQ(transfer.hasNextLevel, 0);
    EXPECT_EQ(IsLevelTransferPending(), 0);
}

TEST_F(LevelTransferTest, FinishedLevelsGoOnInTheirSeries)
{
    AddLevel("X", 1, 64, 64);
    CLevelInfo gameType;
    gameType.m_sText1 = "Skirmish";
    AddLevel("X_1", 2, 64, 64, &gameType);
    AddLevel("X_2", 3, 64, 64, &gameType);
    Mount();
    Module().rpgLevelGuids = {TestGuid(1), TestGuid(2), TestGuid(3)};
    CGame::WriteState(CGame::StateSingle);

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
    source.m_records.SetSize(2, -1, 1);
    EXPECT_EQ(source.m_records[0].id, -1);
    EXPECT_EQ(source.m_records[0].b, 1);
    source.m_records[1].values.SetSize(3, -1, 1);
    source.m_records[1].values[2] = 11;
    source.m_records[1].text = u"Group";
    CPlayerDataList copy;
    copy.m_records.SetSize(5, -1, 1);
    copy.Assign(source);
    EXPECT_EQ(copy.m_value, 7);
    ASSERT_EQ(copy.m_records.GetSize(), 2);
    ASSERT_EQ(copy.m_records[1].values.GetSize(), 3);
    EXPECT_EQ(copy.m_records[1].values[2], 11);
    EXPECT_EQ(copy.m_records[1].text, CWStr(u"Group"));
}

} // namespace
