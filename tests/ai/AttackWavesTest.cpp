// The attacks of a computer player on its main enemy (player 3, a human side in the same world): targets drawn among
// the enemy's buildings and units, the platoon attack and its relaxed choice, the general attack's waves, the
// builders joining while the enemy has no armed unit, and the script's attack orders.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/buildings/CBuilding.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/PlayerObjectList.h"
#include "tests/ai/SendPlatoonFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace attackwavestest
{
namespace
{

constexpr int32_t EnemyNumber = 3;
constexpr int32_t KindPlain = 6;
constexpr int32_t KindFactory = 1;
constexpr int32_t KindSite = 7;

// A building of a kind standing on a cell, off the map's bookkeeping.
class Post : public CBuilding
{
public:
    Post(CPlayer* owner, int32_t type, int32_t kind, int32_t x, int32_t y)
    {
        InitFromType(type);
        SetKind(kind);
        SetPlayer(owner);
        m_flags |= FlagLinked | FlagActive;
        m_ptLoc.SetU(static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), 0);
    }
};

// A soldier that carries a weapon.
class ArmedSoldier : public platoonfix::Soldier
{
public:
    using Soldier::Soldier;
    CGeneric* GetAttachedObject() override { return this; }
    // Out of the game: the lists drop it when they are walked.
    void MarkDead() { m_flags &= ~FlagLinked; }
};

// A computer player whose magic strikes always launch; it records the "more" flag of each try.
class StrikingAI : public CAIPlayer
{
public:
    using CAIPlayer::CAIPlayer;
    int32_t CastMagicStrikes(int32_t more) override
    {
        tries.push_back(more);
        return 1;
    }
    std::vector<int32_t> tries;
};

class AttackWaves : public SendPlatoonFixture
{
protected:
    void SetUp() override
    {
        SendPlatoonFixture::SetUp();
        m_enemy = AddPlayer(EnemyNumber, CGamePlayer::ControlHuman, 0);
        ASSERT_NE(m_enemy, nullptr);
        m_ai->m_nMainEnemy = EnemyNumber;
        m_ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | CAIPlayer::TaskAttacks;
        m_ai->SetUnitsInPlatoon(4);
        g_gameSeeds[6] = 1;
    }
    void TearDown() override
    {
        for (CPlayerUnitList** list : {m_enemy->GetBuildings(), m_enemy->GetBuildingsOfKind7(), m_enemy->GetUnits()})
        {
            delete *list;
            *list = nullptr;
        }
        for (CGeneric* object : m_enemyObjects)
            object->Release();
        m_enemyObjects.clear();
        SendPlatoonFixture::TearDown();
    }

    static void List(CPlayerUnitList** holder, CGeneric* object)
    {
        if (*holder == nullptr)
            *holder = new CPlayerUnitList();
        object->AddRef();
        (*holder)->Add(object);
    }
    // Buildings of the enemy: kind 7 ones are listed as its construction sites.
    void EnemyBuilding(int32_t kind, int32_t x, int32_t y)
    {
        auto* building = new Post(m_enemy, Type(kind == KindPlain ? "Barn" : "Hall"), kind, x, y);
        m_enemyObjects.push_back(building);
        List(kind == KindSite ? m_enemy->GetBuildingsOfKind7() : m_enemy->GetBuildings(), building);
    }
    platoonfix::Soldier* EnemyUnit(int32_t x, int32_t y, bool armed)
    {
        platoonfix::Soldier* unit = armed ? new ArmedSoldier(m_enemy, Type("Pikeman"), x, y, 0)
                                          : new platoonfix::Soldier(m_enemy, Type("Pikeman"), x, y, 0);
        m_enemyObjects.push_back(unit);
        List(m_enemy->GetUnits(), unit);
        return unit;
    }
    // An armed unit of the side itself, listed with its units.
    platoonfix::Soldier* ArmedUnit(int32_t x, int32_t y)
    {
        auto* unit = new ArmedSoldier(m_side, Type("Pikeman"), x, y, 0);
        m_units.push_back(unit);
        CPlayerUnitList*& list = *m_side->GetUnits();
        if (list == nullptr)
            list = new CPlayerUnitList();
        unit->AddRef();
        list->Add(unit);
        return unit;
    }

    CPlayer* m_enemy = nullptr;
    std::vector<CGeneric*> m_enemyObjects;
};

// No buildings and no units: no target, no draw, and the attack orders nobody.
TEST_F(AttackWaves, AnEnemyWithNothingGivesNoTargetAndNoAttack)
{
    CAIPlatoon* ready = PlatoonOf(3, 20, 30, &m_ai->m_aOffensivePlatoons);
    CShort3 target;
    int32_t buildings = -1;
    int32_t unarmed = -1;
    int32_t armed = -1;
    EXPECT_EQ(m_ai->ChooseAttackTarget(target, buildings, unarmed, armed), 0);
    EXPECT_EQ(buildings, 0);
    EXPECT_EQ(unarmed, 0);
    EXPECT_EQ(armed, 0);
    EXPECT_TRUE(platoonfix::Draws().empty());

    m_ai->ThinkPlatoonAttack();
    m_ai->ThinkGeneralAttack();
    EXPECT_FALSE(WasSent(ready));

    // Without a main enemy nothing is chosen either.
    EnemyUnit(40, 40, false);
    m_ai->m_nMainEnemy = -1;
    m_ai->m_dwFeatures &= ~CAIPlayer::FeatureAutoMainEnemy;
    EXPECT_EQ(m_ai->ChooseAttackTarget(target, buildings, unarmed, armed), 0);
    m_ai->ThinkPlatoonAttack();
    EXPECT_FALSE(WasSent(ready));
}

// Each building other than kind 6 and each construction site weighs 4, each kind-6 building and each unit 1; the
// draw modulo the total falls on them in that order. Dead entries leave the lists and are not counted.
TEST_F(AttackWaves, TargetsAreDrawnByWeight)
{
    EnemyBuilding(KindFactory, 40, 10);
    EnemyBuilding(KindPlain, 42, 10);
    EnemyBuilding(KindSite, 44, 10);
    EnemyUnit(46, 10, false);
    EnemyUnit(48, 10, true);
    // A dead unit is dropped on the way.
    static_cast<ArmedSoldier*>(EnemyUnit(50, 10, true))->MarkDead();

    std::vector<int32_t> picks(5, 0);
    for (int32_t n = 0; n < 220; ++n)
    {
        platoonfix::Draws().clear();
        CShort3 target;
        int32_t buildings = 0;
        int32_t unarmed = 0;
        int32_t armed = 0;
        ASSERT_EQ(m_ai->ChooseAttackTarget(target, buildings, unarmed, armed), 1);
        EXPECT_EQ(buildings, 3);
        EXPECT_EQ(unarmed, 1);
        EXPECT_EQ(armed, 1);
        ASSERT_EQ(platoonfix::Draws().size(), 1u);
        EXPECT_EQ(platoonfix::Draws()[0].tag, 7164);
        // Weights 4, 1, 4, 1, 1: the draw modulo 11 names the object.
        const int32_t r = platoonfix::Draws()[0].result % 11;
        const int32_t expected = r < 4 ? 0 : r < 5 ? 1 : r < 9 ? 2 : r - 6;
        EXPECT_EQ(target.GetCellX(), 40 + 2 * expected) << "draw " << platoonfix::Draws()[0].result;
        ++picks[static_cast<size_t>(expected)];
    }
    EXPECT_EQ((*m_enemy->GetUnits())->GetSize(), 2);
    for (int32_t count : picks)
        EXPECT_GT(count, 0);
    // The factory and the site are drawn about four times as often as the kind-6 building and each unit.
    EXPECT_GT(picks[0], 2 * picks[1]);
    EXPECT_GT(picks[2], 2 * picks[3]);
}

// The platoon attack takes a platoon of three quarters of the size; a smaller one goes only on every fifth run that
// finds none ready, and a locked one never. The scan alternates its direction from run to run.
TEST_F(AttackWaves, ThePlatoonAttackTakesReadyPlatoonsAndSmallOnesEveryFifthRun)
{
    EnemyBuilding(KindFactory, 40, 40);
    CAIPlatoon* locked = PlatoonOf(3, 10, 10, &m_ai->m_aOffensivePlatoons);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* small = PlatoonOf(2, 10, 20, &m_ai->m_aOffensivePlatoons);
    for (int32_t run = 1; run <= 4; ++run)
    {
        m_ai->ThinkPlatoonAttack();
        EXPECT_FALSE(WasSent(small)) << "run " << run;
    }
    EXPECT_EQ(m_ai->m_nRelaxedChoiceCounter, 4);
    m_ai->ThinkPlatoonAttack();
    EXPECT_TRUE(WasSent(small));
    EXPECT_FALSE(WasSent(locked));
    EXPECT_EQ(m_ai->m_nRelaxedChoiceCounter, 0);

    // Two ready platoons: the scan runs upwards, then downwards.
    Forget(small);
    m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
    CAIPlatoon* first = PlatoonOf(3, 10, 30, &m_ai->m_aOffensivePlatoons);
    CAIPlatoon* second = PlatoonOf(3, 10, 40, &m_ai->m_aOffensivePlatoons);
    m_ai->m_nScanDirection = 0;
    m_ai->ThinkPlatoonAttack();
    EXPECT_TRUE(WasSent(first));
    EXPECT_FALSE(WasSent(second));
    Forget(first);
    m_ai->ThinkPlatoonAttack();
    EXPECT_FALSE(WasSent(first));
    EXPECT_TRUE(WasSent(second));

    // Without the attack switch nothing goes.
    Forget(second);
    m_ai->m_dwTaskSwitches &= ~CAIPlayer::TaskAttacks;
    m_ai->ThinkPlatoonAttack();
    m_ai->ThinkGeneralAttack();
    EXPECT_FALSE(WasSent(first));
    EXPECT_FALSE(WasSent(second));
}

// The builders' platoon joins the attack only while the enemy has buildings and no unit with an attached item.
TEST_F(AttackWaves, BuildersJoinOnlyWhileTheEnemyHasNoArmedUnit)
{
    struct SCase
    {
        const char* name;
        bool building;
        bool unarmedUnit;
        bool armedUnit;
        bool buildersGo;
    };
    const SCase cases[] = {
        {"a building and an unarmed unit", true, true, false, true},
        {"a building and an armed unit", true, false, true, false},
        {"only an unarmed unit", false, true, false, false},
    };
    int32_t row = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.building)
            EnemyBuilding(KindFactory, 40, 10 + 4 * row);
        if (c.unarmedUnit)
            EnemyUnit(44, 10 + 4 * row, false);
        if (c.armedUnit)
            EnemyUnit(46, 10 + 4 * row, true);
        CAIPlatoon* ready = PlatoonOf(3, 10, 10 + 4 * row, &m_ai->m_aOffensivePlatoons);
        CAIPlatoon* builders = Led(12, 40 + 4 * row, 0, {}, "Mason");
        m_ai->m_pBuildersPlatoon.Reset(builders);
        m_ai->ThinkPlatoonAttack();
        EXPECT_TRUE(WasSent(ready));
        EXPECT_EQ(WasSent(builders), c.buildersGo);

        // The general attack's all-out wave takes them by the same rule.
        Forget(ready);
        Forget(builders);
        m_ai->m_nWaveCounter = 3;
        m_ai->ThinkGeneralAttack();
        EXPECT_TRUE(WasSent(ready));
        EXPECT_EQ(WasSent(builders), c.buildersGo);

        m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
        for (CPlayerUnitList** list : {m_enemy->GetBuildings(), m_enemy->GetUnits()})
        {
            delete *list;
            *list = nullptr;
        }
        ++row;
    }
}

