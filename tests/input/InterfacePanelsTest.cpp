// The panels along the bottom edge: showing and hiding them slides all three, a reversal mid-way, event 20 putting
// them in line with the flags, the game views' area following the command panel, and the compass box kept clear of
// the status window.
#include "ui/InterfacePanels.h"

#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "app/state/ShellHooks.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/TService.h"
#include "graphics/camera/CView.h"
#include "players/CLocalPlayer.h"
#include "tests/input/InGameScreenFixture.h"
#include "tests/support/ui/InterfaceStyleSets.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/CommandPanel.h"
#include "ui/CommandPanelLayout.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOverlay.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceTimers.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"
#include "ui/ScreenMessages.h"
#include "ui/services/CInterfaceService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t AllPanels = WindowFlag::CommandPanelShown | WindowFlag::UnitsTabShown | WindowFlag::StatusShown;
// The layout is 100 high with the views reaching 30 into it: on 480 lines they end at 410 while the panels are in.
constexpr int32_t ViewHeight = 30;
constexpr int32_t ViewsEndWithPanels = 480 - 100 + ViewHeight;

// The local player's side of the talk layout: what it was told, at which tick.
class TalkReports : public CInterfaceController
{
public:
    void ReportTalkLayout(int32_t value) override { reports.push_back(value); }
    std::vector<int32_t> reports;
};

class InterfacePanelsTest : public inputtest::InGameScreenTest
{
protected:
    void SetUp() override
    {
        StartInGameScreen();
        if (HasFatalFailure())
            return;
        styles.InstallAll();
        PlacePanels(FullPanelRow());
        GetPanelLayout(1).sizeX = 640;
        GetPanelLayout(1).ViewHeight = ViewHeight;
        InterfaceWindowHooks hooks;
        hooks.options = [] { return 0u; };
        SetInterfaceWindowHooks(hooks);
    }

    void TearDown() override
    {
        DestroyInterfaceWindows();
        SetCommandPanelHooks({});
        SetInterfaceWindowHooks({});
        InGameScreenTest::TearDown();
    }

    static uint32_t& Flags() { return GetInterfaceState().flags; }

    static bool AnySlides()
    {
        for (const CIfDialog* window : {static_cast<CIfDialog*>(GetStatusWindow()),
                                        static_cast<CIfDialog*>(GetCommandPanelWindow()), GetUnitsTabWindow()})
        {
            if (window->GetSlidePhase() != 0)
                return true;
        }
        return false;
    }

    // Ticks until no panel slides (at most 200); the number of ticks it took.
    int32_t SlideToEnd()
    {
        int32_t ticks = 0;
        while (AnySlides() && ticks < 200)
        {
            ui->NextTick();
            ++ticks;
        }
        return ticks;
    }

    static int32_t PanelCheck()
    {
        const auto* button = dynamic_cast<CIfButton*>(GetInterfaceBar()->GetControl(BarId::Panel));
        return button != nullptr ? (button->GetCheck() != 0 ? 1 : 0) : -1;
    }

    static std::vector<int32_t> Shown()
    {
        return {GetStatusWindow()->IsShown(), GetCommandPanelWindow()->IsShown(), GetUnitsTabWindow()->IsShown()};
    }
};

