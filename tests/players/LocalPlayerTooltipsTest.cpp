// The delayed tooltips of the map and the range overlays of magic commands: which objects describe themselves, the
// delay and its restart when the mouse moves on, the help mode's shorter delay, and the overlay's range rings.
#include "app/state/GameModule.h"
#include "app/state/StateHash.h"
#include "core/TService.h"
#include "core/Translation.h"
#include "objects/ObjectCreation.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/ObjectDescriptions.h"
#include "tests/objects/PlacementFixture.h"
#include "tests/support/TranslationTexts.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace localplayertooltipstest
{

// Walker and Stranger carry the same field values and differ only in name, so a difference between
// them in a test comes from the translated text, which SetUp loads for Walker alone. The 25 and 7
// at @50 of Herb and Scroll return in the last test as "heal 25" and "hp 7".
constexpr const char* kTypes = R"(
category type 5
record "Walker" size 135 @0 0x300111 @1 "M1" @23 10 @99 1 1 1 1 1 1 @109 "Anim"
record "Anim" size 1
category type 5
record "Stranger" size 135 @0 0x300111 @1 "M1" @23 10 @99 1 1 1 1 1 1 @109 "Anim"
category type 2
record "Bolt" size 100 @0 0x821 @1 "M2" @24 -1 @37 4 @44 1 @45 5 @46 2
category type 3
record "Herb" size 68 @0 0x14040211 @1 "M1" @50 25 @57 0x800021
record "Scroll" size 68 @0 0x14040211 @1 "M1" @50 7 @57 0x4
)";

// The windows the controller opens, the mouse it reads and the tooltip switch.
struct TooltipInterface : CInterfaceService
{
    void GetMousePosition(int32_t& x, int32_t& y) override
    {
        x = mouseX;
        y = mouseY;
    }
    int32_t OpenDescriptionWindow(CGeneric* object) override
    {
        described.push_back(object);
        // Counting up before returning makes the first handle 1, because the tests read a window
        // handle of 0 as "no window open". Description and tooltip windows share the counter, so
        // two windows of different kinds never get the same handle.
        return ++handles;
    }
    int32_t OpenTooltipWindow(const CWStr& text) override
    {
        texts.push_back(text);
        return ++handles;
    }
    void CloseTooltipWindow(int32_t handle) override { closed.push_back(handle); }
    int32_t GetUserOption(int32_t option) override
    {
        // Just the tooltip switch is steered by the test; other options keep the answer of the
        // base service.
        return option == OptionInterfaceTooltips ? tooltips : CInterfaceService::GetUserOption(option);
    }

    // A test moves the mouse by changing these between two queries, as the controller asks for the
    // position through the service.
    int32_t mouseX = 400;
    int32_t mouseY = 300;
    int32_t tooltips = 1;
    int32_t handles = 0;
    std::vector<CGeneric*> described;
    std::vector<CWStr> texts;
    std::vector<int32_t> closed;
};

} // namespace localplayertooltipstest

using namespace localplayertooltipstest;

class LocalPlayerTooltips : public PlacementFixture
{
protected:
    void SetUp() override
    {
        PlacementFixture::SetUp();
        SetUpSides(kTypes);
        Module().localController = &m_controller;
        m_controller.SetPlayer(m_owner, 1);
        // Stranger deliberately gets no text here: the cases about objects without a description
        // depend on it.
        ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateDescriptionWalker", u"A walker"}}), 1);
        SetTranslationHook(TranslateToStr);
    }
    void TearDown() override
    {
        m_controller.HideDescriptionTooltip();
        m_controller.HideCursorObjectTooltip();
        // The range overlay test stores a unit here together with a reference of its own. That
        // reference is given back, and the pointer is cleared so that nothing reaches the unit
        // through it afterwards.
        if (m_controller.m_pTargetObject != nullptr)
            m_controller.m_pTargetObject->Release();
        m_controller.m_pTargetObject = nullptr;
        m_controller.SetPlayer(nullptr, -1);
        Module().localController = m_previousController;
        ResetTranslations();
        PlacementFixture::TearDown();
    }

    CMoveable* PlaceUnit(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto* unit = new Walker();
        // EXPECT instead of ASSERT, since a fatal assertion returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_EQ(unit->InitFromType(FindRecordByName(type)), 1);
        unit->SetPlayer(owner);
        unit->CreatePos(x, y, 0, 0, 0, 0);
        m_made.push_back(unit);
        return unit;
    }
    // Cursor queries over the object until its description opens: their number, or 0 when it did not open.
    int32_t QueriesUntilOpen(CGeneric* object, int32_t most)
    {
        // Counting starts at 1 and the window is checked after each query, so a result of 20 means
        // that the 20th call opened it. The tooltip is left open on return; callers that need a
        // fresh start must hide it.
        for (int32_t query = 1; query <= most; ++query)
        {
            m_controller.UpdateDescriptionTooltip(object);
            if (m_controller.m_nDescriptionWindow != 0)
                return query;
        }
        return 0;
    }

