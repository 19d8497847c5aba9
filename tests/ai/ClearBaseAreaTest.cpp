// Clearing the base area: idle platoons whose leader stands well inside a base go to the nearest edge of the grown
// base rectangle; at the first base the first ones go along the ground routes, one route after another, to each
// route's first third point outside; of the defensive platoons every second one goes; targets stay on the map.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "ai/tasks/Workers.h"
#include "objects/CCommand.h"
#include "tests/ai/SendPlatoonFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace clearbaseareatest
{
namespace
{

// A soldier casting the shield: its script's command is 50.
class ShieldCaster : public platoonfix::Soldier
{
public:
    using Soldier::Soldier;
    void CastShield() { m_pCurCommand = new CCommand(CAIPlatoon::ShieldCommand); }
};

class ClearBaseArea : public SendPlatoonFixture
{
protected:
    void SetUp() override
    {
        SendPlatoonFixture::SetUp();
        // Base 0 at (30, 30) covers (20, 20)-(40, 40): inside from (23, 23) to (36, 36), sent to the edges of
        // (15, 15)-(45, 45).
        Place("Keep", 20, 20);
        Place("Keep", 40, 40);
    }

    CAIPlatoon* Offensive(int32_t x, int32_t y, int32_t level = 0)
    {
        CAIPlatoon* platoon = Led(x, y, level);
        m_ai->m_aOffensivePlatoons.AddObject(platoon);
        return platoon;
    }
    CAIPlatoon* Defensive(int32_t x, int32_t y)
    {
        CAIPlatoon* platoon = Led(x, y);
        m_ai->m_aDefensivePlatoons.AddObject(platoon);
        return platoon;
    }
    // Where the platoon was sent ("9 x,y,0"), or "" when it kept no command.
    static std::string Target(const CAIPlatoon* platoon)
    {
        const CCommand* command = platoon->GetScriptCommand();
        return command != nullptr ? At(command->m_nCom, command->m_pos1.x, command->m_pos1.y, command->m_pos1.z) : "";
    }
    static std::string To(int32_t x, int32_t y) { return At(9, x, y, 0); }
    // A route without crossing whose path has the cells in order.
    void AddRoute(std::vector<CShort3> cells, int32_t crossing = 0)
    {
        CAIRoute route;
        route.crossing = crossing;
        for (const CShort3& cell : cells)
            route.path.Add(cell);
        m_ai->m_aRoutes.Add(std::move(route));
    }
};

TEST_F(ClearBaseArea, AnIdlePlatoonWellInsideGoesToTheNearestEdge)
{
    struct SCase
    {
        const char* what;
        int32_t x;
        int32_t y;
        int32_t level;
        std::string target;
    };
    const std::vector<SCase> cases = {
        {"left + 2 stays", 22, 30, 0, ""},
        {"left + 3 goes left", 23, 30, 0, To(15, 30)},
        {"right - 4 goes right", 36, 30, 0, To(45, 30)},
        {"right - 3 stays", 37, 30, 0, ""},
        {"near the top goes up", 30, 24, 0, To(30, 15)},
        {"near the bottom goes down", 31, 35, 0, To(31, 45)},
        {"as far from the sides as from the top and bottom goes down", 30, 30, 0, To(30, 45)},
        {"on level 1 stays", 30, 30, 1, ""},
    };
    std::vector<CAIPlatoon*> platoons;
    for (const SCase& c : cases)
        platoons.push_back(Offensive(c.x, c.y, c.level));
    m_ai->ClearBaseArea();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Target(platoons[i]), cases[i].target) << cases[i].what;
}

TEST_F(ClearBaseArea, BusyLockedShieldedEmptyOrSwitchedOffPlatoonsStay)
{
    CAIPlatoon* locked = Offensive(25, 30);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* busy = Offensive(26, 30);
    aiworkers::OrderAtCell(busy, 7, 1, 2, 0, 0);
    CAIPlatoon* shielded = Offensive(27, 30);
    auto* caster = new ShieldCaster(m_side, Type("Pikeman"), 27, 31, 0);
    m_units.push_back(caster);
    caster->SetPlatoon(shielded, 1);
    caster->CastShield();
    CAIPlatoon* empty = m_ai->MakePlatoon();
    m_ai->m_aOffensivePlatoons.AddObject(empty);
    CAIPlatoon* idle = Offensive(28, 30);

    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskClearBase;
    m_ai->ClearBaseArea();
    EXPECT_EQ(Target(idle), "");

    m_ai->m_dwTaskSwitches |= CAIPlayer::TaskClearBase;
    m_ai->ClearBaseArea();
    EXPECT_EQ(Target(locked), "");
    EXPECT_EQ(Target(busy), At(7, 1, 2, 0));
    EXPECT_EQ(Target(shielded), "");
    EXPECT_NE(shielded->GetState() & CAIPlatoon::StateShield, 0u);
    EXPECT_EQ(Target(empty), "");
    EXPECT_EQ(Target(idle), To(15, 30));
}

TEST_F(ClearBaseArea, AtTheFirstBaseSixPlatoonsGoAlongThreeGroundRoutesInTurnAndTheRestToTheEdge)
{
    // Every third point counts: north leaves at index 6, east at index 3; the crossing route is no ground route.
    AddRoute({CShort3(30, 30, 0), CShort3(30, 26, 0), CShort3(30, 20, 0), CShort3(30, 16, 0), CShort3(30, 12, 0),
              CShort3(30, 11, 0), CShort3(30, 10, 0)});
    AddRoute({CShort3(50, 50, 0)}, 1);
    AddRoute({CShort3(35, 30, 0), CShort3(40, 30, 0), CShort3(44, 30, 0), CShort3(46, 30, 0)});
    AddRoute({CShort3(30, 35, 0), CShort3(30, 40, 0), CShort3(30, 44, 0), CShort3(30, 50, 0)});
    std::vector<CAIPlatoon*> platoons;
    for (int32_t i = 0; i < 8; ++i)
        platoons.push_back(Offensive(24 + i, 33));

    m_ai->ClearBaseArea();
    const std::vector<std::string> expected = {To(30, 10), To(46, 30), To(30, 50), To(30, 10),
                                               To(46, 30), To(30, 50), To(30, 45), To(31, 45)};
    for (size_t i = 0; i < platoons.size(); ++i)
        EXPECT_EQ(Target(platoons[i]), expected[i]) << "platoon " << i;
    EXPECT_EQ(m_ai->m_aRoutes.GetSize(), 4);
}

TEST_F(ClearBaseArea, ARouteWhoseEveryThirdPointStaysInsideGivesNoExit)
{
    // Only the points between leave the grown rectangle.
    AddRoute({CShort3(30, 30, 0), CShort3(60, 30, 0), CShort3(60, 31, 0), CShort3(31, 30, 0), CShort3(60, 32, 0),
              CShort3(60, 33, 0), CShort3(32, 30, 0)});
    CAIPlatoon* first = Offensive(24, 30);
    CAIPlatoon* second = Defensive(30, 30);
    CAIPlatoon* third = Defensive(35, 30);
    m_ai->ClearBaseArea();
    EXPECT_EQ(Target(first), To(15, 30));
    EXPECT_EQ(Target(second), "");
    EXPECT_EQ(Target(third), To(45, 30));
}

TEST_F(ClearBaseArea, OnlyEverySecondIdleDefensivePlatoonMoves)
{
    CAIPlatoon* alone = Defensive(25, 30);
    m_ai->ClearBaseArea();
    EXPECT_EQ(Target(alone), "");

    // The first stays again; the locked one is not counted.
    CAIPlatoon* locked = Defensive(26, 30);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* second = Defensive(27, 30);
    CAIPlatoon* third = Defensive(28, 30);
    CAIPlatoon* fourth = Defensive(29, 30);
    m_ai->ClearBaseArea();
    EXPECT_EQ(Target(alone), "");
    EXPECT_EQ(Target(locked), "");
    EXPECT_EQ(Target(second), To(15, 30));
    EXPECT_EQ(Target(third), "");
    EXPECT_EQ(Target(fourth), To(15, 30));
}

TEST_F(ClearBaseArea, PlatoonsAtOtherBasesGoToTheNearestEdgeEvenWithRoutes)
{
    // Base 1 at (52, 52) covers (47, 47)-(57, 57): inside from (50, 50), edges at (42, 42)-(62, 62).
    m_ai->m_aBaseSites.Add(CShort3(52, 52, 2));
    Place("Keep", 47, 47);
    Place("Keep", 57, 57);
    AddRoute({CShort3(30, 30, 0), CShort3(30, 25, 0), CShort3(30, 20, 0), CShort3(30, 10, 0)});
    CAIPlatoon* there = Offensive(51, 52);
    CAIPlatoon* here = Offensive(30, 30);
    m_ai->ClearBaseArea();
    EXPECT_EQ(Target(here), To(30, 10));
    EXPECT_EQ(Target(there), To(42, 52));
}

TEST_F(ClearBaseArea, TargetsOfABaseNearTheMapEdgeStayOnTheMap)
{
    // Base 0 at (3, 3) covers (3, 3)-(12, 12): the grown rectangle reaches 2 cells beyond the map's left and top.
    m_ai->m_aBaseSites[0] = CShort3(3, 3, 1);
    Place("Keep", 12, 12);
    CAIPlatoon* left = Offensive(6, 7);
    CAIPlatoon* up = Offensive(7, 6);
    CAIPlatoon* inside = Offensive(8, 8);
    m_ai->ClearBaseArea();
    EXPECT_EQ(Target(left), To(0, 7));
    EXPECT_EQ(Target(up), To(7, 0));
    EXPECT_EQ(Target(inside), To(8, 17));
}

} // namespace
} // namespace clearbaseareatest
