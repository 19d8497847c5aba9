// The rebuilding of lost bridges: which route cells are looked at, which sites count as near them, from which end a
// site is built again, the places that lost too many bridges, and the cached route the think task goes by.
#include "ai/CAIPlayer.h"
#include "ai/tasks/Bridges.h"
#include "tests/ai/BridgeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bridgerebuildingtest
{
namespace
{

class BridgeRebuilding : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // A river from north to south over the columns 24 to 28: its west bank (23) takes a piece anywhere.
        Water(24, 0, 28, 63);
        Settle();
        Starts(12, 30, 40, 30);
    }
    static CAIRoute RouteOver(const std::vector<CShort3>& cells, int32_t reached = 1)
    {
        CAIRoute route;
        for (const CShort3& cell : cells)
            route.path.Add(cell);
        route.reached = reached;
        route.enemy = EnemyNumber;
        return route;
    }
    static void AddSite(CAIBridgeSiteList& sites, const std::vector<CShort3>& positions)
    {
        CAIBridgeSite site;
        for (const CShort3& position : positions)
        {
            site.positions.Add(position);
            site.rectangles.Add(CInt4(position.x, position.y, position.x + 1, position.y + 1));
        }
        sites.Add(site);
    }
    // The pending cells of the bridge orders in the order they were filed.
    std::vector<std::vector<CShort3>> Pending() const
    {
        std::vector<const CAIOrder*> orders = BridgeOrders();
        std::sort(orders.begin(), orders.end(), [](const CAIOrder* a, const CAIOrder* b) { return a->id < b->id; });
        std::vector<std::vector<CShort3>> pending;
        for (const CAIOrder* order : orders)
            pending.push_back(Cells(order->pending));
        return pending;
    }
    static std::vector<CShort3> FirstCells(const CAIBridgeSiteList& sites)
    {
        std::vector<CShort3> cells;
        for (const CAIBridgeSite& site : sites)
            cells.push_back(site.positions[0]);
        return cells;
    }
};

TEST_F(BridgeRebuilding, ARouteOfEightCellsIsLookedAtByItsCells0And6AndItsLast)
{
    // Route cells seven rows apart along the west bank, a site of one piece on each.
    std::vector<CShort3> cells;
    CAIBridgeSiteList& missing = m_ai->m_aMissingSites1;
    for (int32_t k = 0; k < 8; ++k)
    {
        cells.push_back(At(23, 4 + 7 * k));
        AddSite(missing, {cells.back()});
    }
    EXPECT_EQ(m_ai->RebuildAlongRoute(RouteOver(cells), missing, aibridge::KindRebuilt), 1);
    EXPECT_EQ(Pending(), (std::vector<std::vector<CShort3>>{{At(23, 4)}, {At(23, 46)}, {At(23, 53)}}));
    for (const CAIOrder* order : BridgeOrders())
        EXPECT_EQ(order->pieceKind, aibridge::KindRebuilt);
    EXPECT_EQ(FirstCells(missing), (std::vector<CShort3>{At(23, 11), At(23, 18), At(23, 25), At(23, 32), At(23, 39)}));
}

