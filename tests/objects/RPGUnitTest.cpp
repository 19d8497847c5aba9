// Role-playing units: the unit built from its record and written back, its derived values, experience from the
// damage it dealt, the level table and bought statuses; and the merchant's stock and prices.
#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "objects/CMoveable.h"
#include "objects/CParRecord.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CRPGUnit.h"
#include "objects/units/CShopUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "tests/objects/RPGUnitFixture.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Hero: 100 hit points, armour 10 20 30 96 0, magic 40, strength 10, capacity 20 (+ strength / 2), the Sword (shot
// damage 3 and 1 in classes 0 and 1), three experience levels (0, 100, 300) giving 2 status and 1 skill point each,
// a hit-point status (+25 for 1 point) and a strength status (+4 for 2 points). Grunts give 40 experience.
constexpr const char* kHeroTypes = R"(
category type 5
record "Hero" size 181 @0 0x4300111 @1 "Long" @23 100 @25 10 20 30 96 0 @38 40 @62 "Sword" @99 1 1 1 1 1 1 @109 "Fight" @135 10 @138 20 @151 "Lvl0" @153 "Hp0" @159 "St0"
record "Grunt" size 135 @0 0x300111 @1 "Long" @23 100 @49 40 @99 1 1 1 1 1 1 @109 "Fight"
record "Merchant" size 136 @0 0x8300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Fight"
record "Sword" size 64 @0 0x121 @1 "M2" @38 1 @52 "Cut" @56 1 @57 1
record "Axe" size 64 @0 0x121 @1 "M2" @25 1 @38 1 @52 "Cut" @56 1 @57 1
record "Cut" size 59 @0 0x10411 @1 "M1" @33 1 @38 3 1 0 0 0
record "Fight" size 260 @19 1 @20 1
record "Rock" size 77 @0 0x44040211 @1 "M1" @61 10 @62 1 @63 50
record "Potion" size 68 @0 0x14040211 @1 "M1" @61 100 @62 2 @63 1
category type 8
record "Lvl0" size 4 0 0 0 0
record "Lvl1" size 4 100 2 1 0
record "Lvl2" size 4 300 2 1 0
category type 8
record "Hp0" size 2 0 0
record "Hp1" size 2 1 25
category type 8
record "St0" size 2 0 0
record "St1" size 2 2 4
)";

// The units here are Heroes, Grunts and a Merchant taken from the type text above. Both players
// are human-controlled, so no computer player stands behind the blue units that serve as victims.
class RPGUnits : public RPGUnitFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because StartUnits registers a mesh, loads the types
        // and adds the world and players on top of it. TearDown is inherited and releases whatever
        // Place recorded.
        RPGUnitFixture::SetUp();
        StartUnits(kHeroTypes, CGamePlayer::ControlHuman);
    }
};

