// The words of unit type records: every role has a word of its own, and no role lies on a link field of the
// layouts a unit record takes its links from.
#include "objects/CActive.h"
#include "objects/CParRecord.h"
#include "objects/ClassIds.h"
#include "objects/ParamLayouts.h"
#include "objects/TypeRecordFields.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/ActiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// A run of count consecutive words starting at first; the name serves the failure messages.
struct Role
{
    const char* name;
    int32_t first;
    int32_t count;
};

// Every value role of a plain unit record (ids of link pairs are the layouts' own and are left out).
const std::vector<Role>& UnitRoles()
{
    static const std::vector<Role> roles = {
        {"hit point regeneration period", CActive::FieldHPRegenPeriod, 1},
        {"magic regeneration period", CActive::FieldMagicRegenPeriod, 1},
        {"magic base", CActive::FieldMagicBase, 1},
        {"starting magic percent", CActive::FieldStartMagicPercent, 1},
        {"damage values", CActive::FieldDamage, CActive::EffectValues},
        {"class percents", CActive::FieldClassPercent, CActive::ClassPercentages},
        {"experience value", CActive::FieldExperienceValue, 1},
        {"effect immunity", CActive::FieldEffectImmunity, 1},
        {"slot group masks", CActive::FieldSlotGroupMask, CActive::Slots},
        {"slotless group mask", CActive::FieldSlotlessGroupMask, 1},
        {"sight value", CActive::FieldSightValue, 1},
        {"sight type flags", CActive::FieldTypeFlags, 1},
        {"unit flags", UnitTypeFields::UnitFlags, 1},
        {"unit class", UnitTypeFields::UnitClass, 1},
        {"attached object flags", UnitTypeFields::AttachedObjectFlags, 1},
        {"body kind", UnitTypeFields::BodyKind, 1},
        {"camouflage factor", UnitTypeFields::CamouflageFactor, 1},
        {"terrain-class table", UnitTypeFields::FirstTerrainClass, UnitTypeFields::TerrainClasses},
        {"hurry factor", UnitTypeFields::HurryFactor, 1},
        {"hit point regeneration amount", UnitTypeFields::HPRegenAmount, 1},
        {"surface bits", UnitTypeFields::SurfaceBits, 1},
        {"name list", UnitTypeFields::NameList, 1},
        {"magic regeneration amount", UnitTypeFields::MagicRegenAmount, 1},
        {"turn factor", UnitTypeFields::TurnFactor, 1},
        {"sleep damage factor", UnitTypeFields::SleepDamageFactor, 1},
        {"hit flags", UnitTypeFields::HitFlags, 1},
        {"capabilities", TargetTypeFields::Capabilities, 1},
        {"target flags", TargetTypeFields::TargetFlags, 1},
    };
    return roles;
}

// Also the size the "Laden" record below declares; valid words run from 0 to 134.
constexpr int32_t PlainUnitFields = 135;

} // namespace

// Collects the link words first, then lets the roles claim their words one by one in a table of
// owners. A word claimed twice or found among the links fails with the names of the roles
// concerned.
TEST(UnitTypeWords, EveryRoleHasItsOwnWordsInsideAPlainUnitRecordAndOffTheLinkFields)
{
    // The link fields (name and id) of every layout a plain unit record takes links from.
    std::set<int32_t> links;
    for (const CParamLayout& layout : GetParamLayouts())
    {
        // Keeps layouts whose links are keyed by a class that Moveable is or derives from; the
        // others do not apply to a plain unit.
        if (layout.linkKey.kind != LayoutKeyKind::ClassId || !IsA(ClassIds::Moveable, layout.linkKey.key))
            continue;
        for (int16_t name : layout.links)
        {
            // A layout lists just the name word of a link, and the id takes the word after it: 121
            // stands for 121 and 122.
            links.insert(name);
            links.insert(name + 1);
        }
    }
    // Guards against a hollow pass: with an empty or wrongly filtered set, the link check below
    // would find no conflict at all.
    ASSERT_TRUE(links.count(121) == 1 && links.count(122) == 1 && links.count(90) == 1);

    std::vector<std::string> owner(PlainUnitFields);
    for (const Role& role : UnitRoles())
    {
        for (int32_t word = role.first; word < role.first + role.count; ++word)
        {
            // The range checks are assertions because the word indexes the owner table right after
            // them; a role outside the record must end the test before that access.
            ASSERT_GE(word, 0) << role.name;
            ASSERT_LT(word, PlainUnitFields) << role.name;
            EXPECT_TRUE(owner[word].empty()) << role.name << " and " << owner[word] << " share word " << word;
            EXPECT_EQ(links.count(word), 0u) << role.name << " lies on link field " << word;
            // After a clash the later role takes the word over, so a third claimant would be
            // reported against the second.
            owner[word] = role.name;
        }
    }
    // The ground following reads the table's water classes as standing on the water surface.
    EXPECT_EQ(UnitTypeFields::OnWater, UnitTypeFields::FirstTerrainClass + 4);
    EXPECT_EQ(UnitTypeFields::OnDeepWater, UnitTypeFields::FirstTerrainClass + 5);
}

