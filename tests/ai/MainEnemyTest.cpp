// The main enemy of a computer player: chosen among the players the fewest other computer players fight, the nearest
// first; kept while in the game; named by a script; and computer players that spare each other made neutral.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/ai/AIThinkSupport.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/state/GameFixture.h"
#include "world/CLevelInfo.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mainenemytest
{
namespace
{

constexpr int32_t kHuman = 1;
constexpr int32_t kComputer = 16;

// World 0 (cells 0..63); sides are made by number with a start point each.
class MainEnemy : public GameFixture
{
protected:
    MainEnemy()
    {
        AddWorlds(1);
        world = CGame::GetWorld(0);
    }

    CAIPlayer* AddSide(int32_t number, int32_t kind, int32_t x, int32_t y)
    {
        CGamePlayer* gamePlayer = CreateGamePlayer(number, number, 0, kind, 0, 0, u"Side");
        EXPECT_NE(gamePlayer, nullptr);
        world->m_LevelInfo.SetPlayerStart(number, x, y);
        CAIPlayer* ai = gamePlayer->GetPlayer(0)->GetAI();
        ai->m_nStartX = x;
        ai->m_nStartY = y;
        ai->m_rcMap = CInt4(1, 1, 63, 63);
        return ai;
    }
    static CAIPlayer* AI(int32_t number) { return CGame::GetPlayer(number)->GetPlayer(0)->GetAI(); }
    static bool IsEnemy(int32_t of, int32_t other)
    {
        return (CGame::GetPlayer(of)->m_enemy & CGame::GetPlayer(other)->m_iff) != 0;
    }
    static bool IsNeutral(int32_t of, int32_t other)
    {
        return (CGame::GetPlayer(of)->m_neutral & CGame::GetPlayer(other)->m_iff) != 0;
    }
    // The side stops being hostile to everyone, so that a declaration of war shows.
    static void MakePeaceful(int32_t number)
    {
        for (int32_t other = 0; other < CGame::MaxPlayers; ++other)
        {
            if (other != number && CGame::GetPlayer(other) != nullptr)
                CGame::GetPlayer(number)->MakeNeutral(CGame::GetPlayer(other)->m_iff);
        }
    }

    CW* world = nullptr;
};

TEST_F(MainEnemy, ComputersThatSpareEachOtherBecomeNeutralAndNeverChooseEachOther)
{
    AddSide(0, kHuman, 50, 50);
    CAIPlayer* first = AddSide(1, kComputer, 10, 10);
    CAIPlayer* second = AddSide(2, kComputer, 12, 10);
    // A computer that does not spare others is left as it is.
    CAIPlayer* third = AddSide(3, kComputer, 14, 10);
    for (CAIPlayer* ai : {first, second})
        ai->m_dwFeatures |= CAIPlayer::FeatureSpareComputers | CAIPlayer::FeatureAutoMainEnemy;
    third->m_dwFeatures &= ~CAIPlayer::FeatureSpareComputers;

    first->UpdateMainEnemy(1);
    second->UpdateMainEnemy(1);
    EXPECT_TRUE(IsNeutral(1, 2));
    EXPECT_TRUE(IsNeutral(2, 1));
    EXPECT_TRUE(IsEnemy(1, 3));
    EXPECT_TRUE(IsEnemy(1, 0));
    // The nearer computers are spared: the human far away is chosen.
    EXPECT_EQ(first->GetMainEnemy(), 0);
    EXPECT_EQ(second->GetMainEnemy(), 0);

    // With the human gone only computers are left: none is chosen.
    AI(0)->m_dwState &= ~CAIPlayer::StateInGame;
    first->UpdateMainEnemy(0);
    EXPECT_EQ(first->GetMainEnemy(), -1);

    // Without diplomacy nothing is declared.
    CGame::GetPlayer(2)->MakeEnemy(CGame::GetPlayer(1)->m_iff);
    second->UpdateMainEnemy(0);
    EXPECT_TRUE(IsEnemy(2, 1));
    EXPECT_EQ(second->GetMainEnemy(), -1);
}

TEST_F(MainEnemy, ANewComputerPicksTheNearestOfTheLeastFoughtHumansAndDeclaresWar)
{
    AddSide(0, kHuman, 11, 11);
    AddSide(1, kHuman, 50, 50);
    AddSide(2, kHuman, 30, 30);
    for (int32_t number : {4, 5})
        AddSide(number, kComputer, 40, 10)->m_nMainEnemy = 0;
    CAIPlayer* fresh = AddSide(6, kComputer, 10, 10);
    fresh->m_dwFeatures |= CAIPlayer::FeatureAutoMainEnemy;
    MakePeaceful(6);

    fresh->UpdateMainEnemy(0);
    EXPECT_EQ(fresh->GetMainEnemy(), 2);
    EXPECT_TRUE(IsEnemy(6, 2));
    EXPECT_FALSE(IsEnemy(6, 1));

    // On a tie of distance the lower number stays.
    world->m_LevelInfo.SetPlayerStart(1, 30, 30);
    fresh->m_nMainEnemy = -1;
    fresh->UpdateMainEnemy(0);
    EXPECT_EQ(fresh->GetMainEnemy(), 1);
}

TEST_F(MainEnemy, AnEliminatedMainEnemyIsReplacedOnlyWithAutomaticChoice)
{
    AddSide(0, kHuman, 20, 20);
    AddSide(1, kHuman, 40, 40);
    CAIPlayer* computer = AddSide(3, kComputer, 10, 10);
    const struct
    {
        uint32_t features;
        int32_t expected;
    } cases[] = {{CAIPlayer::FeatureAutoMainEnemy, 1}, {0, 0}};
    for (const auto& c : cases)
    {
        AI(0)->m_dwState |= CAIPlayer::StateInGame;
        computer->m_dwFeatures = (computer->m_dwFeatures & ~CAIPlayer::FeatureAutoMainEnemy) | c.features;
        computer->m_nMainEnemy = 0;
        // Still in the game: kept.
        computer->UpdateMainEnemy(0);
        EXPECT_EQ(computer->GetMainEnemy(), 0);
        AI(0)->m_dwState &= ~CAIPlayer::StateInGame;
        computer->UpdateMainEnemy(0);
        EXPECT_EQ(computer->GetMainEnemy(), c.expected) << c.features;
    }
}

TEST_F(MainEnemy, TheScriptNamesOnlyAnotherSideOfThisWorld)
{
    AddSide(0, kHuman, 20, 20);
    AddSide(13, kComputer, 30, 30);
    AddSide(14, kComputer, 31, 31);
    CAIPlayer* computer = AddSide(3, kComputer, 10, 10);
    // Computers may be chosen too.
    computer->m_dwFeatures = (computer->m_dwFeatures | CAIPlayer::FeatureAutoMainEnemy) &
                             ~(CAIPlayer::FeatureSpareComputers | CAIPlayer::FeatureOnlyComputerEnemies);

    // The own number, 16, -1 and a number without a side change nothing.
    computer->m_nMainEnemy = 0;
    for (int32_t number : {3, 16, -1, 7})
    {
        computer->SetMainEnemy(number);
        EXPECT_EQ(computer->GetMainEnemy(), 0) << number;
    }

    // 13 and 14 are never chosen, even as the only opponents left, but a script may name them; naming one declares
    // war on it.
    AI(0)->m_dwState &= ~CAIPlayer::StateInGame;
    computer->UpdateMainEnemy(0);
    EXPECT_EQ(computer->GetMainEnemy(), -1);
    MakePeaceful(3);
    computer->SetMainEnemy(13);
    EXPECT_EQ(computer->GetMainEnemy(), 13);
    EXPECT_TRUE(IsEnemy(3, 13));
    // A named enemy in the game stays.
    computer->UpdateMainEnemy(0);
    EXPECT_EQ(computer->GetMainEnemy(), 13);

    // A computer player switched off, out of the game or of a human side takes no name.
    const struct
    {
        int32_t player;
        uint32_t clearFeatures;
        uint32_t clearState;
    } refused[] = {{3, CAIPlayer::FeatureAIOn, 0}, {3, 0, CAIPlayer::StateInGame}, {0, 0, 0}};
    for (const auto& r : refused)
    {
        CAIPlayer* ai = AI(r.player);
        const uint32_t features = ai->m_dwFeatures;
        const uint32_t state = ai->m_dwState;
        ai->m_dwFeatures &= ~r.clearFeatures;
        ai->m_dwState = (ai->m_dwState | CAIPlayer::StateInGame) & ~r.clearState;
        ai->m_nMainEnemy = -1;
        ai->SetMainEnemy(14);
        EXPECT_EQ(ai->GetMainEnemy(), -1) << r.player;
        ai->m_dwFeatures = features;
        ai->m_dwState = state;
    }
}

// A computer player whose start tasks record their calls and really compute the routes and the main enemy.
class StartingAI : public aitest::RecordingAI
{
public:
    explicit StartingAI(CPlayer* player) : RecordingAI(player) {}
    void ComputeEnemyRoutes() override
    {
        RecordingAI::ComputeEnemyRoutes();
        CAIPlayer::ComputeEnemyRoutes();
    }
    void UpdateMainEnemy(int32_t withDiplomacy) override
    {
        RecordingAI::UpdateMainEnemy(withDiplomacy);
        CAIPlayer::UpdateMainEnemy(withDiplomacy);
    }
};

class EnemyAtStart : public ObjectFixture
{
protected:
    void TearDown() override
    {
        m_script.LogInto(nullptr);
        for (StartingAI* ai : m_ais)
            ai->Release();
        m_ais.clear();
        ObjectFixture::TearDown();
    }

    aitest::AIScriptModule m_script;
    std::vector<StartingAI*> m_ais;
};

TEST_F(EnemyAtStart, ComputersThatSpareEachOtherAreMadeNeutralAtStartAndRouteToTheHuman)
{
    CW* world = AddWorld(0);
    CPlayer* sides[4] = {};
    for (int32_t number : {0, 2, 3})
    {
        world->m_LevelInfo.SetPlayerStart(number, 8 + 10 * number, 8);
        sides[number] = AddPlayer(number, number == 0 ? CGamePlayer::ControlHuman : CGamePlayer::ControlComputer, 0);
        ASSERT_NE(sides[number], nullptr);
    }
    for (int32_t number : {2, 3})
    {
        auto* ai = new StartingAI(sides[number]);
        m_ais.push_back(ai);
        ai->m_dwFeatures |= CAIPlayer::FeatureSpareComputers | CAIPlayer::FeatureAutoMainEnemy;
        m_script.Attach(*ai);
        ai->Step(0);
        ai->Step(0);
        EXPECT_TRUE(ai->Ran("ComputeEnemyRoutes")) << number;
        EXPECT_TRUE(ai->Ran("UpdateMainEnemy 1")) << number;
        EXPECT_EQ(ai->GetMainEnemy(), 0) << number;
        ASSERT_EQ(ai->m_aRoutes.GetSize(), 1) << number;
        EXPECT_EQ(ai->m_aRoutes[0].enemy, 0);
        EXPECT_EQ(ai->m_aRoutes[0].target, CShort3(world->m_rect.left + 8, world->m_rect.top + 8, 0));
    }
    const uint16_t two = CGame::GetPlayer(2)->m_iff;
    const uint16_t three = CGame::GetPlayer(3)->m_iff;
    EXPECT_NE(CGame::GetPlayer(2)->m_neutral & three, 0);
    EXPECT_NE(CGame::GetPlayer(3)->m_neutral & two, 0);
}

} // namespace
} // namespace mainenemytest