// The Panel button slides the three panels out together a layout height down and back; the views follow the command
// panel down to the screen's bottom. Hiding them while they slide in turns the slide round.
TEST_F(InterfacePanelsTest, ThePanelsSlideTogetherAndTheViewsFollowThem)
{
    Flags() |= AllPanels;
    RebuildInterfaceWindows();
    ASSERT_NE(GetCommandPanelWindow(), nullptr);
    EXPECT_EQ(GameViewArea().bottom, ViewsEndWithPanels);
    EXPECT_EQ(PanelCheck(), 1);

    GetInterfaceBar()->SendMessage(IfEventActivated, BarId::Panel, 0);
    EXPECT_EQ(Flags() & AllPanels, 0u);
    EXPECT_EQ(PanelCheck(), 0);
    EXPECT_TRUE(AnySlides());
    // Each tick moves the views' bottom down, never up, until the panels are out of sight.
    int32_t bottom = GameViewArea().bottom;
    int32_t ticks = 0;
    while (AnySlides() && ticks < 200)
    {
        ui->NextTick();
        ++ticks;
        EXPECT_GE(GameViewArea().bottom, bottom);
        bottom = GameViewArea().bottom;
    }
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(GameViewArea().bottom, 480);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(GetStatusWindow()->GetRect(), (SIfRect{0, 490, 100, 580}));
    EXPECT_EQ(GetCommandPanelWindow()->GetRect(), (SIfRect{100, 500, 450, 580}));
    EXPECT_EQ(GetUnitsTabWindow()->GetRect(), (SIfRect{450, 480, 640, 580}));
    // Asking again for what already holds changes nothing and answers the flag.
    EXPECT_EQ(ShowPanelWindows(0, 0), 0);
    EXPECT_FALSE(AnySlides());

    // Back in; two ticks in, they are hidden again: the slide turns round and ends where it started.
    ShowInterfacePanels(1, 0);
    ui->NextTick();
    ui->NextTick();
    const int32_t midway = GetCommandPanelWindow()->GetRect().top;
    EXPECT_LT(midway, 500);
    EXPECT_GT(midway, 400);
    ShowInterfacePanels(0, 0);
    ui->NextTick();
    EXPECT_GT(GetCommandPanelWindow()->GetRect().top, midway);
    SlideToEnd();
    EXPECT_EQ(GetCommandPanelWindow()->GetRect().top, 500);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(GameViewArea().bottom, 480);

    ShowInterfacePanels(1, 0);
    SlideToEnd();
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(GetCommandPanelWindow()->GetRect().top, 400);
    EXPECT_EQ(GameViewArea().bottom, ViewsEndWithPanels);
    EXPECT_EQ(Flags() & AllPanels, AllPanels);
}

// A panel flag changed behind the windows' back (a saved game, the game thread) is put right by the next event 20:
// all three panels show or hide after it. The slides step once per interface tick however many panels send timers.
TEST_F(InterfacePanelsTest, EventTwentyBringsThePanelsInLineWithTheFlag)
{
    struct Case
    {
        bool shownBefore;
        std::vector<int32_t> shownAfter;
    };
    for (const Case& c : {Case{true, {0, 0, 0}}, Case{false, {1, 1, 1}}})
    {
        SCOPED_TRACE(c.shownBefore);
        Flags() = c.shownBefore ? Flags() | AllPanels : Flags() & ~AllPanels;
        RebuildInterfaceWindows();
        SlideToEnd();
        Flags() ^= WindowFlag::CommandPanelShown;
        EXPECT_EQ(OnPanelEvent(GetCommandPanelWindow(), IfEventShown, 0, 0), 0);
        EXPECT_EQ(Shown(), c.shownAfter);
        SlideToEnd();
        EXPECT_EQ(Shown(), c.shownAfter);
    }

    // Several timer events in one tick move the panel once.
    ShowInterfacePanels(0, 0);
    ui->NextTick();
    const int32_t top = GetCommandPanelWindow()->GetRect().top;
    EXPECT_EQ(OnPanelEvent(GetStatusWindow(), IfEventTimer, 0, 0), 1);
    EXPECT_EQ(OnPanelEvent(GetUnitsTabWindow(), IfEventTimer, 0, 0), 1);
    EXPECT_EQ(GetCommandPanelWindow()->GetRect().top, top);
    EXPECT_EQ(OnPanelEvent(GetStatusWindow(), IfEventMenuCommand, 0, 0), 0);
}

