// The level editor's panels: the side dialog's place and sideways slide, the status switch, the side panel switch,
// the end of a slide putting the panels in line with their flags, and the views beside the side dialog. The side
// dialog here is the plain dialog the editor's interface makes in place of the units tab window.
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "graphics/camera/CView.h"
#include "tests/support/ui/InterfaceStyleSets.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfacePanels.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"
#include "ui/ScreenMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int32_t EditorLineHeight = 16;
constexpr uint32_t EditorPanels = WindowFlag::CommandPanelShown | WindowFlag::StatusShown;
// The side dialog's look: frame pieces 4, 2, 6 and 3 pixels (left, top, right, bottom).
constexpr int32_t SideLeft = 4;
constexpr int32_t SideTop = 2;
constexpr int32_t SideRight = 6;
constexpr int32_t SideBottom = 3;

std::unique_ptr<IFontGlyphSource> EditorBoxGlyphs(const CIfFont& font, std::string&)
{
    return std::make_unique<BoxFont>(7, font.pixelHeight);
}

class EditorPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFontGlyphSourceFactory(&EditorBoxGlyphs);
        ui = std::make_unique<testsupport::UiHarness>();
        ResetInterfaceState();
        GetInterfaceState().mode = InterfaceMode::Editor;
        // As the editor starts: the panel and the status window in, the side dialog out, placed with the panel.
        GetInterfaceState().flags = EditorPanels | WindowFlag::EditorSidePlacedWithPanel;
        SetInterfaceScreenSizeOnly(640, 480);

        ASSERT_NE(testsupport::AddBoxFont(EditorLineHeight), nullptr);
        styles.Add(1).Frame(SideLeft, SideTop, SideRight, SideBottom).State(0);
        styles.Add(ScreenMessageStyleSet).State(0, 0);
        styles.Add(2).State(0, 0);
        styles.Add(CSkinPanel::StyleSet).State(0);
        styles.AddBarButtonLooks();
        styles.InstallAll();

        GetBarLayout(0) = PanelLayout{};
        GetBarLayout(0).sizeY = 40;
        GetBarLayout(1) = GetBarLayout(0);
        // The editor's panel area is 100 high: the status window on the left, the panel beside it, and the side
        // dialog's item left of the screen (its right edge is where it stands shown).
        PanelLayout& panels = GetPanelLayout(0);
        panels = PanelLayout{};
        panels.sizeX = 640;
        panels.sizeY = 100;
        panels.items.assign(3, SIfRect{});
        panels.items[0] = {0, 10, 100, 100};
        panels.items[1] = {100, 20, 640, 100};
        panels.items[2] = {-150, 0, 0, 100};
    }

    void TearDown() override
    {
        DestroyInterfaceWindows();
        GetBarLayout(0) = PanelLayout{};
        GetBarLayout(1) = PanelLayout{};
        GetPanelLayout(0) = PanelLayout{};
        ResetInterfaceState();
        SetInterfaceScreenSizeOnly(0, 0);
        styles.Clear();
        ui.reset();
        SetFontGlyphSourceFactory(nullptr);
    }

    static uint32_t& Flags() { return GetInterfaceState().flags; }

    static CIfDialog* Side() { return GetUnitsTabWindow(); }

    // Ticks until none of the three slides (at most 200).
    void SlideToEnd()
    {
        for (int32_t ticks = 0; ticks < 200; ++ticks)
        {
            const bool slides = GetStatusWindow()->GetSlidePhase() != 0 ||
                                GetCommandPanelWindow()->GetSlidePhase() != 0 || Side()->GetSlidePhase() != 0;
            if (!slides)
                return;
            ui->NextTick();
        }
    }

    // Status window, command panel window, side dialog: 1 shown, 0 hidden.
    static std::vector<int32_t> Shown()
    {
        return {GetStatusWindow()->IsShown(), GetCommandPanelWindow()->IsShown(), Side()->IsShown()};
    }

    std::unique_ptr<testsupport::UiHarness> ui;
    testsupport::StyleSetList styles;
};

