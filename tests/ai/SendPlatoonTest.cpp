// Sending a platoon to a point: what is recorded into the platoon's command record for near and far targets,
// defence calls, level-1 targets, staging points, flanks (pulled onto the usable map) and the point command 148,
// with the draws of stream 7 it makes; and that the record runs.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/GameRandom.h"
#include "tests/ai/SendPlatoonFixture.h"
#include "world/route/RegionGraph.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sendplatoontest
{
namespace
{

constexpr uint32_t Smart = CAIPlayer::TaskSmartAttack;
constexpr uint32_t GroupMoves = CAIPlayer::TaskPatrols;
constexpr uint32_t Random = CAIPlayer::TaskRandomModes;

class SendPlatoon : public SendPlatoonFixture
{
};

// The leader's cell, the target and the flags of one order.
struct SWay
{
    int32_t fromX;
    int32_t fromY;
    int32_t toX;
    int32_t toY;
    int32_t level;
    int32_t returnFlag;
    int32_t attack;
};

struct SCase
{
    const char* name;
    uint32_t switches;
    SWay way;
    std::vector<std::string> expected;
};

// Without the random switches nothing is drawn: the distance, the level and the flags decide the way. The leader
// stands 10 cells from the base at (30, 30), so the way back leads to its own cell.
TEST_F(SendPlatoon, NearFarAndDefenceCallsRecordTheirWay)
{
    const std::vector<SCase> cases = {
        {"a defence call 10 cells away goes straight there, fights and comes back (no draw even with every switch)",
         CAIPlayer::DefaultTaskSwitches,
         {20, 30, 30, 30, 0, 1, 0},
         {At(23, 0, 0), At(9, 30, 30), Plain(122), At(9, 20, 30), At(23, 1, 0)}},
        {"an attack 15 cells away ends 5 short",
         0,
         {20, 30, 35, 30, 0, 1, 1},
         {At(9, 30, 30), Plain(122), At(9, 20, 30)}},
        {"an attack 16 cells away passes the staging point 12 short",
         0,
         {20, 30, 36, 30, 0, 1, 1},
         {At(9, 24, 30), At(9, 31, 30), Plain(122), At(9, 20, 30)}},
        {"southwards the heading turns the offsets",
         0,
         {20, 10, 20, 40, 0, 0, 1},
         {At(9, 20, 28), At(9, 20, 35), Plain(122)}},
        {"a level-1 target is approached directly",
         CAIPlayer::DefaultTaskSwitches & ~Random,
         {20, 30, 40, 30, 1, 1, 1},
         {At(23, 0, 0), At(116, 40, 30, 1), Plain(122), At(116, 20, 30), At(23, 1, 0)}},
        {"without the return flag there is no way back", 0, {20, 30, 30, 30, 0, 0, 0}, {At(9, 30, 30), Plain(122)}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_ai->m_dwTaskSwitches = c.switches;
        platoonfix::Draws().clear();
        g_gameSeeds[6] = 1;
        CAIPlatoon* platoon = Led(c.way.fromX, c.way.fromY);
        ASSERT_NE(platoon, nullptr);
        m_ai->SendPlatoonTo(platoon, c.way.toX, c.way.toY, c.way.level, c.way.returnFlag, 1, c.way.attack);
        EXPECT_EQ(Recorded(platoon), c.expected);
        if (c.switches == CAIPlayer::DefaultTaskSwitches)
        {
            EXPECT_TRUE(platoonfix::Draws().empty());
        }
        // The record runs: its first command is the platoon's current one.
        ASSERT_NE(platoon->GetCurrentCommand(), nullptr);
        EXPECT_EQ(platoon->GetCurrentCommand(), platoon->GetCommandList()[0]);
        EXPECT_EQ(platoon->GetCommandFlags() & CActive::ComRecord, 0u);
    }
}

// A staging point that cannot be reached from the target (a wall of water between them) is left out.
TEST_F(SendPlatoon, AnUnreachableStagingPointIsLeftOut)
{
    m_ai->m_dwTaskSwitches = 0;
    for (int32_t y = 0; y < 64; ++y)
    {
        for (int32_t x = 26; x <= 28; ++x)
            CellLayers().cellWord[CellIndex(x, y)] = (OpenCell & ~CCellLayers::CellTypeMask) | 8;
    }
    m_world->RebuildRegions(CInt4(0, 0, 64, 64), 0);
    ASSERT_EQ(route::IsReachable(0, 0, 36, 30, 0, 24, 30, 0), 0);
    CAIPlatoon* platoon = Led(20, 30);
    ASSERT_NE(platoon, nullptr);
    m_ai->SendPlatoonTo(platoon, 36, 30, 0, 1, 0, 1);
    EXPECT_EQ(Recorded(platoon), (std::vector<std::string>{At(9, 36, 30), Plain(122), At(9, 20, 30)}));
}

// A spread-out platoon (a member more than 8 cells from the leader) gathers at the leader first when it attacks or
// goes far; an empty platoon is sent nothing.
TEST_F(SendPlatoon, ASpreadPlatoonGathersFirstAndAnEmptyOneGetsNothing)
{
    m_ai->m_dwTaskSwitches = 0;
    CAIPlatoon* spread = Led(20, 30, 0, {{"Pikeman", 20, 39}});
    ASSERT_NE(spread, nullptr);
    ASSERT_GT(spread->GetRadius(), 8);
    m_ai->SendPlatoonTo(spread, 30, 30, 0, 0, 0, 1);
    EXPECT_EQ(Recorded(spread), (std::vector<std::string>{At(9, 20, 30), At(9, 25, 30), Plain(122)}));

    // A defence call nearby does not wait for it.
    CAIPlatoon* near = Led(20, 20, 0, {{"Pikeman", 20, 29}});
    ASSERT_NE(near, nullptr);
    m_ai->SendPlatoonTo(near, 30, 20, 0, 0, 0, 0);
    EXPECT_EQ(Recorded(near), (std::vector<std::string>{At(9, 30, 20), Plain(122)}));

    CAIPlatoon* empty = m_ai->MakePlatoon();
    ASSERT_NE(empty, nullptr);
    m_ai->SendPlatoonTo(empty, 30, 30, 0, 1, 1, 1);
    m_ai->SendPlatoonTo(nullptr, 30, 30, 0, 1, 1, 1);
    EXPECT_TRUE(Recorded(empty).empty());
    EXPECT_EQ(empty->GetCurrentCommand(), nullptr);
}

struct SSeeded
{
    const char* name;
    uint32_t seed;
    // The leader's cell, the target and the special flag.
    std::array<int32_t, 5> order;
    std::vector<int32_t> tags;
    std::vector<std::string> expected;
};

// With the random switches, fixed seeds give these draws and ways (worked out by hand from the draws and the
// tables: 42 x sin 32 = 29.69 gives 29 cells).
TEST_F(SendPlatoon, RandomWaysForFixedSeeds)
{
    const std::vector<SSeeded> cases = {
        // Draws 1106 (group move), 16272 (flank), 30118 (side 0), 6820 (far flank), 6617 (radius 37 + 5), 17886
        // (extension). Heading 32; the flank point (1, -9) and two points beyond it are pulled onto the map's edge.
        {"a far flank on the left with its extension, pulled onto the map",
         327,
         {10, 40, 30, 20, 0},
         {20001, 20003, 20004, 20005, 20006, 20007},
         {At(116, 1, 30), At(116, 1, 1), At(116, 30, 1), At(116, 59, 1), At(116, 30, 20), Plain(122), At(116, 30, 30)}},
        // Draws 48, 7196 (flank), 9294 (side 0), 9091 (near flank), 7031 (no extension). Heading 64.
        {"a near flank on the left",
         3,
         {10, 30, 40, 30, 0},
         {20001, 20003, 20004, 20005, 20007},
         {At(116, 15, 5), At(116, 40, 5), At(116, 40, 30), Plain(122), At(116, 30, 30)}},
        // Draws 107, 4060 (flank), 3169 (side 1), 16246, 28853.
        {"a near flank on the right",
         21,
         {10, 30, 40, 30, 0},
         {20001, 20003, 20004, 20005, 20007},
         {At(116, 15, 55), At(116, 40, 55), At(116, 40, 30), Plain(122), At(116, 30, 30)}},
        // Draws 64 (group move), 28170 (divisible by 6): command 148 straight to the point, no 122, back by 8.
        {"the point command", 8, {10, 30, 40, 30, 1}, {20001, 20002}, {At(148, 40, 30), At(8, 30, 30)}},
        // Draws 41 (group move), 18467 (no flank): the staging point.
        {"no flank",
         1,
         {10, 30, 40, 30, 0},
         {20001, 20003},
         {At(116, 28, 30), At(116, 35, 30), Plain(122), At(116, 30, 30)}},
    };
    for (const SSeeded& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_ai->m_dwTaskSwitches = GroupMoves | Random;
        platoonfix::Draws().clear();
        g_gameSeeds[6] = c.seed;
        const auto [fromX, fromY, toX, toY, special] = c.order;
        CAIPlatoon* platoon = Led(fromX, fromY);
        ASSERT_NE(platoon, nullptr);
        m_ai->SendPlatoonTo(platoon, toX, toY, 0, 1, special, 1);
        EXPECT_EQ(DrawTags(), c.tags);
        EXPECT_EQ(Recorded(platoon), c.expected);
    }
}

// The smart attack mode goes off for the way out and on again for the way back, also around the point command.
TEST_F(SendPlatoon, SmartAttackModeFramesTheWayOut)
{
    m_ai->m_dwTaskSwitches = Smart | GroupMoves | Random;
    g_gameSeeds[6] = 8;
    CAIPlatoon* platoon = Led(10, 30);
    ASSERT_NE(platoon, nullptr);
    m_ai->SendPlatoonTo(platoon, 40, 30, 0, 1, 1, 1);
    EXPECT_EQ(Recorded(platoon),
              (std::vector<std::string>{At(23, 0, 0), At(148, 40, 30), At(8, 30, 30), At(23, 1, 0)}));
}

} // namespace
} // namespace sendplatoontest