class UnitTypeWordsRecords : public ActiveFixture
{
};

// A unit with all fifteen default items named keeps its fight words when the links are resolved.
TEST_F(UnitTypeWordsRecords, AUnitWithFifteenDefaultItemsKeepsItsFightWords)
{
    std::string unit = "record \"Laden\" size 135 @0 0x300111 @1 \"M1\" @23 100";
    // The constant is the id word of the first pair, hence the -1 for its name. Pairs are two
    // words apart: item 0 has its name at first - 1 and its id at first, item 1 at first + 1 and
    // first + 2.
    for (int32_t item = 0; item < CActive::DefaultEquipmentCount; ++item)
        unit += " @" + std::to_string(CActive::FirstDefaultEquipmentField - 1 + 2 * item) + " \"Club\"";
    // The values 2, 7, 3 and 0x20 are distinct, so a word overwritten by a resolved id, or read
    // from the wrong place, shows up in the checks at the end.
    unit += " @93 2 @109 \"Anim\" @125 7 @126 3 @127 0x20\n";
    // The club stands in another category than the unit, so its links have to be resolved by name
    // across categories.
    LoadTypes("category type 5\n" + unit +
              "record \"Anim\" size 1\n"
              "category type 2\n"
              "record \"Club\" size 37 @0 0x21 @1 \"M2\" @24 0 @25 1\n");
    const CParRecord* record = GetParamRecord(FindRecordByName("Laden"));
    ASSERT_NE(record, nullptr);
    const int32_t club = FindRecordByName("Club");
    // Every id word must hold the club's id, which proves that all the links were resolved and the
    // fight words were at risk.
    for (int32_t item = 0; item < CActive::DefaultEquipmentCount; ++item)
        EXPECT_EQ(record->GetInt(CActive::FirstDefaultEquipmentField + 2 * item), club) << item;
    EXPECT_EQ(record->GetInt(CMoveable::FieldTargetClass), 2);
    EXPECT_EQ(record->GetInt(CMoveable::FieldTurnFactor), 7);
    EXPECT_EQ(record->GetInt(CMoveable::FieldSleepDamageFactor), 3);
    EXPECT_EQ(record->GetInt(CMoveable::FieldHitFlags), 0x20);
}

// Sight and damage kind 0, the sight type flags and damage kind 1: each pair reads apart.
TEST_F(UnitTypeWordsRecords, SightAndDamageReadApart)
{
    // Striker sets just the damage pair (words 40 and 41), Looker just the sight pair (60 and 61),
    // Both the first word of either. A reader that took one pair for the other would give a wrong
    // value in at least one of them.
    LoadTypes("category type 5\n"
              "record \"Striker\" size 92 @0 0x111 @1 \"M1\" @23 100 @40 7 @41 2\n"
              "record \"Looker\" size 92 @0 0x111 @1 \"M1\" @23 100 @60 3 @61 2\n"
              "record \"Both\" size 92 @0 0x111 @1 \"M1\" @23 100 @40 7 @60 3\n");
    struct Case
    {
        const char* type;
        int32_t damage0;
        int32_t damage1;
        int32_t sight;
        uint32_t typeFlags;
    };
    // The same 2 is the second damage value in Striker's word 41 but a type flag in Looker's word
    // 61. Words a record leaves out are expected to read 0.
    const Case cases[] = {
        {"Striker", 7, 2, 0, 0},
        {"Looker", 0, 0, 3, CActive::TypeFlagNotSearched1},
        {"Both", 7, 0, 3, 0},
    };
    // GetSightRange may add an amount that does not come from the type. Striker sets no sight
    // word, so its range is that amount alone, and Looker must then see exactly 3 further.
    const int32_t bonus = [&]
    {
        activetest::TestActive* plain = Make("Striker");
        const int32_t range = plain->GetSightRange();
        // The probe is released before the loop makes its own objects.
        plain->Release();
        return range;
    }();
    for (const Case& c : cases)
    {
        activetest::TestActive* active = Make(c.type);
        EXPECT_EQ(active->GetWeaponValue(0), c.damage0) << c.type;
        EXPECT_EQ(active->GetWeaponValue(1), c.damage1) << c.type;
        EXPECT_EQ(active->GetSightRange(), bonus + c.sight) << c.type;
        EXPECT_EQ(active->GetTypeFlags(), c.typeFlags) << c.type;
        active->Release();
    }
}
