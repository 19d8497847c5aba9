// Hits on active objects, kills, experience and levels, and the notices they raise.
#include "objects/C411.h"
#include "objects/CBuilding.h"
#include "objects/CMoveable.h"
#include "objects/ObjectCreation.h"
#include "tests/objects/ActiveTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Some records differ in one field only, and tests rest on that: "Soldier" has the value 5 that
// "Worthless" lacks, and "Bolt" is an arrow of kind 7.
constexpr const char* kHitTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "M1" @23 100 @49 5 @109 "Anim"
record "Worthless" size 135 @0 0x300111 @1 "M1" @23 100 @109 "Anim"
record "Guard" size 92 @0 0x111 @1 "M1" @23 100 @36 4
record "Hall" size 125 @0 0x10111 @1 "M1" @23 100
record "Reaper" size 141 @0 0x2300111 @1 "M1" @23 100 @109 "Anim"
record "Anim" size 1
record "Arrow" size 59 @0 0x10411 @1 "M1"
record "Bolt" size 59 @0 0x10411 @1 "M1" @33 7
)";

} // namespace

class ActiveHits : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        LoadTypes(kHitTypes);
    }
    // A missile of the type fired by a shooter.
    static CMissile* Shot(const char* type, CGeneric* shooter)
    {
        auto* missile = new CMissile();
        // EXPECT and not ASSERT, because GoogleTest's fatal checks return without a value and do
        // not compile in a function that returns a pointer. The shooter may be null, and the
        // caller releases the missile.
        EXPECT_EQ(missile->InitFromType(FindRecordByName(type)), 1);
        missile->Init(0, shooter, 0);
        return missile;
    }
};

TEST_F(ActiveHits, ExperienceGrowsLevelsAndSaturates)
{
    struct Case
    {
        int32_t startPoints;
        int32_t add;
        int32_t column;
        int32_t points;
        int32_t level;
    };
    // In column 0 a gain to 250 passes the thresholds at 100 and 200, and 200 itself already
    // counts as reached. In column 1 the same level 2 comes by 120 points. At level 12 the level
    // stops while the points go on, until 65000 + 1000 is held at 65535, the largest unsigned
    // 16-bit number.
    const Case cases[] = {
        {0, 99, 0, 99, 0},          // below the first threshold
        {0, 250, 0, 250, 2},        // two thresholds in one gain
        {150, 50, 0, 200, 2},       // exactly on a threshold
        {0, 120, 1, 120, 2},        // the harvesters' column
        {1200, 100, 0, 1300, 12},   // level 12: points still grow
        {65000, 1000, 0, 65535, 12} // saturates
    };
    for (const Case& c : cases)
    {
        activetest::TestActive* unit = Make("Guard");
        unit->SetExperiencePoints(c.startPoints);
        EXPECT_EQ(unit->AddExperience(c.add, c.column), c.level) << c.startPoints << "+" << c.add;
        EXPECT_EQ(unit->GetExperiencePoints(), c.points) << c.startPoints << "+" << c.add;
        unit->Release();
    }
}

TEST_F(ActiveHits, LevelChangesKeepTheHitPointFraction)
{
    activetest::TestActive* unit = Make("Guard");
    unit->SetHitPoints(55);
    unit->SetLevel(3); // maximum 130
    EXPECT_EQ(unit->GetMaxHitPoints(), 130);
    EXPECT_EQ(unit->GetHitPoints(), 71); // 130 * 55 / 100, truncated
    unit->SetExperienceLevel(0);
    // The fraction is taken from the truncated 71, so going up and back down ends at 54, not at
    // the 55 it began with: 7100 / 130 is 54.6.
    EXPECT_EQ(unit->GetHitPoints(), 54); // 100 * 71 / 130
    EXPECT_EQ(unit->GetExperiencePoints(), 0);
    // Points and level move together both ways: setting level 0 cleared the points above, and 450
    // points now give level 4 with 140 * 54 / 100 = 75 hit points.
    unit->SetExperiencePoints(450); // level 4, maximum 140
    EXPECT_EQ(unit->GetExperienceLevel(), 4);
    EXPECT_EQ(unit->GetHitPoints(), 75);
    unit->SetExperienceLevel(13); // ignored
    EXPECT_EQ(unit->GetExperienceLevel(), 4);
    unit->Release();
}

