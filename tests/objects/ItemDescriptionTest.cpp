// Item descriptions of tooltips and role-playing screens, and the drop-button label of an item.
#include "objects/equipment/ItemDescription.h"

#include "core/CStream.h"
#include "core/CWStr.h"
#include "core/Translation.h"
#include "objects/ObjectCreation.h"
#include "objects/equipment/CEquipment.h"
#include "objects/units/CMoveable.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/support/TranslationTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The viewer carries slot-0 items of group 1; its animations 44 (5..5), 61 (10..40) and 65 (40..30). The stranger
// takes no item. Missiles: damage at 38..42, class modifiers at 43..46, poison hit points and ticks at 47 and 48,
// 33 = 1 for a missile without a range line.
constexpr const char* kItemTypes = R"(
category type 5
record "Viewer" size 135 @0 0x300111 @1 "M1" @23 100 @51 1 @109 "Anim"
record "Stranger" size 135 @0 0x300111 @1 "M1" @23 100 @51 2 @109 "Anim"
record "Anim" size 211 @107 5 @108 5 @141 10 @142 40 @149 40 @150 30
record "Arrow" size 59 @0 0x10411 @1 "M1" @38 40 @40 5 @44 10 @47 3 @48 1799
record "Venom" size 59 @0 0x10411 @1 "M1" @38 7 @47 2 @48 1800
record "Sting" size 59 @0 0x10411 @1 "M1" @41 1 @47 1 @48 5430
record "Bolt" size 59 @0 0x10411 @1 "M1" @33 1 @38 9
record "Nothing" size 59 @0 0x10411 @1 "M1"
category type 2
record "Bow" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 6 @51 3 @52 "Arrow" @58 20
record "Fang" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 2 @51 1 @52 "Venom" @58 10
record "Spike" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 4 @51 4 @52 "Sting"
record "Crossbow" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 8 @51 2 @52 "Bolt"
record "Blank" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 8 @51 3 @52 "Nothing" @58 10
record "Fist" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 1 @51 1
record "Still" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 1 @51 1 @58 0
record "Odd" size 64 @0 0x121 @1 "M2" @24 0 @25 1 @38 1 @51 9 @58 0
record "Mail" size 53 @0 0x421 @1 "M2" @24 -1 @29 3 @30 7 @38 1 @39 2 @43 4 @44 5 @45 6 @46 7 @47 8 @48 9 @52 10
record "Charm" size 53 @0 0x10421 @1 "M2" @14 0 @24 -1
record "Potion" size 53 @0 0x10421 @1 "M2" @14 1800 @24 -1 @47 20
record "Pebble" size 37 @0 0x21 @1 "M2" @24 -1 @29 5
)";

std::string Narrow(const CWStr& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c != u'\0'; ++c)
        out += static_cast<char>(*c);
    return out;
}

// The texts of the description keys; keys left out show themselves.
void LoadTexts()
{
    const std::vector<testsupport::TranslationText> texts = {
        {"translateRPGAddDamage0", u"cut %d"},
        {"translateRPGAddDamage2", u"fire %d"},
        {"translateRPGAddDamage3", u"frost %d"},
        {"translateRPGAddDamageClassModifier1", u"vs-mounted %d%%"},
        {"translateRPGPoissonHPSec", u"poison %d for %ds"},
        {"translateRPGPoissonHPMinSec", u"poison %d for %dm%ds"},
        {"translateRPGRange", u"range %d"},
        {"translateRPGFightSpeed", u"speed %d"},
        {"translateRPGAddHPRegeneration", u"regen %d"},
        {"translateRPGAddArmour0", u"armour0 %d"},
        {"translateRPGAddArmour4", u"armour4 %d"},
        {"translateRPGAddMagicRegeneration", u"mregen %d"},
        {"translateRPGAddMaxMagicPercent", u"magic %d%%"},
        {"translateRPGAddMaxMagicVal", u"magic +%d"},
        {"translateRPGAddMaxHP", u"hp +%d"},
        {"translateRPGAddExtraDamage0", u"extra0 %d"},
        {"translateRPGAddExtraDamage4", u"extra4 %d"},
        {"translateRPGAddTimedSec", u"lasts %ds"},
        {"translateRPGAddTimedMinSec", u"lasts %dm%ds"},
        {"translateDrop3", u"Drop the mail"},
    };
    ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "items.lan"), 1);
    SetTranslationHook(TranslateToStr);
}

} // namespace