// Without the command panel window only the flag follows; the views then reach the bottom.
TEST_F(InterfacePanelsTest, WithoutThePanelWindowsOnlyTheFlagFollows)
{
    EXPECT_EQ(ShowPanelWindows(1, 0), 0);
    EXPECT_NE(Flags() & WindowFlag::CommandPanelShown, 0u);
    EXPECT_EQ(ShowPanelWindows(1, 0), static_cast<int32_t>(WindowFlag::CommandPanelShown));
    const CViewRect area = GameViewArea();
    EXPECT_EQ(area.right, 640);
    EXPECT_EQ(area.bottom, 480);
    // A pending delayed request is dropped by a direct one.
    GetInterfaceSavedValues().delayedPanels = 0;
    ShowInterfacePanels(0, 0);
    EXPECT_FALSE(GetInterfaceSavedValues().delayedPanels.has_value());
}

// The layout's rectangles on the screen: the panel area on the bottom edge, items moved down to it, the command panel
// and units tab boxes.
TEST_F(InterfacePanelsTest, LayoutRectanglesSitOnTheBottomEdge)
{
    EXPECT_EQ(GetPanelArea(1), (SIfRect{0, 380, 640, 480}));
    EXPECT_EQ(GetLayoutItem(1, 1, 0), (SIfRect{100, 20, 300, 100}));
    EXPECT_EQ(GetLayoutItem(1, 1, 1), (SIfRect{100, 400, 300, 480}));
    EXPECT_EQ(GetLayoutItem(20, 1, 1), (SIfRect{}));
    EXPECT_EQ(GetCommandPanelRect(), (SIfRect{100, 400, 450, 480}));
    EXPECT_EQ(GetUnitsTabRect(), (SIfRect{450, 380, 640, 480}));
    InterfaceWindowHooks hooks;
    hooks.options = [] { return InterfaceOption::NoUnitsTab; };
    SetInterfaceWindowHooks(hooks);
    EXPECT_EQ(GetCommandPanelRect(), (SIfRect{100, 400, 640, 480}));
}