TEST_F(RPGUnits, APlacedUnitBuildsItsCharacterFromItsTypeAndDerivesItsValues)
{
    auto* hero = Place<CRPGUnit>("Hero", m_red, 10, 10);
    // This is a reference to the unit's live record, so the later expectations see the changes
    // made through the unit without fetching it again.
    const CRPGCharacterData& data = hero->GetCharacterData();
    ASSERT_FALSE(data.m_id == CGuid());
    EXPECT_EQ(data.m_typeId, FindRecordByName("Hero"));
    EXPECT_EQ(hero->GetMaxHitPoints(), 100);
    EXPECT_EQ(hero->GetHitPoints(), 100);
    EXPECT_EQ(hero->GetMaxMagicPoints(), 40);
    EXPECT_EQ(hero->GetStrength(), 10);
    // Capacity 20 from the type plus half of strength 10 gives 25, the limit the overweight step
    // below runs into.
    EXPECT_EQ(hero->GetMaxInventoryWeight(), 25);
    EXPECT_EQ(hero->GetResistance(1), 20);
    EXPECT_EQ(hero->GetResistance(3), 95) << "armour above 95 reads 95";

    // Strength 10 over the shot's {3, 1, 0, 0, 0}: shares 7.5 -> 7 and 2.5 -> 2 (a half rounds down).
    int32_t damage[5] = {};
    ASSERT_EQ(hero->GetWeaponDamage(damage, 1), 1);
    // The shares are added to the shot's own values: 3 + 7 = 10 in class 0 and 1 + 2 = 3 in class
    // 1. Classes where the shot has 0 get no share of the strength.
    EXPECT_EQ(std::vector<int32_t>(damage, damage + 5), (std::vector<int32_t>{10, 3, 0, 0, 0}));
    int32_t sum = 0;
    // The start value of -1 makes the expected 0 a value the call has written, not one left over
    // from the declaration.
    int32_t weaponSum = -1;
    hero->GetWeaponDamageSum(sum, weaponSum, 1);
    EXPECT_EQ(sum, 50);
    EXPECT_EQ(weaponSum, 0);

    // Magic: a delta past 31767 stops there; a unit without base magic answers 0 and keeps it.
    EXPECT_EQ(hero->AdjustMagicBase(40000), 1);
    EXPECT_EQ(hero->GetCharacterData().MaxMagic(), CRPGUnit::MaxMagicBase);
    // MaxMagic() hands out a reference into the record, which lets the test zero the base directly
    // and reach the case of a unit without magic.
    hero->GetCharacterData().MaxMagic() = 0;
    EXPECT_EQ(hero->AdjustMagicBase(5), 0);
    EXPECT_EQ(hero->GetCharacterData().MaxMagic(), 0);

    // Overweight: a Rock of weight 50 against a capacity of 25 doubles the move ticks.
    EXPECT_EQ(hero->GetMoveTicks(8), 8);
    // The Rock goes straight into the character's artefact list, so UpdateWeight follows to bring
    // the carried weight up to date before it and the move ticks are read.
    hero->GetCharacterData().m_artefacts.Add(FindRecordByName("Rock"));
    hero->UpdateWeight();
    EXPECT_EQ(hero->GetInventoryWeight(), 50);
    EXPECT_EQ(hero->GetMoveTicks(8), 16);

    // Strength added by items counts only in class 0 and never takes it below 1.
    const int32_t drop[5] = {-50, -3, 0, 0, 0};
    hero->AddDamageAddAll(drop);
    // 10 - 50 would leave -40, and the floor of 1 applies instead.
    EXPECT_EQ(hero->GetCharacterData().Strength(), 1);
}

// Strength is split in proportion to the shot's damage values. When they add up to 0 there is no
// proportion to split by, and the result has to be zero in the five classes, not the bare
// strength.
TEST_F(RPGUnits, WeaponValuesOfZeroGiveNoDamageWhateverTheStrength)
{
    CParRecord* cut = CParamDatabase::Instance().GetRecord(FindRecordByName("Cut"));
    // Fields 38 to 42 of the shot's record are its five damage classes. The record is shared by
    // type and is changed in place before the hero is placed; the next test's SetUp loads the type
    // text again.
    for (int32_t kind = 0; kind < 5; ++kind)
        cut->SetInt(38 + kind, 0);
    auto* hero = Place<CRPGUnit>("Hero", m_red, 10, 10);
    // The array is filled with ones so that the zeros expected below must come from the call.
    int32_t damage[5] = {1, 1, 1, 1, 1};
    hero->GetWeaponDamage(damage, 1);
    EXPECT_EQ(std::vector<int32_t>(damage, damage + 5), std::vector<int32_t>(5, 0));
}

