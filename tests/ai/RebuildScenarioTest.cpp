// A computer side loses its barracks and three factories beside it, all through the ordinary kill path, and runs its
// think scheduler: the barracks is filed for rebuilding, waits while its place remembers the four losses, is ordered
// at its old place and direction once they are forgotten, and placed there again (command 341).
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "objects/buildings/CBuilding.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/ai/SiteSearchFixture.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace rebuildscenariotest
{
namespace
{

constexpr int32_t BarracksX = 36;
constexpr int32_t BarracksY = 30;
constexpr uint32_t KillTick = 1000;
constexpr uint32_t LastTick = 4000;
// The losses are forgotten from this tick on (their lifetime is 2400 ticks).
constexpr uint32_t ForgottenTick = KillTick + 2400;

class RebuildScenario : public SiteSearchFixture
{
protected:
    // The barracks stands anywhere (kind 6); the factories (kind 1) are not rebuilt.
    std::string ExtraTypes() const override
    {
        return "category race 1 type 4\n"
               "record \"Barracks\" size 125 @0 0x10111 @1 \"Big\" @13 150 @23 100 @92 6 @94 0x4010\n";
    }

    static std::string Hex(int32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", static_cast<uint32_t>(value));
        return text;
    }
    static void Kill(CBuilding* building) { building->Hit(building->GetPosition(), -1, nullptr, 0); }

    // The side's building of the type standing at the cell, or null (the race has no construction sites: a
    // placed building stands at once).
    CBuilding* StandingAt(int32_t type, int32_t x, int32_t y)
    {
        CPlayerUnitList* buildings = *m_side->GetBuildings();
        for (int32_t i = 0; buildings != nullptr && i < buildings->GetSize(); ++i)
        {
            auto* building = dynamic_cast<CBuilding*>((*buildings)[i]);
            if (building != nullptr && building->IsActive() && building->GetTypeId() == type &&
                building->GetPosition().GetCellX() == x && building->GetPosition().GetCellY() == y)
                return building;
        }
        return nullptr;
    }
};

TEST_F(RebuildScenario, AKilledBarracksWaitsOutItsDangerousPlaceAndIsPutUpAgainThere)
{
    // Set up, so that the side hears of its losses.
    m_ai->m_dwState &= ~(CAIPlayer::StateSkipStep | CAIPlayer::StateSetUpPending);
    CGame::SetGameTick(KillTick);
    const int32_t barracksType = Type("Barracks");
    CBuilding* barracks = Place("Barracks", BarracksX, BarracksY);
    Kill(barracks);
    EXPECT_FALSE(barracks->IsPlaced());
    for (const auto& [x, y] : {std::pair{40, 30}, std::pair{36, 25}, std::pair{32, 33}})
        Kill(Place("Hall", x, y));
    ASSERT_EQ(m_ai->m_aRebuildList.GetSize(), 1);
    EXPECT_EQ(m_ai->m_aRebuildList[0].place, CShort3(BarracksX, BarracksY, 0));
    EXPECT_EQ(CountRememberedLosses(CShort3(BarracksX, BarracksY, 0), m_ai->m_aLossMemory), 4);

    testsupport::TraceLogCapture capture;
    uint32_t orderedAt = 0;
    uint32_t placedAt = 0;
    for (uint32_t tick = KillTick + 1; tick <= LastTick && placedAt == 0; ++tick)
    {
        CGame::SetGameTick(tick);
        m_ai->Think();
        for (const CAIOrder& order : m_ai->m_aOrders)
        {
            if (orderedAt == 0 && order.type == barracksType)
            {
                orderedAt = tick;
                EXPECT_EQ(order.siteX, BarracksX);
                EXPECT_EQ(order.siteY, BarracksY);
                EXPECT_EQ(order.siteLevel, 0);
                EXPECT_EQ(order.siteDirection, 0);
            }
        }
        if (tick < ForgottenTick)
        {
            ASSERT_EQ(m_ai->m_aRebuildList.GetSize(), 1) << "tick " << tick;
        }
        if (StandingAt(barracksType, BarracksX, BarracksY) != nullptr)
            placedAt = tick;
    }
    EXPECT_GE(orderedAt, ForgottenTick);
    // The base upkeep runs every 100 ticks, the orders every 40.
    EXPECT_LE(orderedAt, ForgottenTick + 100);
    ASSERT_NE(placedAt, 0u);
    EXPECT_LE(placedAt, orderedAt + 40);
    EXPECT_TRUE(m_ai->m_aRebuildList.IsEmpty());
    EXPECT_TRUE(m_ai->m_aOrders.IsEmpty());
    // Command 341 at (36, 30) on level 0, direction 0, for a barracks.
    const std::string placing =
        "nCom=341, pos1=(0x24, 0x1e, 0x0), pos2=(0x0, 0x0, 0x0), dwParam=0, dwObjID=0x" + Hex(barracksType) + ",";
    int32_t commands = 0;
    for (const std::string& line : capture.Lines())
        commands += line.find(placing) != std::string::npos ? 1 : 0;
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(CellOccupancy(CellLayers().cellWord[CellIndex(BarracksX, BarracksY)], 0), 4u);
}

} // namespace
} // namespace rebuildscenariotest