TEST_F(BridgeRebuilding, ASiteIsNearByItsPiecesUpToTheFirstOneFarAway)
{
    const struct
    {
        const char* what;
        std::vector<CShort3> positions;
        bool near;
    } cases[] = {
        {"first piece 11 cells away, a later one on the route", {At(23, 41), At(23, 30)}, false},
        {"first piece 8 cells away, a later one on the route", {At(23, 38), At(23, 30)}, true},
        {"one piece 5 cells away", {At(23, 35)}, true},
        {"one piece 6 cells away", {At(23, 36)}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_aOrders.SetSize(0, -1, 1);
        CAIBridgeSiteList missing;
        AddSite(missing, c.positions);
        EXPECT_EQ(m_ai->RebuildAlongRoute(RouteOver({At(23, 30)}), missing, aibridge::KindRebuilt), c.near ? 1 : 0);
        EXPECT_EQ(Pending(),
                  c.near ? std::vector<std::vector<CShort3>>{c.positions} : std::vector<std::vector<CShort3>>{});
        EXPECT_EQ(missing.GetSize(), c.near ? 0 : 1);
    }
}

TEST_F(BridgeRebuilding, ASiteIsBuiltFromWhicheverEndTakesAPieceUnlessItLostTooMuch)
{
    const std::vector<CShort3> onRoute = {At(22, 30)};
    const struct
    {
        const char* what;
        std::vector<CShort3> positions;
        int32_t losses;
        std::vector<CShort3> chain; // empty: no order, the site stays
    } cases[] = {
        {"from the bank", Row(23, 25, 30), 0, Row(23, 25, 30)},
        {"the first end in the water: from the other", Row(25, 23, 30), 0, Row(23, 25, 30)},
        {"neither end takes a piece", Row(24, 26, 30), 0, {}},
        {"three losses", Row(23, 25, 30), 3, Row(23, 25, 30)},
        {"four losses", Row(23, 25, 30), 4, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_ai->m_aOrders.SetSize(0, -1, 1);
        m_ai->m_aBridgeLossMemory.SetSize(0, -1, 1);
        for (int32_t loss = 0; loss < c.losses; ++loss)
            m_ai->RememberPlace(At(23, 30), 6, 10, 1200, m_ai->m_aBridgeLossMemory);
        CAIBridgeSiteList missing;
        AddSite(missing, c.positions);
        EXPECT_EQ(m_ai->RebuildAlongRoute(RouteOver(onRoute), missing, aibridge::KindCrossing),
                  c.chain.empty() ? 0 : 1);
        EXPECT_EQ(Pending(),
                  c.chain.empty() ? std::vector<std::vector<CShort3>>{} : std::vector<std::vector<CShort3>>{c.chain});
        EXPECT_EQ(missing.GetSize(), c.chain.empty() ? 1 : 0);
    }
}

TEST_F(BridgeRebuilding, EveryNearSiteBecomesAnOrderWithItsBuilders)
{
    AddBuilder(15, 30);
    AddBuilder(14, 30);
    AddBuilder(13, 30);
    CAIBridgeSiteList missing;
    AddSite(missing, Row(23, 25, 30));
    AddSite(missing, {At(23, 33), At(24, 33)});
    AddSite(missing, {At(23, 50)});
    EXPECT_EQ(m_ai->RebuildAlongRoute(RouteOver({At(16, 30), At(22, 30)}), missing, aibridge::KindRebuilt), 1);
    EXPECT_EQ(Pending(), (std::vector<std::vector<CShort3>>{Row(23, 25, 30), {At(23, 33), At(24, 33)}}));
    EXPECT_EQ(FirstCells(missing), (std::vector<CShort3>{At(23, 50)}));
    // Builders go to the route cell six before the one the sites lie near (here the first): two for the bridge of
    // three pieces, the nearest first, and the one left for the bridge of two.
    EXPECT_EQ(BuilderMoves(), (std::vector<std::string>{"16,30", "16,30", "16,30"}));
    for (const bridgefix::Builder* builder : m_builders)
        EXPECT_EQ(builder->given.size(), 1u);
}

TEST_F(BridgeRebuilding, TheTaskGoesByTheCachedGroundRoute)
{
    // The ground route was found while the map's bridge stood: it crosses the river on row 30, where the bridge's
    // pieces are missing now.
    std::vector<CShort3> path = Row(13, 40, 30);
    m_ai->m_dwFeatures |= CAIPlayer::FeatureRebuildBridges;
    for (const int32_t reached : {0, 1})
    {
        SCOPED_TRACE(reached);
        m_ai->m_aRoutes.SetSize(0, -1, 1);
        m_ai->m_aRoutes.Add(RouteOver(path, reached));
        m_ai->m_aMissingSites1.SetSize(0, -1, 1);
        AddSite(m_ai->m_aMissingSites1, Row(23, 29, 30));
        m_ai->RebuildBridges();
        EXPECT_EQ(Pending(), reached != 0 ? std::vector<std::vector<CShort3>>{Row(23, 29, 30)}
                                          : std::vector<std::vector<CShort3>>{});
        EXPECT_EQ(m_ai->m_aMissingSites1.GetSize(), reached != 0 ? 0 : 1);
    }
    EXPECT_EQ(BridgeOrders()[0]->pieceKind, aibridge::KindRebuilt);
    // The route stays the one cached.
    ASSERT_EQ(m_ai->m_aRoutes.GetSize(), 1);
    EXPECT_EQ(Cells(m_ai->m_aRoutes[0].path), path);
}

} // namespace
} // namespace bridgerebuildingtest
