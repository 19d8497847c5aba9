// The patrols: when a map or base patrol starts (switch, draw, the defence's quiet, how many are out), the legs they
// record (marked, stamped with the tick, kept on the map), the spread of the map points and the base corners, and
// the call back of old base patrols.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/ArrayTypes.h"
#include "core/CInt4.h"
#include "core/CShort3.h"
#include "objects/CActive.h"
#include "objects/CCommand.h"
#include "tests/ai/DefenceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace patrolstest
{
namespace
{

constexpr uint32_t Patrols = CAIPlayer::TaskRandomModes;
constexpr uint32_t GroupMoves = CAIPlayer::TaskPatrols;
constexpr uint8_t MapMark = 0xAB;
constexpr uint8_t BaseMark = 0xCA;
constexpr uint32_t Now = 1000;

class PatrolTasks : public DefenceFixture
{
protected:
    void SetUp() override
    {
        DefenceFixture::SetUp();
        m_ai->m_dwTaskSwitches = Patrols;
    }

    // n idle platoons of one member filed in the list, one row each from row y.
    std::vector<CAIPlatoon*> Idle(int32_t n, int32_t y, CAIPlatoonList& list)
    {
        std::vector<CAIPlatoon*> made;
        for (int32_t i = 0; i < n; ++i)
            made.push_back(PlatoonOf(1, 10, y + i, &list));
        return made;
    }
    // The legs recorded into the platoon, each as "number x,y,level", and whether every one carries the mark and the
    // tick.
    static bool LegsMarked(const CAIPlatoon* platoon, uint8_t mark, uint32_t tick)
    {
        for (const CCommand* command : platoon->GetCommandList())
        {
            if (command->m_pos2.z != mark || command->m_dwParam != tick)
                return false;
        }
        return !platoon->GetCommandList().IsEmpty();
    }
};

// Both patrols need their switch, a draw (map: a multiple of 4, base: even) and a run in which the defence found
// nothing to answer; without the switch nothing is drawn.
TEST_F(PatrolTasks, APatrolWaitsForItsSwitchItsDrawAndQuiet)
{
    struct SCase
    {
        const char* name;
        bool map;
        uint32_t switches;
        int32_t patrolFlag;
        bool drawWins;
        bool starts;
        size_t draws;
    };
    const std::vector<SCase> cases = {
        {"map patrol", true, Patrols, 0, true, true, 9},
        {"map patrol, draw lost", true, Patrols, 0, false, false, 1},
        {"map patrol while the defence answers", true, Patrols, 1, true, false, 1},
        {"map patrol without its switch", true, GroupMoves, 0, true, false, 0},
        {"base patrol", false, Patrols, 0, true, true, 2},
        {"base patrol, draw lost", false, Patrols, 0, false, false, 1},
        {"base patrol while the defence answers", false, Patrols, 1, true, false, 1},
        {"base patrol without its switch", false, GroupMoves, 0, true, false, 0},
    };
    CAIPlatoon* offensive = PlatoonOf(1, 10, 10, &m_ai->m_aOffensivePlatoons);
    CAIPlatoon* defensive = PlatoonOf(1, 10, 12, &m_ai->m_aDefensivePlatoons);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Forget(offensive);
        Forget(defensive);
        m_ai->m_dwTaskSwitches = c.switches;
        m_ai->m_nPatrolFlag = c.patrolFlag;
        SeedDraws({{c.map ? 4 : 2, c.drawWins}});
        c.map ? m_ai->PatrolMap() : m_ai->PatrolBase();
        EXPECT_EQ(WasSent(c.map ? offensive : defensive), c.starts);
        EXPECT_EQ(platoonfix::Draws().size(), c.draws);
    }
}

// A second map patrol starts only with 4 or more offensive platoons, a third never; the same for base patrols with
// more than 3 defensive platoons.
TEST_F(PatrolTasks, ASecondPatrolNeedsFourPlatoons)
{
    struct SCase
    {
        bool map;
        int32_t active;
        int32_t platoons;
        bool starts;
    };
    const std::vector<SCase> cases = {
        {true, 0, 1, true},  {true, 1, 3, false},  {true, 1, 4, true},  {true, 2, 5, false},
        {false, 0, 1, true}, {false, 1, 3, false}, {false, 1, 4, true}, {false, 2, 5, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.map ? "map " : "base ") + std::to_string(c.active) + " of " +
                     std::to_string(c.platoons));
        m_ai->m_aOffensivePlatoons.SetSize(0);
        m_ai->m_aDefensivePlatoons.SetSize(0);
        CAIPlatoonList& list = c.map ? m_ai->m_aOffensivePlatoons : m_ai->m_aDefensivePlatoons;
        // The patrols out first: map patrols on either command, base patrols given just now.
        for (int32_t i = 0; i < c.active; ++i)
        {
            CAIPlatoon* out = PlatoonOf(1, 30, 10 + i, &list);
            Keep(out, static_cast<uint16_t>(c.map && i == 1 ? 116 : 9), c.map ? MapMark : BaseMark, Now);
        }
        const std::vector<CAIPlatoon*> idle = Idle(c.platoons - c.active, 20, list);
        SeedDraws({{c.map ? 4 : 2, true}});
        c.map ? m_ai->PatrolMap() : m_ai->PatrolBase();
        EXPECT_EQ(WasSent(idle[0]), c.starts);
    }
}