// Follows one hero through the level table and then spends what it earned. The later steps build
// on the points left by the earlier ones, so their order matters.
TEST_F(RPGUnits, ExperienceRisesThroughTheLevelsAndStopsAtTheLast)
{
    auto* hero = Place<CRPGUnit>("Hero", m_red, 10, 10);
    const CRPGCharacterData& data = hero->GetCharacterData();
    // 150 lies between the requirements 100 and 300, so the hero reaches level 1, collects that
    // level's 2 status points and 1 skill point, and next needs 300.
    hero->AddExperience(150);
    EXPECT_EQ(data.m_nLevel, 1);
    EXPECT_EQ(data.m_nStatusPoints, 2);
    EXPECT_EQ(data.m_nSkillPoints, 1);
    EXPECT_EQ(hero->GetNextLevelExperience(), 300);
    // Level 2 is the last record. The surplus is cut to its requirement of 300, which also stays
    // the answer for the next level, and the status points rise from 2 to 4.
    hero->AddExperience(100000);
    EXPECT_EQ(data.m_nLevel, 2);
    EXPECT_EQ(data.m_dExperience, 300.0) << "the last level caps the experience";
    EXPECT_EQ(hero->GetNextLevelExperience(), 300);

    // Buying: the hit-point status costs 1 and adds 25 to the base and the unit; lowering refunds it.
    EXPECT_EQ(hero->RaiseLowerStatus(1, 0), 1);
    EXPECT_EQ(data.m_nStatusPoints, 3);
    EXPECT_EQ(data.MaxHP(), 125);
    EXPECT_EQ(hero->GetMaxHitPoints(), 125);
    EXPECT_EQ(hero->RaiseLowerStatus(1, 0), 0) << "no further record";
    EXPECT_EQ(hero->RaiseLowerStatus(0, 0), 1);
    EXPECT_EQ(data.MaxHP(), 100);
    EXPECT_EQ(data.m_nStatusPoints, 4);
    EXPECT_EQ(hero->RaiseLowerStatus(1, 1), 0) << "a status without records";
    // With 4 points back in hand, the automatic spending buys the hit-point status for 1 and the
    // strength status for 2. One point remains because both tables are then at their last record.
    // Strength goes from 10 to 14.
    hero->SpendPointsAutomatically();
    EXPECT_EQ(data.m_anStatusLevel[0], 1);
    // Strength is status 3: the type names the first status table at field 153 and the tables lie
    // two fields apart, so field 159 is the fourth.
    EXPECT_EQ(data.m_anStatusLevel[3], 1);
    EXPECT_EQ(data.Strength(), 14);
    EXPECT_EQ(data.m_nStatusPoints, 1);
}

// Experience is logged per attacker while the victim lives and paid out at its death. The share is
// the part of the victim's maximum hit points taken, times the 40 experience a Grunt gives.
TEST_F(RPGUnits, EveryUnitThatHurtAVictimIsPaidItsShareWhenItDies)
{
    g_bRPGGame = 1;
    auto* first = Place<CRPGUnit>("Hero", m_red, 10, 10);
    auto* second = Place<CRPGUnit>("Hero", m_red, 11, 10);
    auto* ally = Place<CMoveable>("Grunt", m_red, 12, 12);
    auto* grunt = Place<CMoveable>("Grunt", m_blue, 12, 10);
    grunt->SetHitPoints(70);
    // The second argument is the victim's hit points before the hit; those after it are read from
    // the victim, so SetHitPoints comes first. From 100 to 70 is 30 %, worth 12.
    first->OnDamageDealt(grunt, 100);
    // A hit reported with hit points before above the last logged ones counts from the logged ones.
    grunt->SetHitPoints(20);
    second->OnDamageDealt(grunt, 70);
    // The first hero last logged the grunt at 70, so this hit counts 70 - 20 = 50 points, worth
    // 20, and not the 80 points the reported 100 would suggest. The log is the hero's own: the
    // second hero's hit over the same stretch does not shorten it.
    first->OnDamageDealt(grunt, 100);
    ally->SetHitPoints(50);
    first->OnDamageDealt(ally, 100);
    // The size of 1 also shows that both hits on the grunt were gathered in a single entry.
    ASSERT_EQ(first->GetDamageLog().size(), 1u) << "an ally earns nothing";
    EXPECT_DOUBLE_EQ(first->GetDamageLog()[0].experience, 12.0 + 20.0);
    EXPECT_DOUBLE_EQ(second->GetDamageLog()[0].experience, 20.0);

    grunt->SetHitPoints(0);
    // The killer's call settles the logs of both heroes: the second one is paid its 20 without a
    // call of its own, and both logs lose their entry.
    first->HitSucs(grunt);
    EXPECT_DOUBLE_EQ(first->GetCharacterData().m_dExperience, 32.0);
    EXPECT_DOUBLE_EQ(second->GetCharacterData().m_dExperience, 20.0);
    EXPECT_TRUE(first->GetDamageLog().empty());
    EXPECT_TRUE(second->GetDamageLog().empty());
    EXPECT_EQ(first->GetExperiencePoints(), 0) << "the killer's own gain is skipped";

    // A victim that leaves the world drops out of the logs.
    auto* other = Place<CMoveable>("Grunt", m_blue, 14, 10);
    other->SetHitPoints(90);
    first->OnDamageDealt(other, 100);
    // The fixture still holds a reference, so the victim exists after leaving the world and the
    // purge has to drop the entry of a living object.
    other->UnregisterNet(0);
    first->PurgeDamageLog();
    EXPECT_TRUE(first->GetDamageLog().empty());
}

