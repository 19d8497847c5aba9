// The command panel entries a unit makes from its script's command options, and the unit's view of those options.
#include "app/state/CGame.h"
#include "core/CMemoryStream.h"
#include "app/state/GameFlowValues.h"
#include "core/Translation.h"
#include "objects/CParamDatabase.h"
#include "objects/CShortcutList.h"
#include "objects/ObjectCreation.h"
#include "objects/buildings/CBuilding.h"
#include "objects/equipment/ItemDescription.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CKasAssembler.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/TranslationTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Pike, Plate and Vest may be dropped (they name a ground object), the Cloak may not.
// Mend heals its caster (kind 22, cost 10, a character needs 40 maximum magic); Sealed needs research; the two
// weapon magics (kind 24) share a category whose first record names the command text of both unless one has its own.
constexpr const char* kPanelTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "M1" @23 100 @38 100 @99 1 1 1 1 1 1 @109 "Steps"
record "Steps" size 260 @19 1 @20 1
record "Mend" size 100 @0 0x821 @1 "M2" @24 -1 @37 22 @44 10 @52 -1 @55 -1 @58 -1 @65 40 @95 30
record "Sealed" size 100 @0 0x821 @1 "M2" @24 -1 @37 22 @44 10 @52 -1 @55 -1 @58 -1 @95 30
  requires "Lore"
category type 5
record "Arrows" size 100 @0 0x821 @1 "M2" @24 -1 @37 24 @44 7 @52 -1 @55 -1 @58 -1
record "FireArrows" size 100 @0 0x821 @1 "M2" @24 -1 @37 24 @44 9 @52 -1 @55 -1 @58 -1 @65 25 @99 12
category type 5
record "Pike" size 64 @0 0x121 @1 "M2" @24 1 @27 "Dart" @29 3 15 @52 "Dart"
record "Dart" size 59 @0 0x10411 @1 "M1" @38 5 0 7 0 0
record "Plate" size 53 @0 0x421 @1 "M2" @24 2 @27 "Dart" @29 4 20 @39 6 8
record "Vest" size 53 @0 0x421 @1 "M2" @24 3 @27 "Dart" @29 5 30 @39 0 5
record "Cloak" size 53 @0 0x421 @1 "M2" @24 4 @27 -1 @29 5 30 @39 0 5
category type 5
record "Lookout" size 125 @0 0x10111 @1 "M1" @23 100 @92 5
)";

// Command 5 chooses between two options (the data word 8 selects; cost 5, flags 1 and 2); command 7 has only its
// own text; command 9's text is empty; command 60 casts a magic the unit lacks; 24, 71, 73 and 96 show the
// unit's droppable equipment and magic.
constexpr const char* kPanelModule = R"(datasize 16
data
o5: options var=8 param=5 flags=3
    option 10, "guard", "guardHint"
    option 20, "patrol", "patrolHint"
    option 30, "Stance", "StanceHint"
o7: options var=0
    option 40, "Halt", "HaltHint"
o9: options var=0
    option 50, "", "x"
code
s0: mov eax, 1
    ret 4
c: ret 4
command 5 c options=o5
command 7 c options=o7
command 9 c options=o9
command 60 c options=o7
command 71 c options=o7
command 24 c options=o7
command 96 c options=o7
command 73 c options=o7
state 0 s0
)";

