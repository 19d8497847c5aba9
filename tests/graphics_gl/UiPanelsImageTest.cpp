// The in-game panels of the demo game style and panel layout with two units selected: the status window, the command
// panel with the group's buttons (formation, turning, giving units) and the units tab along the bottom, and the
// compass in the top right corner, over an empty view, compared with its golden picture.
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "graphics/camera/CProjection.h"
#include "graphics/camera/CView.h"
#include "graphics/resources/TexFileWriter.h"
#include "graphics/services/CTextureService.h"
#include "objects/CShortcutList.h"
#include "tests/graphics_gl/DemoStyleFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DrawDesktopToImage.h"
#include "tools/demolayout/DemoLayouts.h"
#include "tools/styletext/DemoSetPictures.h"
#include "ui/CGameInterface.h"
#include "ui/CommandPanel.h"
#include "ui/CommandPanelLayout.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
        SetCompassTexture(nullptr);
        ResetProjection();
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
    GetInterfaceState().flags |= WindowFlag::CommandPanelShown | WindowFlag::UnitsTabShown | WindowFlag::StatusShown |
                                 InterfaceFlag::ShowCompass;
    // The demo compass in the main view's top right corner (the view is the current one, its camera turned 0).
    for (const DemoSetPicture& picture : DemoSetPictures())
    {
        std::string error;
        if (picture.name == "SetCompass")
        {
            ASSERT_TRUE(SaveTexFile("Interface\\SetCompass.tex", picture.file, error)) << error;
        }
    }
    SetCompassTexture(TextureLoad("Interface\\SetCompass.tex", 1, nullptr, 1024));
    ASSERT_NE(GetCompassTexture(), nullptr);
    CProjection::SetCamerasActive(true);
    CProjection::AddView();
    CProjection::SetViewActive(0, 1);
    ASSERT_EQ(CProjection::SelectView(0), 1);
    InterfaceWindowHooks hooks;
    hooks.options = []
    {
        return InterfaceOption::NoBar;
    };
    SetInterfaceWindowHooks(hooks);
    // The development data's panel layout: a 40-pixel panel area along the bottom with the status window on the
    // left, the portrait and the two button areas in the middle, the units tab on the right; the demo style's
    // command cells are as high as the button areas.
    GetPanelLayout(1) = DemoPanelLayout(false);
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
    // One row of 32-pixel cells in the group's area, the separator before the third record's group of positions.
    const SCommandGrid& grid = GetCommandPanel().GetGrid();
    EXPECT_EQ(grid.cellWidth, 32);
    EXPECT_EQ(grid.cellHeight, 32);
    EXPECT_EQ(grid.rows, 1);
    ASSERT_EQ(GetCommandPanel().GetButtonCount(), 3);
    for (int32_t slot = 0; slot < 3; ++slot)
    {
        const SIfRect button = GetCommandPanel().GetButton(slot)->GetRect();
        const SIfRect window = GetCommandPanelWindow()->GetRect();
        EXPECT_TRUE(button.top >= window.top && button.bottom <= window.bottom && button.right <= window.right)
            << "slot " << slot;
    }
    EXPECT_EQ(GetCommandPanel().GetSeparatorCount(), 1);

    // The compass box: a sixteenth of the screen's width at the views' top right corner.
    const CViewRect compass = GetCompassBox();
    EXPECT_EQ(compass.left, 600);
    EXPECT_EQ(compass.top, 0);
    EXPECT_EQ(compass.right, 640);
    EXPECT_EQ(compass.bottom, 40);

    const std::vector<uint32_t> pixels = testsupport::DrawDesktopToImage(640, 480, &DrawGameInterface);
    EXPECT_TRUE(testsupport::MatchesGolden("ui-panels", 640, 480, pixels));
}

} // namespace
