// The description lines of artefact types and the entries of the use list.
#include "objects/passive/ArtefactDescription.h"

#include "app/state/GameFlowValues.h"
#include "core/CWStr.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "objects/EquipmentSetCache.h"
#include "tests/objects/ActiveTestSupport.h"
#include "tests/support/TranslationTexts.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace artefactdescriptiontest
{

// Flag word 57: 0x1 heal fully, 0x4 hit points, 0x8 extra damage (51..55), 0x10 magic, 0x20 heal by the value,
// 0x40 magic points, 0x80 money, 0x200 RPG money, 0x10000 no description, 0x400000 unique, 0x800000 cures poison.
// Weight 63, requirements 64..66, use index 58 and second index 59. Equipment: set id 32, carrying artefact 35/36.
constexpr const char* kArtefactTypes = R"(
category type 3
record "Herb" size 68 @0 0x14040211 @1 "M1" @50 25 @57 0x800021
record "Fury" size 68 @0 0x14040211 @1 "M1" @50 3 @51 0 5 0 0 7 @57 0x8
record "Coin" size 68 @0 0x14040211 @1 "M1" @50 40 @57 0x280
record "Veiled" size 68 @0 0x14040211 @1 "M1" @50 40 @57 0x10004
record "Relic" size 68 @0 0x14040211 @1 "M1" @50 9 @57 0x400004
record "Heavy" size 68 @0 0x14040211 @1 "M1" @50 2 @57 0x4 @63 12 @64 5 30 20
record "Elixir" size 68 @0 0x14040211 @1 "M1" @50 8 @57 0x52 @58 1 @59 4
record "Tonic" size 68 @0 0x14040211 @1 "M1" @50 10 @57 0x20 @58 2 @59 7
record "Useless" size 68 @0 0x14040211 @1 "M1" @57 0x20 @58 -1
category type 3
record "Chest" size 70 @0 0x34040211 @1 "M1" @57 0x400000 @68 "Sword"
record "HelmChest" size 70 @0 0x34040211 @1 "M1" @68 "Helm"
record "BootsChest" size 70 @0 0x34040211 @1 "M1" @68 "Boots"
record "EmptyChest" size 70 @0 0x34040211 @1 "M1" @50 6 @57 0x4 @68 -1 @69 -1
category type 2
record "Sword" size 37 @0 0x21 @1 "M2" @32 1 @35 "Chest"
record "Helm" size 37 @0 0x21 @1 "M2" @32 2 @35 "HelmChest"
record "Boots" size 37 @0 0x21 @1 "M2" @32 2 @35 "BootsChest"
record "Ring" size 37 @0 0x21 @1 "M2" @32 2 @35 -1 @36 -1
)";

std::string Narrow(const CWStr& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c != u'\0'; ++c)
        out += static_cast<char>(*c);
    return out;
}

// Key bindings for the commands that the set names: the text of each is "[command]".
struct BoundKeys : CInterfaceService
{
    void AppendCommandShortcutText(int32_t command, CWStr& text) override
    {
        for (const int32_t bound : commands)
        {
            if (bound == command)
            {
                const std::string mark = "[" + std::to_string(command) + "]";
                text += CWStr(std::u16string(mark.begin(), mark.end()).c_str());
            }
        }
    }
    std::vector<int32_t> commands;
};

} // namespace artefactdescriptiontest

class ArtefactDescription : public ActiveFixture
{
protected:
    void SetUp() override
    {
        ActiveFixture::SetUp();
        ResetTranslations();
        LoadTypes(artefactdescriptiontest::kArtefactTypes);
        ClearEquipmentListCache();
        const std::vector<testsupport::TranslationText> texts = {
            {"translateRPGRegenerateHP", u"heal %d"},
            {"translateRPGRegenerateHPCurePoisson", u"cure"},
            {"translateRPGAddExtraDamage1", u"x1 %d"},
            {"translateRPGAddExtraDamage4", u"x4 %d"},
            {"translateRPGAddMaxHP", u"hp %d"},
            {"translateRPGAddMaxMagicVal", u"mp %d"},
            {"translateRPGRegenerateMagic", u"rm %d"},
            {"translateRPGGiveMoney", u"money %d"},
            {"translateRPGGiveRPGMoney", u"gold %d"},
            {"translateRPGUniqueArtefact", u"unique"},
            {"translateRPGArtefactWeight", u"weight %d"},
            {"translateRPGMinExperienceLevel", u"level %d"},
            {"translateRPGMinMagic", u"magic %d"},
            {"translateRPGMinStrength", u"strength %d"},
            {"translateRPGEquipmentSetTooltip", u"set:"},
            {"translateRPGEquipmentSetTooltipOther", u"+%s"},
            {"translateBootsChest", u"boots"},
            {"translateUse2", u"Drink"},
            {"translateUpgrade2", u"Improve"},
            {"translateUse1", u"Pour"},
        };
        ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "artefacts.lan"), 1);
        SetTranslationHook(TranslateToStr);
    }
    void TearDown() override
    {
        ClearEquipmentListCache();
        ResetTranslations();
        ActiveFixture::TearDown();
    }
};

