// What role-playing units' skills do: auras with charge times, reach and magic costs, the equipment they grant,
// frenzy and conversion with their effects, and fight skills that change the unit's shots.
#include "app/state/CGame.h"
#include "core/GameRandom.h"
#include "objects/C411.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/RPGUnitFixture.h"
#include "world/MapVisibility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Sage: strength 10, magic 50, ten skills:
//   0 Ward: always active, on itself (and its own side's class-0 units), charge 30, move speed +7.
//   1 SelfOnly (own side and itself, range 0), 2 NoSelf (own side, range 0), 3 Others (own side, range 2), 4 All
//     (own side and itself, range 2): switchable, move speed +3.
//   5 Burn: 5.0 magic points each time, grants a Charm. 6 Pyre: the same with charge 10, grants an Amulet.
//   7 Rage: frenzy at 100 % for 50 ticks on enemies within 3 cells, shown by a Flash.
//   8 Smite: fight skill, 100 %, +50 % class 0, poison 2, pending value 4, adds a Spark to the shot.
//   9 Crush: fight skill, 100 %, 4 magic points, +30 % class 0, poison ticks limit 8, pending value 5, timed armour
//     10 for 20 ticks.
// "Convert" is a level record of no skill: conversion factor 100 for 30 ticks of class-0 units, shown by a Flash.
// Slash: shot damage 3 and 1 in classes 0 and 1; Puff: no damage at all. Grunts convert at 100. Scout: one skill,
// Veil, always active, camouflaging, setting look bit 4 and giving itself move speed +2.
constexpr const char* kSkillTypes = R"(
category type 5
record "Sage" size 181 @0 0x4300111 @1 "Long" @23 100 @38 50 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @139 10 @161 "Ward" @163 "SelfOnly" @165 "NoSelf" @167 "Others" @169 "All" @171 "Burn" @173 "Pyre" @175 "Rage" @177 "Smite" @179 "Crush"
record "Grunt" size 135 @0 0x300111 @1 "Long" @23 100 @39 100 @40 1 @99 1 1 1 1 1 1 @109 "Drill"
record "Blade" size 64 @0 0x121 @1 "M2" @38 1 @52 "Slash" @56 1 @57 1
record "Slash" size 59 @0 0x10411 @1 "M1" @33 1 @38 3 1 0 0 0
record "Drill" size 260 @19 1 @20 1
record "Charm" size 40 @0 0x21 @1 "M2"
record "Amulet" size 40 @0 0x21 @1 "M2"
record "Flash" size 36 @0 0x1020411 @1 "M2"
record "Puff" size 59 @0 0x10411 @1 "M1" @33 1
record "Spark" size 36 @0 0x20411 @1 "M2"
record "Scout" size 181 @0 0x4300111 @1 "Long" @23 100 @62 "Blade" @99 1 1 1 1 1 1 @109 "Drill" @135 10 @138 20 @161 "Veil"
category type 8
record "Ward" size 63 1 @6 0x111 @11 30 @40 7
category type 8
record "SelfOnly" size 63 0 @6 0x111 @40 3
category type 8
record "NoSelf" size 63 0 @6 0x101 @40 3
category type 8
record "Others" size 63 0 @6 0x101 @12 2 @40 3
category type 8
record "All" size 63 0 @6 0x111 @12 2 @40 3
category type 8
record "Burn" size 63 0 @6 0x111 @8 5 @10 0x40A00000
category type 8
record "Pyre" size 63 0 @6 0x111 @8 6 @10 0x40A00000 @11 10
category type 8
record "Rage" size 63 0 @6 0x104 @8 -1 @12 3 @48 100 @49 50 @51 7
category type 8
record "Smite" size 63 2 @6 100 @8 -1 @9 9 @11 50 @16 2 @23 4
category type 8
record "Crush" size 63 2 @6 100 @7 4 @8 -1 @9 -1 @11 30 @17 8 @23 5 @24 10 10 10 10 10 @29 20
category type 8
record "Veil" size 63 1 @6 0x111 @9 4 @40 2 @61 1
category type 8
record "Convert" size 63 0 @43 100 @44 1 @45 30 @47 7
)";

enum Skill
{
    Ward,
    SelfOnly,
    NoSelf,
    Others,
    All,
    Burn,
    Pyre,
    Rage,
    Smite,
    Crush
};

std::vector<int32_t>& DrawnTags()
{
    static std::vector<int32_t> tags;
    return tags;
}

void RecordDraw(int stream, int32_t tag, int32_t result)
{
    (void)result;
    if (stream == 1)
        DrawnTags().push_back(tag);
}