// The write-back repairs the record of a dead character rather than storing its 0 hit points, and
// copies the result to the owning player.
TEST_F(RPGUnits, ADeadPlayerCharacterIsWrittenBackWithFullHitPointsAndLosesPartOfItsExperience)
{
    auto* hero = Place<CRPGUnit>("Hero", m_red, 10, 10);
    hero->SetPlayerCharacter(1);
    // 200 experience puts the hero at level 1 with 100 to spare, the part the death penalty is
    // taken from.
    hero->AddExperience(200);
    ASSERT_EQ(hero->GetCharacterData().m_nLevel, 1);
    hero->SetHitPoints(0);
    hero->UpdateCharacterData(1, 1, 1, 0, 0);
    const CRPGCharacterData& data = hero->GetCharacterData();
    EXPECT_EQ(data.m_nHP, 100);
    // 30 % of the 100 above level 1's requirement is gone.
    EXPECT_DOUBLE_EQ(data.m_dExperience, 170.0);
    // The player keeps a separate record, and it must match the unit's after the penalty and the
    // refill, not before them.
    const CRPGCharacterData& player = m_red->GetGamePlayer()->m_rpgData;
    EXPECT_TRUE(player.SameFields(data));
    // A unit that is no player character writes nothing back.
    auto* other = Place<CRPGUnit>("Hero", m_red, 12, 10);
    other->SetHitPoints(0);
    other->UpdateCharacterData(1, 1, 1, 0, 0);
    // The live unit has 0 hit points, while its record still shows the 100 it was built with.
    EXPECT_EQ(other->GetCharacterData().m_nHP, 100);
    EXPECT_EQ(other->GetCharacterData().m_dExperience, 0.0);
}

// A record may come with indexes that the type has no tables for, so InitRPGCharacter brings them
// into range before they are used.
TEST_F(RPGUnits, RecordValuesOutsideTheTypesRecordsAreClamped)
{
    auto* hero = Place<CRPGUnit>("Hero", m_red, 10, 10);
    // This is a copy, so the bad values reach the unit only through InitRPGCharacter.
    CRPGCharacterData record = hero->GetCharacterData();
    record.m_nLevel = 99;
    record.m_anStatusLevel[0] = -5;
    record.m_anStatusLevel[3] = 7;
    record.m_anSkillLevel[4] = 1000;
    record.m_anSkillMode[9] = 3;
    record.m_nHP = 0;
    record.Pack();
    hero->InitRPGCharacter(record);
    const CRPGCharacterData& data = hero->GetCharacterData();
    // The level table has three records, numbered 0 to 2, so 99 becomes 2.
    EXPECT_EQ(data.m_nLevel, 2);
    EXPECT_EQ(data.m_anStatusLevel[0], 0);
    // Each status table of the Hero has the records 0 and 1: 7 falls to 1, just as -5 rises to 0
    // above.
    EXPECT_EQ(data.m_anStatusLevel[3], 1);
    EXPECT_EQ(data.m_anSkillLevel[4], 0) << "the skill has no records";
    EXPECT_EQ(data.m_anSkillMode[9], 0);
    EXPECT_EQ(hero->GetHitPoints(), 100) << "0 hit points become the maximum";
    EXPECT_EQ(hero->GetNextLevelExperience(), 300);
}

