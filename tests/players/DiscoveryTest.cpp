// The sides' discovery of the map: blocks discovered for alliances and spies, the saved planes, covering a world
// again and command 357.
#include "players/GamePlayerDiscovery.h"

#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "core/NetTraceLog.h"
#include "objects/CCommand.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/Exploration.h"
#include "script/mission/CAIW.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TraceCapture.h"
#include "world/CellLayers.h"
#include "world/MiniMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace discoverytest
{
namespace
{

constexpr int32_t kComputerKind = 16; // a set-up slot played by the computer

uint16_t& Mask(int32_t level, int32_t bx, int32_t by)
{
    return CellLayers().hiddenMask[level][BlockIndex(bx, by)];
}

class Discovery : public GameFixture
{
protected:
    Discovery()
    {
        ResetCellLayersForTests();
        AddWorlds(2);
        for (int32_t n : {1, 2, 4, 6})
            sides[n] = CreateGamePlayer(n, n, 0, kComputerKind, 0, 0, u"s");
        CGame::SetCurrentWorld(CGame::GetWorld(0));
    }
    ~Discovery() override
    {
        MiniMapResetPlayer();
        ResetCellLayersForTests();
    }
    // Whether side n has discovered the block.
    static bool Seen(int32_t n, int32_t level, int32_t bx, int32_t by) { return (Mask(level, bx, by) & (1u << n)) == 0; }
    static CAIW& Host() { return *CGame::GetWorld(0)->m_script; }

    CGamePlayer* sides[8] = {};
};

TEST_F(Discovery, ANewSideStartsWithEveryBlockOfBothLevelsHidden)
{
    // Not a block of either level has any of the four sides' bits clear.
    int32_t seen = 0;
    for (const auto& level : CellLayers().hiddenMask)
    {
        for (uint16_t mask : level)
            seen += (mask & 0x0056) != 0x0056 ? 1 : 0;
    }
    EXPECT_EQ(seen, 0);
}

TEST_F(Discovery, MarkingAWorldLeavesABorderOfTwoBlocksAndReachesAlliesAndSpies)
{
    sides[1]->MakeAlly(1u << 2);
    sides[1]->SpyPlayer(1, 1, 0); // side 1's own alliance spies on itself: nothing more
    sides[4]->SpyPlayer(1, 1, 0); // side 4 spies on side 1
    Host().m_wRevealedIFF = 0;
    sides[1]->MarkWorldArea(CGame::GetWorld(0), 0);
    for (int32_t by = 0; by < 16; ++by)
    {
        for (int32_t bx = 0; bx < 16; ++bx)
        {
            const bool inside = bx >= 2 && bx <= 13 && by >= 2 && by <= 13;
            for (int32_t n : {1, 2, 4})
                ASSERT_EQ(Seen(n, 0, bx, by), inside) << n << " " << bx << " " << by;
            ASSERT_FALSE(Seen(6, 0, bx, by));
            ASSERT_FALSE(Seen(1, 1, bx, by)); // the other level stays hidden
        }
    }
    EXPECT_FALSE(Seen(1, 0, 18, 5)); // nor does the other world
    EXPECT_EQ(Host().m_wRevealedIFF, 0x0016);
    // Already discovered by everyone it is for: nothing to do.
    EXPECT_EQ(sides[1]->DiscoverBlock(5, 5, 0), 0);
    EXPECT_EQ(sides[6]->DiscoverBlock(5, 5, 0), 1);
}

TEST_F(Discovery, ABlockIsRedrawnOnlyWhenTheViewedSideDiscoversIt)
{
    MiniMapSetPlayer(sides[2]);
    struct Case
    {
        uint16_t mask;
        int32_t answer;
        bool redrawn;
    };
    const Case cases[] = {{0x0002, 1, false}, {0x0006, 1, true}, {0x0006, 0, false}, {0x0040, 1, false}};
    for (const Case& c : cases)
    {
        render.ClearCalls();
        Host().m_wRevealedIFF = 0;
        EXPECT_EQ(DiscoverBlockForMask(3, 7, 1, c.mask), c.answer) << c.mask;
        EXPECT_EQ(render.CallsStartingWith("TerrainResetRect"),
                  c.redrawn ? std::vector<std::string>{"TerrainResetRect 12 28 16 32 1"} : std::vector<std::string>{})
            << c.mask;
        EXPECT_EQ(Host().m_wRevealedIFF, c.answer != 0 ? c.mask : 0) << c.mask;
    }
    // The units' look-around goes the same way; outside the grid nothing happens.
    ExploreBucket(4, 7, 1, 0x0004);
    EXPECT_TRUE(Seen(2, 1, 4, 7));
    ExploreBucket(64, 7, 1, 0x0004);
    EXPECT_EQ(DiscoverBlockForMask(0, 0, 2, 0x0004), 0);
}

TEST_F(Discovery, LoadingRestoresEachSidesBlocksWhateverTheOrderSidesLoad)
{
    // Each side has discovered a pattern of its own.
    for (int32_t i = 0; i < 2 * CCellLayers::BlockCount; i += 7)
        CellLayers().hiddenMask[i / CCellLayers::BlockCount][i % CCellLayers::BlockCount] &= ~0x0002;
    for (int32_t i = 0; i < 2 * CCellLayers::BlockCount; i += 11)
        CellLayers().hiddenMask[i / CCellLayers::BlockCount][i % CCellLayers::BlockCount] &= ~0x0004;
    std::vector<uint16_t> before(&CellLayers().hiddenMask[0][0], &CellLayers().hiddenMask[0][0] + 2 * CCellLayers::BlockCount);
    uint8_t* blocks[2] = {};
    int32_t sizes[2] = {};
    for (int32_t k = 0; k < 2; ++k)
    {
        CMemoryStream out(&blocks[k], &sizes[k], CStream::ModeWrite);
        sides[k + 1]->SaveDiscoveryPlane(out);
        out.Close();
        ASSERT_EQ(sizes[k], 1024);
    }
    for (const std::vector<int32_t>& order : {std::vector<int32_t>{0, 1}, std::vector<int32_t>{1, 0}})
    {
        // Another game's grid: everything hidden but for some blocks every side has.
        for (auto& level : CellLayers().hiddenMask)
        {
            for (int32_t i = 0; i < CCellLayers::BlockCount; ++i)
                level[i] = (i % 3 == 0) ? 0x0000 : 0xFFFF;
        }
        for (int32_t k : order)
        {
            CMemoryStream in(&blocks[k], &sizes[k], CStream::ModeRead, sizes[k]);
            sides[k + 1]->LoadDiscoveryPlane(in);
        }
        for (int32_t i = 0; i < 2 * CCellLayers::BlockCount; ++i)
        {
            const uint16_t now = CellLayers().hiddenMask[i / CCellLayers::BlockCount][i % CCellLayers::BlockCount];
            ASSERT_EQ(now & 0x0006, before[i] & 0x0006) << i;
            ASSERT_EQ(now & 0x0040, (i % CCellLayers::BlockCount) % 3 == 0 ? 0 : 0x0040) << i; // others untouched
        }
    }
    for (uint8_t* block : blocks)
        delete[] block;
}

TEST_F(Discovery, APlayerCoversItsOwnWorldOnlyAndCommand357PutsSidesBackIntoPlay)
{
    for (auto& level : CellLayers().hiddenMask)
    {
        for (uint16_t& mask : level)
            mask = 0;
    }
    sides[2]->GetPlayer(1)->CoverWorld();
    EXPECT_TRUE(Seen(2, 0, 15, 3));
    EXPECT_FALSE(Seen(2, 0, 16, 3));
    EXPECT_FALSE(Seen(2, 1, 31, 15));
    EXPECT_TRUE(Seen(2, 1, 32, 3));
    EXPECT_TRUE(Seen(4, 0, 20, 3));

    // Side 4 had left play to watch: out of the game, with goals.
    CPlayer* four = sides[4]->GetPlayer(0);
    sides[4]->m_observer = 1;
    four->GetAI()->m_dwState &= ~CAIPlayer::StateInGame;
    four->m_aGoals.SetSize(2, -1, 1);
    const testsupport::TraceChannelOn channel(5);
    testsupport::TraceCapture trace;
    // Queued behind another command; the reset runs at once and leaves the queue, the other stays.
    CPlayer* one = sides[1]->GetPlayer(0);
    one->AddCommand(new CCommand(7), static_cast<CRefArray**>(nullptr));
    auto* reset = new CCommand(357);
    reset->m_dwParam = 0x0010 | 0x0100; // side 4 and side 8, which does not exist
    one->AddCommand(reset, static_cast<CRefArray**>(nullptr));
    one->RunPendingReset();
    ASSERT_EQ(one->m_aQueue.GetSize(), 1);
    EXPECT_EQ(one->m_aQueue[0].command->m_nCom, 7);
    one->RunPendingReset(); // nothing more to run
    EXPECT_EQ(one->m_aQueue.GetSize(), 1);

    EXPECT_EQ(sides[4]->m_observer, 0);
    EXPECT_TRUE(four->GetAI()->IsInGame());
    EXPECT_EQ(four->m_aGoals.GetSize(), 0);
    for (int32_t level = 0; level < 2; ++level)
    {
        EXPECT_FALSE(Seen(4, level, 0, 0));
        EXPECT_FALSE(Seen(4, level, 15, 15));
        EXPECT_TRUE(Seen(4, level, 16, 0)); // world 1 is not this command's
        EXPECT_TRUE(Seen(1, level, 5, 5));
    }
    std::vector<std::string> reported;
    for (const std::string& line : trace.Channel(5))
    {
        if (line.rfind("AIW::SENDCP", 0) == 0)
            reported.push_back(line.substr(0, line.find(',')));
    }
    EXPECT_EQ(reported, std::vector<std::string>{"AIW::SENDCP: iffNum=0x4"});
}

} // namespace
} // namespace discoverytest
