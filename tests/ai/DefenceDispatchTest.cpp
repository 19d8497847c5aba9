// The platoon upkeep (empty platoons go, neither list stays empty while the other has two), the defence run (fresh
// hits on the side's buildings, sites and unarmed units draw one platoon per attacked spot; which platoons may answer
// and when small ones draw) and the call of a defender when something is lost.
#include "ai/CAIPlatoon.h"
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "objects/CCommand.h"
#include "objects/units/CMoveable.h"
#include "tests/ai/DefenceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace defencedispatchtest
{
namespace
{

constexpr uint32_t Defence = CAIPlayer::TaskPlatoonUpkeep;
constexpr uint32_t Buildings = CAIPlayer::TaskDefendBuildings;
constexpr uint32_t Units = CAIPlayer::TaskDefendUnits;
constexpr uint32_t Everything = Defence | Buildings | Units;
constexpr uint8_t BasePatrolMark = 0xCA;

// A soldier that carries an item.
class Carrier : public platoonfix::Soldier
{
public:
    using Soldier::Soldier;
    CGeneric* GetAttachedObject() override { return this; }
};

class DefenceDispatch : public DefenceFixture
{
protected:
    void SetUp() override
    {
        DefenceFixture::SetUp();
        m_ai->m_dwTaskSwitches = Everything;
    }

    // A platoon of n members filed as offensive or defensive, with its state bit.
    CAIPlatoon* Offensive(int32_t members, int32_t x, int32_t y)
    {
        CAIPlatoon* platoon = PlatoonOf(members, x, y, &m_ai->m_aOffensivePlatoons);
        platoon->SetStateBits(CAIPlatoon::StateOffensive, 1);
        return platoon;
    }
    CAIPlatoon* Defensive(int32_t members, int32_t x, int32_t y)
    {
        CAIPlatoon* platoon = PlatoonOf(members, x, y, &m_ai->m_aDefensivePlatoons);
        platoon->SetStateBits(CAIPlatoon::StateDefensive, 1);
        return platoon;
    }
    // Where the platoon was sent first ("" when nowhere).
    static std::string SentTo(const CAIPlatoon* platoon)
    {
        const std::vector<std::string> recorded = Recorded(platoon);
        return recorded.empty() ? std::string() : recorded[0];
    }
    static std::vector<CAIPlatoon*> Listed(const CAIPlatoonList& list)
    {
        std::vector<CAIPlatoon*> platoons;
        for (const CAIRef<CAIPlatoon>& entry : list)
            platoons.push_back(entry.Get());
        return platoons;
    }
};

// A platoon whose last member left goes at the next upkeep (disposed of, out of its list) unless it is locked;
// entries whose platoon is gone go too. Without the platoon switch nothing is looked at.
TEST_F(DefenceDispatch, UpkeepDropsEmptyPlatoonsUnlessLocked)
{
    m_ai->SetPlatoonsProportions(0, 1); // no side changes
    CAIPlatoon* full = Offensive(2, 10, 10);
    CAIPlatoon* emptied = Offensive(1, 10, 12);
    CAIPlatoon* locked = Offensive(1, 10, 14);
    CAIPlatoon* defensiveEmptied = Defensive(1, 10, 16);
    m_ai->m_aOffensivePlatoons.Add(CAIRef<CAIPlatoon>());
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    for (CAIPlatoon* platoon : {emptied, locked, defensiveEmptied})
        platoon->GetMember(0)->AsMoveable()->SetPlatoon(nullptr, 1);
    ASSERT_EQ(emptied->GetMemberCount(), 0);

    m_ai->m_dwTaskSwitches = Everything;
    m_ai->ThinkPlatoonUpkeep();
    EXPECT_EQ(m_ai->m_aOffensivePlatoons.GetSize(), 4);

    m_ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons;
    m_ai->ThinkPlatoonUpkeep();
    EXPECT_EQ(Listed(m_ai->m_aOffensivePlatoons), (std::vector<CAIPlatoon*>{full, locked}));
    EXPECT_TRUE(Listed(m_ai->m_aDefensivePlatoons).empty());
    EXPECT_FALSE(emptied->IsActive());
    EXPECT_FALSE(defensiveEmptied->IsActive());
    EXPECT_TRUE(locked->IsActive());
    EXPECT_TRUE(full->IsActive());
}

// With both proportions at least 1, an empty list takes the first platoon of the other when that has two or more.
TEST_F(DefenceDispatch, UpkeepKeepsEitherListFromStayingEmpty)
{
    struct SCase
    {
        const char* name;
        int32_t offensive;
        int32_t defensive;
        int32_t offensiveProportion;
        int32_t defensiveProportion;
        // The lists afterwards, as indexes into the offensive platoons made and then the defensive ones.
        std::vector<int32_t> offensiveAfter;
        std::vector<int32_t> defensiveAfter;
    };
    const std::vector<SCase> cases = {
        {"one defensive platoon stays", 0, 1, 1, 1, {}, {0}},
        {"of two defensive platoons the first turns offensive", 0, 2, 1, 1, {0}, {1}},
        {"of two offensive platoons the first turns defensive", 2, 0, 1, 1, {1}, {0}},
        {"one of each stays", 1, 1, 1, 1, {0}, {1}},
        {"a proportion of 0 keeps the lists as they are", 0, 2, 1, 0, {}, {0, 1}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_ai->m_aOffensivePlatoons.SetSize(0);
        m_ai->m_aDefensivePlatoons.SetSize(0);
        m_ai->m_dwTaskSwitches = CAIPlayer::TaskPlatoons;
        m_ai->SetPlatoonsProportions(c.offensiveProportion, c.defensiveProportion);
        std::vector<CAIPlatoon*> made;
        for (int32_t i = 0; i < c.offensive; ++i)
            made.push_back(Offensive(1, 10 + 2 * i, 10));
        for (int32_t i = 0; i < c.defensive; ++i)
            made.push_back(Defensive(1, 10 + 2 * i, 20));
        m_ai->ThinkPlatoonUpkeep();
        std::vector<CAIPlatoon*> offensive;
        std::vector<CAIPlatoon*> defensive;
        for (int32_t i : c.offensiveAfter)
            offensive.push_back(made[static_cast<size_t>(i)]);
        for (int32_t i : c.defensiveAfter)
            defensive.push_back(made[static_cast<size_t>(i)]);
        EXPECT_EQ(Listed(m_ai->m_aOffensivePlatoons), offensive);
        EXPECT_EQ(Listed(m_ai->m_aDefensivePlatoons), defensive);
        // Each platoon's state bit follows its list.
        for (CAIPlatoon* platoon : offensive)
            EXPECT_EQ(platoon->GetState() & (CAIPlatoon::StateOffensive | CAIPlatoon::StateDefensive),
                      CAIPlatoon::StateOffensive);
        for (CAIPlatoon* platoon : defensive)
            EXPECT_EQ(platoon->GetState() & (CAIPlatoon::StateOffensive | CAIPlatoon::StateDefensive),
                      CAIPlatoon::StateDefensive);
    }
}

// Two buildings hit within 8 cells of each other are one spot; a construction site 20 cells away is a second. Each
// platoon answers one spot with a defence call there and back; a third platoon stays. Big platoons draw nothing.
TEST_F(DefenceDispatch, EachAttackedSpotDrawsOnePlatoon)
{
    CAIPlatoon* first = Defensive(3, 20, 40);
    CAIPlatoon* second = Defensive(3, 20, 44);
    CAIPlatoon* third = Defensive(3, 20, 48);
    Hit(Building(30, 30));
    Hit(Building(36, 33)); // 7 cells from the first
    Building(40, 30);      // not hit
    Hit(Building(50, 30, defencefix::KindSite));
    CGame::SetGameTick(1050);
    m_ai->ThinkDefence();
    EXPECT_EQ(Recorded(first), (std::vector<std::string>{At(9, 30, 30), Plain(122), At(9, 20, 40)}));
    EXPECT_EQ(SentTo(second), At(9, 50, 30));
    EXPECT_FALSE(WasSent(third));
    EXPECT_EQ(m_ai->m_nPatrolFlag, 1);
    EXPECT_TRUE(platoonfix::Draws().empty());

    // The hits were taken: the next run finds nothing and lets the patrols go again.
    Forget(first);
    m_ai->ThinkDefence();
    EXPECT_FALSE(WasSent(first));
    EXPECT_EQ(m_ai->m_nPatrolFlag, 0);
}

// Positions are unsigned 1/256 cells: spots on cells 127 and 129 are two cells apart, one spot.
TEST_F(DefenceDispatch, SpotsEitherSideOfCell128AreNear)
{
    CAIPlatoon* first = Defensive(3, 20, 40);
    CAIPlatoon* second = Defensive(3, 20, 44);
    Hit(BuildingAt(127 * 256 + 128, 30 * 256 + 128));
    Hit(BuildingAt(129 * 256 + 128, 30 * 256 + 128));
    m_ai->ThinkDefence();
    EXPECT_TRUE(WasSent(first));
    EXPECT_FALSE(WasSent(second));
}

// A hit raises an alarm while it is at most think speed 5 ticks old, once.
TEST_F(DefenceDispatch, OnlyAFreshHitRaisesAnAlarm)
{
    struct SCase
    {
        int32_t speed;
        uint32_t age;
        bool alarm;
    };
    const std::vector<SCase> cases = {{100, 0, true}, {100, 100, true}, {100, 101, false}, {300, 250, true}};
    CAIPlatoon* defender = Defensive(3, 20, 40);
    CBuilding* building = Building(30, 30);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.age));
        m_ai->SetThinkSpeed(5, c.speed);
        CGame::SetGameTick(1000);
        Hit(building);
        CGame::SetGameTick(1000 + c.age);
        Forget(defender);
        m_ai->ThinkDefence();
        EXPECT_EQ(WasSent(defender), c.alarm);
        EXPECT_EQ(building->GetKeptTarget(), nullptr);
        Forget(defender);
        m_ai->ThinkDefence();
        EXPECT_FALSE(WasSent(defender));
    }
}