TEST_F(RPGUnits, AnImageTakesAShareOfItsOriginalAndItsWeapon)
{
    // The original Hero has strength 10, 100 hit points and magic 40.
    struct LifeCase
    {
        int32_t percent;
        const char* original;
        int32_t strength;
        int32_t maxHP;
        int32_t magic;
    };
    // The image's strength, hit points and magic are scaled by the percentage, so 150 % of 10, 100
    // and 40 gives 15, 150 and 60. At 0 % the maximum hit points stop at 1, while strength and
    // magic do reach 0. A Grunt is no role-playing unit, so with it as the original the image
    // keeps its own values despite the 50 %.
    const LifeCase lifeCases[] = {
        {50, "Hero", 5, 50, 20},
        {150, "Hero", 15, 150, 60},
        {0, "Hero", 0, 1, 0},
        {50, "Grunt", 10, 100, 40},
    };
    // The column runs on through both loops, which puts every original and image pair on cells of
    // its own.
    int32_t x = 10;
    for (const LifeCase& c : lifeCases)
    {
        SCOPED_TRACE(std::string(c.original) + " at " + std::to_string(c.percent) + " %");
        auto* original = Place<CMoveable>(c.original, m_red, x, 10);
        auto* image = Place<CRPGUnit>("Hero", m_red, x, 12);
        x += 2;
        image->StartLimitedLifeWithoutMagic(30, c.percent, original);
        EXPECT_EQ(image->GetLifeTicks(), 30);
        EXPECT_EQ(image->GetStrength(), c.strength);
        // The record and the live unit hold the maximum separately, and both have to take the
        // scaled value; the current hit points are filled up to it.
        EXPECT_EQ(image->GetCharacterData().MaxHP(), c.maxHP);
        EXPECT_EQ(image->GetMaxHitPoints(), c.maxHP);
        EXPECT_EQ(image->GetHitPoints(), c.maxHP);
        EXPECT_EQ(image->GetMaxMagicPoints(), c.magic);
        EXPECT_EQ(image->GetMagicPoints(), c.magic);
    }

    // The weapon: the Axe fits slot group 1, which the Hero type takes only when the case says so.
    struct WeaponCase
    {
        const char* originalWeapon;
        int32_t typeTakesIt;
        const char* imageWeapon;
    };
    // The three outcomes are: the weapon is copied, the image's type refuses it and the image
    // keeps its Sword, or the original is unarmed and the image loses its weapon too.
    const WeaponCase weaponCases[] = {
        {"Axe", 1, "Axe"},
        {"Axe", 0, "Sword"},
        {nullptr, 1, nullptr},
    };
    CParRecord* heroType = CParamDatabase::Instance().GetRecord(FindRecordByName("Hero"));
    for (const WeaponCase& c : weaponCases)
    {
        SCOPED_TRACE(c.originalWeapon != nullptr ? c.originalWeapon : "unarmed");
        // Original and image share this type record, so the mask is set before either is placed.
        heroType->SetInt(CActive::FieldSlotGroupMask, c.typeTakesIt);
        auto* original = Place<CRPGUnit>("Hero", m_red, x, 10);
        auto* image = Place<CRPGUnit>("Hero", m_red, x, 12);
        x += 2;
        if (c.originalWeapon != nullptr)
            original->AddEquipmentFromType(FindRecordByName(c.originalWeapon), 0, 1, 0, 1, nullptr);
        else
            original->RemoveEquipment(original->weapon);
        // Checks the starting point: the original is armed exactly when the case names a weapon.
        ASSERT_EQ(original->weapon == nullptr, c.originalWeapon == nullptr);
        image->CopyWeaponFrom(original);
        if (c.imageWeapon == nullptr)
        {
            EXPECT_EQ(image->weapon, nullptr);
            // -1 means not found: the Sword must leave the equipment list as well, not just the
            // weapon pointer.
            EXPECT_EQ(image->FindEquipmentByType(FindRecordByName("Sword")), -1);
            // The checks below read through the weapon pointer, which is null in this case.
            continue;
        }
        ASSERT_NE(image->weapon, nullptr);
        EXPECT_EQ(image->weapon->GetTypeId(), FindRecordByName(c.imageWeapon));
        EXPECT_EQ(image->GetEquipmentCount(), 1) << "the piece in the same slot is replaced";
    }
    // The type record outlives the loop, so the mask returns to 0, the setting in which the Hero
    // does not take the Axe.
    heroType->SetInt(CActive::FieldSlotGroupMask, 0);
}

