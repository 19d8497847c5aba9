// The editor's menu of the program's resources as a bar in the demo game style, its submenu opened by the pointer
// with one entry checked, over the talk borders half-way in; compared with its golden picture.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfMenu.h"
#include "core/INTERFACE3/ResourceModule.h"
#include "core/Translation.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfaceTimers.h"

#include <cstdint>
#include <vector>

namespace
{

constexpr uint32_t CheckItemType = 0x20;
constexpr uint32_t CheckedState = 0x8;
constexpr size_t OptionsEntry = 6;

class UiPopup : public gltest::DemoStyleGraphics
{
protected:
    const char* StyleFileName() const override { return "DemoGame.style"; }
    void TearDown() override
    {
        if (menu)
            menu.Get()->Destroy();
        menu.Release();
        ResetTranslations();
        ResetInterfaceState();
        DemoStyleGraphics::TearDown();
    }

    CRefCountedPtr<CIfMenu> menu;
};

TEST_F(UiPopup, TheEditorMenuBarWithItsSubmenuOverTheTalkBorders)
{
    const std::vector<testsupport::TranslationText> texts = {
        {"translateMenuEditorMain", u"Editor"},
        {"translateMenuEditorNew", u"New"},
        {"translateMenuOpen", u"Open"},
        {"translateMenuSave", u"Save"},
        {"translateMenuEditorSaveAs", u"Save as"},
        {"translateMenuEditorProperties", u"Properties"},
        {"translateMenuOptions", u"Options"},
        {"translateMenuEnd", u"End"},
        {"translateMenuBackToEditor", u"Back to the editor"},
    };
    ASSERT_EQ(testsupport::LoadTranslationTexts(texts, "menu.lan"), 1);
    SetTranslationHook(&TranslateToStr);
    SetInterfaceScreenSizeOnly(640, 480);
    GetInterfaceState().width = 640;
    GetInterfaceState().height = 480;

    // The talk borders: 20 ticks of slide from tick 1000, drawn at tick 1010.
    ui->SetTick(1000);
    ShowInterfaceBorders(1, 12, 12, 0xFF101010u, 0xFF101010u, 0, 20);
    ui->SetTick(1010);

    // Menu 126 with its Options entry a checked check item, opened as a bar along the top.
    auto items = ResourceModule::LoadMenu(126);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1u);
    ASSERT_GT((*items)[0].submenu.size(), OptionsEntry);
    (*items)[0].submenu[OptionsEntry].type |= CheckItemType;
    (*items)[0].submenu[OptionsEntry].state |= CheckedState;
    menu = CRefCountedPtr<CIfMenu>::Adopted(new CIfMenu(*items));
    menu->AddRef(); // the reference Destroy drops
    ASSERT_EQ(menu->Popup({0, 0, 640, 24}, 0), 1);
    auto* main = static_cast<CIfMenu*>(menu->GetItem(0));
    const SIfRect bar = main->GetRect();
    CIfDesktop::OnMouseMove(bar.left + 4, bar.top + 4, 0);
    CIfMenuItem* save = main->GetItem(2);
    ASSERT_NE(save->GetVisualState(), -1) << "the submenu is open";
    CIfDesktop::OnMouseMove(save->GetRect().left + 4, save->GetRect().top + 4, 0);
    ASSERT_NE(main->GetItem(static_cast<int32_t>(OptionsEntry))->GetFlags() & CIfMenuItem::CheckedFlag, 0u);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480, &DrawGameInterface);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-popup", 640, 480, pixels));
}

} // namespace