    // The order of these members matters: the service has to exist before the installation takes
    // its address, and it outlives the installation because members are destroyed in reverse.
    TooltipInterface m_ui;
    TServiceInstall<CInterfaceService> m_installUi{&m_ui};
    // Read while the fixture is constructed, before SetUp puts its own controller in place, so
    // that TearDown can restore the earlier one.
    CLocalPlayer* m_previousController = Module().localController;
    CLocalPlayer m_controller;
};

TEST_F(LocalPlayerTooltips, AnotherSidesObjectNeedsATranslatedDescriptionAnAllysNeverDoes)
{
    struct Case
    {
        const char* name;
        const char* type;
        int32_t side; // 0 ally, 1 enemy
        bool rpg;
        // 0 stands for a description that does not open within the queries made.
        int32_t opensAfter;
    };
    const Case cases[] = {
        {"an ally without description", "Stranger", 0, false, 20},
        {"an ally with description", "Walker", 0, false, 20},
        {"an enemy outside RPG games", "Walker", 1, false, 0},
        {"an enemy without description", "Stranger", 1, true, 0},
        {"an enemy with description", "Walker", 1, true, 20},
    };
    int32_t x = 10;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_bRPGGame = c.rpg ? 1 : 0;
        CMoveable* unit = PlaceUnit(c.type, c.side == 0 ? m_ally : m_enemy, x++, 10);
        // 40 queries are twice the normal delay of 20, so a result of 0 means the object was
        // refused and not merely late.
        EXPECT_EQ(QueriesUntilOpen(unit, 40), c.opensAfter);
        // A refused object is not even remembered, unlike the one at the end of this test, which
        // is remembered although no window opens.
        EXPECT_EQ(m_controller.m_pDescriptionObject, c.opensAfter != 0 ? unit : nullptr);
        if (c.opensAfter != 0)
        {
            ASSERT_FALSE(m_ui.described.empty());
            EXPECT_EQ(m_ui.described.back(), unit);
        }
        // Ends the description of this case, so the next unit has to wait through the full delay
        // itself.
        m_controller.HideDescriptionTooltip();
    }

    // With the interface's tooltips off the object is described without a window.
    m_ui.tooltips = 0;
    CMoveable* unit = PlaceUnit("Walker", m_ally, 20, 20);
    EXPECT_EQ(QueriesUntilOpen(unit, 40), 0);
    EXPECT_EQ(m_controller.m_pDescriptionObject, unit);
}

TEST_F(LocalPlayerTooltips, TheDelayRestartsWhenTheMouseMovesOnAndIsHalvedInHelpMode)
{
    struct Case
    {
        const char* name;
        int32_t helpMode;
        int32_t moveAtQuery; // 0: never
        int32_t moveBy;      // pixels
        int32_t opensAfter;
    };
    // The tolerance lies between the tested moves of 80 and 88 pixels. A move beyond it starts the
    // whole delay again after the query that notices it: 8 + 20 = 28, and in help mode 5 + 10 =
    // 15.
    const Case cases[] = {
        {"resting", 0, 0, 0, 20},
        {"help mode", 1, 0, 0, 10},
        {"moved within the tolerance", 0, 8, 80, 20},
        {"moved beyond the tolerance", 0, 8, 88, 28},
        {"moved beyond the tolerance in help mode", 1, 5, 88, 15},
    };
    CMoveable* unit = PlaceUnit("Walker", m_ally, 10, 10);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_controller.SetHelpMode(c.helpMode);
        // All cases share one unit and one controller, so the shift made by an earlier case must
        // be undone before the next delay starts.
        m_ui.mouseX = 400;
        int32_t opened = 0;
        for (int32_t query = 1; query <= 60 && opened == 0; ++query)
        {
            // The move comes before the query of the same number, which is therefore the first to
            // see it. Queries start at 1, so a value of 0 never matches.
            if (query == c.moveAtQuery)
                m_ui.mouseX += c.moveBy;
            m_controller.UpdateDescriptionTooltip(unit);
            if (m_controller.m_nDescriptionWindow != 0)
                opened = query;
        }
        EXPECT_EQ(opened, c.opensAfter);
        // An open tooltip stays while the mouse rests and goes when it leaves.
        m_controller.UpdateDescriptionTooltip(unit);
        EXPECT_NE(m_controller.m_nDescriptionWindow, 0);
        // This move goes along the other axis, so leaving vertically is covered too. The closing
        // also forgets the object, which lets the next case begin afresh with the same unit.
        m_ui.mouseY += 100;
        m_controller.UpdateDescriptionTooltip(unit);
        EXPECT_EQ(m_controller.m_nDescriptionWindow, 0);
        EXPECT_EQ(m_controller.m_pDescriptionObject, nullptr);
        m_ui.mouseY = 300;
    }
    m_controller.SetHelpMode(0);
}