class RPGSkills : public RPGUnitFixture
{
protected:
    void SetUp() override
    {
        RPGUnitFixture::SetUp();
        StartUnits(kSkillTypes, CGamePlayer::ControlComputer);
        // The skill records name these types by their ids.
        ASSERT_EQ(FindRecordByName("Charm"), 5);
        ASSERT_EQ(FindRecordByName("Amulet"), 6);
        ASSERT_EQ(FindRecordByName("Flash"), 7);
        ASSERT_EQ(FindRecordByName("Spark"), 9);
        // Auras pass over the blocks their side has discovered only.
        ShowWholeWorld(m_world, 0xFFFF, 0);
        DrawnTags().clear();
        SetRandomTraceHook(RecordDraw);
    }
    void TearDown() override
    {
        SetRandomTraceHook(nullptr);
        DrawnTags().clear();
        RPGUnitFixture::TearDown();
    }

    // A placed unit every side sees.
    template <class T>
    T* Place(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        T* unit = RPGUnitFixture::Place<T>(type, owner, x, y);
        if (unit != nullptr)
            unit->SetSeenMask(0xFFFF);
        return unit;
    }

    // One aura step as the world's periodic pass makes it: the units' merged modifiers reset, the skills act, the
    // modifiers applied.
    static void AuraStep(CRPGUnit* unit, std::initializer_list<CMoveable*> others = {})
    {
        unit->ResetModifiers();
        for (CMoveable* other : others)
            other->ResetModifiers();
        unit->SkillAuraStep();
        unit->ApplyModifiers();
        for (CMoveable* other : others)
            other->ApplyModifiers();
    }

    static CMissile* Shot(const char* type, CGeneric* shooter)
    {
        auto* missile = new CMissile();
        EXPECT_EQ(missile->InitFromType(FindRecordByName(type)), 1);
        missile->Init(0, shooter, 0);
        return missile;
    }
};

TEST_F(RPGSkills, AChargedAuraActsOnEveryFourthStepAndStaysInEffectMeanwhile)
{
    auto* sage = Place<CRPGUnit>("Sage", m_red, 10, 10);
    ASSERT_NE(sage, nullptr);
    EXPECT_EQ(sage->GetSkillFlag(Ward), 1) << "a charge time puts the skill in effect at set-up";
    std::vector<int32_t> speeds;
    std::vector<int32_t> charges;
    for (int32_t step = 0; step < 8; ++step)
    {
        AuraStep(sage);
        speeds.push_back(sage->GetMoveSpeed());
        charges.push_back(sage->GetSkillCharge(Ward));
        EXPECT_EQ(sage->GetSkillFlag(Ward), 1);
    }
    EXPECT_EQ(speeds, (std::vector<int32_t>{0, 0, 0, 7, 0, 0, 0, 7}));
    EXPECT_EQ(charges, (std::vector<int32_t>{10, 20, 30, 0, 10, 20, 30, 0}));
}

TEST_F(RPGSkills, AnAuraReachesItsOwnerOnlyWhenAllowedAndOthersOnlyWithARange)
{
    struct Case
    {
        Skill skill;
        int32_t ownSpeed;
        int32_t neighbourSpeed;
    };
    const Case cases[] = {
        {SelfOnly, 3, 0},
        {NoSelf, 0, 0},
        {Others, 0, 3},
        {All, 3, 3},
    };
    int32_t x = 12;
    for (const Case& c : cases)
    {
        auto* sage = Place<CRPGUnit>("Sage", m_red, x, 12);
        auto* neighbour = Place<CMoveable>("Grunt", m_red, x + 1, 12);
        ASSERT_NE(sage, nullptr);
        ASSERT_NE(neighbour, nullptr);
        sage->SetSkillMode(c.skill, 1);
        AuraStep(sage, {neighbour});
        EXPECT_EQ(sage->GetMoveSpeed(), c.ownSpeed) << "skill " << c.skill;
        EXPECT_EQ(neighbour->GetMoveSpeed(), c.neighbourSpeed) << "skill " << c.skill;
        EXPECT_EQ(sage->GetSkillFlag(c.skill), 1);
        // Far apart, so that each case's auras reach only its own units.
        x += 12;
    }
}