// The general attack: a wave sends each platoon of half the size to a target of its own; every fourth wave sends
// everything, defensive platoons too, and waits for a target when there is none; with too few ready platoons the
// third run sends a weak wave of whatever has members.
TEST_F(AttackWaves, TheGeneralAttackSendsWavesAndEveryFourthEverything)
{
    CAIPlatoon* first = PlatoonOf(2, 10, 10, &m_ai->m_aOffensivePlatoons);
    CAIPlatoon* second = PlatoonOf(3, 10, 14, &m_ai->m_aOffensivePlatoons);
    CAIPlatoon* defender = PlatoonOf(3, 10, 18, &m_ai->m_aDefensivePlatoons);

    // Every fourth wave finds no target: it waits with its counter as it is.
    m_ai->m_nWaveCounter = 3;
    m_ai->ThinkGeneralAttack();
    EXPECT_EQ(m_ai->m_nWaveCounter, 4);
    EXPECT_FALSE(WasSent(first));

    EnemyBuilding(KindFactory, 40, 40);
    EnemyUnit(44, 40, true);
    m_ai->ThinkGeneralAttack();
    EXPECT_EQ(m_ai->m_nWaveCounter, 0);
    EXPECT_TRUE(WasSent(first));
    EXPECT_TRUE(WasSent(second));
    EXPECT_TRUE(WasSent(defender));

    for (CAIPlatoon* platoon : {first, second, defender})
        Forget(platoon);
    platoonfix::Draws().clear();
    m_ai->ThinkGeneralAttack();
    EXPECT_EQ(m_ai->m_nWaveCounter, 1);
    EXPECT_TRUE(WasSent(first));
    EXPECT_TRUE(WasSent(second));
    EXPECT_FALSE(WasSent(defender));
    // A target of its own for each.
    EXPECT_EQ(DrawTags(), (std::vector<int32_t>{7164, 7164}));

    // Eight to a platoon: none of the two is ready (six members); the third run sends a weak wave.
    for (CAIPlatoon* platoon : {first, second})
        Forget(platoon);
    m_ai->SetUnitsInPlatoon(8);
    m_ai->ThinkGeneralAttack();
    m_ai->ThinkGeneralAttack();
    EXPECT_FALSE(WasSent(first));
    EXPECT_EQ(m_ai->m_nReadinessCounter, 2);
    m_ai->ThinkGeneralAttack();
    EXPECT_EQ(m_ai->m_nReadinessCounter, 0);
    EXPECT_TRUE(WasSent(first));
    EXPECT_TRUE(WasSent(second));
}