TEST_F(EditorPanelsTest, TheSideDialogStandsLeftOfTheViewsAndSlidesSideways)
{
    // Shown at its item's right edge, hidden at its left edge less the left frame; down to the panel area's top (380
    // on the screen, with a ViewHeight of 0) or, with the panel out, the screen's bottom, plus the top and bottom
    // frames.
    struct Case
    {
        int32_t vertical;
        int32_t panelVisible;
        SIfRect rect;
    };
    for (const Case& c : {Case{0, 1, {0, -SideTop, 160, 380 + SideBottom}},
                          Case{0, 0, {0, -SideTop, 160, 480 + SideBottom}},
                          Case{1, 1, {-154, -SideTop, 6, 380 + SideBottom}}})
    {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.panelVisible);
        const SEditorSidePlace place = EditorUnitsTabRect(c.vertical, c.panelVisible);
        EXPECT_EQ(place.rect, c.rect);
        EXPECT_EQ(place.vertical, 0);
        EXPECT_EQ(place.shownPosition, 0);
        EXPECT_EQ(place.hiddenPosition, -150 - SideLeft);
    }

    // The editor's interface makes the side dialog hidden at that place, sliding sideways.
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    ASSERT_NE(Side(), nullptr);
    EXPECT_EQ(Side()->IsShown(), 0);
    EXPECT_EQ(Side()->GetShownPosition(), 0);
    EXPECT_EQ(Side()->GetHiddenPosition(), -154);
    EXPECT_EQ((Side()->GetDialogState() & CIfDialog::VerticalState), 0u);

    // Shown, it slides in to the left edge; the views then begin at its right edge (the side dialog on the left),
    // or end under its frame on the other side.
    Flags() |= WindowFlag::EditorSideLeft;
    EXPECT_EQ(ShowEditorSidePanel(1), 1);
    EXPECT_NE(Flags() & WindowFlag::UnitsTabShown, 0u);
    SlideToEnd();
    EXPECT_EQ(Side()->IsShown(), 1);
    EXPECT_EQ(Side()->GetRect().left, 0);
    EXPECT_EQ(GameViewArea().left, Side()->GetRect().right);
    Flags() &= ~WindowFlag::EditorSideLeft;
    EXPECT_EQ(GameViewArea().right, Side()->GetRect().left + SideLeft);
    // Asked again, nothing changes and the flag answers.
    EXPECT_EQ(ShowEditorSidePanel(1), static_cast<int32_t>(WindowFlag::UnitsTabShown));
}

TEST_F(EditorPanelsTest, TheStatusSwitchTakesTheSideDialogFirstThenThePanelOrTheStatusWindowAlone)
{
    struct Case
    {
        const char* what;
        bool panel;
        bool side;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {"panel out: the status window alone", false, false, {0, 0, 0}},
        {"panel and side dialog in: the side dialog", true, true, {1, 1, 0}},
        {"panel in: the panel", true, false, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Flags() = (Flags() & ~(EditorPanels | WindowFlag::UnitsTabShown)) | WindowFlag::StatusShown |
                  (c.panel ? WindowFlag::CommandPanelShown : 0u) | (c.side ? WindowFlag::UnitsTabShown : 0u);
        ASSERT_EQ(RebuildInterfaceWindows(), 1);
        SlideToEnd();
        ASSERT_EQ(Shown(), (std::vector<int32_t>{1, c.panel ? 1 : 0, c.side ? 1 : 0}));
        EXPECT_EQ(ShowEditorStatusWindow(0), 0);
        EXPECT_EQ(Flags() & WindowFlag::StatusShown, 0u);
        EXPECT_EQ(Shown(), c.after);
        EXPECT_EQ(ShowEditorStatusWindow(0), 0);
    }
    // Only the editor forwards the switch.
    Flags() &= ~WindowFlag::StatusShown;
    GetInterfaceState().mode = 1;
    EXPECT_EQ(EditorOnlyForward(1), 0);
    EXPECT_EQ(Flags() & WindowFlag::StatusShown, 0u);
    GetInterfaceState().mode = InterfaceMode::Editor;
    EXPECT_EQ(EditorOnlyForward(1), 1);
    EXPECT_NE(Flags() & WindowFlag::StatusShown, 0u);
}

TEST_F(EditorPanelsTest, ThePanelsEndOfSlideFollowsTheFlagsAndPlacesTheSideDialogAgain)
{
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    SlideToEnd();
    ASSERT_EQ(Shown(), (std::vector<int32_t>{1, 1, 0}));

    // The Panel button takes the panel and the status window out; at the end of the panel's slide the side dialog
    // is made again for the panel's new place (taller, down to the screen's bottom), still hidden.
    EXPECT_EQ(ShowPanelWindows(0, 0), 0);
    SlideToEnd();
    EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Flags() & WindowFlag::EditorSidePlacedWithPanel, 0u);
    EXPECT_EQ(Side()->GetRect().bottom, 480 + SideBottom);

    // The side dialog comes in alone; with the panel flag set again the end of the side dialog's slide brings the
    // panel and the status window back, taking the side dialog out first.
    EXPECT_EQ(ShowEditorSidePanel(1), 1);
    SlideToEnd();
    EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 1}));
    Flags() |= WindowFlag::CommandPanelShown;
    OnPanelEvent(Side(), IfEventShown, 0, 0);
    EXPECT_EQ(Side()->IsShown(), 0);
    Flags() &= ~WindowFlag::UnitsTabShown;
    SlideToEnd();
    OnPanelEvent(Side(), IfEventShown, 0, 0);
    SlideToEnd();
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 0}));

    // A side panel asked for while the panel stands elsewhere than when the side dialog was placed is placed
    // again first: down to the panel area's top.
    EXPECT_EQ(ShowEditorSidePanel(1), 1);
    SlideToEnd();
    EXPECT_NE(Flags() & WindowFlag::EditorSidePlacedWithPanel, 0u);
    EXPECT_EQ(Side()->IsShown(), 1);
    EXPECT_EQ(Side()->GetRect().bottom, 380 + SideBottom);

    // Outside the editor the side panel switch does nothing.
    GetInterfaceState().mode = 1;
    EXPECT_EQ(ShowEditorSidePanel(0), 0);
    EXPECT_NE(Flags() & WindowFlag::UnitsTabShown, 0u);
}

} // namespace