// Each test starts from one placed Walker of a human player. It attaches a module assembled from
// kPanelModule, may hand the unit items made from kPanelTypes, builds a panel list and compares
// the entries with the numbers in those two texts. The mode flag and the translations are globals,
// so a test sets them before it builds the list.
class CommandPanelEntries : public ObjectFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the types: FindRecordByName can only find "Walker"
        // once kPanelTypes is loaded, and the unit needs its owner when it is created.
        ObjectFixture::SetUp();
        partest::LoadText(kPanelTypes);
        RegisterDefaultUnitScripts();
        AddWorld(0);
        m_owner = AddPlayer(0, CGamePlayer::ControlHuman, 0);
        m_unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Walker"), m_owner, 1, 0));
        ASSERT_NE(m_unit, nullptr);
        ASSERT_EQ(m_unit->CreatePos(10, 10, 0, 0, 0, 0), 1);
        // The test holds its own reference, which TearDown gives back, so m_unit stays valid
        // whatever a test attaches or removes.
        m_unit->AddRef();
    }
    void TearDown() override
    {
        // Tests switch the role-playing flag and load texts, both of them global. They are put
        // back here so that the next test doesn't inherit them.
        g_bRPGGame = 0;
        ResetTranslations();
        // GoogleTest runs TearDown even when an assertion in SetUp has failed, so the unit may
        // never have been created.
        if (m_unit != nullptr)
        {
            // The unit is unregistered while the test's reference still keeps it alive; after
            // Release the pointer may be dead.
            m_unit->UnregisterNet(0);
            m_unit->Release();
        }
        UnregisterDefaultUnitScripts();
        ObjectFixture::TearDown();
    }

    // The module of the source, read back from its body's bytes.
    static CCompiledScript* Module(const char* source)
    {
        CCompiledScriptBody body;
        CStr problem;
        EXPECT_TRUE(CKasAssembler().Assemble(source, "test", body, &problem)) << problem.c_str();
        // The write stream fills in block and size through these addresses. The buffer it leaves
        // belongs to this method, which frees it below.
        uint8_t* block = nullptr;
        int32_t size = 0;
        {
            // The inner scope ends the writing stream before a second one opens on the same block,
            // so the reader sees the finished bytes and the final size.
            CMemoryStream stream(&block, &size, CStream::ModeWrite);
            body.WriteBody(stream);
            stream.Close();
        }
        CCompiledScript* module = nullptr;
        {
            CMemoryStream stream(&block, &size, CStream::ModeRead);
            module = CCompiledScript::ReadModule(stream, &problem);
        }
        // The block goes only after the reading stream has left its scope. The module lives on
        // without it.
        delete[] block;
        EXPECT_NE(module, nullptr) << problem.c_str();
        // The caller receives a reference and has to release it; the tests do so right after
        // AttachScript, which leaves the unit as the holder.
        return module;
    }

    // Gives the unit a magic item of the type with the magic points to cast it; answers the item.
    CGeneric* Give(const char* magicType)
    {
        CGeneric* item = CreateObjectOfType(FindRecordByName(magicType));
        EXPECT_NE(item, nullptr) << magicType;
        if (item == nullptr)
            return nullptr;
        m_unit->AddEquipment(item, 0);
        // The creating reference is dropped once the unit has the item. The returned pointer is
        // therefore borrowed: it is good while the unit carries the item.
        item->Release();
        // 50 points cover each magic in kPanelTypes, whose costs run from 7 to 10. The refresh
        // comes last so that it sees both the new item and the points.
        m_unit->SetMagicPoints(50);
        m_unit->RefreshMagicAvailability();
        return item;
    }
    void AttachPanelModule()
    {
        CCompiledScript* module = Module(kPanelModule);
        ASSERT_NE(module, nullptr);
        m_unit->AttachScript(module);
        module->Release();
    }
    // Answers the entry of a command, or null when the panel doesn't show it. The pointer leads
    // into the list itself, so it must not be used after the list changes or goes out of scope. It
    // yields a single entry, which is why the test for command 24 walks the list instead.
    const CCommandButton* Entry(const CCommandButtonArray& list, int32_t command)
    {
        const int32_t index = shortcuts::Find(list, command);
        return index >= 0 ? &list[index] : nullptr;
    }

    CPlayer* m_owner = nullptr;
    // Kept alive by the reference taken in SetUp; null only until the unit is created.
    CMoveable* m_unit = nullptr;
};

