// The statistics a side completes at the end of a mission: survivors by level, totals, score and identity; and
// whether an ally still plays in the side's world.
#include "players/PlayerScore.h"

#include "ai/CAIPlayer.h"
#include "objects/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace playerscoretest
{
namespace
{

// A unit that is alive and on the map as far as the side's lists can tell.
template <class Base>
class Standing : public Base
{
public:
    explicit Standing(int32_t level)
    {
        this->m_flags |= CGeneric::FlagLinked | CGeneric::FlagActive | CGeneric::FlagPlaced;
        this->SetExperienceLevel(level);
    }
    void Leave() { this->m_flags &= ~(CGeneric::FlagLinked | CGeneric::FlagActive | CGeneric::FlagPlaced); }
};

class PlayerScore : public GameFixture
{
protected:
    PlayerScore()
    {
        AddWorlds(1);
        side = CreateGamePlayer(1, 3, 2, CGamePlayer::ControlHuman, 1, 0, u"Maud");
        player = side->GetPlayer(0);
    }

    CGamePlayer* side = nullptr;
    CPlayer* player = nullptr;
};

} // namespace

TEST_F(PlayerScore, TheScoreWeighsWhatTheSideBuiltGainedDestroyedAndLost)
{
    struct Case
    {
        const char* what;
        void (*fill)(CPlayerStatistics&);
        int32_t expected;
    } const cases[] = {
        {"nothing but accrued money", [](CPlayerStatistics& s) { s.m_moneyAccrued = 4999.0f; }, 2},
        {"the own side's losses count against, others' for, a lead in kills adds",
         [](CPlayerStatistics& s)
         {
             s.m_unitsCreated = 3;
             s.m_buildingsBuilt = 2;
             s.m_unitsGainedByCreation = 1;
             s.m_kind6Built = 9;
             s.m_buildingsDestroyed[1] = 1;
             s.m_buildingsDestroyed[2] = 4;
             s.m_unitsDestroyed[1] = 2;
             s.m_unitsDestroyed[3] = 5;
         },
         // 2 * (3 + 4 + 5) - 3 * 3 + 9 / 4 + 1 + 5 * 4 = 38, and 4 * (9 - 5) more.
         54},
        {"a negative wall count divides toward zero", [](CPlayerStatistics& s) { s.m_kind6Built = -7; }, -1},
    };
    for (const Case& c : cases)
    {
        player->m_statistics = CPlayerStatistics();
        c.fill(player->m_statistics);
        EXPECT_EQ(player->RefreshStatistics().m_score, c.expected) << c.what;
        EXPECT_EQ(player->m_statistics.GetValue(CPlayerStatistics::TypeScore), c.expected) << c.what;
    }
    // The totals are those of the last refresh: alone, the score reads them as they stand.
    EXPECT_EQ(player->m_statistics.m_buildingsDestroyedTotal, 0);
    player->m_statistics.m_buildingsDestroyedTotal = 2;
    player->m_statistics.m_unitsDestroyedTotal = 1;
    // otherA 2, otherB 1: 2 * 1 - 1 (the walls) + 5 * 2, and 4 * 3 more.
    EXPECT_EQ(player->ComputeScore(), 23);
    EXPECT_EQ(player->RefreshStatistics().m_score, -1);
    // The score of this moment sums the arrays afresh and leaves the record alone.
    player->m_statistics.m_buildingsDestroyed[5] = 2;
    EXPECT_EQ(CurrentScoreOf(*player), 17);
    EXPECT_EQ(player->m_statistics.m_buildingsDestroyedTotal, 0);
    EXPECT_EQ(player->m_statistics.m_score, -1);
}

TEST_F(PlayerScore, RefreshingAddsTheSurvivorsByLevelEachTimeAndWritesWhoTheSideIs)
{
    std::vector<CMoveable*> units = {new Standing<CMoveable>(2), new Standing<CMoveable>(2),
                                     new Standing<CMoveable>(12), new Standing<CRPGUnit>(3)};
    for (CMoveable* unit : units)
        player->OnUnitCreated(unit, 1, nullptr);
    player->m_statistics.m_unitsByLevel[2] = 5; // lost during the mission
    player->m_money = 321.75f;
    std::memset(side->m_banner, 0xAB, sizeof(side->m_banner));

    player->RefreshStatistics();
    const CPlayerStatistics& s = player->RefreshStatistics();
    EXPECT_EQ(s.m_unitsByLevel[2], 9);
    EXPECT_EQ(s.m_unitsByLevel[12], 2);
    EXPECT_EQ(s.m_unitsByLevel[3], 0);
    EXPECT_EQ(s.m_name, CWStr(u"Maud"));
    EXPECT_EQ(s.m_kind, CGamePlayer::ControlHuman);
    EXPECT_EQ(s.m_localSide, 1);
    EXPECT_EQ(s.m_iffBit, 2);
    EXPECT_EQ(s.m_playerNumber, 1);
    EXPECT_EQ(s.m_race, 2);
    EXPECT_EQ(s.m_colour, 3);
    EXPECT_EQ(s.m_money, 321);
    EXPECT_EQ(s.m_banner[15], 0xAB);

    for (CMoveable* unit : units)
    {
        player->OnUnitDestroyed(unit, 2);
        if (auto* plain = dynamic_cast<Standing<CMoveable>*>(unit))
            plain->Leave();
        if (auto* hero = dynamic_cast<Standing<CRPGUnit>*>(unit))
            hero->Leave();
        unit->Release();
    }
}

TEST_F(PlayerScore, AnAllyInPlayIsOneOfTheSidesAlliesWhoseComputerPlayerStillPlays)
{
    CGamePlayer* other = CreateGamePlayer(2, 4, 0, CGamePlayer::ControlComputer, 0, 0, u"Odo");
    // In play itself, but without allies.
    ASSERT_EQ(player->IsInPlay(), 1);
    EXPECT_EQ(player->IsAnyAllyInPlay(), 0);
    side->MakeAlly(other->m_iff);
    EXPECT_EQ(player->IsAnyAllyInPlay(), 1);
    other->GetPlayer(0)->GetAI()->m_dwState &= ~CAIPlayer::StateInGame;
    EXPECT_EQ(player->IsAnyAllyInPlay(), 0);
}

} // namespace playerscoretest
