// What changes a unit for a while or for good: the auras of one refresh merged into its modifiers, its protection
// from type, items and percents, the poison protection, hit-point drains and the timed states' starters.
#include "objects/CParRecord.h"
#include "objects/equipment/CArmourItem.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/UnitFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// "Guard": 30 hit points, protection 40 against kind 0 and 90 against kind 1; its death animation (69) runs frames
// 20 to 23. "Plate" adds 20 protection against kind 0 (a sum); "Crest" 30 against kind 0 as a maximum that also
// counts for the second set; "Rim" 10 against kind 0 as a maximum.
constexpr const char* kModifierTypes = R"(
category type 5
record "Guard" size 135 @0 0x300111 @1 "GuardMesh" @23 30 @25 40 90 @99 1 1 1 1 1 1 @109 "GuardAnim"
record "GuardAnim" size 260 @19 1 @20 1 @157 20 @158 23 @159 20 @160 23 @161 20 @162 23 @163 20 @164 23
record "Plate" size 50 @0 0x421 @1 "M2" @37 0 @39 20
record "Crest" size 50 @0 0x421 @1 "M2" @37 3 @39 30
record "Rim" size 50 @0 0x421 @1 "M2" @37 2 @39 10
record "Cheer" size 37 @0 0x21 @1 "M2" @24 -1
record "Gloom" size 37 @0 0x21 @1 "M2" @24 -1
category race 0 type 10
record "Signers" size 46 @0 "Signers" 0 @32 "Cheer" @34 "Gloom"
)";

// Builds a record of AuraValues words that is neutral except for one field, so a test sees the
// effect of that field alone. The field must be a valid index, because a negative one would turn
// into a huge size_t; callers with no aura to give must skip the call.
std::vector<int32_t> Aura(int32_t field, int32_t value)
{
    std::vector<int32_t> record(CMoveable::AuraValues, 0);
    // The poison effect starts at -1 where the other words start at 0. It is written before the
    // requested field, so a caller may still set the poison effect itself.
    record[CMoveable::AuraPoisonEffect] = -1;
    record[static_cast<size_t>(field)] = value;
    return record;
}

} // namespace

// Puts "Guard" units on open ground and dresses them with items from the type text above. The
// units belong to the base fixture, which takes them off the map and releases them in its
// TearDown.
class UnitModifiers : public UnitFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: SetUpUnits registers its mesh and loads its records on
        // top of it, and OpenGround needs the world that SetUpUnits creates.
        UnitFixture::SetUp();
        SetUpUnits("GuardMesh", 30, kModifierTypes);
        OpenGround();
    }
    // Returns null when the unit could not be made, so tests check the pointer before they use it.
    // A refused placement is recorded as a failure, but the unit is still returned.
    CMoveable* PlacedGuard(int32_t x = 10, int32_t y = 10)
    {
        CMoveable* unit = MakeUnit("Guard");
        if (unit != nullptr)
        {
            EXPECT_EQ(unit->CreatePos(x, y, 0, 0, 0, 0), 1);
        }
        return unit;
    }
    // Returns void because a fatal gtest assertion needs that. A failed ASSERT leaves only this
    // helper; the failure is recorded and the calling test carries on.
    static void Wear(CMoveable* unit, const char* type)
    {
        ASSERT_GE(unit->AddEquipmentFromType(FindRecordByName(type), 1, 0, 0, 0, nullptr), 0) << type;
    }
};

TEST_F(UnitModifiers, AurasOfOneRefreshMergeFieldByField)
{
    struct Case
    {
        std::vector<int32_t> speeds;
        int32_t expected;
    };
    // Gains and losses are kept apart: the largest positive value and the lowest negative one
    // survive, and the result is their sum. {5, -20, 10} shows it: 10 and -20 give -10, while a
    // plain sum of all three would give -5. With one sign only, the strongest counts, so {20, 10}
    // stays 20 and not 30.
    const Case cases[] = {
        {{20, 10}, 20}, {{20, -10}, 10}, {{-20, -10}, -20}, {{0, -10}, -10}, {{0, 10}, 10},
        {{-10, 10}, 0},  {{7}, 7},       {{-7}, -7},        {{}, 0},         {{5, -20, 10}, -10},
    };
    CMoveable* unit = PlacedGuard();
    ASSERT_NE(unit, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        unit->ResetModifiers();
        for (const int32_t speed : c.speeds)
            unit->AccumulateModifiers(nullptr, Aura(CMoveable::AuraMoveSpeed, speed).data());
        unit->ApplyModifiers();
        EXPECT_EQ(unit->GetMoveSpeed(), c.expected);
    }
    // The next refresh without any aura undoes what the last one applied.
    unit->ResetModifiers();
    unit->ApplyModifiers();
    EXPECT_EQ(unit->GetMoveSpeed(), 0);
}