TEST_F(RPGSkills, WithoutMagicAGrantedItemStaysOutOfUseUnlessItsSkillIsCharged)
{
    auto* sage = Place<CRPGUnit>("Sage", m_red, 10, 10);
    ASSERT_NE(sage, nullptr);
    sage->SetPlayerCharacter(1);
    sage->SetMagicPoints(0);
    sage->SetSkillMode(Burn, 1);
    sage->SetSkillMode(Pyre, 1);
    CGeneric* charm = sage->GetGrantedItem(Burn);
    CGeneric* amulet = sage->GetGrantedItem(Pyre);
    ASSERT_NE(charm, nullptr);
    ASSERT_NE(amulet, nullptr);
    EXPECT_EQ(charm->GetTypeId(), FindRecordByName("Charm"));
    EXPECT_EQ(amulet->GetTypeId(), FindRecordByName("Amulet"));

    AuraStep(sage);
    AuraStep(sage);
    EXPECT_EQ(sage->IsGrantedItemInactive(Burn), 1);
    EXPECT_EQ(sage->GetSkillFlag(Burn), 0);
    EXPECT_EQ(sage->IsGrantedItemInactive(Pyre), 0) << "the charged skill keeps its item in use";
    EXPECT_EQ(sage->GetMagicPoints(), 0);

    sage->SetMagicPoints(50);
    AuraStep(sage);
    EXPECT_EQ(sage->IsGrantedItemInactive(Burn), 0);
    EXPECT_EQ(sage->GetMagicPoints(), 45) << "only Burn acted: Pyre was charging";
    EXPECT_EQ(sage->GetGrantedItem(Burn), charm) << "the item stays the same while the skill grants it";

    // Granted items come with their skills, never with the character's record.
    sage->UpdateCharacterData(0, 0, 0, 0, 0);
    for (int32_t i = 0; i < sage->GetCharacterData().m_equipment.GetSize(); ++i)
    {
        EXPECT_NE(sage->GetCharacterData().m_equipment[i], FindRecordByName("Charm"));
        EXPECT_NE(sage->GetCharacterData().m_equipment[i], FindRecordByName("Amulet"));
    }

    sage->SetSkillMode(Burn, 0);
    EXPECT_EQ(sage->IsGrantedItemInactive(Burn), 1) << "a switched-off skill's item stays, out of use";
}

TEST_F(RPGSkills, GrantedItemsAndSkillCountersComeBackFromASave)
{
    auto* sage = Place<CRPGUnit>("Sage", m_red, 10, 10);
    ASSERT_NE(sage, nullptr);
    sage->SetMagicPoints(0);
    sage->SetSkillMode(Burn, 1);
    AuraStep(sage);
    sage->SetPlayer(nullptr);
    const std::vector<uint8_t> bytes = SaveObject(sage);
    auto* loaded = dynamic_cast<CRPGUnit*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetGrantedItem(Burn), nullptr);
    EXPECT_EQ(loaded->GetGrantedItem(Burn)->GetTypeId(), FindRecordByName("Charm"));
    EXPECT_EQ(loaded->IsGrantedItemInactive(Burn), 1);
    EXPECT_EQ(loaded->GetSkillCharge(Ward), 10);
    EXPECT_EQ(loaded->GetSkillFlag(Ward), 1);
    const std::vector<uint8_t> again = SaveObject(loaded);
    auto* reloaded = dynamic_cast<CRPGUnit*>(LoadObject(again));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(SaveObject(reloaded), again);
    for (CRPGUnit* object : {loaded, reloaded})
    {
        object->ReleaseHeld(0);
        object->Release();
    }
}