// The compass box (a sixteenth of the screen's width, 40 pixels here) stands in the view's top right corner; when
// that corner lies in the shown status window, scheme variant 0 puts it below the window, 1 above, others leave it.
TEST_F(InterfacePanelsTest, TheCompassKeepsClearOfTheStatusWindow)
{
    // A status window in the top right corner: the layout covers the whole screen.
    PanelLayout& panels = GetPanelLayout(1);
    panels.sizeY = 480;
    panels.items[0] = {560, 0, 640, 100};
    struct Case
    {
        uint32_t variant;
        bool statusShown;
        CViewRect box;
    };
    const Case cases[] = {
        {0, true, {600, 100, 640, 140}},
        {1, true, {600, -40, 640, 0}},
        {2, true, {600, 0, 640, 40}},
        {0, false, {600, 0, 640, 40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant * 10 + (c.statusShown ? 1 : 0));
        Flags() = (Flags() & ~(AllPanels | 3u)) | c.variant | (c.statusShown ? AllPanels : 0u);
        RebuildInterfaceWindows();
        EXPECT_EQ(LayoutCompass(0), 1);
        const CViewRect box = GetCompassBox();
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
    }
    EXPECT_EQ(LayoutCompass(3), 0);
    EXPECT_EQ(LayoutCompass(-1), 0);
}

// The talk layout with the panels in: the interface goes and the borders come only once the command panel window has
// slid out of sight; leaving gives the panels back and the talk ends only once the window stands fully in again.
TEST_F(InterfacePanelsTest, TheTalkLayoutWaitsForTheCommandPanelToSlide)
{
    constexpr uint32_t InterfaceHidden = 1u << 12;
    constexpr uint32_t BordersIn = 1u << 11;
    Flags() |= AllPanels;
    RebuildInterfaceWindows();
    TalkReports talk;
    SetInterfaceController(&talk);
    CIfDialog* panel = GetCommandPanelWindow();
    const auto panelHidden = [panel]
    {
        return (panel->GetDialogState() & CIfDialog::HiddenState) != 0 && panel->GetSlidePhase() == 0;
    };

    PrepareToTalk(1, 10, 10, 0xFF000000u);
    int32_t ticks = 0;
    while ((Flags() & InterfaceHidden) == 0 && ticks < 200)
    {
        EXPECT_EQ(Flags() & BordersIn, 0u) << "no borders while the panel is out, tick " << ticks;
        ui->NextTick();
        StepTalkMode();
        ++ticks;
    }
    EXPECT_GT(ticks, 2);
    EXPECT_TRUE(panelHidden());
    EXPECT_NE(Flags() & BordersIn, 0u);
    EXPECT_EQ(GetInterfaceBar()->IsShown(), 0);
    EXPECT_EQ(GetSecondMessageWindow()->IsShown(), 0);
    const uint32_t bordersStart = ui->Tick();
    while (talk.reports.empty() && ui->Tick() < bordersStart + 100)
    {
        ui->NextTick();
        StepTalkMode();
    }
    EXPECT_EQ(talk.reports, std::vector<int32_t>{1});
    EXPECT_EQ(ui->Tick(), bordersStart + 22);

    // Leaving: after the 20 ticks of slide-out the interface and the panels come back; the panel slides in first.
    PrepareToTalk(0, 10, 10, 0xFF000000u);
    bool sawPanelsSliding = false;
    ticks = 0;
    while (talk.reports.size() == 1 && ticks < 200)
    {
        ui->NextTick();
        StepTalkMode();
        ++ticks;
        if ((Flags() & WindowFlag::CommandPanelShown) != 0 && panel->GetSlidePhase() != 0)
            sawPanelsSliding = talk.reports.size() == 1;
    }
    EXPECT_TRUE(sawPanelsSliding) << "the talk went on while the panel slid in";
    EXPECT_EQ(talk.reports, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(panel->GetSlidePhase(), 0);
    EXPECT_EQ(panel->GetRect().top, 400);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(GetInterfaceBar()->IsShown(), 1);
    EXPECT_EQ(Flags() & (InterfaceHidden | (1u << 10) | (1u << 27)), 0u);
    SetInterfaceController(nullptr);
}

// Hiding the interface takes the bar, the panels and the second message window away; showing it brings the bar and
// the message window back, and the panels only when they are meant to be shown.
TEST_F(InterfacePanelsTest, HidingTheInterfaceTakesItsWindowsAndShowingKeepsHiddenPanelsOut)
{
    for (const bool panels : {true, false})
    {
        SCOPED_TRACE(panels);
        Flags() = panels ? Flags() | AllPanels : Flags() & ~AllPanels;
        RebuildInterfaceWindows();
        SlideToEnd();
        ShowGameInterface(1);
        SlideToEnd();
        EXPECT_NE(Flags() & (1u << 12), 0u);
        EXPECT_EQ(GetInterfaceBar()->IsShown(), 0);
        EXPECT_EQ(GetSecondMessageWindow()->IsShown(), 0);
        EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0}));
        ShowGameInterface(0);
        SlideToEnd();
        EXPECT_EQ(Flags() & (1u << 12), 0u);
        EXPECT_EQ(GetInterfaceBar()->IsShown(), 1);
        EXPECT_EQ(GetSecondMessageWindow()->IsShown(), 1);
        const int32_t in = panels ? 1 : 0;
        EXPECT_EQ(Shown(), (std::vector<int32_t>{in, in, in}));
    }
}

