// The player menu with three profiles and the campaign selection of campaign group 1 over its background, in the demo
// menu style with the development data's English texts and pictures at 640 x 480, compared with their golden pictures.
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfListBox.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Translation.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/styletext/DemoSetPictures.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/MenuScreens.h"
#include "ui/dialogs/CCampaignSelectDialog.h"
#include "ui/profiles/CPlayerProfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Shows the player menu and the campaign selection with fixed contents and compares each with a
// stored picture. SetUp writes the pictures, loads the texts and installs menu hooks that answer
// with two made-up campaigns and three difficulties, so nothing depends on campaign files. Each
// test then opens its screen, brings its list into a known state and draws the desktop. The hooks,
// translations and windows are shared by the whole program, so TearDown takes them down again.
class UiProfileDialogs : public gltest::DemoStyleGraphics
{
protected:
    void SetUp() override
    {
        DemoStyleGraphics::SetUp();
        // The base SetUp may have skipped or failed, and its return alone would not stop this one.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const DemoSetPicture& picture : DemoSetPictures())
        {
            std::string error;
            ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), picture.file, error)) << error;
        }
        const std::vector<testsupport::TranslationText> texts = {
            {"translatePlayerMenuPlayersList", u"Players"},
            {"translatePlayerMenuNewPlayer", u"New player"},
            {"translatePlayerMenuEnterTheGame", u"Enter the game"},
            {"translatePlayerMenuDeletePlayer", u"Delete"},
            {"translatePlayerMenuBack", u"Back"},
            {"translateMainMenuExit", u"Exit"},
            {"translateMultiplayerLoad", u"Load game"},
            {"translateSelectCampaignTitleCampaign", u"Choose a campaign"},
            {"translateSelectCampaignEnabledNamePrefix", u""},
            {"translateSelectCampaignDisabledNamePrefix", u"(closed) "},
            {"translateSelectCampaignSelectDifficulty", u"Difficulty:"},
            {"translateSelectCampaignOK", u"Start"},
        };
        ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "dialogs.lan"), 1);
        MenuFlowHooks hooks;
        hooks.listCampaigns = [](const char*, SCampaignList& out)
        {
            // The five arrays run in parallel: the same index in each describes one campaign, so
            // every campaign has to add to all five or the later ones shift against each other.
            out.scriptNames.Add(CStr("Campaigns1\\Demo"));
            out.names.Add(CWStr(u"The ford"));
            out.descriptions.Add(CWStr(u"Two missions at the ford of the development level."));
            out.disabledDescriptions.Add(CWStr(u"Not open yet."));
            out.disabled.Add(0);
            out.scriptNames.Add(CStr("Campaigns1\\RiverDisabled"));
            out.names.Add(CWStr(u"Down the river"));
            out.descriptions.Add(CWStr(u"The ford once more."));
            out.disabledDescriptions.Add(CWStr(u"Finish the ford first to open this campaign."));
            // 1 marks the campaign as closed and 0, as above, as open, so the list has one of each
            // kind.
            out.disabled.Add(1);
        };
        hooks.listDifficulties = [](const char*, CWStrArray& names, int32_t& defaultIndex)
        {
            // Emptied first, so that a repeated call yields three names and not six.
            names.SetSize(0);
            for (const char16_t* name : {u"Easy", u"Normal", u"Hard"})
                names.Add(CWStr(name));
            // Counts from 0, so 1 makes "Normal" the default.
            defaultIndex = 1;
        };
        hooks.isQuitRequested = []
        {
            return false;
        };
        hooks.benchmarkCampaignNamed = []
        {
            return false;
        };
        SetMenuFlowHooks(hooks);
        ResourceModule::UseProgramResources();
        GetInterfaceState().mode = InterfaceMode::FrontEnd;
        SetInterfaceScreenSizeOnly(640, 480);
        // Done before and after each test, so that neither starts with a profile the other left
        // behind.
        CPlayerProfile::Forget();
    }
    void TearDown() override
    {
        CloseCurrentScreenWindow();
        // Goes from the highest index down because removing a window changes the count. Counting
        // up over three windows, removing number 0 would move the others down and the next step
        // would pass one over.
        for (int32_t index = CIfDesktop::GetWindowCount() - 1; index >= 0; --index)
        {
            if (CIfWindow* window = CIfDesktop::GetWindow(index))
                CIfDesktop::RemoveWindow(window);
        }
        CPlayerProfile::Forget();
        SetMenuFlowHooks({});
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }
};

TEST_F(UiProfileDialogs, ThePlayerMenuWithThreeProfilesAndTheLastPlayerSelected)
{
    for (const char16_t* name : {u"Ada", u"Bert", u"Clara"})
        ASSERT_EQ(CPlayerProfile::Create(name), 1);
    // Written before the menu opens, so that the menu can find the name when it is built.
    WriteLastPlayerName(u"Bert");
    ASSERT_EQ(ShowMenuScreen(MenuScreen::Players), 1);
    CIfDialog* menu = GetCurrentScreenWindow();
    ASSERT_NE(menu, nullptr);
    // The file system's order is its own: the lines are put in alphabetical order for the picture.
    auto* list = dynamic_cast<CIfListBox*>(menu->GetControl(1240));
    ASSERT_NE(list, nullptr);
    // Checked before the list is emptied: this count shows that the menu found the three profiles
    // itself, while the lines below come from the test.
    ASSERT_EQ(list->GetCount(), 3);
    list->ResetContent();
    for (const char16_t* name : {u"Ada", u"Bert", u"Clara"})
        list->AddString(name);
    // Emptying the list took the old rows away, so the row is chosen again; in the new order row 1
    // is Bert, the last player written above.
    list->SetCurSel(1);
    // A name that belongs to none of the three profiles, so the text in this control cannot be
    // mistaken for a list entry.
    menu->SetItemTextW(1241, u"Dora");

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("dlg-profiles", 640, 480, pixels));
}

TEST_F(UiProfileDialogs, TheCampaignSelectionOfGroupOneWithTheFirstCampaignChosen)
{
    // The dialog is not opened directly but reached through the menu's event handler, as when a
    // window reports that it closed. The pending screen is set before that event is delivered.
    GetInterfaceState().pendingMenuScreen = MenuScreen::MainMenu;
    MenuEventProc(nullptr, IfEventClosed, 0, 0x0182);
    CIfDialog* dialog = GetCurrentScreenWindow();
    ASSERT_NE(dialog, nullptr);
    // Makes sure that the event led to the campaign selection and not to another screen, before
    // controls are looked up by that dialog's numbers.
    ASSERT_EQ(dialog->GetDialogKind(), CCampaignSelectDialog::DialogKind);
    auto* list = dynamic_cast<CIfListBox*>(dialog->GetControl(CampaignSelectControl::Campaigns));
    ASSERT_NE(list, nullptr);
    list->SetCurSel(0);
    // Tells the dialog about the row just selected, as a choice by the user would, so that the
    // parts depending on the campaign can follow before the picture is drawn.
    dialog->SendMessage(IfNotifySelectionChanged, CampaignSelectControl::Campaigns, 0);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("dlg-campaigns", 640, 480, pixels));
}

} // namespace