TEST_F(ActiveHits, ALevelWithoutMaximumKeepsTheHitPoints)
{
    // The records are loaded again with another bonus than in SetUp, so the experience table has
    // to be read again as well.
    partest::LoadText(activetest::ExperienceRecords(-100) + kHitTypes);
    LoadExperienceTable(FindRecordByName("Exp0"));
    activetest::TestActive* unit = Make("Guard");
    unit->SetHitPoints(40);
    unit->SetLevel(1); // a bonus of -100 percent: maximum 0
    EXPECT_EQ(unit->GetMaxHitPoints(), 0);
    EXPECT_EQ(unit->GetHitPoints(), 0);
    unit->SetHitPoints(30);
    // With a maximum of 0 there is no fraction to carry over, since it would mean dividing by 0,
    // so the 30 is taken as it is.
    unit->SetLevel(2); // from a maximum of 0: the hit points stay
    EXPECT_EQ(unit->GetHitPoints(), 30);
    unit->Release();
}

TEST_F(ActiveHits, KillExperienceByGameTypeLevelAndValue)
{
    struct Case
    {
        int32_t rpg;
        const char* victimType;
        int32_t killerLevel;
        int32_t victimLevel;
        int32_t points;
    };
    // Outside role-playing games the points are the value plus the victim's level minus the
    // killer's: 5 + 2 - 0 = 7, while 5 + 0 - 8 = -3 gives nothing rather than a loss. A value of 0
    // ends the matter before the levels count, or "Worthless" would bring 5.
    const Case cases[] = {
        {0, "Soldier", 0, 2, 7},   // value 5 + 2 levels
        {1, "Soldier", 0, 2, 5},   // role-playing: the value alone
        {0, "Worthless", 0, 5, 0}, // value 0 gives nothing at any level
        {0, "Soldier", 8, 0, 0},   // 5 - 8 levels: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.victimType);
        g_bRPGGame = c.rpg;
        activetest::Side own(1);
        activetest::Side enemy(2);
        activetest::TestActive* killer = Make("Guard");
        killer->SetPlayer(own.player);
        killer->SetExperienceLevel(c.killerLevel);
        const int32_t before = killer->GetExperiencePoints();
        auto* victim = static_cast<CActive*>(CreateObjectOfType(FindRecordByName(c.victimType)));
        victim->SetPlayer(enemy.player);
        victim->SetExperienceLevel(c.victimLevel);
        activetest::HitTrace trace;
        killer->HitSucs(victim);
        EXPECT_EQ(killer->GetExperiencePoints() - before, c.points);
        const auto lines = trace.capture.Channel(5);
        ASSERT_GE(lines.size(), 1u);
        // Searching backwards from position 0 makes this a test of the line's beginning, so the
        // rest may vary. Both numbers are -1 because neither unit was given one.
        EXPECT_EQ(lines[0].rfind("CActive::HitSucs: hitNetNum=-1, netnum=-1, tick=1000", 0), 0u) << lines[0];
        EXPECT_EQ(lines.size(), c.points > 0 ? 2u : 1u);
        if (c.points > 0)
        {
            EXPECT_EQ(lines[1].rfind("CActive::HitSucs:expP=" + std::to_string(before + c.points), 0), 0u);
        }
        // The index is the victim's side, 2. The kill is counted in every case, also where it
        // brings no experience.
        EXPECT_EQ(own.player->m_statistics.m_unitsDestroyed[2], 1);
        victim->Release();
        killer->Release();
    }
}