// The command panel in its window is visible while its window is shown, and also while the interface is shown with
// the panels out; it follows the selection only while visible, and catches up when it is visible again.
TEST_F(InterfacePanelsTest, TheEmbeddedCommandPanelFollowsTheSelectionOnlyWhileVisible)
{
    static int32_t selected = 0;
    selected = 0;
    CommandPanelHooks hooks;
    hooks.selectionCount = [] { return selected; };
    hooks.selectionIsOwn = [] { return true; };
    hooks.selectionIsBuilding = [] { return false; };
    hooks.selectedObject = [] { return static_cast<uintptr_t>(selected); };
    hooks.simpleMode = [] { return false; };
    SetCommandPanelHooks(hooks);
    CCommandPanel& panel = GetCommandPanel();

    // The panels in: the panel is visible with its window and follows a new selection at the next tick.
    Flags() |= AllPanels;
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    SlideToEnd();
    EXPECT_EQ(panel.IsVisible(), 1);
    selected = 2;
    ui->NextTick();
    EXPECT_EQ(panel.GetMode(), PanelMode::Group);

    // The Panel button takes the panels out: the panel goes with its window and stands still.
    ShowPanelWindows(0, 0);
    SlideToEnd();
    EXPECT_EQ(panel.IsVisible(), 0);
    selected = 0;
    ui->NextTick();
    EXPECT_EQ(panel.GetMode(), PanelMode::Group);

    // The interface hidden and shown again with the panels out: only the panel in the window comes back, and it
    // catches up with the selection while its window stays out.
    ShowGameInterface(1);
    EXPECT_EQ(panel.IsVisible(), 0);
    ShowGameInterface(0);
    SlideToEnd();
    EXPECT_EQ(GetCommandPanelWindow()->IsShown(), 0);
    EXPECT_EQ(panel.IsVisible(), 1);
    ui->NextTick();
    EXPECT_EQ(panel.GetMode(), PanelMode::Nothing);

    // Hidden with the interface, it does not follow until the interface comes back.
    ShowGameInterface(1);
    selected = 2;
    ui->NextTick();
    EXPECT_EQ(panel.GetMode(), PanelMode::Nothing);
    ShowGameInterface(0);
    ui->NextTick();
    EXPECT_EQ(panel.GetMode(), PanelMode::Group);
}

// Pausing acts only in a game on this machine, where the local player shows its pause text; a full-screen dialog
// first closes the units tab's popups.
TEST_F(InterfacePanelsTest, PauseActsInLocalGamesAndTheUnitsTabsPopupsClose)
{
    class RecordingShell : public CShellHooks
    {
    public:
        void PauseGame(int32_t pause) override { calls.push_back(pause); }
        std::vector<int32_t> calls;
    } shell;
    TServiceInstall<CShellHooks> installed(&shell);
    // The local player's pause text goes to the status line.
    class StatusTexts : public CInterfaceService
    {
    public:
        int32_t SetStatusText(const CWStr&) override { return ++texts; }
        int32_t texts = 0;
    } interface;
    TServiceInstall<CInterfaceService> interfaceInstalled(&interface);
    CLocalPlayer controller;
    const int32_t saved = g_nGameState;
    struct Case
    {
        int32_t state;
        bool local;
        int32_t answer;
        size_t pauses;
        int32_t texts;
    };
    for (const Case& c : {Case{0, false, 1, 1, 0}, Case{1, false, 1, 1, 0}, Case{0, true, 0, 1, 1},
                          Case{1, true, 0, 1, 1}, Case{3, true, 3, 0, 0}, Case{4, false, 4, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.local);
        g_nGameState = c.state;
        Module().localController = c.local ? &controller : nullptr;
        shell.calls.clear();
        interface.texts = 0;
        EXPECT_EQ(PauseGame(1), c.answer);
        EXPECT_EQ(shell.calls.size(), c.pauses);
        EXPECT_EQ(interface.texts, c.texts);
    }
    Module().localController = nullptr;
    g_nGameState = saved;

    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    auto* tab = dynamic_cast<CUnitsTabWindow*>(GetUnitsTabWindow());
    ASSERT_NE(tab, nullptr);
    auto popup = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    ASSERT_EQ(popup->Create(CIfDialog::VisibleStyle | 0x1, {0, 0, 50, 50}, nullptr), 1);
    ASSERT_EQ(popup->Open(&CIfDialog::DefaultProc, 0, 0, 0), 1);
    tab->AddPopup(popup.Get());
    CloseUnitsTabPopups(1);
    EXPECT_EQ(tab->GetPopupCount(), 1);
    EXPECT_EQ(popup->IsOpen(), 1);
    CloseUnitsTabPopups(0);
    EXPECT_EQ(tab->GetPopupCount(), 0);
    EXPECT_EQ(popup->IsOpen(), 0);
}

} // namespace