TEST_F(RPGSkills, FrenzyIsShownOnceAndItsTimeStartsAgain)
{
    auto* sage = Place<CRPGUnit>("Sage", m_red, 10, 10);
    auto* enemy = Place<CMoveable>("Grunt", m_blue, 12, 10);
    auto* friendUnit = Place<CMoveable>("Grunt", m_red, 11, 10);
    ASSERT_NE(sage, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(friendUnit, nullptr);
    sage->SetSkillMode(Rage, 1);
    AuraStep(sage, {enemy, friendUnit});
    EXPECT_EQ(DrawnTags(), (std::vector<int32_t>{5861}));
    CGeneric* shown = enemy->GetFrenzyEffect();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(enemy->frenzyTicks, 50);
    EXPECT_EQ(friendUnit->GetFrenzyEffect(), nullptr) << "the aura reaches enemies only";

    enemy->frenzyTicks = 5;
    AuraStep(sage, {enemy, friendUnit});
    EXPECT_EQ(enemy->frenzyTicks, 50);
    EXPECT_EQ(enemy->GetFrenzyEffect(), shown) << "no second effect";
}

TEST_F(RPGSkills, ConversionTakesUnitsOfTheClassesItNamesThatAreNotProtected)
{
    const CParRecord* convert = GetParamRecord(FindRecordByName("Convert"));
    ASSERT_NE(convert, nullptr);
    auto* sage = Place<CRPGUnit>("Sage", m_red, 10, 10);
    auto* enemy = Place<CMoveable>("Grunt", m_blue, 12, 10);
    auto* own = Place<CMoveable>("Grunt", m_red, 11, 10);
    ASSERT_NE(sage, nullptr);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(own, nullptr);
    sage->ApplySkillToUnit(own, convert);
    EXPECT_TRUE(DrawnTags().empty()) << "a unit of the same side draws nothing";
    sage->ApplySkillToUnit(enemy, convert);
    EXPECT_EQ(DrawnTags(), (std::vector<int32_t>{5849}));
    EXPECT_EQ(enemy->GetConversionTicks(), 30);
    EXPECT_NE(enemy->GetConversionEffect(), nullptr);
}

TEST_F(RPGSkills, FightSkillsThatFireAddUpInTheShot)
{
    struct Case
    {
        int32_t magic;
        std::vector<int32_t> tags;
        int32_t lastSkill;
        int32_t magicAfter;
        int32_t damage0;
        int32_t poisonTicks;
        int32_t pending;
        int32_t armourTicks;
    };
    // Strength 10 over the shot's 3 + 1: 7.5 and 2.5, halves going down. Both skills: 7 + 80 % = 12, Smite alone:
    // 7 + 50 % = 10; then the shot's own 3.
    const Case cases[] = {
        {10, {6044, 6044}, Crush, 6, 15, 8, 9, 20},
        {2, {6044}, Smite, 2, 13, 0, 4, 0},
    };
    int32_t x = 10;
    for (const Case& c : cases)
    {
        auto* sage = Place<CRPGUnit>("Sage", m_red, x, 10);
        x += 3;
        ASSERT_NE(sage, nullptr);
        ASSERT_EQ(sage->GetStrength(), 10);
        sage->SetSkillMode(Smite, 1);
        sage->SetSkillMode(Crush, 1);
        sage->SetMagicPoints(c.magic);
        DrawnTags().clear();
        CMissile* shot = Shot("Slash", sage);
        EXPECT_EQ(DrawnTags(), c.tags) << "magic " << c.magic;
        EXPECT_EQ(sage->GetLastFightSkill(), c.lastSkill);
        EXPECT_EQ(sage->GetMagicPoints(), c.magicAfter);
        EXPECT_EQ(shot->m_anDamage[0], c.damage0);
        EXPECT_EQ(shot->m_anDamage[1], 3);
        EXPECT_EQ(shot->m_nPoison, 2);
        EXPECT_EQ(shot->m_nPoisonTicks, c.poisonTicks);
        EXPECT_EQ(shot->m_impactTypes, (std::vector<int32_t>{FindRecordByName("Spark")}));
        EXPECT_EQ(sage->timedArmourTicks, c.armourTicks);
        EXPECT_EQ(sage->TakePendingSkillValue(), c.pending);
        EXPECT_EQ(sage->TakePendingSkillValue(), 0) << "the value is taken once";
        shot->Release();
    }
}

TEST_F(RPGSkills, ACamouflageSkillLetsTheUnitCamouflageSetsItsLookAndRestsOnTowerDuty)
{
    auto* scout = Place<CRPGUnit>("Scout", m_red, 10, 10);
    auto* sage = Place<CRPGUnit>("Sage", m_red, 14, 10);
    ASSERT_NE(scout, nullptr);
    ASSERT_NE(sage, nullptr);
    EXPECT_EQ(scout->CanCamouflage(), 1);
    EXPECT_EQ(scout->GetStateFlags() & 4, 4);
    EXPECT_EQ(sage->CanCamouflage(), 0) << "neither its type nor its skills let it";

    AuraStep(scout);
    EXPECT_EQ(scout->GetMoveSpeed(), 2);
    // On tower duty the camouflage skills rest.
    scout->m_dwMoveFlags |= CMoveable::MoveTowerUnit;
    AuraStep(scout);
    EXPECT_EQ(scout->GetMoveSpeed(), 0);
    scout->m_dwMoveFlags &= ~CMoveable::MoveTowerUnit;
}

TEST_F(RPGSkills, AShotWithoutDamageValuesGivesNoDamageWhateverTheStrength)
{
    auto* sage = Place<CRPGUnit>("Sage", m_red, 10, 10);
    ASSERT_NE(sage, nullptr);
    sage->SetSkillMode(Smite, 1);
    CMissile* shot = Shot("Puff", sage);
    for (int32_t i = 0; i < CMissile::DamageKinds; ++i)
        EXPECT_EQ(shot->m_anDamage[i], 0) << "class " << i;
    shot->Release();
}

} // namespace