TEST_F(CommandPanelEntries, ScriptCommandsWithAnOptionTextBecomeEntries)
{
    CCompiledScript* module = Module(kPanelModule);
    ASSERT_NE(module, nullptr);
    m_unit->AttachScript(module);
    module->Release();

    CCommandButtonArray list;
    // The second argument is the offset added to the entries' places in words[13]. With 100, the
    // share that comes from the command or its magic is easy to tell apart.
    m_unit->BuildCommandPanel(list, 100);
    // The unit carries nothing here, so the equipment and magic commands 24, 71, 73 and 96 stay
    // out as well, although the module gives them a text.
    std::vector<int32_t> commands;
    for (int32_t i = 0; i < list.GetSize(); ++i)
        commands.push_back(list[i].Command());
    // 9 has an empty text and 60 no magic of its kind: neither shows.
    EXPECT_EQ(commands, (std::vector<int32_t>{5, 7}));
    ASSERT_EQ(list.GetSize(), 2);

    const CCommandButton& stance = list[0];
    // The data word at 8 is still 0, which selects the first option, "guard". The third option of
    // o5 isn't a choice: its text arrives in text12 as the name of the whole group.
    EXPECT_EQ(stance.Name(), CWStr(u"guard"));
    EXPECT_EQ(stance.text12, CWStr(u"Stance"));
    EXPECT_EQ(stance.text14, CWStr(u"guardHint"));
    EXPECT_EQ(stance.words[1], 1) << "a second option exists";
    EXPECT_EQ(stance.words[5], 1);
    EXPECT_EQ(stance.words[8], 1);
    EXPECT_EQ(stance.words[3], 0);
    EXPECT_EQ(stance.words[11], 0) << "a plain unit shows no count";
    // Offset 100 plus the param=5 of o5 makes 105.
    EXPECT_EQ(stance.words[13], 105);
    // The number in front of the chosen option's text, 10 for "guard". GetCommandTooltip hands out
    // the same number as its value.
    EXPECT_EQ(stance.words[16], 10);
    EXPECT_EQ(list[1].Name(), CWStr(u"Halt"));
    // o7 has a single option, so there is no second one to report.
    EXPECT_EQ(list[1].words[1], 0);

    CWStr name;
    CWStr tooltip;
    int32_t value = 0;
    EXPECT_EQ(m_unit->GetCommandTooltip(5, name, tooltip, value), 1);
    EXPECT_EQ(name, CWStr(u"guard"));
    EXPECT_EQ(value, 10);
    // Command 9 does have an option, but its empty text counts as no tooltip, in line with its
    // absence from the panel.
    EXPECT_EQ(m_unit->GetCommandTooltip(9, name, tooltip, value), 0);
}