// The side's race names the signs: "Cheer" while an aura does the unit good, "Gloom" while one harms it.
TEST_F(UnitModifiers, TheSidesAuraSignsAreCarriedOnlyWhileARefreshBringsTheirKind)
{
    struct Case
    {
        int32_t field;
        int32_t value;
        bool cheer;
        bool gloom;
    };
    // The rows run in order on one unit, so each starts with the signs the row before left behind.
    // The second row would show a sign added twice, and the third that the old sign goes when the
    // other kind arrives.
    const Case cases[] = {
        {CMoveable::AuraHPPercent, 10, true, false},
        {CMoveable::AuraHPPercent, 20, true, false}, // carried still, not twice
        {CMoveable::AuraHPPercent, -10, false, true},
        {CMoveable::AuraReloadAdd, -4, true, false}, // fewer reload ticks are good
        {CMoveable::AuraMoveSpeed, 10, false, true}, // and a larger move value is harmful
        {-1, 0, false, false},                       // no aura this refresh
    };
    ASSERT_EQ(m_player->GetAuraSignType(0), FindRecordByName("Cheer"));
    ASSERT_EQ(m_player->GetAuraSignType(1), FindRecordByName("Gloom"));
    CMoveable* unit = PlacedGuard();
    ASSERT_NE(unit, nullptr);
    // Counts the matching items instead of stopping at the first, so that a duplicated sign shows
    // up as 2.
    const auto carried = [unit](const char* type)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < unit->GetEquipmentCount(); ++i)
            count += unit->GetEquipment(i)->GetTypeId() == FindRecordByName(type) ? 1 : 0;
        return count;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        unit->ResetModifiers();
        // The last row has field -1: nothing is accumulated, and the refresh is only a reset
        // followed by an apply, which must remove the remaining sign.
        if (c.field >= 0)
            unit->AccumulateModifiers(nullptr, Aura(c.field, c.value).data());
        unit->ApplyModifiers();
        EXPECT_EQ(carried("Cheer"), c.cheer ? 1 : 0);
        EXPECT_EQ(carried("Gloom"), c.gloom ? 1 : 0);
    }
}

TEST_F(UnitModifiers, OneAuraAppliesEveryValueUnchangedAndTheResetTakesThemBack)
{
    CMoveable* unit = PlacedGuard();
    ASSERT_NE(unit, nullptr);
    // Read before any aura is applied, as the base for both the raised maximum and the check after
    // the reset.
    const int32_t maximum = unit->GetMaxHitPoints();
    std::vector<int32_t> record = Aura(CMoveable::AuraHPPercent, 50);
    // The armour percents lie one word per damage kind from AuraArmourPercent on, so + 1 addresses
    // kind 1.
    record[CMoveable::AuraArmourPercent + 1] = 10;
    record[CMoveable::AuraPoisonArmour] = 30;
    record[CMoveable::AuraReloadAdd] = 4;
    record[CMoveable::AuraPingMissile] = 25;
    record[CMoveable::AuraVisibility] = 3;
    unit->ResetModifiers();
    unit->AccumulateModifiers(nullptr, record.data());
    EXPECT_EQ(unit->HasAuraBeneficial(), 1);
    // More reload ticks are harmful.
    EXPECT_EQ(unit->HasAuraHarmful(), 1);
    unit->ApplyModifiers();
    // Half is added in whole numbers: a maximum of 30 becomes 30 + 15 = 45.
    EXPECT_EQ(unit->GetMaxHitPoints(), maximum + maximum / 2);
    EXPECT_EQ(unit->GetArmourPercent(1), 10);
    EXPECT_EQ(unit->GetPoissonArmour(), 30);
    EXPECT_EQ(unit->GetReloadAdd(), 4);
    EXPECT_EQ(unit->GetVisibilityLowRange(), 3);

    // No ApplyModifiers follows here: the reset alone has to bring the getters below back to their
    // base values.
    unit->ResetModifiers();
    EXPECT_EQ(unit->GetMaxHitPoints(), maximum);
    EXPECT_EQ(unit->GetArmourPercent(1), 0);
    EXPECT_EQ(unit->GetPoissonArmour(), 0);
    EXPECT_EQ(unit->GetReloadAdd(), 0);
    // One roll proves nothing about a chance of 25, so the ping value is checked only here, where
    // the chance is 0 again and the roll must fail.
    EXPECT_EQ(unit->RollPingMissile(), 0);
}

