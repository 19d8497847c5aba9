// Bridge orders carried out with command 347 as the money goes: the pieces placed in order (each resting on the one
// before, the bridge then walked), waiting for money or for the side's units to move off, cells that never take a
// piece, an order whose pieces were lost too often; and the builders sent to a bank.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "ai/tasks/SiteSearch.h"
#include "core/CRefPtr.h"
#include "objects/CMapObject.h"
#include "objects/CPassive.h"
#include "objects/CellLookups.h"
#include "tests/ai/BridgeFixture.h"
#include "world/CellLayers.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bridgeorderstest
{
namespace
{

class BridgeOrderWork : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // A river from north to south over the columns 24 to 28, its banks at 23 and 29.
        Water(24, 0, 28, 63);
        Settle();
    }
    CAIOrder Order(const std::vector<CShort3>& cells)
    {
        CAIOrder order;
        order.kind = CAIOrder::KindBridge;
        order.priority = 2;
        order.pieceKind = aibridge::KindCrossing;
        for (const CShort3& cell : cells)
            order.pending.Add(cell);
        return order;
    }
    void TearDown() override
    {
        // The pieces placed go before the world.
        for (int32_t x = 20; x < 32; ++x)
        {
            for (int32_t y = 0; y < 64; ++y)
            {
                CRefPtr<CMapObject> piece;
                if (TypeAt(x, y) == aibridge::PieceCellType && GetObjectInCell(x, y, 0, piece, nullptr) != 0 &&
                    piece.Get() != nullptr)
                    piece->UnregisterNet(0);
            }
        }
        BridgeFixture::TearDown();
    }
    static bool Across() { return route::IsReachable(aibridge::GroundLayer, 1, 12, 30, 0, 40, 30, 0) != 0; }
};

TEST_F(BridgeOrderWork, AnAffordableBridgeIsPlacedWholeAndCanBeWalked)
{
    ASSERT_FALSE(Across());
    CAIOrder order = Order(Row(23, 29, 30));
    int32_t waiting = 1;
    EXPECT_EQ(m_ai->ExecuteBridgeOrder(order, waiting), 1);
    EXPECT_EQ(waiting, 0);
    EXPECT_TRUE(order.pending.IsEmpty());
    EXPECT_EQ(Cells(order.done), Row(23, 29, 30));
    EXPECT_EQ(m_side->GetWholeMoney(), 1000 - 7 * 20);
    // Every piece carries its builder and the order's bridge kind.
    for (int32_t x = 23; x <= 29; ++x)
    {
        SCOPED_TRACE(x);
        CRefPtr<CMapObject> object;
        GetObjectInCell(x, 30, 0, object, nullptr);
        const auto* piece = dynamic_cast<const CPassive*>(object.Get());
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->GetTypeId(), Type("Plank"));
        EXPECT_EQ(piece->GetPlacedBy(), m_side->GetNumber());
        EXPECT_EQ(piece->GetPlacementClass(), aibridge::KindCrossing);
    }
    EXPECT_TRUE(Across());

    // The order task does the same with a filed order and drops it once it is built.
    CAIOrder filed = Order(Row(23, 29, 40));
    m_ai->FileOrder(filed);
    m_ai->ExecuteOrders();
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());
    EXPECT_EQ(TypeAt(26, 40), aibridge::PieceCellType);
}

TEST_F(BridgeOrderWork, ADestroyedPieceOfACrossingIsRememberedAndPutBackFirst)
{
    CAIOrder order = Order(Row(23, 29, 30));
    int32_t waiting = 0;
    ASSERT_EQ(m_ai->ExecuteBridgeOrder(order, waiting), 1);
    ASSERT_TRUE(Across());
    // The computer player hears of its side's losses once it is set up.
    m_ai->m_dwState &= ~(CAIPlayer::StateSkipStep | CAIPlayer::StateSetUpPending);
    CRefPtr<CMapObject> middle;
    GetObjectInCell(26, 30, 0, middle, nullptr);
    ASSERT_NE(middle.Get(), nullptr);
    // All its hit points at once, as a script's kill takes them.
    middle->Hit(middle->GetPosition(), -1, nullptr, 0);
    EXPECT_FALSE(middle->IsActive());
    EXPECT_FALSE(Across());
    ASSERT_EQ(m_ai->m_aMissingSites2.GetSize(), 1);
    EXPECT_EQ(Cells(m_ai->m_aMissingSites2[0].positions), (std::vector<CShort3>{At(26, 30)}));
    EXPECT_EQ(CountRememberedLosses(At(26, 30), m_ai->m_aBridgeLossMemory), 1);

    // The planner's crossing route passes the gap: the lost piece becomes the next bridge order.
    Starts(12, 30, 40, 30);
    m_ai->PlanCrossing();
    ASSERT_EQ(BridgeOrders().size(), 1u);
    EXPECT_EQ(Cells(BridgeOrders()[0]->pending), (std::vector<CShort3>{At(26, 30)}));
    EXPECT_TRUE(m_ai->m_aMissingSites2.IsEmpty());
    m_ai->ExecuteOrders();
    EXPECT_TRUE(Across());
}

