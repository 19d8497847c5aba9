// The in-game panels of the demo game style with two units selected: the status window, the command panel with the
// group's buttons (formation, turning, giving units) and the units tab along the bottom, over an empty view,
// compared with its golden picture.
#include "core/CWStr.h"
#include "objects/CShortcutList.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "ui/CGameInterface.h"
#include "ui/CommandPanel.h"
#include "ui/CommandPanelLayout.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

CShortcutList& PanelList()
{
    static CShortcutList list;
    return list;
}

CCommandButton PanelRecord(int32_t command, int32_t position, int32_t styleSet, const char16_t* name)
{
    CCommandButton record;
    record.words[CCommandButton::CommandWord] = command;
    record.words[CCommandButton::OrderKeyWord] = position;
    record.words[CCommandButton::IconWord] = styleSet;
    record.text9 = CWStr(name);
    return record;
}

class UiPanels : public gltest::DemoStyleGraphics
{
protected:
    const char* StyleFileName() const override { return "DemoGame.style"; }
    void TearDown() override
    {
        DestroyInterfaceWindows();
        SetCommandPanelHooks({});
        SetInterfaceWindowHooks({});
        PanelList().Clear();
        GetBarLayout(1) = PanelLayout{};
        GetPanelLayout(1) = PanelLayout{};
        ResetInterfaceState();
        DemoStyleGraphics::TearDown();
    }
};

TEST_F(UiPanels, TheStatusCommandPanelAndUnitsTabWithTwoUnitsSelected)
{
    SetInterfaceScreenSizeOnly(640, 480);
    GetInterfaceState().mode = 1;
    GetInterfaceState().flags |= WindowFlag::CommandPanelShown | WindowFlag::UnitsTabShown | WindowFlag::StatusShown;
    InterfaceWindowHooks hooks;
    hooks.options = []
    {
        return InterfaceOption::NoBar;
    };
    SetInterfaceWindowHooks(hooks);
    // The demo panel layout: a 100-pixel panel area, the status window on the left, the portrait and the two button
    // areas in the middle, the units tab on the right.
    PanelLayout& panels = GetPanelLayout(1);
    panels.sizeX = 640;
    panels.sizeY = 100;
    panels.ViewHeight = 20;
    panels.items.assign(15, SIfRect{});
    panels.items[0] = {0, 10, 120, 100};
    panels.items[1] = {120, 20, 200, 100};
    panels.items[2] = {200, 20, 480, 100};
    panels.items[3] = {200, 20, 480, 100};
    panels.items[4] = {480, 10, 600, 100};
    panels.items[5] = {600, 10, 640, 100};
    panels.items[13] = {0, 0, 0, 6};
    panels.items[14] = {0, 0, 0, 6};

    PanelList().Add(PanelRecord(200, 0, 161, u"Keep formation"));
    PanelList().Add(PanelRecord(201, 1, 164, u"Turn the formation"));
    PanelList().Add(PanelRecord(202, 50, 160, u"Give the units to an ally"));
    CommandPanelHooks panelHooks;
    panelHooks.commandList = []
    {
        return static_cast<const CCommandButtonArray*>(&PanelList());
    };
    panelHooks.selectionCount = []
    {
        return 2;
    };
    panelHooks.selectionIsOwn = []
    {
        return true;
    };
    panelHooks.selectionIsBuilding = []
    {
        return false;
    };
    panelHooks.selectedObject = []
    {
        return uintptr_t{1};
    };
    panelHooks.simpleMode = []
    {
        return false;
    };
    SetCommandPanelHooks(panelHooks);
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    ASSERT_NE(GetCommandPanelWindow(), nullptr);
    EXPECT_EQ(GetCommandPanel().GetMode(), PanelMode::Group);
    EXPECT_EQ(GetCommandPanel().GetButtonCount(), 3);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-panels", 640, 480, pixels));
}

} // namespace
