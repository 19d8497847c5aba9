// The front end's screens in the program's own templates: the player menu, the four main menus and the network
// information, with the buttons each leads on by and which of them are usable yet.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfEdit.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

class MenuTemplatesTest : public ::testing::Test
{
protected:
    // The resource module is program-wide state, so it is put back to the program's own templates
    // before anything is built; a pack left loaded by another test would shadow them.
    MenuTemplatesTest()
    {
        ResourceModule::UseProgramResources();
        look.State(0);
    }

    // A failed build is recorded with the template's name and the dialog still handed back: a
    // fatal assertion cannot be used in a function that returns a value.
    CRefCountedPtr<CIfDialog> Build(const char* name)
    {
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->CreateFromTemplate(name, look.Get()), 1) << name;
        return dialog;
    }

    // Declared before the style set and the dialogs of the tests, so the toolkit is up before them
    // and goes down after them.
    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
};

constexpr int32_t Campaigns = 0x182;
constexpr int32_t Skirmish = 3;
// Control ids are 16 bits wide: the network screens' page 255 makes them negative.
constexpr int32_t Multiplayer = static_cast<int16_t>(0xFF04);

TEST_F(MenuTemplatesTest, TheMainMenusDifferOnlyInCampaignsAndSkirmishAndOfferOnlyBuiltScreens)
{
    struct SCase
    {
        const char* name;
        bool campaigns;
        bool skirmish;
    } const cases[] = {{"DIALOG0001", true, true},
                       {"Dialog0001_s_rpg", false, true},
                       {"DIALOG0001_RPG", false, false},
                       {"dialog0001_c_rpg", true, false}};
    // Screens that are not built yet are offered disabled.
    const std::vector<int32_t> usable = {128, 0, Multiplayer, 2, 22};
    const std::vector<int32_t> waiting = {132, 21};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto dialog = Build(c.name);
        for (const int32_t id : usable)
        {
            // Fatal, because the next line reads the control's flags through this pointer.
            ASSERT_NE(dialog->GetControl(id), nullptr) << id;
            EXPECT_EQ(dialog->GetControl(id)->GetFlags() & CIfControl::DisabledFlag, 0u) << id;
        }
        for (const int32_t id : waiting)
        {
            ASSERT_NE(dialog->GetControl(id), nullptr) << id;
            EXPECT_NE(dialog->GetControl(id)->GetFlags() & CIfControl::DisabledFlag, 0u) << id;
        }
        // Compares presence with the table both ways, so a button too many fails as well as a
        // missing one.
        EXPECT_EQ(dialog->GetControl(Campaigns) != nullptr, c.campaigns);
        if (c.campaigns)
        {
            EXPECT_EQ(dialog->GetControl(Campaigns)->GetFlags() & CIfControl::DisabledFlag, 0u);
        }
        EXPECT_EQ(dialog->GetControl(Skirmish) != nullptr, c.skirmish);
    }
}

TEST_F(MenuTemplatesTest, ThePlayerMenuAndTheNetworkInformationHoldTheirControls)
{
    auto players = Build("DIALOG0000");
    // The cast gives null for a missing control and for one of another class, so one check covers
    // both.
    EXPECT_NE(dynamic_cast<CIfListBox*>(players->GetControl(1240)), nullptr);
    EXPECT_NE(dynamic_cast<CIfEdit*>(players->GetControl(1241)), nullptr);
    for (const int32_t id : {1, 1366, 128})
        EXPECT_NE(dynamic_cast<CIfButton*>(players->GetControl(id)), nullptr) << id;

    auto information = Build("DIALOGFF1B");
    for (const int32_t id : {1048, Multiplayer, 1})
        EXPECT_NE(dynamic_cast<CIfButton*>(information->GetControl(id)), nullptr) << id;
}

} // namespace
