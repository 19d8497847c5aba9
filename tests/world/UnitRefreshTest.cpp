// Every tenth world tick the units of each side in the world clear, recompute and apply their periodic effects.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CMoveable.h"
#include "objects/ClassIds.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Checks the periodic unit refresh by letting stub units log each pass into one shared list, which
// the tests then compare with the expected order. The fixture builds an empty world with two
// computer sides, and the tests put stub units into those sides' lists, set the tick count by hand
// and call RefreshUnits directly. The log is global, so the fixture clears it before and after
// each test. A last test covers the world's load level request, which uses no units.
std::vector<std::string> g_calls;

// An RPG unit that records the three passes by its name.
class RefreshedUnit : public CRPGUnit
{
public:
    explicit RefreshedUnit(std::string name) : m_name(std::move(name)) { m_flags |= FlagLinked | FlagActive; }
    void ResetEffects() override { g_calls.push_back("reset " + m_name); }
    void RecomputeCharacter() override { g_calls.push_back("character " + m_name); }
    void ApplyEffects() override
    {
        g_calls.push_back("apply " + m_name);
        // An empty std::function throws when called, and only one test sets this hook.
        if (onApply)
            onApply();
    }
    // Clears only the active flag: the unit stays in its side's list until a refresh drops it.
    void Die() { m_flags &= ~FlagActive; }

    std::function<void()> onApply;

private:
    std::string m_name;
};

class UnitRefresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGameFlowValues();
        g_calls.clear();
        m_world = new CW();
        ASSERT_EQ(testsupport::CreateEmptyWorld(*m_world, 64, 64, 0, 0), 1);
        ASSERT_EQ(AddWorld(m_world, 0), 1);
        // Side 5 is created before side 2, so a walk in creation order would fail the order test.
        for (int32_t number : {5, 2})
        {
            auto* side = new CGamePlayer();
            // Each side gets its own bit: 1 << 5 is 32 and 1 << 2 is 4.
            ASSERT_EQ(side->Init(1u << number, number, 0, CGamePlayer::ControlComputer, 0, 0, nullptr), 1);
            AddGamePlayer(side);
        }
    }
    void TearDown() override
    {
        DestroyWorlds(nullptr, 0);
        RemoveGamePlayers(nullptr);
        ResetGameFlowValues();
        g_calls.clear();
    }

    // A unit in the side's unit list (the list holds the only reference).
    static RefreshedUnit* Add(int32_t number, const char* name)
    {
        CPlayer* player = CGame::GetPlayer(number)->GetPlayer(0);
        // A reference to the player's own pointer, so a list created here is stored in the player.
        CPlayerUnitList*& units = *player->GetUnits();
        if (units == nullptr)
            units = new CPlayerUnitList();
        auto* unit = new RefreshedUnit(name);
        unit->SetPlayer(player);
        units->Add(unit);
        return unit;
    }

    CW* m_world = nullptr;
};

TEST_F(UnitRefresh, EveryTenthTickRunsThreePassesOverTheSidesInNumberOrder)
{
    Add(5, "e");
    Add(2, "a");
    RefreshedUnit* dead = Add(2, "dead");
    Add(2, "b");
    dead->Die();
    // Ticks 21 to 29 hold no multiple of ten, so nothing may be logged.
    for (uint32_t tick = 21; tick < 30; ++tick)
    {
        m_world->m_tickCount = tick;
        m_world->RefreshUnits();
    }
    EXPECT_TRUE(g_calls.empty());

    m_world->m_tickCount = 20;
    m_world->RefreshUnits();
    // Each pass finishes over both sides before the next begins; "dead" appears in none.
    const std::vector<std::string> expected = {"reset a",     "reset b",     "reset e", "character a", "character b",
                                               "character e", "apply a",     "apply b", "apply e"};
    EXPECT_EQ(g_calls, expected);
    // The dead unit left its side's list.
    EXPECT_EQ((*CGame::GetPlayer(2)->GetPlayer(0)->GetUnits())->GetSize(), 2);
}

TEST_F(UnitRefresh, AUnitThatLeavesItsListDuringTheLastPassIsCalledOnceAndThenReleased)
{
    RefreshedUnit* first = Add(2, "a");
    Add(2, "b");
    CPlayerUnitList*& units = *CGame::GetPlayer(2)->GetPlayer(0)->GetUnits();
    // The first unit takes the second out of the list (the list's reference goes) while the copy is walked.
    first->onApply = [&] { RemoveListElement(units, 1); };
    m_world->m_tickCount = 10;
    m_world->RefreshUnits();
    // "b" is already off the list here, so the walk itself must keep it alive until its call.
    EXPECT_EQ(g_calls.back(), "apply b");
    EXPECT_EQ(units->GetSize(), 1);
}

TEST_F(UnitRefresh, TheLoadLevelRequestIsOneFlag)
{
    EXPECT_EQ(m_world->IsLoadLevelRequested(), 0);
    m_world->RequestLoadLevel();
    m_world->RequestLoadLevel();
    EXPECT_EQ(m_world->IsLoadLevelRequested(), 1);
    // One clear undoes two requests, which a counter would not allow.
    m_world->ClearLoadLevelRequest();
    EXPECT_EQ(m_world->IsLoadLevelRequested(), 0);
}

} // namespace