// The script's orders: Attack sends the unlocked offensive platoons with their way back, RussianAttack every
// platoon and the builders without it; a level above 1, a point off the usable map or a human side does nothing.
// With the computer player off (or without platoons) both send the armed units of the side there instead.
TEST_F(AttackWaves, ScriptAttackOrders)
{
    struct SPoint
    {
        int32_t x;
        int32_t y;
        int32_t level;
        bool taken;
    };
    const SPoint points[] = {{30, 30, 0, true}, {30, 30, 1, true}, {30, 30, 2, false}, {1, 1, 0, true},
                             {60, 60, 0, true}, {0, 30, 0, false}, {61, 30, 0, false}, {30, 61, 0, false}};
    for (const SPoint& p : points)
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.level);
        CAIPlatoon* platoon = PlatoonOf(1, 20, 20, &m_ai->m_aOffensivePlatoons);
        m_ai->Attack(p.x, p.y, p.level);
        EXPECT_EQ(WasSent(platoon), p.taken);
        m_ai->m_aOffensivePlatoons.SetSize(0, -1, 1);
    }

    CAIPlatoon* offensive = PlatoonOf(1, 20, 20, &m_ai->m_aOffensivePlatoons);
    CAIPlatoon* locked = PlatoonOf(1, 20, 22, &m_ai->m_aOffensivePlatoons);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* defensive = PlatoonOf(1, 20, 24, &m_ai->m_aDefensivePlatoons);
    CAIPlatoon* builders = Led(20, 26, 0, {}, "Mason");
    m_ai->m_pBuildersPlatoon.Reset(builders);
    m_ai->Attack(40, 20, 0);
    EXPECT_EQ(Recorded(offensive), (std::vector<std::string>{At(9, 28, 20), At(9, 35, 20), Plain(122), At(9, 20, 20)}));
    for (const CAIPlatoon* left : {locked, defensive, builders})
        EXPECT_FALSE(WasSent(left));

    Forget(offensive);
    m_ai->RussianAttack(40, 20, 0);
    for (const CAIPlatoon* sent : {offensive, locked, defensive, builders})
        EXPECT_EQ(Recorded(sent).back(), Plain(122));

    // A human side's orders are not taken.
    Forget(offensive);
    CGamePlayer* own = m_side->GetGamePlayer();
    own->m_control = CGamePlayer::ControlHuman;
    m_ai->Attack(40, 20, 0);
    m_ai->RussianAttack(40, 20, 0);
    own->m_control = CGamePlayer::ControlComputer;
    EXPECT_FALSE(WasSent(offensive));

    // The computer player off, or its platoons: the armed units go there by command 9, the others stay.
    platoonfix::Soldier* armed = ArmedUnit(10, 50);
    platoonfix::Soldier* unarmed = Unit("Pikeman", 12, 50);
    struct SOff
    {
        const char* name;
        uint32_t features;
        uint32_t switches;
        bool russian;
    };
    const SOff offs[] = {
        {"RussianAttack with the computer player off", 0, CAIPlayer::TaskPlatoons, true},
        {"Attack with the computer player off", 0, CAIPlayer::TaskPlatoons, false},
        {"Attack without platoons", CAIPlayer::FeatureAIOn, 0, false},
    };
    for (const SOff& off : offs)
    {
        SCOPED_TRACE(off.name);
        Forget(offensive);
        armed->classCommands.clear();
        m_ai->m_dwFeatures = (m_ai->m_dwFeatures & ~CAIPlayer::FeatureAIOn) | off.features;
        m_ai->m_dwTaskSwitches = off.switches;
        if (off.russian)
            m_ai->RussianAttack(40, 20, 1);
        else
            m_ai->Attack(40, 20, 1);
        EXPECT_EQ(armed->classCommands, (std::vector<platoonfix::Sent>{{9, CByte3(40, 20, 1)}}));
        EXPECT_TRUE(unarmed->classCommands.empty());
        EXPECT_FALSE(WasSent(offensive));
    }
}