// A map patrol goes from the first idle, unlocked and unshielded platoon through four points and back to its
// leader's cell, every leg marked and stamped; the group move is drawn with its switch.
TEST_F(PatrolTasks, AMapPatrolWalksFourPointsAndComesBack)
{
    struct SCase
    {
        uint32_t switches;
        bool groupDrawWins; // not a multiple of 3
        int32_t command;
    };
    const std::vector<SCase> cases = {
        {Patrols, true, 9}, {Patrols | GroupMoves, true, 116}, {Patrols | GroupMoves, false, 9}};
    CAIPlatoon* locked = PlatoonOf(1, 10, 10, &m_ai->m_aOffensivePlatoons);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* shielded = PlatoonOf(1, 10, 12, &m_ai->m_aOffensivePlatoons);
    CastShield(shielded);
    CAIPlatoon* patroller = PlatoonOf(2, 20, 30, &m_ai->m_aOffensivePlatoons);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.command);
        Forget(patroller);
        m_ai->m_dwTaskSwitches = c.switches;
        if ((c.switches & GroupMoves) != 0)
            SeedDraws({{4, true}, {3, !c.groupDrawWins}});
        else
            SeedDraws({{4, true}});
        m_ai->PatrolMap();
        EXPECT_FALSE(WasSent(locked));
        EXPECT_FALSE(WasSent(shielded));
        const std::vector<std::string> legs = Recorded(patroller);
        ASSERT_EQ(legs.size(), 5u);
        for (size_t i = 0; i < 4; ++i)
        {
            const CCommand* leg = patroller->GetCommandList()[static_cast<int32_t>(i)];
            EXPECT_EQ(leg->m_nCom, c.command);
            EXPECT_GE(leg->m_pos1.x, 1);
            EXPECT_LT(leg->m_pos1.x, 61);
            EXPECT_GE(leg->m_pos1.y, 1);
            EXPECT_LT(leg->m_pos1.y, 61);
            EXPECT_EQ(leg->m_pos1.z, 0);
        }
        EXPECT_EQ(legs[4], At(c.command, 20, 30));
        EXPECT_TRUE(LegsMarked(patroller, MapMark, Now));
        // The record runs once.
        EXPECT_EQ(patroller->GetCurrentCommand(), patroller->GetCommandList()[0]);
        EXPECT_EQ(patroller->GetCommandFlags() & (CActive::ComRecord | CActive::ComRepeat), 0u);
        const std::vector<int32_t> drawn = DrawTags();
        std::vector<int32_t> expected = {20011};
        if ((c.switches & GroupMoves) != 0)
            expected.push_back(20012);
        for (int32_t i = 0; i < 4; ++i)
            expected.insert(expected.end(), {20013, 20014});
        EXPECT_EQ(drawn, expected);
    }
}

