// Air strikes of a side: scattered bombs with their delays and spread, the refusals (border, bad values, too many
// bombs), the carriers' loads and side offsets and the height a bomb starts at.
#include "players/CPlayer.h"

#include "core/CShort3.h"
#include "app/state/LogicClasses.h"
#include "core/GameRandom.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/flyers/FlyingObjects.h"
#include "players/CGamePlayer.h"
#include "players/PlayerTables.h"
#include "tests/state/GameFixture.h"
#include "tests/support/DevelopmentTypes.h"
#include "tests/support/FakeMeshes.h"
#include "tests/support/TraceLogCapture.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace bombingtest
{
namespace
{

// No record carries this type: a due bomb of it falls without a missile.
constexpr int32_t NoMissileType = 4711;

class Bombing : public GameFixture
{
protected:
    Bombing()
    {
        AddWorlds(1);
        CGame::GetWorld(0)->m_nBorder = 4;
        side = CreateGamePlayer(1, 1, 0, 2, 0, 0, u"bomber");
        player = side->GetPlayer(0);
        SeedGameRandom(1234);
    }
    int32_t Scatter(int32_t x, int32_t y, int32_t count, int32_t radius, int32_t maxDelay)
    {
        return player->MakeBombingAttack(x, y, NoMissileType, count, radius, maxDelay, -1);
    }
    // The ticks until the last bomb has fallen.
    int32_t TicksToEmpty()
    {
        int32_t ticks = 0;
        while (player->m_aBombs.GetSize() > 0 && ticks < 100)
        {
            player->ExecuteCommands(0);
            ++ticks;
        }
        return ticks;
    }

    CGamePlayer* side = nullptr;
    CPlayer* player = nullptr;
};

TEST_F(Bombing, BombsFallRoundTheTargetAfterTheirDelays)
{
    struct Case
    {
        const char* what;
        int32_t radius;
        int32_t maxDelay;
        int32_t ticks;
    };
    for (const Case& c : {Case{"no delay: all in the next tick", 3, 0, 1}, Case{"delay 10: eleven ticks", 2, 10, 11},
                          Case{"radius 0: the target cell", 0, 4, 5}})
    {
        ASSERT_EQ(Scatter(30, 20, 60, c.radius, c.maxDelay), 1) << c.what;
        ASSERT_EQ(player->m_aBombs.GetSize(), 60) << c.what;
        int32_t latest = 0;
        for (int32_t i = 0; i < player->m_aBombs.GetSize(); ++i)
        {
            const CPlayerBomb& bomb = player->m_aBombs[i];
            EXPECT_GE(bomb.delay, 0) << c.what;
            EXPECT_LE(bomb.delay, c.maxDelay) << c.what;
            latest = std::max(latest, bomb.delay);
            EXPECT_EQ(bomb.type, NoMissileType);
            EXPECT_LE(std::abs(bomb.position.GetCellX() - 30), c.radius) << c.what;
            EXPECT_LE(std::abs(bomb.position.GetCellY() - 20), c.radius) << c.what;
            EXPECT_EQ(bomb.position.GetUX() % 256, 0);
        }
        // Sixty draws reach the longest delay.
        EXPECT_EQ(latest, c.maxDelay) << c.what;
        EXPECT_EQ(TicksToEmpty(), c.ticks) << c.what;
    }
}

TEST_F(Bombing, EachBombDrawsDelayDistanceAndAngleInThatOrder)
{
    SeedGameRandom(99);
    ASSERT_EQ(Scatter(30, 20, 5, 0, 1000), 1);
    SeedGameRandom(99);
    for (int32_t i = 0; i < 5; ++i)
    {
        const int32_t delay = GameRand1(2903) % 1001;
        GameRand1(2906);
        GameRand1(2907);
        EXPECT_EQ(player->m_aBombs[i].delay, delay) << i;
    }
}

TEST_F(Bombing, TheStrikeComesFromTheSidesStartPosition)
{
    SLevelPlayer& start = CGame::GetWorld(0)->m_LevelInfo.m_aPlayers[player->GetNumber()];
    struct Case
    {
        int32_t x;
        int32_t y;
        uint8_t direction;
    };
    // From the start at (10, 20): along x to the right, straight down, and straight up.
    start.x = 10;
    start.y = 20;
    start.dwFlags |= CLevelInfo::PlayerStartSet;
    for (const Case& c : {Case{30, 20, 64}, Case{10, 40, 128}, Case{10, 5, 0}})
    {
        player->m_aBombs.SetSize(0, -1, 1);
        ASSERT_EQ(Scatter(c.x, c.y, 1, 0, 0), 1);
        EXPECT_EQ(player->m_aBombs[0].direction, c.direction) << c.x << "," << c.y;
    }
}

TEST_F(Bombing, RefusedAttacksScheduleNothing)
{
    testsupport::TraceLogCapture trace;
    struct Case
    {
        const char* what;
        int32_t x;
        int32_t y;
        int32_t count;
        int32_t radius;
        int32_t maxDelay;
    };
    for (const Case& c : {Case{"left border strip", 3, 20, 5, 1, 1}, Case{"bottom border strip", 30, 60, 5, 1, 1},
                          Case{"no bombs", 30, 20, 0, 1, 1}, Case{"negative radius", 30, 20, 5, -1, 1},
                          Case{"negative delay", 30, 20, 5, 1, -1}, Case{"too many bombs", 30, 20, 1025, 1, 1},
                          Case{"a huge count", 30, 20, INT32_MAX, 1, 1}})
    {
        EXPECT_EQ(Scatter(c.x, c.y, c.count, c.radius, c.maxDelay), 0) << c.what;
        EXPECT_EQ(player->m_aBombs.GetSize(), 0) << c.what;
    }
    EXPECT_EQ(player->MakeBombingAttack(30, 20, -1, 5, 1, 1, -1), 0);
    bool traced = false;
    for (const std::string& line : trace.Lines())
        traced = traced || line.find("1025 bombs refused") != std::string::npos;
    EXPECT_TRUE(traced);

    // The largest values a script can give do not overflow the spread or the delays.
    ASSERT_EQ(Scatter(30, 20, 8, INT32_MAX, INT32_MAX), 1);
    for (int32_t i = 0; i < player->m_aBombs.GetSize(); ++i)
    {
        EXPECT_GE(player->m_aBombs[i].delay, 0);
        EXPECT_GE(player->m_aBombs[i].position.GetCellX(), 4);
        EXPECT_LE(player->m_aBombs[i].position.GetCellX(), 60);
    }
    // The waiting bombs stay at most 4,096.
    player->m_aBombs.SetSize(0, -1, 1);
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(Scatter(30, 20, 1024, 1, 1), 1);
    EXPECT_EQ(Scatter(30, 20, 1, 1, 1), 0);
    EXPECT_EQ(player->m_aBombs.GetSize(), 4096);
}

TEST_F(Bombing, CarriersShareTheBombsAndFlyBesideEachOther)
{
    struct Case
    {
        int32_t count;
        int32_t capacity;
        int32_t radius;
        std::vector<CPlayer::CBomberRun> runs;
    };
    const std::vector<Case> cases = {
        {7, 3, 8, {{3, 0}, {3, 512}, {1, -512}}},
        {0, 3, 8, {{0, 0}}},
        {6, 1, 0, {{1, 0}, {1, 384}, {1, -384}, {1, 768}, {1, -768}, {1, 1152}}},
        {5, 0, 8, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<CPlayer::CBomberRun> runs = CPlayer::PlanBombers(c.count, c.capacity, c.radius);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.count << "/" << c.capacity;
        for (size_t i = 0; i < runs.size(); ++i)
        {
            EXPECT_EQ(runs[i].bombs, c.runs[i].bombs) << c.count << "/" << c.capacity << " #" << i;
            EXPECT_EQ(runs[i].offset, c.runs[i].offset) << c.count << "/" << c.capacity << " #" << i;
        }
    }
}

// The development data's Bomber takes 3 GyroBombs a flight and sets out 24 cells before the target.
TEST_F(Bombing, TheDemoBombersCarryAStrikeOfSevenBombs)
{
    ASSERT_NO_FATAL_FAILURE(testsupport::LoadDevelopmentTypes());
    RegisterLogicClasses(CClassRegistry::Program());
    testsupport::FakeMeshes meshes;
    CMeshInfo mesh;
    mesh.m_name = "Dev\\Unit";
    meshes.Register(mesh);
    const int32_t bomber = FindRecordByName("Bomber");
    const int32_t bomb = FindRecordByName("GyroBomb");
    ASSERT_NE(bomber, -1);
    ASSERT_NE(bomb, -1);
    const CParRecord* record = GetParamRecord(bomber);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetInt(flyerfields::BombCapacity), 3);
    EXPECT_EQ(static_cast<uint32_t>(record->GetInt(flyerfields::ApproachDistance)) >> 24, 24u);

    ASSERT_EQ(player->MakeBombingAttackWithCarrier(30, 40, bomber, bomb, 7, 2, 0, -1), 1);
    EXPECT_EQ(player->m_aBombs.GetSize(), 0);
    const CW* world = CGame::GetWorld(0);
    std::vector<int32_t> loads;
    std::vector<C1040111*> flyers;
    for (int32_t i = 0; i < world->GetGridObjectCount(); ++i)
    {
        if (auto* flyer = dynamic_cast<C1040111*>(world->GetGridObject(i)))
            flyers.push_back(flyer);
    }
    for (C1040111* flyer : flyers)
    {
        loads.push_back(flyer->m_nBombsLeft);
        EXPECT_EQ(flyer->m_nBombType, bomb);
        EXPECT_EQ(flyer->GetPlayer(), player);
        // Without a start position the strike comes from the next cell above: the bombers set out 24 cells
        // above the target row (the side offsets run along x).
        EXPECT_EQ(flyer->GetPosition().GetCellY(), 40 - 24);
    }
    std::sort(loads.begin(), loads.end());
    EXPECT_EQ(loads, (std::vector<int32_t>{1, 3, 3}));
    // The bombers leave the map before the test's meshes go.
    for (C1040111* flyer : flyers)
        flyer->UnregisterNet(0);

    // Any other type as the carrier is refused: its words mean something else.
    EXPECT_EQ(player->MakeBombingAttackWithCarrier(30, 40, FindRecordByName("Gyrocopter"), bomb, 7, 2, 0, -1), 0);
}

TEST_F(Bombing, ABombStartsHighButBelowTheTopHeight)
{
    struct Case
    {
        uint16_t ground;
        uint16_t start;
    };
    for (const Case& c : {Case{0, 4096}, Case{1000, 5096}, Case{3839, 7935}, Case{3840, 7936}, Case{7000, 7936}})
        EXPECT_EQ(CPlayer::BombStartHeight(c.ground), c.start) << c.ground;
}

} // namespace
} // namespace bombingtest