TEST_F(BridgeOrderWork, MoneyForTwoOfFivePiecesPlacesTwoAndWaits)
{
    m_side->m_money = 40.0f;
    CAIOrder order = Order(Row(23, 27, 30));
    int32_t waiting = 0;
    EXPECT_EQ(m_ai->ExecuteBridgeOrder(order, waiting), 0);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(Cells(order.done), Row(23, 24, 30));
    EXPECT_EQ(Cells(order.pending), Row(25, 27, 30));
    // Money for one more: the next call goes on with the third piece.
    m_side->m_money = 20.0f;
    EXPECT_EQ(m_ai->ExecuteBridgeOrder(order, waiting), 0);
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(Cells(order.done), Row(23, 25, 30));
    EXPECT_EQ(TypeAt(25, 30), aibridge::PieceCellType);
}

TEST_F(BridgeOrderWork, OwnUnitsOnACellMakeTheOrderWaitFor400Ticks)
{
    // With think speed 1 at 40 the order waits eleven times; the twelfth call drops the cell.
    m_ai->SetThinkSpeed(1, 40);
    uint32_t& word = CellLayers().cellWord[CellIndex(23, 30)];
    word = WithCellOccupancy(word, 0, aisite::OccupancyUnits);
    CAIOrder order = Order({At(23, 30), At(23, 31)});
    int32_t waiting = 1;
    for (int32_t call = 1; call <= 11; ++call)
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(m_ai->ExecuteBridgeOrder(order, waiting), 0);
        EXPECT_EQ(waiting, 0);
        EXPECT_EQ(order.waited, 40 * call);
        EXPECT_EQ(order.pending.GetSize(), 2);
    }
    // The budget is the order's: the next cell does not wait again.
    EXPECT_EQ(m_ai->ExecuteBridgeOrder(order, waiting), 1);
    EXPECT_TRUE(order.pending.IsEmpty());
    EXPECT_EQ(Cells(order.done), (std::vector<CShort3>{At(23, 31)}));
    word = WithCellOccupancy(word, 0, 0);
}

TEST_F(BridgeOrderWork, CellsThatNeverTakeAPieceAndLostOrdersEnd)
{
    const struct
    {
        const char* what;
        std::vector<CShort3> cells;
        int32_t repeats;
    } cases[] = {
        // A save may hold any cell: outside the map's cells, on its edge, in the middle of the water.
        {"cells off the map", {At(300, 300), At(0, 0), At(26, 30)}, 0},
        {"an order lost four times", Row(23, 29, 30), 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAIOrder order = Order(c.cells);
        order.repeatCount = c.repeats;
        int32_t waiting = 1;
        EXPECT_EQ(m_ai->ExecuteBridgeOrder(order, waiting), 1);
        EXPECT_EQ(waiting, 0);
        EXPECT_TRUE(order.done.IsEmpty());
        EXPECT_EQ(TypeAt(23, 30), 6u);
        EXPECT_EQ(m_side->GetWholeMoney(), 1000);
    }
}

TEST_F(BridgeOrderWork, BuildersAreTheNearestIdleOnes)
{
    bridgefix::Builder* locked = AddBuilder(18, 30);
    bridgefix::Builder* busy = AddBuilder(18, 31);
    bridgefix::Builder* aiming = AddBuilder(18, 32);
    bridgefix::Builder* far = AddBuilder(5, 30);
    Join(locked, true);
    busy->Execute(7);
    aiming->SetCommandTarget(far);
    // Two asked for, one may go: it goes once, to free ground near the cell in the water.
    m_ai->SendBuilders(26, 30, 0, 2);
    ASSERT_EQ(BuilderMoves().size(), 1u);
    ASSERT_EQ(far->given.size(), 1u);
    const CByte3 to = far->given[0].pos;
    EXPECT_LT(TypeAt(to.x, to.y), 8u);
    EXPECT_LE(std::abs(to.x - 26), 5);
    EXPECT_LE(std::abs(to.y - 30), 5);
    ASSERT_NE(far->GetScriptCommand(), nullptr);
    EXPECT_EQ(far->GetScriptCommand()->m_pos2.z, 1);
    for (const bridgefix::Builder* skipped : {locked, busy, aiming})
        EXPECT_TRUE(skipped->given.empty());

    // Two idle ones: the nearer first, then the other.
    far->Idle();
    busy->Idle();
    far->given.clear();
    m_ai->SendBuilders(20, 30, 0, 2);
    EXPECT_EQ(BuilderMoves(), (std::vector<std::string>{"20,30", "20,30"}));
    EXPECT_EQ(busy->given.size(), 1u);
    EXPECT_EQ(far->given.size(), 1u);
    aiming->SetCommandTarget(nullptr);
}

} // namespace
} // namespace bridgeorderstest