TEST_F(UnitModifiers, ResistanceCombinesTypeItemsAndPercents)
{
    struct Case
    {
        const char* items[2];
        int32_t kind;
        int32_t percent;
        int32_t timedPercent;
        int32_t expected;
    };
    // The type's value and the items' share are added first; then both percents, summed, are taken
    // of that total, and the result is held within 0 to 100. In the first row 50 - 10 = 40 percent
    // of 60 is 24, which gives 84; applying the percents one after the other would give 81.
    const Case cases[] = {
        {{"Plate", nullptr}, 0, 50, -10, 84},  // (40 + 20) + 60 x 40 / 100
        {{nullptr, nullptr}, 1, 50, 0, 100},   // 90 + 45, limited
        {{nullptr, nullptr}, 0, -100, 0, 0},   // nothing left
        {{nullptr, nullptr}, 0, -15, 0, 34},   // 40 - 6
        {{"Plate", "Crest"}, 0, 0, 0, 70},     // the larger of the sum 20 and the maximum 30
        {{"Rim", "Crest"}, 0, 0, 0, 70},       // maxima: 30
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Each case gets a fresh guard, so items and percents from earlier rows cannot add up.
        CMoveable* unit = PlacedGuard();
        ASSERT_NE(unit, nullptr);
        for (const char* item : c.items)
        {
            if (item != nullptr)
                Wear(unit, item);
        }
        int32_t percents[CMoveable::DamageKinds] = {};
        int32_t timed[CMoveable::DamageKinds] = {};
        percents[c.kind] = c.percent;
        timed[c.kind] = c.timedPercent;
        unit->SetArmourPercent(percents);
        unit->SetTimedArmour(timed, 100);
        EXPECT_EQ(unit->GetResistance(c.kind), c.expected);
        // Takes the guard off the map so the next case can place its own on the same cell; its
        // release is still left to the fixture.
        unit->UnregisterNet(0);
    }
}

// "Crest" counts in both sets, "Plate" only in the first. After the removal the first set has to
// be worked out again from the items left: subtracting Crest's 30 from the combined 30 would leave
// 0, not Plate's 20.
TEST_F(UnitModifiers, SecondProtectionSetComesFromFlaggedItemsAndGoesWithThem)
{
    CMoveable* unit = PlacedGuard();
    ASSERT_NE(unit, nullptr);
    Wear(unit, "Plate");
    Wear(unit, "Crest");
    EXPECT_EQ(unit->GetItemArmour2(0), 30);
    EXPECT_EQ(unit->m_anItemArmour[0], 30);
    unit->RemoveEquipmentAt(unit->FindEquipmentByType(FindRecordByName("Crest")));
    EXPECT_EQ(unit->GetItemArmour2(0), 0);
    EXPECT_EQ(unit->m_anItemArmour[0], 20);
}