TEST_F(LocalPlayerTooltips, TheRangeOverlayShowsTooCloseAndOutOfRangeButNothingAtTheOuterRange)
{
    CMoveable* caster = PlaceUnit("Walker", m_owner, 20, 20);
    CGeneric* bolt = CreateObjectOfType(FindRecordByName("Bolt"));
    ASSERT_NE(bolt, nullptr);
    caster->AddEquipment(bolt, 0);
    // Gives up the test's own reference once the bolt is part of the caster's equipment.
    bolt->Release();
    // The target pointer below is set directly, so the reference that TearDown releases has to be
    // taken by hand.
    caster->AddRef();
    m_controller.m_pTargetObject = caster;
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t level;
        uint32_t shape;
    };
    // Outer range 5, inner range 2; the distance is the larger axis difference plus half the smaller.
    const Case cases[] = {{21, 20, 0, 36}, {22, 20, 0, 0}, {25, 20, 0, 0}, {24, 23, 0, 0},
                          {26, 20, 0, 37}, {25, 22, 0, 37}, {20, 20, 1, 37}};
    for (const Case& c : cases)
    {
        uint32_t word = 0x0A;
        int32_t shift = 8;
        m_controller.AddRangeOverlay(26, c.x, c.y, c.level, word, shift);
        // The shape goes into the byte at the given shift and the earlier byte stays: 36 is 0x24,
        // so 0x0A becomes 0x240A and the shift moves on to 16. Without a shape both values stay as
        // they were.
        EXPECT_EQ(word, 0x0Au | (c.shape << 8)) << c.x << "," << c.y << " level " << c.level;
        EXPECT_EQ(shift, c.shape != 0 ? 16 : 8);
    }
    // A code whose magic kind the caster lacks adds nothing.
    uint32_t word = 0;
    int32_t shift = 8;
    // The cell is at distance 20 + 10 = 30, far beyond the bolt's range, so an out of range shape
    // would appear if the magic kind were not checked.
    m_controller.AddRangeOverlay(41, 40, 40, 0, word, shift);
    EXPECT_EQ(word, 0u);
}

TEST_F(LocalPlayerTooltips, OpeningATooltipAndTheTypeTextsLeaveTheStateHashAsItWas)
{
    CMoveable* unit = PlaceUnit("Walker", m_ally, 10, 10);
    // Taken once the unit stands on the map, so that the comparison at the end covers just the
    // tooltip, the texts and the closing.
    const uint64_t before = ComputeStateHash();
    ASSERT_EQ(QueriesUntilOpen(unit, 20), 20);
    CWStr text;
    BuildTypeDescription(unit->GetTypeId(), text);
    EXPECT_EQ(std::u16string(text.c_str()), u"A walker");
    CWStr name;
    CWStr parameters;
    BuildObjectNameAndBuyParams(FindRecordByName("Stranger"), name, parameters, unit);
    EXPECT_TRUE(name.IsEmpty());
    // The text still holds "A walker" from above, so this shows that a call without a type empties
    // it instead of leaving it alone.
    BuildObjectDescription(-1, -1, text, -1, -1, -1, nullptr);
    EXPECT_TRUE(text.IsEmpty());
    m_controller.HideDescriptionTooltip();
    EXPECT_EQ(m_ui.closed.size(), 1u);
    EXPECT_EQ(ComputeStateHash(), before);
}

TEST_F(LocalPlayerTooltips, AnItemsTooltipAndTypeTextListTheArtefactsEffectsAfterItsDescription)
{
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateDescriptionHerb", u"A herb"},
                                                 {"translateDescriptionScroll", u"<p>A scroll</p>"},
                                                 {"translateRPGRegenerateHP", u"heal %d"},
                                                 {"translateRPGRegenerateHPCurePoisson", u"cure"},
                                                 {"translateRPGAddMaxHP", u"hp %d"}}),
              1);
    struct Case
    {
        const char* type;
        const char16_t* text;
    };
    // A description holding a paragraph separates the lines with line breaks of the markup.
    const Case cases[] = {{"Herb", u"A herb\nheal 25\ncure"}, {"Scroll", u"<p>A scroll</p><br>hp 7"}};
    for (const Case& c : cases)
    {
        CWStr text;
        BuildObjectDescription(FindRecordByName(c.type), -1, text, -1, -1, -1, nullptr);
        EXPECT_EQ(std::u16string(text.c_str()), c.text) << c.type;
        // The text is reused without being emptied, so a builder that appended to it would give
        // the description twice.
        BuildTypeDescription(FindRecordByName(c.type), text);
        EXPECT_EQ(std::u16string(text.c_str()), c.text) << c.type;
    }
}
