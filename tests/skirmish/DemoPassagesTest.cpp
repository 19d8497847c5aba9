// The development data's passages and special places on the skirmish map: the tunnel under the ridge with its two
// pairs of entrances, the teleport pair, the healing well and the conversion shrine; a Swordsman walks through the
// tunnel.
#include "app/state/CGame.h"
#include "core/CByte3.h"
#include "core/CRefPtr.h"
#include "core/CShort3.h"
#include "objects/CCommand.h"
#include "objects/CMapObject.h"
#include "objects/CellLookups.h"
#include "objects/ClassIds.h"
#include "objects/passive/C1040211.h"
#include "objects/units/CMoveable.h"
#include "tests/skirmish/DemoUnitsFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace demoskirmish
{
namespace demopassages
{

// Where make-devdata puts them: the tunnel at column 80 (surface entrances on rows 59 and 69, facing away from the
// ridge on row 64), the teleports at column 88 on the same rows, the well and the shrine.
constexpr int32_t TunnelX = 80;
constexpr int32_t NorthY = 59;
constexpr int32_t SouthY = 69;
constexpr int32_t TeleportX = 88;
constexpr int32_t RidgeY = 64;

// The passage object standing on a cell of a level, or null.
C1040211* PassageAt(int32_t x, int32_t y, int32_t level)
{
    CRefPtr<CMapObject> found;
    FindObjectInCell(x, y, level, found, [](CMapObject& object) { return object.GetClassId() == ClassIds::C1040211; });
    return static_cast<C1040211*>(found.Get());
}

bool IsTunnelCell(int32_t x, int32_t y)
{
    return (CellLayers().cellWord[CellIndex(x, y)] & CCellLayers::TunnelDug) != 0;
}

} // namespace demopassages

TEST_F(DemoSkirmish, TheTunnelUnderTheRidgeHasAnEntrancePairAtEachEndAndADugCorridor)
{
    using namespace demopassages;
    for (const int32_t y : {NorthY, SouthY})
    {
        SCOPED_TRACE(y);
        C1040211* top = PassageAt(TunnelX, y, 0);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(IsNamed(top, "DevTunnel"));
        auto* low = dynamic_cast<C1040211*>(top->GetLinkedObject());
        ASSERT_NE(low, nullptr);
        EXPECT_TRUE(IsNamed(low, "DevTunnelLow"));
        EXPECT_EQ(low->GetPosition().GetLevel(), 1);
        EXPECT_EQ(low->GetLinkedObject(), top);
        // Both lead out away from the ridge, a cell beyond the entrance.
        const int32_t out = y < RidgeY ? y - 1 : y + 1;
        CShort3 exit;
        CByte3 direction;
        top->GetExitPoint(exit, direction);
        EXPECT_EQ(exit.GetCellX(), TunnelX);
        EXPECT_EQ(exit.GetCellY(), out);
        EXPECT_EQ(exit.GetLevel(), 0);
        low->GetExitPoint(exit, direction);
        EXPECT_EQ(exit.GetCellY(), out);
        EXPECT_EQ(exit.GetLevel(), 1);
        // The twin dug the cells round itself: the plain tile at the corners, the next three in turn between them.
        const int32_t top0 = y - 1;
        EXPECT_EQ(CellLayers().tunnelByte[CellIndex(TunnelX - 1, top0)], 0);
        EXPECT_EQ(CellLayers().tunnelByte[CellIndex(TunnelX + 1, top0 + 2)], 0);
        EXPECT_EQ(CellLayers().tunnelByte[CellIndex(TunnelX, top0)], 1);
        EXPECT_EQ(CellLayers().tunnelByte[CellIndex(TunnelX - 1, top0 + 1)], 2);
    }
    // The corridor joins the two dug squares under the ridge; the columns beside it stay rock.
    for (int32_t y = NorthY - 1; y <= SouthY + 1; ++y)
    {
        for (int32_t x = TunnelX - 2; x <= TunnelX + 2; ++x)
            EXPECT_EQ(IsTunnelCell(x, y), x >= TunnelX - 1 && x <= TunnelX + 1) << x << ", " << y;
    }
}

TEST_F(DemoSkirmish, TheTeleportsTheWellAndTheShrineStandWhereTheMissionPutsThem)
{
    using namespace demopassages;
    C1040211* north = PassageAt(TeleportX, NorthY, 0);
    C1040211* south = PassageAt(TeleportX, SouthY, 0);
    ASSERT_NE(north, nullptr);
    ASSERT_NE(south, nullptr);
    EXPECT_TRUE(north->IsTeleport());
    EXPECT_TRUE(south->IsTeleport());
    // Unlinked until a mission or the editor links them.
    EXPECT_EQ(north->IsUsable(), 0);
    EXPECT_EQ(south->IsUsable(), 0);
    C1040211* well = PassageAt(56, 44, 0);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->GetKind(), C1040211::RegenerationKind);
    EXPECT_EQ(well->IsInArea(55, 43, 0), 1);
    EXPECT_EQ(well->IsInArea(58, 44, 0), 0);
    C1040211* shrine = PassageAt(76, 96, 0);
    ASSERT_NE(shrine, nullptr);
    EXPECT_EQ(shrine->GetKind(), C1040211::ConversionKind);
    EXPECT_EQ(shrine->IsInArea(77, 97, 0), 1);
}

TEST_F(DemoUnits, ASwordsmanWalksThroughTheTunnelUnderTheRidge)
{
    using namespace demopassages;
    // Ordered to a cell of the tunnel under the ridge, the Swordsman walks into the northern entrance; ordered on to
    // a cell south of the ridge, it leaves by the southern one.
    CMoveable* unit = PlaceUnit("Swordsman", Side(1), TunnelX, NorthY - 5);
    ASSERT_NE(unit, nullptr);
    struct Leg
    {
        int32_t y;
        int32_t level;
    };
    for (const Leg& leg : {Leg{RidgeY, 1}, Leg{SouthY + 3, 0}})
    {
        SCOPED_TRACE(leg.level);
        auto* move = new CCommand(7);
        move->m_pos1 = CByte3(TunnelX, static_cast<uint8_t>(leg.y), static_cast<uint8_t>(leg.level));
        unit->SetCommand(move, 0, 0, 0);
        move->Release();
        const int32_t ticks = StepUntil(
            [&]
            {
                if (std::getenv("PASSAGE_TRACE") != nullptr)
                    std::printf("%u: %d,%d,%d placed=%d flags=%x\n", CGame::GetGameTick(),
                                unit->GetPosition().GetCellX(), unit->GetPosition().GetCellY(),
                                unit->GetPosition().GetLevel(), unit->IsPlaced() ? 1 : 0, unit->m_dwMoveFlags);
                return unit->GetPosition().GetCellY() == leg.y && unit->GetPosition().GetLevel() == leg.level &&
                       (unit->m_dwMoveFlags & CMoveable::MoveOnItsWay) == 0;
            },
            1500);
        EXPECT_GE(ticks, 0) << "at " << unit->GetPosition().GetCellX() << ", " << unit->GetPosition().GetCellY() << ", "
                            << unit->GetPosition().GetLevel();
        EXPECT_EQ(unit->GetPosition().GetCellX(), TunnelX);
    }
    EXPECT_EQ(PassageAt(TunnelX, NorthY, 0)->GetState(), C1040211::StateIdle);
    EXPECT_EQ(PassageAt(TunnelX, SouthY, 0)->GetState(), C1040211::StateIdle);
}

} // namespace demoskirmish