// The setter returns the value it stored, not the one asked for: 150 comes back as 100 and -5 as
// 0. The unit needs no place on the map for this.
TEST_F(UnitModifiers, PoisonProtectionStaysWithinItsRange)
{
    CMoveable* unit = MakeUnit("Guard");
    ASSERT_NE(unit, nullptr);
    const std::pair<int32_t, int32_t> cases[] = {{150, 100}, {-5, 0}, {40, 40}, {100, 100}, {0, 0}};
    for (const auto& [asked, stored] : cases)
    {
        EXPECT_EQ(unit->SetPoissonArmour(asked), stored) << asked;
        EXPECT_EQ(unit->GetPoissonArmour(), stored) << asked;
    }
}

// DrainHitPoints returns null while the unit is not killed and the unit itself when the drain
// kills it.
TEST_F(UnitModifiers, DrainKillsWithTheOverkillAndSparesWhileHitPointsRemain)
{
    CMoveable* unit = PlacedGuard();
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->GetHitPoints(), 30);
    EXPECT_EQ(unit->DrainHitPoints(10), nullptr);
    EXPECT_EQ(unit->GetHitPoints(), 20);
    // Back to full, so that the overkill below is 100 - 30 = 70; from the 20 left by the first
    // drain it would be 80.
    unit->SetHitPoints(30);
    EXPECT_EQ(unit->DrainHitPoints(100), unit);
    EXPECT_FALSE(unit->IsActive());
    // The death animation carries the overkill.
    EXPECT_EQ(unit->shotsLeft, 70);

    // A unit off the map is not killed by a drain.
    CMoveable* away = MakeUnit("Guard");
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(away->DrainHitPoints(100), nullptr);
    // The hit points stop at 0 instead of going down to -70, and the null result above tells the
    // caller that no death took place.
    EXPECT_EQ(away->GetHitPoints(), 0);
}

// The hit points go 30, 20, 25, and then -40 exceeds the 25 left, so the unit dies. The call
// returns 1 in that case too, so its result does not tell whether the unit survived.
TEST_F(UnitModifiers, NegativeAdditionsThatWouldKillBecomeDrains)
{
    CMoveable* unit = PlacedGuard();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->AddHitPointsCuring(-10, 0), 1);
    EXPECT_EQ(unit->GetHitPoints(), 20);
    EXPECT_EQ(unit->AddHitPointsCuring(5, 1), 1);
    EXPECT_EQ(unit->GetHitPoints(), 25);
    EXPECT_EQ(unit->AddHitPointsCuring(-40, 0), 1);
    EXPECT_FALSE(unit->IsActive());
}

// Most of the state is copied, but the life-end effect is moved: the old unit is left with -1, so
// only the replacement still carries it.
TEST_F(UnitModifiers, TimedStatesStartWithTheirSourceAndPassToAReplacement)
{
    CMoveable* unit = PlacedGuard(10, 10);
    CMoveable* source = PlacedGuard(12, 10);
    CMoveable* replacement = PlacedGuard(14, 10);
    ASSERT_NE(replacement, nullptr);
    unit->StartLimitedLife(40, source);
    unit->StartParalysis(7, source);
    unit->SetLifeEndEffectType(3);
    unit->SetMaster(source);
    EXPECT_EQ(unit->HasLimitedLife(), 1);
    EXPECT_EQ(unit->GetLimitedLifeTotal(), 40);
    // Having a master together with a limited life does not count as a conversion, neither here
    // nor on the replacement.
    EXPECT_EQ(unit->HasConversion(), 0);

    replacement->CopyTimedStates(unit);
    EXPECT_EQ(replacement->GetLifeTicks(), 40);
    EXPECT_EQ(replacement->paralysisTicks, 7);
    EXPECT_EQ(replacement->lifeEndEffectType, 3);
    EXPECT_EQ(unit->lifeEndEffectType, -1);
    EXPECT_EQ(replacement->GetMaster(), source);
    EXPECT_EQ(replacement->timedStateSource, source);
    EXPECT_EQ(replacement->HasConversion(), 0);
}

// Only the two certain ends are tested, no chance and 100, so the outcome does not depend on the
// random numbers drawn.
TEST_F(UnitModifiers, PingMissileRollsOnlyWithAChance)
{
    CMoveable* unit = MakeUnit("Guard");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->RollPingMissile(), 0);
    unit->SetPingMissileProbability(100);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(unit->RollPingMissile(), 1);
}