// After a strike the task's next run attacks; every second strike makes both tasks skip their strikes for two runs;
// and after a strike two draws in three (random stream 7) postpone the attack by a quarter of the task's think
// speed, never by less than 1200 ticks. The strikes themselves answer 0 until they are built, so this computer
// player launches one every time.
TEST_F(AttackWaves, MagicStrikesPostponeAndPauseTheAttacks)
{
    auto* ai = new StrikingAI(m_side);
    ai->m_nMainEnemy = EnemyNumber;
    ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons | CAIPlayer::TaskAttacks;
    // Draws 64, 28170 and 311: not divisible by 3, divisible, not divisible.
    g_gameSeeds[6] = 8;
    struct SRun
    {
        const char* what;
        bool general;
        int32_t speed;
        int32_t tries;
        int32_t counter;
        int32_t countdown;
        int32_t attacked;
    };
    // attacked: the platoon attack's relaxed-choice counter, or the general attack's wave counter, after the run.
    const SRun runs[] = {
        {"a strike postpones the platoon attack by 1200 ticks at least", false, 2400, 1, 1, 1200, 0},
        {"the second strike pauses the strikes; the general attack goes on at once", true, 8400, 2, -2, -1, 1},
        {"the platoon attack attacks after its strike", false, 2400, 2, -2, 1200, 1},
        {"the pause counts up", false, 2400, 2, -1, 1200, 2},
        {"the general attack attacks after its strike", true, 8400, 2, -1, -1, 2},
        {"the pause ends", false, 2400, 2, 0, 1200, 3},
        {"a strike postpones by a quarter of the think speed", false, 8000, 3, 1, 2000, 3},
    };
    for (const SRun& run : runs)
    {
        SCOPED_TRACE(run.what);
        if (run.general)
        {
            ai->m_anThinkSpeed[8] = run.speed;
            ai->ThinkGeneralAttack();
            EXPECT_EQ(ai->m_nGeneralAttackCountdown, run.countdown);
            EXPECT_EQ(ai->m_nWaveCounter, run.attacked);
        }
        else
        {
            ai->m_anThinkSpeed[7] = run.speed;
            ai->ThinkPlatoonAttack();
            EXPECT_EQ(ai->m_nAttackCountdown, run.countdown);
            EXPECT_EQ(ai->m_nRelaxedChoiceCounter, run.attacked);
        }
        EXPECT_EQ(static_cast<int32_t>(ai->tries.size()), run.tries);
        EXPECT_EQ(ai->m_nMagicStrikeCounter, run.counter);
    }
    EXPECT_EQ(ai->tries, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(DrawTags(), (std::vector<int32_t>{6885, 7018, 6885}));
    ai->Release();
}

} // namespace
} // namespace attackwavestest