// Buildings alarm with their switch, units with theirs, and units carrying an item never; without the defence switch
// nothing alarms.
TEST_F(DefenceDispatch, EachKindOfObjectAlarmsUnderItsSwitch)
{
    struct SCase
    {
        const char* name;
        uint32_t switches;
        const char* hit; // "building", "unit" or "carrier"
        bool alarm;
    };
    const std::vector<SCase> cases = {
        {"a building", Defence | Buildings, "building", true},
        {"a building without its switch", Defence | Units, "building", false},
        {"a unit", Defence | Units, "unit", true},
        {"a unit without its switch", Defence | Buildings, "unit", false},
        {"a unit with an item", Everything, "carrier", false},
        {"without the defence switch", Buildings | Units, "building", false},
    };
    CAIPlatoon* defender = Defensive(3, 20, 40);
    CBuilding* building = Building(30, 30);
    platoonfix::Soldier* unit = Unit("Pikeman", 40, 30);
    auto* carrier = new Carrier(m_side, Type("Pikeman"), 50, 30, 0);
    m_units.push_back(carrier);
    carrier->AddRef();
    (*m_side->GetUnits())->Add(carrier);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (CActive* object : std::vector<CActive*>{building, unit, carrier})
            object->ClearKeptTarget();
        Forget(defender);
        m_ai->m_dwTaskSwitches = c.switches;
        m_ai->m_nPatrolFlag = 1;
        const std::string what = c.hit;
        Hit(what == "building" ? static_cast<CActive*>(building) : what == "unit" ? unit : carrier);
        m_ai->ThinkDefence();
        EXPECT_EQ(WasSent(defender), c.alarm);
        EXPECT_EQ(m_ai->m_nPatrolFlag, c.alarm ? 1 : 0);
    }
}

