// The in-game interface of the demo game style over an empty view: the bar with its buttons along the top, the
// three status texts and three message lines, compared with its golden picture.
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"
#include "ui/ScreenMessages.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace
{

class UiInGame : public gltest::DemoStyleGraphics
{
protected:
    const char* StyleFileName() const override { return "DemoGame.style"; }
    void TearDown() override
    {
        DestroyInterfaceWindows();
        SetInterfaceWindowHooks({});
        GetBarLayout(1) = PanelLayout{};
        GetBarLayout(0) = PanelLayout{};
        GetPanelLayout(1) = PanelLayout{};
        ResetInterfaceState();
        DemoStyleGraphics::TearDown();
    }
};

TEST_F(UiInGame, TheBarStatusTextsAndMessageLinesOverAnEmptyView)
{
    SetInterfaceScreenSizeOnly(640, 480);
    GetInterfaceState().mode = 1;
    InterfaceWindowHooks hooks;
    hooks.options = []
    {
        return 0u;
    };
    hooks.anyWorldHasTunnels = []
    {
        return true;
    };
    hooks.hasMoneyAlly = []
    {
        return true;
    };
    SetInterfaceWindowHooks(hooks);
    // The demo bar layout: a 40-pixel bar, buttons 8 pixels in and 4 apart.
    for (const int32_t game : {0, 1})
    {
        PanelLayout& bar = GetBarLayout(game);
        bar.sizeX = 640;
        bar.sizeY = 40;
        bar.ToolbarButtonStart = 8;
        bar.ToolbarButtonSpace = 4;
    }
    GetPanelLayout(1).sizeY = 40;
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    ASSERT_NE(GetInterfaceBar(), nullptr);

    // The three status texts share one place: the first on the left (the money), the status line centred, the
    // second left empty here.
    ASSERT_NE(GetInterfaceButton(9), nullptr);
    const std::pair<int32_t, const char16_t*> status[] = {{8, u"1500"}, {10, u"Paused"}};
    for (const auto& [n, text] : status)
    {
        CIfControl* control = GetInterfaceButton(n);
        ASSERT_NE(control, nullptr) << n;
        control->SetText(CWStr(text));
    }
    for (const char16_t* line : {u"Side 1: units=12 buildings=4", u"Red: we attack at dawn", u"The ford is held."})
        ASSERT_EQ(AddScreenMessage(line), 1);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-ingame", 640, 480, pixels));
}

} // namespace