TEST_F(ActiveHits, AlliedKillsGiveNoExperienceButBuildingsCountByState)
{
    // The second argument marks allied sides by bit: 0x4 is 1 << 2 for side 2, and 0x2 is 1 << 1
    // for side 1, so each names the other.
    activetest::Side own(1, 0x4);
    activetest::Side ally(2, 0x2);
    activetest::TestActive* killer = Make("Guard");
    killer->SetPlayer(own.player);
    activetest::TestActive* friendly = Make("Soldier");
    friendly->SetPlayer(ally.player);
    killer->HitSucs(friendly);
    EXPECT_EQ(killer->GetExperiencePoints(), 0);
    auto* hall = static_cast<CBuilding*>(CreateObjectOfType(FindRecordByName("Hall")));
    hall->SetPlayer(ally.player);
    // The same hall is reported killed twice and only its state differs: 6 is left out of the
    // statistics, 1 is counted, although its owner is an ally.
    hall->SetBuildingState(6);
    killer->HitSucs(hall);
    EXPECT_EQ(own.player->m_statistics.m_buildingsDestroyed[2], 0);
    hall->SetBuildingState(1);
    killer->HitSucs(hall);
    EXPECT_EQ(own.player->m_statistics.m_buildingsDestroyed[2], 1);
    hall->Release();
    friendly->Release();
    killer->Release();
}

TEST_F(ActiveHits, ShootersBecomeKeptTargetsUnlessAllied)
{
    activetest::Side own(1, 0x4);
    activetest::Side ally(2, 0x2);
    activetest::Side enemy(3);
    activetest::TestActive* target = Make("Guard");
    target->SetPlayer(own.player);
    const int32_t damage[5] = {10, 0, 0, 0, 0};

    activetest::TestActive* friendShooter = Make("Guard");
    friendShooter->SetPlayer(ally.player);
    CMissile* friendly = Shot("Arrow", friendShooter);
    // Friendly fire still costs hit points. The alliance only keeps the shooter from becoming the
    // kept target and the alert from being raised.
    target->HitAt(friendly, CShort3(), -1, damage, 0);
    EXPECT_EQ(target->GetKeptTarget(), nullptr);
    EXPECT_EQ(own.controller.GetAttackAlertTimer(), 0);
    EXPECT_LT(target->GetHitPoints(), 100);

    activetest::TestActive* foe = Make("Guard");
    foe->SetPlayer(enemy.player);
    CMissile* hostile = Shot("Arrow", foe);
    // The clock moves on from 1000, so the attack tick checked below can only come from this hit.
    CGame::SetGameTick(1010);
    target->HitAt(hostile, CShort3(), -1, damage, 0);
    EXPECT_EQ(target->GetKeptTarget(), foe);
    EXPECT_EQ(own.controller.GetAttackAlertTimer(), CLocalPlayer::AttackAlertTicks);
    EXPECT_EQ(own.controller.GetLastAttackTick(), 1010u);

    // Notices for the shooter's type switched off: kept, but no alert.
    activetest::Side quiet(4);
    activetest::TestActive* other = Make("Guard");
    other->SetPlayer(quiet.player);
    quiet.player->SetIgnoreNotifyAttackUnit(foe->GetTypeId(), 1);
    other->HitAt(hostile, CShort3(), -1, damage, 0);
    EXPECT_EQ(other->GetKeptTarget(), foe);
    EXPECT_EQ(quiet.controller.GetAttackAlertTimer(), 0);

    // Without shooter: shots of kind 7 alert, others do not.
    activetest::Side lone(5);
    activetest::TestActive* alone = Make("Guard");
    alone->SetPlayer(lone.player);
    CMissile* arrow = Shot("Arrow", nullptr);
    alone->HitAt(arrow, CShort3(), -1, damage, 0);
    EXPECT_EQ(lone.controller.GetAttackAlertTimer(), 0);
    CMissile* bolt = Shot("Bolt", nullptr);
    alone->HitAt(bolt, CShort3(), -1, damage, 0);
    EXPECT_EQ(lone.controller.GetAttackAlertTimer(), CLocalPlayer::AttackAlertTicks);

    // Stale kept targets go.
    EXPECT_EQ(target->DropTargetIfStale(0), foe);
    CGame::SetGameTick(1020);
    EXPECT_EQ(target->DropTargetIfStale(10), foe);
    CGame::SetGameTick(1021);
    EXPECT_EQ(target->DropTargetIfStale(10), nullptr);

    // Missiles are released before their shooters, and the unit that still keeps foe as its target
    // goes before foe. The list's type is spelled out because the pointers are of different
    // classes.
    for (CGeneric* object : std::initializer_list<CGeneric*>{arrow, bolt, alone, other, hostile, foe, friendly,
                                                              friendShooter, target})
        object->Release();
}