// Defensive platoons answer while idle or walking a base patrol, offensive ones only while idle and not shielded;
// locked and empty platoons never. Defensive platoons are asked first.
TEST_F(DefenceDispatch, OnlyFreePlatoonsAnswer)
{
    CAIPlatoon* locked = Defensive(3, 10, 40);
    locked->SetStateBits(CAIPlatoon::StateLocked, 1);
    CAIPlatoon* busy = Defensive(3, 10, 42);
    Keep(busy, 9);
    CAIPlatoon* patrolling = Defensive(3, 10, 44);
    Keep(patrolling, 9, BasePatrolMark);
    m_ai->m_aDefensivePlatoons.AddObject(m_ai->MakePlatoon()); // empty
    CAIPlatoon* offensivePatrolling = Offensive(3, 10, 46);
    Keep(offensivePatrolling, 9, BasePatrolMark);
    CAIPlatoon* shielded = Offensive(3, 10, 48);
    CastShield(shielded);
    CAIPlatoon* idle = Offensive(3, 10, 50);
    Hit(Building(30, 10));
    Hit(Building(50, 10));
    Hit(Building(30, 50));
    m_ai->ThinkDefence();
    EXPECT_EQ(SentTo(patrolling), At(9, 30, 10));
    EXPECT_EQ(SentTo(idle), At(9, 50, 10));
    for (CAIPlatoon* platoon : {locked, busy, offensivePatrolling, shielded})
        EXPECT_FALSE(WasSent(platoon));
    EXPECT_EQ(shielded->HasShieldFlag(), 1);
}