TEST_F(CommandPanelEntries, TheInstanceAnswersNoneOutsideTheModuleAndWithoutAScript)
{
    CCompiledScript* module = Module(kPanelModule);
    ASSERT_NE(module, nullptr);
    m_unit->AttachScript(module);
    module->Release();
    // Proves that the script answers for a valid row first, so the empty answers below come from
    // the row and not from a missing module.
    EXPECT_EQ(m_unit->HasInstanceCommandEntry(7), 1);
    EXPECT_EQ(m_unit->GetInstanceOptionIndex(5), 0);
    // One below the first row, one above the module's highest command (96), and one far outside. A
    // row that was used as an index unchecked would read past the command table.
    for (const int32_t row : {-1, 97, 100000})
    {
        EXPECT_EQ(m_unit->HasInstanceCommandEntry(row), 0) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionIndex(row), -1) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionText(row), nullptr) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionHint(row), nullptr) << row;
        EXPECT_EQ(m_unit->GetInstanceOptionValue(row), -1) << row;
    }
    // Attaching null detaches the script. Row 7, which answered above, now gets the same empty
    // answers as a row out of range.
    m_unit->AttachScript(nullptr);
    EXPECT_EQ(m_unit->HasInstanceCommandEntry(7), 0);
    EXPECT_EQ(m_unit->GetInstanceOptionText(7), nullptr);
    EXPECT_EQ(m_unit->GetInstanceOptionValue(7), -1);
    CCommandButtonArray list;
    // Without a script no entry is left, so the unit adds nothing to the panel on its own account.
    m_unit->BuildCommandPanel(list, 0);
    EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(CommandPanelEntries, ASelfHealingMagicIsDisabledAtFullHealthAndCharactersSeeTheMagicTheyNeed)
{
    ResetTranslations();
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateRPGMaxMagicRequired", u"Needs %d"},
                                                 {"translateMagicNotResearched", u"Not researched"}},
                                                "panel.lan"),
              1);
    SetTranslationHook(TranslateToStr);
    AttachPanelModule();
    CGeneric* mend = Give("Mend");
    ASSERT_NE(mend, nullptr);
    struct Case
    {
        int32_t rpg;
        uint16_t hitPoints;
        int32_t disabled;
        const char16_t* tooltip;
    };
    // The two conditions are crossed to show that they are independent: the hit points alone
    // decide whether the entry is disabled, and the game mode alone decides whether the tooltip
    // gains the line with Mend's 40. The first line stays the option's own hint.
    const Case cases[] = {
        {0, 100, 1, u"HaltHint"},
        {0, 60, 0, u"HaltHint"},
        {1, 100, 1, u"HaltHint\nNeeds 40"},
        {1, 60, 0, u"HaltHint\nNeeds 40"},
    };
    for (const Case& c : cases)
    {
        // The flag is read while the panel is built, so it has to be set before BuildCommandPanel.
        g_bRPGGame = c.rpg;
        m_unit->SetHitPoints(c.hitPoints);
        CCommandButtonArray list;
        m_unit->BuildCommandPanel(list, 100);
        const CCommandButton* heal = Entry(list, 71);
        ASSERT_NE(heal, nullptr) << c.rpg << " " << c.hitPoints;
        EXPECT_EQ(heal->words[6], c.disabled) << c.rpg << " " << c.hitPoints;
        EXPECT_EQ(heal->text14, CWStr(c.tooltip)) << c.rpg << " " << c.hitPoints;
        // o7 has no param, so the command itself adds nothing: 100 + 0 + 10 = 110.
        EXPECT_EQ(heal->words[13], 110) << "the magic's cost joins the panel's offset";
    }

    // Magic that wants research the side has not done is shown disabled with a line that says so.
    g_bRPGGame = 0;
    // Mend and Sealed are both of kind 22, and command 71 shows magic of that kind. With Mend
    // gone, the entry can only speak of Sealed.
    m_unit->RemoveEquipment(mend);
    ASSERT_NE(Give("Sealed"), nullptr);
    // The unit is wounded on purpose: at full health the entry would be disabled anyway and the
    // check would prove nothing about research.
    m_unit->SetHitPoints(60);
    CCommandButtonArray list;
    m_unit->BuildCommandPanel(list, 0);
    const CCommandButton* sealed = Entry(list, 71);
    ASSERT_NE(sealed, nullptr);
    EXPECT_EQ(sealed->words[6], 1);
    EXPECT_EQ(sealed->text14, CWStr(u"HaltHint\nNot researched"));
}

