// The main menu of the development data at 640 x 480: its background picture, the buttons of the variant without
// campaigns and the version label, compared with its golden picture.
#include "core/CStr.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Translation.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/styletext/DemoSetPictures.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceLifecycle.h"
#include "ui/MenuScreens.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Opens the real main menu screen through ShowMenuScreen, with hooks in place of the game's menu
// flow. The pictures, the texts, the hooks, the mode and the screen size are all set before the
// screen is shown. TearDown closes the screen first, while its hooks and texts are still in place,
// and then resets that shared state so that later tests do not inherit it.
class UiMainMenu : public gltest::DemoStyleGraphics
{
protected:
    void TearDown() override
    {
        CloseCurrentScreenWindow();
        SetMenuFlowHooks({});
        ResetTranslations();
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        ResourceModule::UseProgramResources();
        DemoStyleGraphics::TearDown();
    }
};

TEST_F(UiMainMenu, TheMainMenuOfTheDevelopmentData)
{
    // The pictures are written as texture files under the Interface folder before the screen that
    // shows them is opened.
    for (const DemoSetPicture& picture : DemoSetPictures())
    {
        std::string error;
        ASSERT_TRUE(SaveTexFile(("Interface\\" + picture.name + ".tex").c_str(), picture.file, error)) << error;
    }
    // The English texts of the development data.
    const std::vector<testsupport::TranslationText> texts = {
        {"translatePlayerMenuBack", u"Back"},         {"translateMainMenuSingleRPG", u"Adventure"},
        {"translateMainMenuMultiplayer", u"Multiplayer"}, {"translateMainMenuLoad", u"Load game"},
        {"translateMainMenuEditor", u"Level editor"}, {"translateMainMenuOptions", u"Options"},
        {"translateMainMenuExit", u"Exit"},           {"translateVersionPrefix", u"Version "},
    };
    ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "menu.lan"), 1);

    MenuFlowHooks hooks;
    // Leaves the list as it was handed in, adding no campaign, which leads to the menu variant
    // without campaigns.
    hooks.listCampaigns = [](const char*, SCampaignList&) {};
    hooks.isQuitRequested = [] { return false; };
    SetMenuFlowHooks(hooks);
    ResourceModule::UseProgramResources();
    GetInterfaceState().mode = InterfaceMode::FrontEnd;
    SetInterfaceScreenSizeOnly(640, 480);
    // Has to come after the mode and the size, as the menu is built for the 640 x 480 screen drawn
    // below.
    ASSERT_EQ(ShowMenuScreen(1), 1);
    ASSERT_NE(GetCurrentScreenWindow(), nullptr);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-mainmenu", 640, 480, pixels));
}

} // namespace