// Platoons of one or two members answer when a draw says so (defensive: a multiple of 3, offensive: even); only they
// draw.
TEST_F(DefenceDispatch, SmallPlatoonsAnswerByChance)
{
    struct SCase
    {
        const char* name;
        bool defensiveWins;
        bool offensiveWins;
    };
    const std::vector<SCase> cases = {
        {"both small platoons win", true, true},
        {"the small defensive platoon loses", false, true},
        {"the small offensive platoon loses", true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_ai->m_aOffensivePlatoons.SetSize(0);
        m_ai->m_aDefensivePlatoons.SetSize(0);
        CAIPlatoon* bigDefender = Defensive(3, 10, 40);
        CAIPlatoon* smallDefender = Defensive(1, 10, 42);
        CAIPlatoon* smallAttacker = Offensive(2, 10, 44);
        CAIPlatoon* bigAttacker = Offensive(3, 10, 46);
        const std::vector<std::string> spots = {At(9, 30, 10), At(9, 50, 10), At(9, 30, 50), At(9, 50, 50)};
        Hit(Building(30, 10));
        Hit(Building(50, 10));
        Hit(Building(30, 50));
        Hit(Building(50, 50));
        SeedDraws({{3, c.defensiveWins}, {2, c.offensiveWins}});
        m_ai->ThinkDefence();
        EXPECT_EQ(DrawTags(), (std::vector<int32_t>{6761, 6771}));
        // The spots go in order to the platoons that answer.
        size_t spot = 0;
        EXPECT_EQ(SentTo(bigDefender), spots[spot++]);
        EXPECT_EQ(SentTo(smallDefender), c.defensiveWins ? spots[spot++] : "");
        EXPECT_EQ(SentTo(smallAttacker), c.offensiveWins ? spots[spot++] : "");
        EXPECT_EQ(SentTo(bigAttacker), spots[spot]);
    }
}

// A loss calls the first defensive platoon that may go, else the first offensive one, under the switch of the kind
// of loss; small platoons go when their draw says so.
TEST_F(DefenceDispatch, ALossCallsOneDefender)
{
    struct SCase
    {
        const char* name;
        uint32_t switches;
        int32_t forBuilding;
        int32_t forUnit;
        bool sent;
    };
    const std::vector<SCase> cases = {
        {"a lost building", Defence | Buildings, 1, 0, true},
        {"a lost building without its switch", Defence | Units, 1, 0, false},
        {"a lost unit", Defence | Units, 0, 1, true},
        {"a lost unit without its switch", Defence | Buildings, 0, 1, false},
        {"a bridge alarm of neither kind", Defence, 0, 0, true},
        {"without the defence switch", Buildings | Units, 1, 0, false},
    };
    CAIPlatoon* defender = Defensive(3, 20, 40);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Forget(defender);
        m_ai->m_dwTaskSwitches = c.switches;
        m_ai->SendDefenderTo(30, 31, 0, c.forBuilding, c.forUnit);
        EXPECT_EQ(SentTo(defender), c.sent ? At(9, 30, 31) : "");
    }

    // Small platoons: the defensive one loses its draw, the busy big one may not go, the offensive one wins its draw.
    m_ai->m_dwTaskSwitches = Everything;
    m_ai->m_aDefensivePlatoons.SetSize(0);
    CAIPlatoon* small = Defensive(1, 20, 42);
    CAIPlatoon* busy = Defensive(3, 20, 44);
    Keep(busy, 9);
    CAIPlatoon* shielded = Offensive(3, 20, 46);
    CastShield(shielded);
    CAIPlatoon* attacker = Offensive(2, 20, 48);
    SeedDraws({{3, false}, {2, true}});
    m_ai->SendDefenderTo(30, 31, 0, 1, 0);
    EXPECT_EQ(DrawTags(), (std::vector<int32_t>{6833, 6844}));
    EXPECT_FALSE(WasSent(small));
    EXPECT_FALSE(WasSent(busy));
    EXPECT_FALSE(WasSent(shielded));
    EXPECT_EQ(SentTo(attacker), At(9, 30, 31));

    // A small defensive platoon that wins goes, and nothing else is asked.
    Forget(attacker);
    SeedDraws({{3, true}});
    m_ai->SendDefenderTo(30, 31, 0, 1, 0);
    EXPECT_EQ(DrawTags(), (std::vector<int32_t>{6833}));
    EXPECT_EQ(SentTo(small), At(9, 30, 31));
    EXPECT_FALSE(WasSent(attacker));
}

// The notice of a unit killed reaches the defence: a defender goes where the unit fell.
TEST_F(DefenceDispatch, AUnitLostCallsADefenderThere)
{
    m_ai->m_dwState = CAIPlayer::StateInGame;
    m_ai->m_dwTaskSwitches = Everything | CAIPlayer::TaskReportLosses;
    CAIPlatoon* defender = Defensive(3, 20, 40);
    platoonfix::Soldier* unit = Unit("Pikeman", 40, 41);
    m_ai->OnUnitDestroyed(unit, 1);
    EXPECT_EQ(SentTo(defender), At(9, 40, 41));
}

} // namespace
} // namespace defencedispatchtest