class ItemDescriptions : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        ResetTranslations();
        LoadTypes(kItemTypes);
        LoadTexts();
    }
    void TearDown() override
    {
        ResetTranslations();
        ActiveFixture::TearDown();
    }
    static std::string Describe(const char* type, CActive* viewer, int32_t alwaysSeparate = 0)
    {
        CWStr out(u"stale");
        BuildItemDescription(type != nullptr ? FindRecordByName(type) : -1, CWStr(u"|"), out, alwaysSeparate, viewer);
        return Narrow(out);
    }
};

TEST_F(ItemDescriptions, WeaponLinesByMissileRangeAndFightSpeed)
{
    auto* viewer = static_cast<CActive*>(CreateObjectOfType(FindRecordByName("Viewer")));
    auto* stranger = static_cast<CActive*>(CreateObjectOfType(FindRecordByName("Stranger")));
    ASSERT_NE(viewer->AsMoveable(), nullptr);
    struct Case
    {
        const char* type;
        CActive* viewer;
        int32_t alwaysSeparate;
        const char* text;
    };
    const Case cases[] = {
        // Damage kinds and class modifiers that are 0 add no line; 1799 ticks are 59 seconds; animation 61 lasts
        // 30 frames, with reload 20 the speed is 300 / 50.
        {"Bow", viewer, 0, "cut 40|fire 5|vs-mounted 10%|poison 3 for 59s|range 6|speed 6"},
        {"Bow", viewer, 1, "|cut 40|fire 5|vs-mounted 10%|poison 3 for 59s|range 6|speed 6"},
        // Without a viewer, or one that may not carry the weapon, there is no fight speed.
        {"Bow", nullptr, 0, "cut 40|fire 5|vs-mounted 10%|poison 3 for 59s|range 6"},
        {"Bow", stranger, 0, "cut 40|fire 5|vs-mounted 10%|poison 3 for 59s|range 6"},
        // 1800 ticks are one minute; animation 44 lasts 0 frames, so the reload alone counts.
        {"Fang", viewer, 0, "cut 7|poison 2 for 1m0s|range 2|speed 30"},
        // 5430 ticks: 3 minutes 1 second; animation 65 runs backwards over 10 frames without reload.
        {"Spike", viewer, 0, "frost 1|poison 1 for 3m1s|range 4|speed 30"},
        // A missile marked rangeless shows no range; type 2's animation 50 is empty and there is no reload.
        {"Crossbow", viewer, 0, "cut 9"},
        // A missile without values still shows the range.
        {"Blank", nullptr, 1, "|range 8"},
        // No missile: only the fight speed, and nothing for animation length 0 with reload 0 or no animation.
        {"Fist", viewer, 0, ""},
        {"Still", viewer, 1, ""},
        {"Odd", viewer, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.type, c.viewer, c.alwaysSeparate), c.text) << c.type << " " << c.alwaysSeparate;
    viewer->Release();
    stranger->Release();
}

TEST_F(ItemDescriptions, ArmourAndTimedItemLinesInTableOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Mail", "regen 1|armour0 2|armour4 4|mregen 5|magic 6%|magic +7|hp +8|extra0 9|extra4 10"},
        // The timed line is always there, even for 0 ticks, and comes after the bonuses.
        {"Charm", "lasts 0s"},
        {"Potion", "hp +20|lasts 1m0s"},
        // No type, and types of other classes, give the empty text.
        {nullptr, ""},
        {"Pebble", ""},
        {"Arrow", ""},
        {"Viewer", ""},
    };
    for (const auto& [type, text] : cases)
        EXPECT_EQ(Describe(type, nullptr), text) << (type != nullptr ? type : "none");
}

TEST_F(ItemDescriptions, DropLabelFromTheItemsTextNumber)
{
    auto* mail = static_cast<CEquipment*>(CreateObjectOfType(FindRecordByName("Mail")));
    ASSERT_NE(mail, nullptr);
    CWStr label;
    CWStr copy;
    int32_t index = -1;
    int32_t value = -1;
    mail->GetDropText(label, copy, index, value);
    EXPECT_EQ(Narrow(label), "Drop the mail");
    EXPECT_EQ(Narrow(copy), "Drop the mail");
    EXPECT_EQ(index, 3);
    EXPECT_EQ(value, 7);
    mail->Release();
    // An item without a text of its number shows the key.
    auto* potion = static_cast<CEquipment*>(CreateObjectOfType(FindRecordByName("Potion")));
    potion->GetDropText(label, copy, index, value);
    EXPECT_EQ(Narrow(label), "translateDrop0");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(value, 0);
    potion->Release();
}
