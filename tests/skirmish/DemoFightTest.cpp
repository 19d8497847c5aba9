// Swordsmen of the development data close in on their enemies: an attack order walks up to a target out of reach,
// and an idle unit walks up to an enemy it sees.
#include "core/CByte3.h"
#include "core/CRefPtr.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/equipment/CWeapon.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CScriptedActive.h"
#include "players/CPlayer.h"
#include "tests/skirmish/DemoUnitsFixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace demoskirmish
{
namespace
{

// An open stretch north of the ridge, between the sides' corners.
constexpr int32_t FightX = 64;
constexpr int32_t FightY = 44;
constexpr int32_t AttackCommand = 12;

class DemoFight : public DemoUnits
{
protected:
    static int32_t CellDistance(CGeneric* a, CGeneric* b)
    {
        return std::max(std::abs(a->GetCellX() - b->GetCellX()), std::abs(a->GetCellY() - b->GetCellY()));
    }
};

// A Swordsman told to attack an enemy far beyond its sword's reach (and its sight) walks up to it and strikes; the
// order runs until the target is gone.
TEST_F(DemoFight, AnAttackOrderWalksUpToATargetOutOfReachAndEndsWithIt)
{
    CMoveable* attacker = PlaceUnit("Swordsman", Side(0), FightX, FightY);
    CMoveable* target = PlaceUnit("Swordsman", Side(1), FightX + 16, FightY);
    ASSERT_NE(attacker, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_GE(CellDistance(attacker, target), 14);
    const uint16_t full = target->GetHitPoints();

    EXPECT_EQ(Order(attacker, AttackCommand, target), 1);
    ASSERT_GE(StepUntil([&] { return target->GetHitPoints() < full; }, 1500), 0)
        << "the attacker stands at " << attacker->GetCellX() << ", " << attacker->GetCellY();
    EXPECT_LE(CellDistance(attacker, target), 2);
    ASSERT_NE(attacker->GetScriptCommand(), nullptr) << "the order runs while the target lives";

    target->KillWithEffect(0);
    EXPECT_GE(StepUntil([&] { return attacker->GetScriptCommand() == nullptr; }, 200), 0);
}

// An attack order at a target the weapon cannot hit (a flyer for the sword) ends without a walk.
TEST_F(DemoFight, AnAttackOrderAtATargetTheWeaponCannotHitEnds)
{
    CMoveable* attacker = PlaceUnit("Swordsman", Side(0), FightX, FightY);
    CMoveable* flyer = PlaceUnit("Gyrocopter", Side(1), FightX + 6, FightY);
    ASSERT_NE(attacker, nullptr);
    ASSERT_NE(flyer, nullptr);
    const int32_t x = attacker->GetCellX();
    const int32_t y = attacker->GetCellY();

    EXPECT_EQ(Order(attacker, AttackCommand, flyer), 1);
    EXPECT_GE(StepUntil([&] { return attacker->GetScriptCommand() == nullptr; }, 100), 0);
    EXPECT_EQ(attacker->GetCellX(), x);
    EXPECT_EQ(attacker->GetCellY(), y);
}

// Two idle Swordsmen of enemy sides a few cells apart see each other, close in and fight.
TEST_F(DemoFight, IdleEnemiesInSightCloseInAndFight)
{
    CMoveable* own = PlaceUnit("Swordsman", Side(0), FightX, FightY);
    CMoveable* enemy = PlaceUnit("Swordsman", Side(1), FightX + 4, FightY + 2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_GE(CellDistance(own, enemy), 3);
    const uint16_t ownFull = own->GetHitPoints();
    const uint16_t enemyFull = enemy->GetHitPoints();

    EXPECT_GE(StepUntil([&] { return own->GetHitPoints() < ownFull && enemy->GetHitPoints() < enemyFull; }, 600), 0)
        << own->GetCellX() << ", " << own->GetCellY() << " and " << enemy->GetCellX() << ", " << enemy->GetCellY();
}

// A Swordsman killed while it aims at its enemy, by each way a unit can be killed, dies as from any other state: it
// leaves the map idle and lets go of its target and its weapon's aim (two that kill each other would otherwise hold
// one another for good).
TEST_F(DemoFight, AUnitKilledWhileAimingDiesIdleAndLetsItsTargetGo)
{
    struct Way
    {
        const char* name;
        std::function<void(CMoveable*)> kill;
    };
    const int32_t lethal[5] = {5000, 0, 0, 0, 0};
    const Way ways[] = {
        {"a missile's hit",
         [&](CMoveable* unit)
         {
             unit->HitByMissile(nullptr, unit->GetPosition(), 0, lethal, nullptr);
         }},
        {"area damage",
         [&](CMoveable* unit)
         {
             unit->Hit(unit->GetPosition(), 0, lethal, 0);
         }},
        {"damage without values",
         [](CMoveable* unit)
         {
             unit->TakeDamage(unit->GetPosition(), 0, nullptr, nullptr);
         }},
        {"a drain",
         [](CMoveable* unit)
         {
             unit->DrainHitPoints(5000);
         }},
    };
    int32_t row = 0;
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        CMoveable* enemy = PlaceUnit("Swordsman", Side(0), FightX, FightY + 4 * row);
        CMoveable* aiming = PlaceUnit("Swordsman", Side(1), FightX + 1, FightY + 4 * row);
        ++row;
        ASSERT_NE(enemy, nullptr);
        ASSERT_NE(aiming, nullptr);
        ASSERT_EQ(Order(aiming, AttackCommand, enemy), 1);
        ASSERT_GE(StepUntil([&] { return aiming->GetState() == CMoveable::StateAttackAim; }, 300), 0);
        CWeapon* weapon = aiming->GetActiveWeapon();
        ASSERT_NE(weapon, nullptr);
        const CRefPtr<CGeneric> heldWeapon(weapon);
        ASSERT_EQ(weapon->GetTarget(), enemy);

        way.kill(aiming);
        StepUntil([] { return false; }, 5);
        EXPECT_EQ(aiming->GetHitPoints(), 0);
        EXPECT_FALSE(aiming->IsActive());
        EXPECT_FALSE(aiming->IsPlaced());
        EXPECT_EQ(aiming->GetState(), CScriptedActive::StateIdle);
        EXPECT_EQ(aiming->attackTarget, nullptr);
        EXPECT_EQ(weapon->GetTarget(), nullptr);
    }
}

// A Mage told to cast at a target far beyond its spell's range walks towards it, stops once it is within range and
// casts from there: Healing (72, range 6) on a wounded Swordsman of its side, and the fire wall (74, range 10) at a
// cell. Without the walk the cast would fail where the Mage stands and its order end at once.
TEST_F(DemoFight, ACastAtATargetBeyondTheRangeWalksUpToTheRangeAndCasts)
{
    struct Case
    {
        int32_t number;
        int32_t range;
    };
    int32_t row = 0;
    for (const Case& c : {Case{72, 6}, Case{74, 10}})
    {
        SCOPED_TRACE(c.number);
        CMoveable* mage = PlaceUnit("Mage", Side(0), FightX, FightY + 6 * row);
        CMoveable* wounded = PlaceUnit("Swordsman", Side(0), FightX + 20, FightY + 6 * row);
        ++row;
        ASSERT_NE(mage, nullptr);
        ASSERT_NE(wounded, nullptr);
        wounded->SetHitPoints(100);
        const int32_t points = mage->GetMagicPoints();
        auto* command = new CCommand(static_cast<uint16_t>(c.number));
        if (c.number == 72)
            command->SetTarget(wounded);
        command->m_pos1 =
            CByte3(static_cast<uint8_t>(wounded->GetCellX() - 1), static_cast<uint8_t>(wounded->GetCellY()), 0);
        command->m_pos2 = CByte3(64, 0, 0);
        EXPECT_EQ(mage->SetCommand(command), 1);
        command->Release();

        ASSERT_GE(StepUntil([&] { return mage->GetMagicPoints() < points; }, 600), 0)
            << "the Mage stands at " << mage->GetCellX() << ", " << mage->GetCellY();
        const int32_t distance = CellDistance(mage, wounded);
        EXPECT_LE(distance, c.range + 1) << "cast from within range";
        EXPECT_GE(distance, c.range - 2) << "cast as soon as it was within range";
        if (c.number == 72)
        {
            EXPECT_GT(wounded->GetHitPoints(), 100);
        }
        EXPECT_GE(StepUntil([&] { return mage->GetScriptCommand() == nullptr; }, 200), 0) << "the order ends";
    }
}

} // namespace
} // namespace demoskirmish
