// The bridge planner of a computer player on rivers made by the world's writers: when it plans at all, where along
// its crossing route it bridges, the straight and the winding bridge, how long a bridge may be, the places it lost
// bridges at, the order it files and the builders it sends.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "objects/buildings/CBuilding.h"
#include "tests/ai/BridgeFixture.h"
#include "tests/support/StubCallLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bridgeplannertest
{
namespace
{

class BridgePlanner : public BridgeFixture
{
protected:
    // A river from north to south over the columns x0..x1 (the banks beside it), the side west of it and the enemy
    // east of it.
    void River(int32_t x0, int32_t x1)
    {
        Water(x0, 0, x1, 63);
        Settle();
        Starts(x0 - 12, 30, x1 + 12, 30);
    }
    // The pending cells of the only bridge order (empty without one).
    std::vector<CShort3> Planned()
    {
        const std::vector<const CAIOrder*> orders = BridgeOrders();
        EXPECT_LE(orders.size(), 1u);
        return orders.empty() ? std::vector<CShort3>{} : Cells(orders[0]->pending);
    }
};

TEST_F(BridgePlanner, AStraightRiverGetsAStraightBridgeFromTheNearBank)
{
    River(24, 28);
    testsupport::StubCallLog calls;
    m_ai->PlanCrossing();
    ASSERT_EQ(BridgeOrders().size(), 1u);
    const CAIOrder& order = *BridgeOrders()[0];
    // From the west bank (23) over the five water cells to the east bank (29), on the row of the route.
    ASSERT_FALSE(order.pending.IsEmpty());
    const int32_t row = order.pending[0].y;
    EXPECT_EQ(Cells(order.pending), Row(23, 29, row));
    EXPECT_LE(std::abs(row - 30), 1);
    EXPECT_EQ(order.kind, CAIOrder::KindBridge);
    EXPECT_EQ(order.priority, 2);
    EXPECT_EQ(order.pieceKind, aibridge::KindCrossing);
    EXPECT_EQ(order.repeatCount, 0);
    EXPECT_TRUE(order.done.IsEmpty());
    // A defender goes to the route two cells before the near bank.
    const std::vector<std::string> defender = calls.Matching("CAIPlayer::SendDefenderTo");
    ASSERT_EQ(defender.size(), 1u);
    EXPECT_NE(defender[0].find(" 1 0"), std::string::npos) << defender[0];
}

TEST_F(BridgePlanner, NothingIsPlannedWithoutTheFeatureTheTypeOrWithABridgeOrderFiled)
{
    River(24, 28);
    const struct
    {
        const char* what;
        bool featureOff;
        bool noType;
        bool orderFiled;
    } cases[] = {
        {"the feature off", true, false, false},
        {"no bridge type", false, true, false},
        {"a bridge order filed", false, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_aOrders.SetSize(0, -1, 1);
        m_ai->m_dwFeatures |= CAIPlayer::FeatureCrossingBridges;
        m_side->GetGamePlayer()->m_race = 1;
        if (c.featureOff)
            m_ai->m_dwFeatures &= ~CAIPlayer::FeatureCrossingBridges;
        if (c.noType)
            m_side->GetGamePlayer()->m_race = 0;
        if (c.orderFiled)
        {
            CAIOrder order;
            order.kind = CAIOrder::KindBridge;
            order.pending.Add(At(1, 1));
            m_ai->FileOrder(order);
        }
        m_ai->PlanCrossing();
        EXPECT_EQ(BridgeOrders().size(), c.orderFiled ? 1u : 0u);
        if (c.orderFiled)
        {
            EXPECT_EQ(Cells(BridgeOrders()[0]->pending), (std::vector<CShort3>{At(1, 1)}));
        }
    }
}

TEST_F(BridgePlanner, AGroundRouteLessThanTwiceTheWayAcrossNeedsNoBridge)
{
    // The river ends short of the south of the map: the way round it is not twice as long as the way across.
    Water(24, 0, 28, 40);
    Settle();
    Starts(12, 30, 40, 30);
    m_ai->PlanCrossing();
    EXPECT_TRUE(BridgeOrders().empty());
}

TEST_F(BridgePlanner, BanksTwentyRouteCellsApartAreBridgedButNotTwentyOne)
{
    // 18 cells of water: the near bank, the water, the far bank and the land behind it are 20 route cells apart.
    River(20, 37);
    m_ai->PlanCrossing();
    const std::vector<CShort3> planned = Planned();
    ASSERT_EQ(planned.size(), 20u);
    EXPECT_EQ(planned.front().x, 19);
    EXPECT_EQ(planned.back().x, 38);

    m_ai->m_aOrders.SetSize(0, -1, 1);
    Flatten();
    River(20, 38);
    m_ai->PlanCrossing();
    EXPECT_TRUE(Planned().empty());
}

TEST_F(BridgePlanner, AChannelThatTurnsGetsAWindingBridge)
{
    // A wall of rock from north to south, with a channel through it: in from the west on row 20, down to row 26 and
    // out to the east, one cell wide. Its first bank cell (27, 20) lies beside the western land, its last (35, 26)
    // beside the eastern land; nothing else of the wall takes a piece that rests on land.
    Water(28, 20, 31, 20);
    Water(31, 21, 31, 26);
    Water(32, 26, 34, 26);
    Settle();
    std::vector<CShort3> channel = Row(28, 31, 20);
    for (int32_t y = 21; y <= 26; ++y)
        channel.push_back(At(31, y));
    for (const CShort3& cell : Row(32, 34, 26))
        channel.push_back(cell);
    std::vector<CShort3> kept = channel;
    kept.push_back(At(27, 20));
    kept.push_back(At(35, 26));
    Rock(27, 0, 35, 63, kept);
    Starts(12, 20, 50, 26);
    m_ai->PlanCrossing();
    std::vector<CShort3> expected = {At(27, 20)};
    expected.insert(expected.end(), channel.begin(), channel.end());
    expected.push_back(At(35, 26));
    EXPECT_EQ(Planned(), expected);
}

TEST_F(BridgePlanner, TwentyPiecesWithoutLandFail)
{
    // A channel of two cells' width running diagonally through the rock: the route takes it corner to corner in
    // 13 steps, a bridge needs a piece for each cell it passes, more than twenty.
    std::vector<CShort3> kept;
    for (int32_t k = 0; k <= 12; ++k)
    {
        Water(24 + k, 20 + k, 25 + k, 20 + k);
        kept.push_back(At(24 + k, 20 + k));
        kept.push_back(At(25 + k, 20 + k));
    }
    Settle();
    kept.push_back(At(23, 20));
    kept.push_back(At(38, 32));
    Rock(23, 0, 38, 63, kept);
    Starts(12, 20, 50, 32);
    m_ai->PlanCrossing();
    ASSERT_NE(m_ai->FindEnemyRoute(EnemyNumber, 1), -1);
    const CAIRoute& route = m_ai->m_aRoutes[m_ai->FindEnemyRoute(EnemyNumber, 1)];
    EXPECT_EQ(route.reached, 1);
    // The stretch is short enough to be bridged: from the near bank to the land behind the far one.
    int32_t nearBank = -1;
    int32_t farBank = -1;
    for (int32_t i = 0; i < route.path.GetSize(); ++i)
    {
        if (route.path[i] == At(23, 20))
            nearBank = i;
        if (route.path[i] == At(38, 32))
            farBank = i + 1;
    }
    ASSERT_GE(nearBank, 0);
    ASSERT_GT(farBank, nearBank);
    EXPECT_LE(farBank - nearBank, 20);
    EXPECT_TRUE(Planned().empty());
}

TEST_F(BridgePlanner, ABridgeWhoseFirstCellLostFourBridgesIsNotFiled)
{
    River(24, 28);
    // The west bank meets land on rows 26 to 34 only, all of them within the place of the losses.
    std::vector<CShort3> landing;
    for (int32_t y = 26; y <= 34; ++y)
        landing.push_back(At(22, y));
    Rock(22, 0, 22, 63, landing);
    for (int32_t loss = 0; loss < 4; ++loss)
        m_ai->RememberPlace(At(23, 30), 6, 10, 1200, m_ai->m_aBridgeLossMemory);
    m_ai->PlanCrossing();
    EXPECT_TRUE(Planned().empty());
    // Three losses do not keep it back.
    m_ai->m_aBridgeLossMemory.SetSize(0, -1, 1);
    for (int32_t loss = 0; loss < 3; ++loss)
        m_ai->RememberPlace(At(23, 30), 6, 10, 1200, m_ai->m_aBridgeLossMemory);
    m_ai->PlanCrossing();
    EXPECT_EQ(Planned().size(), 7u);
}

TEST_F(BridgePlanner, TheThirdRunWithABridgePieceUnderConstructionActs)
{
    River(24, 28);
    // A construction of a bridge piece elsewhere.
    auto* footing = new enemyfix::Post(m_side, Type("PlankFooting"), 0, 5, 5, 0);
    m_objects.push_back(footing);
    List(m_side->GetFoundations(), footing);
    for (int32_t run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE(run);
        m_ai->PlanCrossing();
        EXPECT_EQ(m_ai->m_nBridgePlanCounter, run);
        EXPECT_EQ(BridgeOrders().size(), run < 3 ? 0u : 1u);
    }
    // A run that finds none starts the count again.
    m_ai->m_aOrders.SetSize(0, -1, 1);
    delete *m_side->GetFoundations();
    *m_side->GetFoundations() = nullptr;
    m_ai->PlanCrossing();
    EXPECT_EQ(m_ai->m_nBridgePlanCounter, 0);
    EXPECT_EQ(BridgeOrders().size(), 1u);
}

TEST_F(BridgePlanner, BuildersGoToTheBankOnlyWithTheirSwitch)
{
    River(24, 28);
    AddBuilder(5, 30);
    AddBuilder(6, 30);
    AddBuilder(7, 30);
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskBuildersToSites;
    m_ai->PlanCrossing();
    ASSERT_EQ(BridgeOrders().size(), 1u);
    EXPECT_TRUE(BuilderMoves().empty());

    // With the switch two builders go, the nearest first, to free ground by the route two cells before the bank.
    m_ai->m_aOrders.SetSize(0, -1, 1);
    m_ai->m_dwTaskSwitches |= CAIPlayer::TaskBuildersToSites;
    m_ai->PlanCrossing();
    ASSERT_EQ(BridgeOrders().size(), 1u);
    const std::vector<std::string> moves = BuilderMoves();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_TRUE(m_builders[0]->given.empty());
    EXPECT_EQ(m_builders[1]->given.size(), 1u);
    EXPECT_EQ(m_builders[2]->given.size(), 1u);
    EXPECT_EQ(moves[0], moves[1]);
    EXPECT_EQ(moves[0].substr(0, 3), "21,") << moves[0];
}

} // namespace
} // namespace bridgeplannertest