TEST_F(ArtefactDescription, LinesByFlagsRequirementsAndSet)
{
    struct Case
    {
        const char* type;
        int32_t rpgGame;
        int32_t rpgMoney;
        int32_t showWeight;
        int32_t showUnique;
        int32_t showSet;
        int32_t alwaysSeparate;
        int32_t viewer[3];
        const char* text;
    };
    const Case cases[] = {
        // Healing by the value first, then the cure; extra damage of kinds 1 and 4 only.
        {"Herb", 0, -1, 0, 0, 0, 0, {-1, -1, -1}, "heal 25|cure"},
        {"Fury", 0, -1, 0, 0, 0, 0, {-1, -1, -1}, "x1 5|x4 7"},
        {"Fury", 0, -1, 0, 0, 0, 1, {-1, -1, -1}, "|x1 5|x4 7"},
        // RPG money is the caller's amount, or the type's value without one.
        {"Coin", 0, -1, 0, 0, 0, 0, {-1, -1, -1}, "money 40|gold 40"},
        {"Coin", 0, 12, 0, 0, 0, 0, {-1, -1, -1}, "money 40|gold 12"},
        {"Veiled", 1, -1, 1, 1, 1, 1, {0, 0, 0}, ""},
        {"Relic", 0, -1, 0, 1, 0, 0, {-1, -1, -1}, "unique|hp 9"},
        {"Relic", 0, -1, 0, 0, 0, 0, {-1, -1, -1}, "hp 9"},
        {"Elixir", 0, -1, 0, 0, 0, 0, {-1, -1, -1}, "mp 8|rm 8"},
        // Weight and requirements only in role-playing games; each requirement only for a viewer value below it.
        {"Heavy", 0, -1, 1, 0, 0, 0, {0, 0, 0}, "hp 2"},
        {"Heavy", 1, -1, 1, 0, 0, 0, {4, 29, 19}, "hp 2|weight 12|level 5|magic 30|strength 20"},
        {"Heavy", 1, -1, 0, 0, 0, 0, {4, 29, 19}, "hp 2|level 5|magic 30|strength 20"},
        {"Heavy", 1, -1, 1, 0, 0, 0, {5, 30, 20}, "hp 2|weight 12"},
        {"Heavy", 1, -1, 0, 0, 0, 0, {-1, -1, -1}, "hp 2"},
        // A set of the artefact's own piece alone has the heading only; other pieces are named after the artefact
        // carrying them (the first of its category without a text of its own), a piece without one by nothing.
        {"Chest", 0, -1, 0, 1, 1, 0, {-1, -1, -1}, "unique|set:"},
        {"Chest", 0, -1, 0, 1, 0, 0, {-1, -1, -1}, "unique"},
        {"HelmChest", 0, -1, 0, 0, 1, 0, {-1, -1, -1}, "set:|+boots|+"},
        {"BootsChest", 0, -1, 0, 0, 1, 0, {-1, -1, -1}, "set:|+translateChest|+"},
        // A usable artefact carrying nothing: neither the flag lines nor a set.
        {"EmptyChest", 0, -1, 0, 0, 1, 0, {-1, -1, -1}, ""},
        {nullptr, 1, -1, 1, 1, 1, 1, {0, 0, 0}, ""},
    };
    for (const Case& c : cases)
    {
        g_bRPGGame = c.rpgGame;
        CWStr out(u"stale");
        BuildArtefactDescription(c.type != nullptr ? FindRecordByName(c.type) : -1, c.rpgMoney, CWStr(u"|"),
                                 c.showWeight, c.showUnique, c.showSet, c.alwaysSeparate, out, c.viewer[0],
                                 c.viewer[1], c.viewer[2], nullptr);
        EXPECT_EQ(artefactdescriptiontest::Narrow(out), c.text)
            << (c.type != nullptr ? c.type : "-1") << " rpg " << c.rpgGame << " weight " << c.showWeight;
    }
}

TEST_F(ArtefactDescription, UseTextTitleDescriptionAndKey)
{
    artefactdescriptiontest::BoundKeys keys;
    TServiceInstall<CInterfaceService> install(&keys);
    struct Case
    {
        const char* type;
        int32_t upgrade;
        std::vector<int32_t> bound;
        const char* title;
        const char* text;
        int32_t index;
        int32_t second;
    };
    // A healing artefact shows the key of command 43, a magic one that of 44, each only when it has one.
    const Case cases[] = {
        {"Tonic", 0, {43, 44}, "Drink", "Drink\nheal 10\n[43]", 2, 7},
        {"Tonic", 1, {}, "Improve", "Improve\nheal 10", 2, 7},
        {"Elixir", 0, {43, 44}, "Pour", "Pour\nmp 8\nrm 8\n[44]", 1, 4},
        {"Elixir", 0, {43}, "Pour", "Pour\nmp 8\nrm 8", 1, 4},
    };
    for (const Case& c : cases)
    {
        keys.commands = c.bound;
        CWStr title(u"old");
        CWStr text(u"old");
        int32_t index = -5;
        int32_t second = -5;
        EXPECT_EQ(BuildUseText(FindRecordByName(c.type), title, text, index, second, c.upgrade), 1) << c.type;
        EXPECT_EQ(artefactdescriptiontest::Narrow(title), c.title) << c.type;
        EXPECT_EQ(artefactdescriptiontest::Narrow(text), c.text) << c.type;
        EXPECT_EQ(index, c.index) << c.type;
        EXPECT_EQ(second, c.second) << c.type;
    }
    // No use index, or no type: 0 and the outputs as they were.
    for (const int32_t type : {FindRecordByName("Useless"), -1})
    {
        CWStr title(u"old");
        CWStr text(u"old");
        int32_t index = -5;
        int32_t second = -5;
        EXPECT_EQ(BuildUseText(type, title, text, index, second, 0), 0) << type;
        EXPECT_EQ(artefactdescriptiontest::Narrow(title) + artefactdescriptiontest::Narrow(text), "oldold");
        EXPECT_EQ(index + second, -10);
    }
}