// Saves, loads and saves again for a hero with a damage log and for a merchant with stock, then
// compares both the bytes and the values that came back.
TEST_F(RPGUnits, UnitsSaveAndLoadToTheSameBytes)
{
    auto* hero = Place<CRPGUnit>("Hero", m_red, 10, 10);
    auto* grunt = Place<CMoveable>("Grunt", m_blue, 12, 10);
    hero->SetPlayerCharacter(1);
    hero->AddExperience(120);
    grunt->SetHitPoints(60);
    hero->OnDamageDealt(grunt, 100);
    // Without owners the saved form holds the objects alone.
    hero->SetPlayer(nullptr);
    // The grunt gives up its owner too, because the hero's damage log still refers to it.
    grunt->SetPlayer(nullptr);
    ASSERT_EQ(hero->GetDamageLog().size(), 1u);
    auto* shop = Place<CShopUnit>("Merchant", nullptr, 14, 10);
    shop->AddInventory(FindRecordByName("Potion"), 2, 1);
    shop->SetSoldPriceModifier(3, 15);
    shop->SetBuyParams(5, 90);
    for (CGeneric* unit : std::vector<CGeneric*>{hero, shop})
    {
        const std::vector<uint8_t> bytes = SaveObject(unit);
        // The seed files are written only when the variable is set; an ordinary run skips this
        // block.
        if (const char* folder = std::getenv("TARNHELVE_UNIT_SEEDS"))
        {
            // Seeds of the unit-load fuzz target come from here.
            const std::string name = std::string(folder) + (unit == hero ? "/rpg_unit" : "/shop_unit");
            // A file that cannot be opened is passed over, and the test itself goes on.
            if (FILE* file = std::fopen(name.c_str(), "wb"))
            {
                std::fwrite(bytes.data(), 1, bytes.size(), file);
                std::fclose(file);
            }
        }
        // The live unit's saved counts include the fixture's references; a loaded unit's saved form is stable.
        CGeneric* loaded = LoadObject(bytes);
        ASSERT_NE(loaded, nullptr);
        const std::vector<uint8_t> again = SaveObject(loaded);
        // The first saved form is compared by length only, since the reference counts in it may
        // differ; the byte comparison is between the two loaded generations.
        EXPECT_EQ(again.size(), bytes.size());
        CGeneric* reloaded = LoadObject(again);
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(SaveObject(reloaded), again);
        // The casts pick the checks that fit: the hero takes this block and the merchant the next.
        if (auto* character = dynamic_cast<CRPGUnit*>(reloaded))
        {
            EXPECT_TRUE(character->GetCharacterData().SameFields(hero->GetCharacterData()));
            EXPECT_EQ(character->GetDamageLog().size(), 1u);
            EXPECT_EQ(character->IsPlayerCharacter(), 1);
        }
        if (auto* merchant = dynamic_cast<CShopUnit*>(reloaded))
        {
            EXPECT_EQ(merchant->CountInventory(-1), 2);
            EXPECT_EQ(merchant->GetSoldPriceModifier(3), 15);
        }
        for (CGeneric* object : {loaded, reloaded})
        {
            // Loaded objects did not come from Place, so the fixture will not release them. What
            // an active object holds is let go first, then the object itself.
            if (auto* active = dynamic_cast<CActive*>(object))
                active->ReleaseHeld(0);
            object->Release();
        }
    }
}