TEST_F(CommandPanelEntries, AWeaponMagicIsNamedAfterItsTypeOrElseItsCategory)
{
    AttachPanelModule();
    ASSERT_NE(Give("FireArrows"), nullptr);
    struct Case
    {
        std::vector<testsupport::TranslationText> texts;
        int32_t rpg;
        const char16_t* text;
    };
    // With both texts loaded the magic's own one wins. With only the text of Arrows, the first
    // record of the category, FireArrows borrows "Shoot". In a role-playing game the line with its
    // required 25 is added below.
    const Case cases[] = {
        {{{"translateCommandArrows", u"Shoot"}, {"translateCommandFireArrows", u"Burn"}}, 0, u"Burn"},
        {{{"translateCommandArrows", u"Shoot"}}, 0, u"Shoot"},
        {{{"translateCommandArrows", u"Shoot"}, {"translateRPGMaxMagicRequired", u"Needs %d"}}, 1,
         u"Shoot\nNeeds 25"},
    };
    for (const Case& c : cases)
    {
        // Texts of the previous case have to go first: a leftover "Burn" from the first case would
        // hide the fallback that the second one checks.
        ResetTranslations();
        ASSERT_EQ(testsupport::LoadTranslationTexts(c.texts, "panel.lan"), 1);
        SetTranslationHook(TranslateToStr);
        g_bRPGGame = c.rpg;
        CCommandButtonArray list;
        m_unit->BuildCommandPanel(list, 100);
        const CCommandButton* shot = Entry(list, 73);
        ASSERT_NE(shot, nullptr);
        // Name and tooltip are the same text here; the "Halt" and "HaltHint" of o7 are both
        // replaced.
        EXPECT_EQ(shot->Name(), CWStr(c.text));
        EXPECT_EQ(shot->text14, CWStr(c.text));
        // The entry refers to the type the unit really carries, even when its text comes from
        // Arrows.
        EXPECT_EQ(shot->words[10], FindRecordByName("FireArrows"));
        // 100 + 0 + 9 = 109, as o7 has no param.
        EXPECT_EQ(shot->words[13], 109) << "the offset plus the command's cost and the magic's";
        // The 12 comes from @99 of FireArrows and takes the place of the 40 in o7.
        EXPECT_EQ(shot->words[16], 12) << "the magic's own icon";
        EXPECT_EQ(shot->words[6], 0);
    }
}

TEST_F(CommandPanelEntries, DroppableEquipmentShowsItsDamageOrArmourOutsideRolePlayingGames)
{
    AttachPanelModule();
    for (const char* type : {"Pike", "Plate", "Vest", "Cloak"})
    {
        CGeneric* item = CreateObjectOfType(FindRecordByName(type));
        ASSERT_NE(item, nullptr) << type;
        m_unit->AddEquipment(item, 0);
        item->Release();
    }
    ResetTranslations();
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateDrop3", u"Drop pike"},
                                                 {"translateDrop4", u"Drop plate"},
                                                 {"translateDrop5", u"Drop vest"},
                                                 {"translateDropDamageFormat", u"Damage %d"},
                                                 {"translateDropArmour1Format", u"Armour %d"},
                                                 {"translateDropArmour3Format", u"Armour3 %d"},
                                                 {"translateDropArmour13Format", u"Armour %d and %d"}},
                                                "panel.lan"),
              1);
    SetTranslationHook(TranslateToStr);
    struct Case
    {
        const char* type;
        const char16_t* name;
        const char16_t* tooltip;
        int32_t button;
        int32_t cost;
        int32_t icon;
    };
    // The expected values follow from the records. Pike has @24 1 and @29 3 15, which gives button
    // 1, icon 3 and place 100 + 15 = 115; its damage of 12 is the 5 and 7 of Dart added up. Plate
    // has two armour values, 6 and 8, and gets the combined format; Vest has 0 and 5 and gets the
    // one for the second value alone.
    const Case cases[] = {
        {"Pike", u"Drop pike", u"Drop pike\nDamage 12", 1, 115, 3},
        {"Plate", u"Drop plate", u"Drop plate\nArmour 6 and 8", 2, 120, 4},
        {"Vest", u"Drop vest", u"Drop vest\nArmour3 5", 3, 130, 5},
    };
    for (const int32_t rpg : {0, 1})
    {
        g_bRPGGame = rpg;
        CCommandButtonArray list;
        m_unit->BuildCommandPanel(list, 100);
        // All drop entries share command 24, so they are gathered in panel order, which is the
        // order in which the items were given and the order of the cases.
        std::vector<const CCommandButton*> drops;
        for (int32_t i = 0; i < list.GetSize(); ++i)
        {
            if (list[i].Command() == 24)
                drops.push_back(&list[i]);
        }
        // This has to stop the test, because the loop below uses the same index for the three
        // cases.
        ASSERT_EQ(drops.size(), 3u) << "the cloak names no ground object";
        for (size_t i = 0; i < drops.size(); ++i)
        {
            const Case& c = cases[i];
            // The parameter tells the entries of the one command apart: it is the item's @24
            // number.
            EXPECT_EQ(drops[i]->Parameter(), c.button) << c.type;
            EXPECT_EQ(drops[i]->Name(), CWStr(c.name)) << c.type;
            EXPECT_EQ(drops[i]->words[13], c.cost) << c.type;
            EXPECT_EQ(drops[i]->words[16], c.icon) << c.type;
            // A character's tooltip is the item's whole description instead.
            CWStr description;
            // The expected text is built by the description code itself, with a line break as
            // separator, so the check doesn't depend on its wording.
            BuildItemDescription(FindRecordByName(c.type), CWStr(u"\n"), description, 0, m_unit);
            EXPECT_EQ(drops[i]->text14, rpg != 0 ? description : CWStr(c.tooltip)) << c.type << " " << rpg;
        }
    }
}