TEST_F(ActiveHits, ImmuneObjectsRefuseDamageButTraceTheHit)
{
    // Each round sets one of the two flags on a new target, so either must be enough by itself.
    for (const uint32_t bit : {CActive::FlagHitImmune9, CActive::FlagHitImmune13})
    {
        activetest::Side own(1);
        activetest::Side enemy(2);
        activetest::TestActive* target = Make("Guard");
        target->SetPlayer(own.player);
        target->SetNetNum(17);
        target->SetPositionRaw(CShort3(0x180, 0x280, 0));
        target->SetFlagBits(bit);
        activetest::TestActive* foe = Make("Guard");
        foe->SetPlayer(enemy.player);
        foe->SetNetNum(23);
        CMissile* shot = Shot("Arrow", foe);
        const int32_t damage[5] = {30, 0, 0, 0, 0};
        activetest::HitTrace trace;
        EXPECT_EQ(target->HitAt(shot, CShort3(1, 2, 3), 4, damage, 0), nullptr);
        EXPECT_EQ(target->GetHitPoints(), 100);
        EXPECT_EQ(target->GetKeptTarget(), nullptr);
        const auto lines = trace.capture.Channel(5);
        ASSERT_EQ(lines.size(), 1u);
        // The line is written although the hit is refused, and it shows the damage asked for, 30,
        // not the damage done. Coordinates are printed in hexadecimal.
        EXPECT_EQ(lines[0], "Hit: netnum=17, ptHitPt=(0x1, 0x2, 0x3), sl=4, HPdam1=30, Loc=(0x180, 0x280, 0x0), "
                            "shNetNum=23, tick=1000\n");
        // A hit without damage values is not refused (it takes every hit point).
        EXPECT_EQ(target->Hit(CShort3(), -1, damage, 0), nullptr);
        EXPECT_EQ(target->GetHitPoints(), 100);
        shot->Release();
        foe->Release();
        target->Release();
    }
}

TEST_F(ActiveHits, LossNoticesByKindAndState)
{
    struct Case
    {
        const char* type;
        int32_t state;
        int32_t notice;
    };
    const Case cases[] = {{"Hall", 6, 7}, {"Hall", 5, 6}, {"Reaper", 0, 9}, {"Soldier", 0, 8}};
    for (const Case& c : cases)
    {
        activetest::Side own(1);
        CGeneric* object = CreateObjectOfType(FindRecordByName(c.type));
        ASSERT_NE(object, nullptr);
        object->SetPlayer(own.player);
        if (auto* building = dynamic_cast<CBuilding*>(object))
            building->SetBuildingState(c.state);
        // The same object is told twice that it was killed, so the argument alone decides: 0
        // leaves the notice at -1, none posted, and 1 raises it.
        object->OnKilled(0);
        EXPECT_EQ(own.player->GetLastNoticeKind(), -1);
        object->OnKilled(1);
        EXPECT_EQ(own.player->GetLastNoticeKind(), c.notice) << c.type << " " << c.state;
        object->Release();
    }
}

TEST_F(ActiveHits, BuildingsPostAttackNoticesByState)
{
    struct Case
    {
        int32_t rpg;
        int32_t state;
        int32_t notice;
    };
    // In a role-playing game states 3 and 5 post nothing, shown by -1, while state 1 posts the
    // same notice 0 in both kinds of game.
    const Case cases[] = {{0, 1, 0}, {0, 6, 1}, {1, 3, -1}, {1, 5, -1}, {1, 1, 0}};
    for (const Case& c : cases)
    {
        g_bRPGGame = c.rpg;
        activetest::Side own(1);
        auto* hall = static_cast<CBuilding*>(CreateObjectOfType(FindRecordByName("Hall")));
        hall->SetPlayer(own.player);
        hall->SetBuildingState(c.state);
        hall->NotifyAttacked();
        EXPECT_EQ(own.player->GetLastNoticeKind(), c.notice) << c.rpg << " " << c.state;
        // The alert comes in every case.
        EXPECT_EQ(own.controller.GetAttackAlertTimer(), CLocalPlayer::AttackAlertTicks);
        hall->Release();
    }
}