TEST_F(RPGUnits, AMerchantKeepsStockAndTradesAtModifiedPrices)
{
    auto* shop = Place<CShopUnit>("Merchant", m_blue, 14, 10);
    const int32_t potion = FindRecordByName("Potion");
    const int32_t rock = FindRecordByName("Rock");
    // The last argument is 1 to add pieces and 0 to take them away, as used further down.
    EXPECT_EQ(shop->AddInventory(potion, 3, 1), 1);
    EXPECT_EQ(shop->AddInventory(rock, 2, 1), 1);
    EXPECT_EQ(shop->AddInventory(FindRecordByName("Sword"), 2, 1), 0) << "only artefacts are traded";
    EXPECT_EQ(shop->CountInventory(-1), 5);
    EXPECT_EQ(shop->CountInventoryTypes(), 2);

    // No modifiers: both prices are the type's.
    EXPECT_EQ(shop->GetSoldPrice(potion, nullptr), 100);
    EXPECT_EQ(shop->GetBuyPrice(potion, nullptr), 100);
    // A buying modifier above the selling one lifts the selling price; a second set of a class keeps the first.
    shop->SetBuyPriceModifier(2, 50);
    shop->SetSoldPriceModifier(2, 20);
    shop->SetBuyPriceModifier(2, 0);
    EXPECT_EQ(shop->GetBuyPriceModifier(2), 50);
    // The Potion's price is 100 and its price class 2, so the buying modifier of 50 % gives 150.
    // The selling price would be 120 at 20 %, and is lifted to the same 150.
    EXPECT_EQ(shop->GetBuyPrice(potion, nullptr), 150);
    EXPECT_EQ(shop->GetSoldPrice(potion, nullptr), 150);
    shop->SetSoldParams(100, 0);
    // 100 with 20 % is 120, and the further 100 % doubles it to 240. That is above the buying
    // price of 150, so nothing is lifted; lifting first would have given 300.
    EXPECT_EQ(shop->GetSoldPrice(potion, nullptr), 240);
    EXPECT_EQ(shop->GetSoldPriceModifier(9), 0);

    // The money argument works both ways: it brings in what the buyer has and returns the price
    // paid. A refused sale returns 0, as here with 239 against a price of 240.
    int32_t money = 239;
    EXPECT_EQ(shop->SellToUnit(potion, nullptr, money), 0);
    EXPECT_EQ(money, 0);
    int32_t short_ = 0;
    EXPECT_EQ(shop->CanSellToUnit(potion, nullptr, 239, short_), 0);
    // The amount missing: 240 - 239.
    EXPECT_EQ(short_, 1);
    money = 500;
    EXPECT_EQ(shop->SellToUnit(potion, nullptr, money), 1);
    // This is the price paid, not the 260 left over from 500.
    EXPECT_EQ(money, 240);
    EXPECT_EQ(shop->CountInventory(potion), 2);

    // Pieces sold by units go with RemovePlayerInventory; the script's stay.
    int32_t price = 0;
    EXPECT_EQ(shop->BuyFromUnit(rock, nullptr, price), 1);
    // The Rock is in price class 1, for which no modifier was set, so the merchant pays the type's
    // price of 10.
    EXPECT_EQ(price, 10);
    EXPECT_EQ(shop->BuyFromUnit(-1, nullptr, price), 0);
    EXPECT_EQ(shop->CountInventory(rock), 3);
    shop->RemovePlayerInventory();
    EXPECT_EQ(shop->CountInventory(rock), 2);
    // Removing more than the stock empties that type only.
    EXPECT_EQ(shop->AddInventory(potion, 10, 0), 1);
    EXPECT_EQ(shop->CountInventory(potion), 0);
    EXPECT_EQ(shop->CountInventory(rock), 2);

    // What a script may not ask: price class 2^31 - 1, or 2^31 pieces.
    EXPECT_EQ(shop->SetSoldPriceModifier(0x7FFFFFFF, 10), 0);
    EXPECT_EQ(shop->SetSoldPriceModifier(-1, 10), 0);
    EXPECT_EQ(shop->AddInventory(rock, INT32_MIN, 1), 0);
    EXPECT_EQ(shop->AddInventory(rock, 65536, 1), 0);
    // The refused calls must leave the stock as it was.
    EXPECT_EQ(shop->CountInventory(rock), 2);
    shop->RemoveAllInventory();
    // -1 counts the pieces of every type together.
    EXPECT_EQ(shop->CountInventory(-1), 0);
}

} // namespace
