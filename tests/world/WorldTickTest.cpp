// The world tick: the visibility pass on flagged ticks, every object once (also when it changes bucket in its own
// step), the host's step area, the role-playing units no pass reached and map-sign expiry.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CActive.h"
#include "objects/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/WorldTimers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

// Steps and visibility updates by object name, per world tick.
std::map<std::string, std::vector<uint32_t>> g_steps;
std::vector<std::string> g_seen;

// An active object on one cell that records its steps and, as a mover, goes one bucket right and one down in each.
class Walker : public CActive
{
public:
    Walker(std::string name, bool mover) : m_name(std::move(name)), m_mover(mover)
    {
        m_flags |= FlagLinked | FlagActive;
        SetSingleCell(1);
    }
    int32_t Step(int32_t) override
    {
        g_steps[m_name].push_back(CGame::GetCurrentWorld()->m_tickCount);
        if (m_mover)
        {
            const int32_t cell = (GetPosition().GetCellX() / 4 + 1) % 15 * 4 + 1;
            CShort3 next;
            next.SetU(CellCentre(cell), CellCentre(cell), 0);
            SetPosition(next, GetDirection(), PositionEnter | PositionLeave);
        }
        return 1;
    }
    void Die() { m_flags &= ~FlagActive; }
    void UpdateSeenMasks(int32_t bit) override { g_seen.push_back(m_name + " " + std::to_string(bit)); }

private:
    std::string m_name;
    bool m_mover;
};

// A role-playing unit kept off the map's grid: only the role-playing pass reaches it.
class Character : public CRPGUnit
{
public:
    Character() { m_flags |= FlagLinked | FlagActive | FlagPlaced; }
    int32_t Step(int32_t flags) override
    {
        g_steps["character"].push_back(g_nGameTick.load());
        return CRPGUnit::Step(flags);
    }
};

class WorldTick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameFlowValues();
        g_steps.clear();
        g_seen.clear();
        m_world = new CW();
        ASSERT_EQ(testsupport::CreateEmptyWorld(*m_world, 64, 64, 0, 0), 1);
        ASSERT_EQ(AddWorld(m_world, 0), 1);
        CGame::SetCurrentWorld(m_world);
        for (int32_t number : {1, 2})
        {
            auto* side = new CGamePlayer();
            ASSERT_EQ(side->Init(1u << number, number, 0, CGamePlayer::ControlComputer, 0, 0, nullptr), 1);
            AddGamePlayer(side);
        }
    }
    void TearDown() override
    {
        for (Walker* walker : m_walkers)
        {
            if (walker->IsPlaced())
                walker->SetPosition(walker->GetPosition(), walker->GetDirection(), CMapObject::PositionLeave);
            walker->Release();
        }
        DestroyWorlds(nullptr, 0);
        RemoveGamePlayers(nullptr);
        ResetGameFlowValues();
        g_steps.clear();
        g_seen.clear();
    }

    Walker* Place(const char* name, int32_t x, int32_t y, int32_t owner = -1, bool mover = false)
    {
        auto* walker = new Walker(name, mover);
        if (owner >= 0)
            walker->SetPlayer(CGame::GetPlayer(owner)->GetPlayer(0));
        walker->CreatePos(x, y, 0, 0, 0, 0);
        m_walkers.push_back(walker);
        return walker;
    }

    CW* m_world = nullptr;
    std::vector<Walker*> m_walkers;
};

TEST_F(WorldTick, EveryObjectIsSteppedOnceAlsoWhenItChangesBucket)
{
    // Two movers share a bucket; each leaves it for one the walk reaches later in the same tick.
    Place("first", 1, 1, 1, true);
    Place("second", 1, 1, 1, true);
    Place("still", 61, 61, 1);
    const WorldTimers before = GetWorldTimers();
    for (int32_t tick = 0; tick < 100; ++tick)
        m_world->Step(0);
    // The profiling timers take their parts: the whole step holds the object pass, which holds the object steps.
    const WorldTimers& after = GetWorldTimers();
    const uint64_t whole = after.world1 - before.world1;
    const uint64_t objects = after.world3 - before.world3;
    const uint64_t single = after.world4 - before.world4;
    EXPECT_GT(single, 0u);
    EXPECT_GE(objects, single);
    EXPECT_GE(whole, objects);
    EXPECT_EQ(after.world2, before.world2);
    std::vector<uint32_t> everyTick;
    for (uint32_t tick = 1; tick <= 100; ++tick)
        everyTick.push_back(tick);
    for (const char* name : {"first", "second", "still"})
        EXPECT_EQ(g_steps[name], everyTick) << name;
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(WorldTick, VisibilityPassRunsOnFlaggedTicksWithItsArgument)
{
    Place("a", 5, 5, 1);
    m_world->Step(0x1);
    EXPECT_TRUE(g_seen.empty());
    // A multiple of 21 without request: bits 1 and 3.
    m_world->Step(0xA);
    m_world->Step(0x6);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"a 0", "a 1"}));
}

TEST_F(WorldTick, StepAreaRestrictsTheWalkAndFreezesMaskedOutOwners)
{
    m_world->m_script->m_rcLimitedStep = CInt4(0, 0, 8, 8);
    m_world->m_script->m_wLimitedStep = 1u << 1;
    Place("inside", 2, 2, 1);
    Place("frozen", 6, 6, 2);
    Place("outside", 20, 20, 1);
    Walker* dead = Place("dead", 7, 7, 2);
    m_world->Step(0x2);
    EXPECT_EQ(g_steps["inside"].size(), 1u);
    EXPECT_EQ(g_steps.count("frozen"), 0u);
    EXPECT_EQ(g_steps.count("outside"), 0u);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"inside 0"}));
    // Flag bit 1 clear: the filter does not hold the object.
    dead->Die();
    m_world->Step(0);
    EXPECT_EQ(g_steps["dead"].size(), 1u);
}

TEST_F(WorldTick, MapSignsExpireByLifetime)
{
    m_world->AddMapSign(1, 1, 0, 3, 1, 0);
    m_world->AddMapSign(2, 2, 0, 3, -1, 0);
    m_world->AddMapSign(3, 3, 0, 3, 0, 0);
    m_world->AddMapSign(4, 4, 0, 3, 2, 0);
    m_world->Step(0);
    ASSERT_EQ(m_world->m_aMapSigns.GetSize(), 2);
    EXPECT_EQ(m_world->m_aMapSigns[0].lifetime, -1);
    EXPECT_EQ(m_world->m_aMapSigns[1].lifetime, 1);
    m_world->Step(0);
    ASSERT_EQ(m_world->m_aMapSigns.GetSize(), 1);
    EXPECT_EQ(m_world->m_aMapSigns[0].lifetime, -1);
}

TEST_F(WorldTick, RolePlayingPassStepsUnitsNotYetSteppedThisTick)
{
    g_bRPGGame = 1;
    CPlayer* player = CGame::GetPlayer(1)->GetPlayer(0);
    CPlayerUnitList*& units = *player->GetUnits();
    units = new CPlayerUnitList();
    auto* character = new Character();
    units->Add(character);
    g_nGameTick = 7;
    m_world->Step(0);
    EXPECT_EQ(g_steps["character"], (std::vector<uint32_t>{7}));
    // Stepped this game tick already: not again.
    m_world->Step(0);
    EXPECT_EQ(g_steps["character"].size(), 1u);
    g_nGameTick = 8;
    m_world->Step(0);
    EXPECT_EQ(g_steps["character"], (std::vector<uint32_t>{7, 8}));
}

} // namespace