// The map points are drawn over the whole usable rectangle, right and bottom outside it.
TEST_F(PatrolTasks, MapPointsCoverTheUsableRectangle)
{
    m_ai->m_rcMap = CInt4(10, 20, 13, 22);
    CAIPlatoon* patroller = PlatoonOf(1, 20, 30, &m_ai->m_aOffensivePlatoons);
    std::set<std::pair<int32_t, int32_t>> points;
    for (int32_t run = 0; run < 200; ++run)
    {
        Forget(patroller);
        m_ai->PatrolMap();
        const CPtrArray<CCommand>& legs = patroller->GetCommandList();
        for (int32_t i = 0; i + 1 < legs.GetSize(); ++i)
            points.insert({legs[i]->m_pos1.x, legs[i]->m_pos1.y});
    }
    const std::set<std::pair<int32_t, int32_t>> all = {{10, 20}, {11, 20}, {12, 20}, {10, 21}, {11, 21}, {12, 21}};
    EXPECT_EQ(points, all);
}

// A base patrol walks the corners 5 cells outside the base rectangle (the side's buildings within 15 cells of the
// current base) one way round or the other, over and over; corners beyond the map's edge stay on the edge.
TEST_F(PatrolTasks, ABasePatrolWalksTheCornersOfTheBase)
{
    Building(26, 28);
    Building(33, 35);
    Building(50, 10); // too far from the base
    struct SCase
    {
        const char* name;
        CShort3 base;
        bool evenOrder;
        std::vector<std::string> corners;
    };
    const std::vector<SCase> cases = {
        {"the base rectangle one way round",
         CShort3(30, 30, 0),
         true,
         {At(9, 21, 23), At(9, 21, 40), At(9, 38, 40), At(9, 38, 23)}},
        {"the other way round",
         CShort3(30, 30, 0),
         false,
         {At(9, 21, 23), At(9, 38, 23), At(9, 38, 40), At(9, 21, 40)}},
        {"a base at the left edge", CShort3(2, 30, 0), true, {At(9, 0, 25), At(9, 0, 35), At(9, 7, 35), At(9, 7, 25)}},
        {"a base at the bottom right corner",
         CShort3(60, 61, 0),
         true,
         {At(9, 55, 56), At(9, 55, 63), At(9, 63, 63), At(9, 63, 56)}},
    };
    CAIPlatoon* locked = PlatoonOf(1, 10, 10, &m_ai->m_aDefensivePlatoons);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* patroller = PlatoonOf(1, 10, 12, &m_ai->m_aDefensivePlatoons);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Forget(patroller);
        m_ai->m_aBaseSites[0] = c.base;
        SeedDraws({{2, true}, {2, c.evenOrder}});
        m_ai->PatrolBase();
        EXPECT_FALSE(WasSent(locked));
        EXPECT_EQ(Recorded(patroller), c.corners);
        EXPECT_TRUE(LegsMarked(patroller, BaseMark, Now));
        EXPECT_EQ(patroller->GetCurrentCommand(), patroller->GetCommandList()[0]);
        EXPECT_EQ(patroller->GetCommandFlags() & (CActive::ComRecord | CActive::ComRepeat), CActive::ComRepeat);
    }
}

// A base patrol given at tick t still counts at t + 6000; a run at t + 6001 or later calls it back (command 5) and
// another platoon may go.
TEST_F(PatrolTasks, ABasePatrolIsCalledBackAfter6000Ticks)
{
    struct SCase
    {
        uint32_t age;
        bool calledBack;
    };
    const std::vector<SCase> cases = {{0, false}, {6000, false}, {6001, true}, {9000, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.age);
        m_ai->m_aDefensivePlatoons.SetSize(0);
        CAIPlatoon* patrol = PlatoonOf(1, 30, 10, &m_ai->m_aDefensivePlatoons);
        Keep(patrol, 9, BaseMark, Now);
        const std::vector<CAIPlatoon*> idle = Idle(2, 20, m_ai->m_aDefensivePlatoons);
        CGame::SetGameTick(Now + c.age);
        SeedDraws({{2, true}});
        m_ai->PatrolBase();
        ASSERT_NE(patrol->GetScriptCommand(), nullptr);
        EXPECT_EQ(patrol->GetScriptCommand()->m_nCom, c.calledBack ? 5 : 9);
        // With three defensive platoons a second patrol waits while the first is out.
        EXPECT_EQ(WasSent(idle[0]), c.calledBack);
    }
}

} // namespace
} // namespace patrolstest