TEST_F(CommandPanelEntries, ATowerShowsItsUnitsMagicAndBasicCommands)
{
    AttachPanelModule();
    ASSERT_NE(Give("Mend"), nullptr);
    m_unit->SetHitPoints(60);
    CCommandButtonArray magic;
    m_unit->AddUnitMagicCommands(magic, 0);
    std::vector<int32_t> commands;
    for (int32_t i = 0; i < magic.GetSize(); ++i)
        commands.push_back(magic[i].Command());
    // The magic list isn't sorted by number: 96 comes before 71. Neither shows for the unit
    // without magic in the first test.
    EXPECT_EQ(commands, (std::vector<int32_t>{96, 71}));
    CCommandButtonArray basic;
    m_unit->AddBasicUnitCommands(basic, 0);
    // Command 7 has a text too, but it isn't one of the basic commands and so stays out.
    ASSERT_EQ(basic.GetSize(), 1) << "only 5 of 5, 12 and 13 has a text";
    EXPECT_EQ(basic[0].Command(), 5);
}

// On a tower the unit up adds its basic and then its magic commands after the tower's own buttons, 100 places on
// (a cast adds its magic's cost, 10 for Mend).
TEST_F(CommandPanelEntries, ATowerBuildingAddsItsUnitsCommandsAfterItsOwn)
{
    AttachPanelModule();
    ASSERT_NE(Give("Mend"), nullptr);
    m_unit->SetHitPoints(60);
    auto* tower = new CBuilding();
    ASSERT_EQ(tower->InitFromType(FindRecordByName("Lookout")), 1);
    tower->SetPlayer(m_owner);
    tower->SetTowerUnit(m_unit);
    CShortcutList list;
    // The same tower is asked twice and only its state differs, so the extra entries can come from
    // nothing else.
    for (const uint32_t state : {0u, CBuilding::TowerUp})
    {
        tower->m_nState = state;
        // The list is reused for both states; without Clear the second round would still hold the
        // first one's buttons.
        list.Clear();
        tower->AddCommandButtons(list);
        std::vector<int32_t> shown;
        // Command and place are packed into one number, so a single comparison covers both and the
        // order: 5105 is command 5 at place 105.
        for (int32_t i = 0; i < list.GetSize(); ++i)
            shown.push_back(list[i].Command() * 1000 + list[i].Position());
        const std::vector<int32_t> down = {332050, 215050};
        // Raised, the tower first adds a button of its own, 337 at 51. Then come the unit's basic
        // command 5 at 100 + 5, and its magic: 96 at 100 and 71 at 100 + 10.
        const std::vector<int32_t> up = {332050, 215050, 337051, 5105, 96100, 71110};
        EXPECT_EQ(shown, state == 0 ? down : up) << state;
    }
    // The unit is taken out before the tower is released, because TearDown still has to unregister
    // and release it.
    tower->RemoveTowerUnit();
    tower->Release();
}

} // namespace
