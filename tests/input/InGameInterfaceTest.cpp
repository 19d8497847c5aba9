// The in-game interface: the bar's buttons, their places and tooltips, the windows around the views and the status
// texts, the input line's place, the game rates, the end of a game and the quit request, and the on-screen message
// lines with their wrapping.
#include "app/state/GameFlowValues.h"
#include "app/state/GameModule.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfStyleSet.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/EngineMessageBox.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "core/Translation.h"
#include "players/CLocalPlayer.h"
#include "tests/input/InGameScreenFixture.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/TranslationTexts.h"
#include "tests/support/ui/InterfaceStyleSets.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/DialogDressing.h"
#include "ui/InGameMenu.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceSwitches.h"
#include "ui/InterfaceTexts.h"
#include "ui/InterfaceWindows.h"
#include "ui/KeyBindingTable.h"
#include "ui/LayoutFiles.h"
#include "ui/ScreenMessages.h"
#include "ui/ShortcutText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Every character of the box font advances 8 pixels; lines are 16 high.
constexpr int32_t Advance = inputtest::BoxAdvance;
constexpr int32_t LineHeight = inputtest::BoxLineHeight;

struct SWorldState
{
    uint32_t options = 0;
    bool tunnels = false;
    bool moneyAlly = false;
    std::vector<int32_t> endings;
    int32_t quits = 0;
    int32_t sessionsClosed = 0;
    uint32_t rate = 30;
    bool dumping = false;
    bool scene = false;
};
SWorldState g_world;

std::u16string Text(const CWStr& text)
{
    return std::u16string(text.c_str());
}

std::vector<std::u16string> Wrapped(const std::u16string& text, int32_t width, int32_t speaker, CIfFont* font)
{
    std::vector<CWStr> lines;
    WrapMessageText(text.c_str(), width, speaker, font, lines);
    std::vector<std::u16string> out;
    for (const CWStr& line : lines)
        out.push_back(Text(line));
    return out;
}

class InGameInterfaceTest : public inputtest::InGameScreenTest
{
protected:
    void SetUp() override
    {
        g_world = SWorldState{};
        ResetGameEndState();
        StartInGameScreen();
        if (HasFatalFailure())
            return;
        PlacePanels(FullPanelRow());

        InterfaceWindowHooks hooks;
        hooks.options = [] { return g_world.options; };
        hooks.anyWorldHasTunnels = [] { return g_world.tunnels; };
        hooks.hasMoneyAlly = [] { return g_world.moneyAlly; };
        SetInterfaceWindowHooks(hooks);
        InGameMenuHooks menu;
        menu.endGame = [](int32_t answer) { g_world.endings.push_back(answer); };
        menu.closeNetworkSession = []
        {
            ++g_world.sessionsClosed;
        };
        SetInGameMenuHooks(menu);
        UiHooks uiHooks;
        uiHooks.postQuit = [] { ++g_world.quits; };
        uiHooks.setGameRate = [](uint32_t rate) { g_world.rate = rate; };
        uiHooks.getGameRate = [] { return g_world.rate; };
        SetUiHooks(uiHooks);
        ScreenMessageHooks messages;
        messages.frameDumpRuns = [] { return g_world.dumping; };
        messages.menuSceneRuns = [] { return g_world.scene; };
        SetScreenMessageHooks(messages);
        ResetKeyBindings();
        BuildShortcutIndex();
    }

    void TearDown() override
    {
        DestroyInterfaceWindows();
        SetInterfaceWindowHooks({});
        SetInGameMenuHooks({});
        SetUiHooks({});
        SetScreenMessageHooks({});
        InterfaceBarTooltipsSwitch() = 1;
        ResetTranslations();
        ResetKeyBindings();
        ResetGameEndState();
        InGameScreenTest::TearDown();
    }

    // Puts the builders' sets into the style table (after their states are set).
    void InstallSets() { styles.InstallAll(); }

    static std::vector<int32_t> BarIdsLeftToRight()
    {
        std::vector<std::pair<int32_t, int32_t>> placed;
        CIfDialog* bar = GetInterfaceBar();
        for (int32_t index = 0; bar != nullptr; ++index)
        {
            CIfWindow* child = bar->GetChild(index);
            if (child == nullptr)
                break;
            // The layout's pictures (9095) lie behind the buttons and the label.
            if (auto* control = dynamic_cast<CIfControl*>(child); control != nullptr && control->GetId() != 9095)
                placed.emplace_back(control->GetRect().left, control->GetId());
        }
        std::sort(placed.begin(), placed.end());
        std::vector<int32_t> ids;
        for (const auto& [left, id] : placed)
            ids.push_back(id);
        return ids;
    }
};

using namespace BarId;

TEST(InterfaceBarButtons, TheModeTheOptionsAndTheGameChooseTheButtonsLeftToRight)
{
    struct Case
    {
        SBarChoice choice;
        std::vector<int32_t> ids;
    };
    const std::vector<int32_t> allButMoneyAndTunnels = {Menu,       Panel,      SwitchSimpleAdvMode,   Alliance,
                                                        Objectives, SwitchLockedCameraMode, SwitchHelpMode};
    const Case cases[] = {
        {{1, 0, 1, false, false}, allButMoneyAndTunnels},
        {{1, 0, 1, true, true},
         {Menu, Panel, Tunnels, SwitchSimpleAdvMode, GiveMoney, Alliance, Objectives, SwitchLockedCameraMode,
          SwitchHelpMode}},
        // The editor keeps Menu, Panel and Tunnels (its world label follows them).
        {{3, 0, 3, false, true}, {Menu, Panel, Tunnels}},
        // Each option leaves its own button out; the money option wins over an ally.
        {{1, 0x40 | 0x100 | 0x200, 1, true, false}, {Menu, Alliance, Objectives, SwitchLockedCameraMode, SwitchHelpMode}},
        {{1, 0x400 | 0x800 | 0x1000, 1, false, true}, {Menu, Panel, SwitchSimpleAdvMode, SwitchLockedCameraMode,
                                                         SwitchHelpMode}},
        {{0, 0x200000 | 0x400000, 0, false, false}, {Menu, Panel, SwitchSimpleAdvMode, Alliance, Objectives}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterfaceBarButtonIds(c.choice), c.ids) << c.choice.mode << " " << c.choice.options;
}

TEST(InterfaceBarButtons, WidthsComeFromAFixedWidthOrThePictureScaledToTheBar)
{
    testsupport::StyleSetBuilder picture;
    picture.State(0, -1, -1, 64, 32);
    EXPECT_EQ(BarButtonWidth(picture.Get(), 40), 80);
    testsupport::StyleSetBuilder fixed;
    fixed.State(0, -1, -1, 64, 32).FixedWidth(50);
    EXPECT_EQ(BarButtonWidth(fixed.Get(), 40), 50);
    EXPECT_EQ(BarButtonWidth(nullptr, 40), 0);

    PanelLayout layout;
    const SIfRect client{0, 0, 640, 40};
    EXPECT_EQ(LayoutBarButtons(client, layout, {80, 50}),
              (std::vector<SIfRect>{{20, 0, 100, 40}, {120, 0, 170, 40}}));
    layout.ToolbarButtonStart = 4;
    layout.ToolbarButtonSpace = 0;
    EXPECT_EQ(LayoutBarButtons(client, layout, {80, 50}), (std::vector<SIfRect>{{4, 0, 84, 40}, {84, 0, 134, 40}}));
}

TEST_F(InGameInterfaceTest, TheBarStandsAlongTheTopWithItsButtonsInOrderAndFollowsTheMoneyAlly)
{
    InstallSets();
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    ASSERT_NE(GetInterfaceBar(), nullptr);
    EXPECT_EQ(GetInterfaceBar()->GetRect(), (SIfRect{0, 0, 640, 40}));
    const std::vector<int32_t> without = {Menu,       Panel,      SwitchSimpleAdvMode,   Alliance,
                                          Objectives, SwitchLockedCameraMode, SwitchHelpMode};
    EXPECT_EQ(BarIdsLeftToRight(), without);
    // 64 x 32 pictures on a 40-pixel bar: 80 wide, from 20 in, 20 apart.
    EXPECT_EQ(GetInterfaceBar()->GetControl(Menu)->GetRect(), (SIfRect{20, 0, 100, 40}));
    EXPECT_EQ(GetInterfaceBar()->GetControl(Panel)->GetRect(), (SIfRect{120, 0, 200, 40}));

    // The controller reports its money ally: the bar is made again only when the GiveMoney button must come or go.
    // (A reference keeps the old bar's address from being taken by a new one.)
    CRefCountedPtr<CIfDialog> before(GetInterfaceBar());
    SyncGiveMoneyButton(0);
    EXPECT_EQ(GetInterfaceBar(), before.Get());
    g_world.moneyAlly = true;
    SyncGiveMoneyButton(1);
    EXPECT_NE(GetInterfaceBar(), before.Get());
    EXPECT_EQ(BarIdsLeftToRight(), (std::vector<int32_t>{Menu, Panel, SwitchSimpleAdvMode, GiveMoney, Alliance,
                                                          Objectives, SwitchLockedCameraMode, SwitchHelpMode}));
    before = GetInterfaceBar();
    SyncGiveMoneyButton(1);
    EXPECT_EQ(GetInterfaceBar(), before.Get());
    g_world.moneyAlly = false;
    SyncGiveMoneyButton(0);
    EXPECT_EQ(BarIdsLeftToRight(), without);
    // With the button left out by the mission an ally changes nothing (no bar made again each tick).
    g_world.options = 0x800;
    g_world.moneyAlly = true;
    RecreateInterfaceBar();
    before = GetInterfaceBar();
    SyncGiveMoneyButton(1);
    EXPECT_EQ(GetInterfaceBar(), before.Get());
    EXPECT_EQ(BarIdsLeftToRight(), without);
    g_world.options = 0;
    g_world.moneyAlly = false;

    // Option 0x10: no bar at all.
    g_world.options = 0x10;
    RebuildInterfaceWindows();
    EXPECT_EQ(GetInterfaceBar(), nullptr);
    EXPECT_NE(GetSecondMessageWindow(), nullptr);
}

TEST_F(InGameInterfaceTest, TooltipsCarryTheShortcutAndFollowThePlayersOption)
{
    InstallSets();
    const int32_t row = ShortcutIndex(207);
    ASSERT_GE(row, 0);
    const int32_t escape = GetKeyBindingTable()[row].key;
    ASSERT_NE(escape, 0);
    ASSERT_NE(GetKeyName(escape), nullptr);
    ASSERT_EQ(testsupport::LoadTranslationTexts({{"translateInterfaceBarMenu", u"Menu"},
                                                 {"translateInterfaceBarPanel", u"Panel"},
                                                 {"translateInterfaceBarSwitchHelpMode", u"Help"},
                                                 {"translateInterfaceBarSwitchLockedCameraMode", u"Camera"},
                                                 {"translateInterfaceBarSwitchSimpleAdvMode", u"Mode"}},
                                                "interface.lan"),
              1);
    const std::u16string menu = Text(InterfaceBarTooltip(Menu));
    CWStr shortcut;
    FormatShortcutKey(row, escape, GetKeyBindingTable()[row].modifier, shortcut, true);
    ASSERT_FALSE(shortcut.IsEmpty());
    EXPECT_EQ(menu, u"Menu\n" + Text(shortcut));
    // Command 325 has no row: never a shortcut.
    EXPECT_EQ(Text(InterfaceBarTooltip(SwitchSimpleAdvMode)), u"Mode");

    GetKeyBindingTable()[row].key = 0;
    EXPECT_EQ(Text(InterfaceBarTooltip(Menu)), u"Menu");

    // The player's option off: only the locked-camera and help buttons keep theirs; the console switch takes all.
    InterfaceOptions().interfaceTooltips = 0;
    EXPECT_TRUE(InterfaceBarTooltip(Menu).IsEmpty());
    EXPECT_TRUE(InterfaceBarTooltip(Panel).IsEmpty());
    EXPECT_EQ(Text(InterfaceBarTooltip(SwitchHelpMode)).rfind(u"Help", 0), 0u);
    EXPECT_EQ(Text(InterfaceBarTooltip(SwitchLockedCameraMode)).rfind(u"Camera", 0), 0u);
    RebuildInterfaceWindows();
    EXPECT_EQ(GetInterfaceBar()->GetControl(Menu)->GetToolTip(), nullptr);
    EXPECT_NE(GetInterfaceBar()->GetControl(SwitchHelpMode)->GetToolTip(), nullptr);
    InterfaceBarTooltipsSwitch() = 0;
    EXPECT_TRUE(InterfaceBarTooltip(SwitchHelpMode).IsEmpty());
}

TEST_F(InGameInterfaceTest, TheBarShowsItsLayoutPicturesBehindItsButtons)
{
    testsupport::FakeTextures textures;
    textures.AddPicture("Interface\\Bar.tex", 256, 64, std::vector<uint32_t>(256 * 64, 0xFF808080u));
    GetBarLayout(1).materials.push_back({"Interface\\Bar.tex", {0, 0, 128, 32}, {0, 0, 640, 40}});
    GetBarLayout(1).materials.push_back({"Interface\\Bar.tex", {128, 32, 256, 64}, {600, 4, 632, 36}});
    InstallSets();
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    CIfDialog* bar = GetInterfaceBar();
    ASSERT_NE(bar, nullptr);
    std::vector<SIfRect> pictures;
    size_t firstButton = 0;
    for (int32_t index = 0;; ++index)
    {
        CIfWindow* child = bar->GetChild(index);
        if (child == nullptr)
            break;
        if (auto* control = dynamic_cast<CIfControl*>(child); control != nullptr && control->GetId() == 9095)
            pictures.push_back(control->GetRect());
        else if (firstButton == 0)
            firstButton = static_cast<size_t>(index);
    }
    // One picture per material at its place on the bar, both behind the first button.
    EXPECT_EQ(pictures, (std::vector<SIfRect>{{0, 0, 640, 40}, {600, 4, 632, 36}}));
    EXPECT_EQ(firstButton, pictures.size());
    EXPECT_EQ(BarIdsLeftToRight().front(), Menu);
    DestroyInterfaceWindows();
    // The pictures the windows loaded go back while the fake textures still live.
    ReleaseInterfaceTextures();
}

TEST_F(InGameInterfaceTest, TheEditorsWorldLabelTakesThePlayersWorldTextAsTooltipWithOption0x8000)
{
    InstallSets();
    GetInterfaceState().mode = InterfaceMode::Editor;
    SetInterfaceWindowHooks(
        []
        {
            InterfaceWindowHooks hooks = GetInterfaceWindowHooks();
            hooks.worldText = []
            {
                return CWStr(u"Surface");
            };
            return hooks;
        }());
    struct Case
    {
        uint32_t options;
        int32_t playerTooltips;
        int32_t barTooltips;
        bool tooltip;
    };
    const Case cases[] = {{0x8000, 1, 1, true}, {0, 1, 1, false}, {0x8000, 0, 1, false}, {0x8000, 1, 0, false}};
    for (const Case& c : cases)
    {
        g_world.options = c.options;
        InterfaceOptions().interfaceTooltips = c.playerTooltips;
        InterfaceBarTooltipsSwitch() = c.barTooltips;
        ASSERT_EQ(RebuildInterfaceWindows(), 1);
        ASSERT_NE(GetInterfaceBar(), nullptr);
        CIfControl* label = GetInterfaceBar()->GetControl(WorldLabel);
        ASSERT_NE(label, nullptr);
        CIfToolTip* tip = label->GetToolTip();
        ASSERT_EQ(tip != nullptr, c.tooltip) << c.options << " " << c.playerTooltips << c.barTooltips;
        if (tip != nullptr)
        {
            EXPECT_EQ(Text(tip->GetText()), u"Surface");
            EXPECT_EQ(tip->GetOwner(), GetInterfaceBar());
        }
    }
}

// A change of the shown world gives the editor's label the world's text, wide enough for it (so no tooltip);
// option 0x8000 keeps what the bar gave the label.
TEST_F(InGameInterfaceTest, TheEditorsWorldLabelFollowsTheShownWorldUnlessOption0x8000)
{
    InstallSets();
    GetInterfaceState().mode = InterfaceMode::Editor;
    SetInterfaceWindowHooks(
        []
        {
            InterfaceWindowHooks hooks = GetInterfaceWindowHooks();
            hooks.worldText = []
            {
                return CWStr(u"Tunnels below the ford");
            };
            return hooks;
        }());
    for (const uint32_t options : {0u, 0x8000u})
    {
        g_world.options = options;
        ASSERT_EQ(RebuildInterfaceWindows(), 1);
        auto* label = dynamic_cast<CIfStatic*>(GetInterfaceBar()->GetControl(WorldLabel));
        ASSERT_NE(label, nullptr);
        const SIfRect before = label->GetRect();
        RefreshWorldLabel();
        if (options == 0)
        {
            EXPECT_EQ(Text(label->GetText()), u"Tunnels below the ford");
            EXPECT_EQ(label->GetRect().left, before.left);
            EXPECT_EQ(label->GetToolTip(), nullptr);
        }
        else
        {
            EXPECT_TRUE(label->GetText().IsEmpty());
            EXPECT_EQ(label->GetRect(), before);
        }
    }
}

TEST_F(InGameInterfaceTest, OptionsLeaveThePanelWindowsOutAndMoveTheCommandPanel)
{
    InstallSets();
    GetInterfaceState().flags |= WindowFlag::CommandPanelShown | WindowFlag::StatusShown | WindowFlag::UnitsTabShown;
    RebuildInterfaceWindows();
    ASSERT_NE(GetStatusWindow(), nullptr);
    ASSERT_NE(GetCommandPanelWindow(), nullptr);
    ASSERT_NE(GetUnitsTabWindow(), nullptr);
    // Items sit on the bottom edge: the layout is 100 high on a 480-pixel screen.
    EXPECT_EQ(GetStatusWindow()->GetRect(), (SIfRect{0, 390, 100, 480}));
    EXPECT_EQ(GetCommandPanelWindow()->GetRect(), (SIfRect{100, 400, 450, 480}));
    EXPECT_EQ(GetUnitsTabWindow()->GetRect(), (SIfRect{450, 380, 640, 480}));

    g_world.options = 0x20000;
    RebuildInterfaceWindows();
    EXPECT_EQ(GetUnitsTabWindow(), nullptr);
    ASSERT_NE(GetCommandPanelWindow(), nullptr);
    EXPECT_EQ(GetCommandPanelWindow()->GetRect(), (SIfRect{100, 400, 640, 480}));

    g_world.options = 0x40000;
    RebuildInterfaceWindows();
    EXPECT_EQ(GetStatusWindow(), nullptr);
    EXPECT_EQ(GetCommandPanelWindow(), nullptr);
    EXPECT_NE(GetUnitsTabWindow(), nullptr);

    // A hidden panel starts a layout height lower.
    g_world.options = 0;
    GetInterfaceState().flags &= ~WindowFlag::StatusShown;
    RebuildInterfaceWindows();
    EXPECT_EQ(GetStatusWindow()->GetRect(), (SIfRect{0, 490, 100, 580}));
}

TEST_F(InGameInterfaceTest, InterfaceButtonsReachTheStatusTextsAndTheMoneyShowsInTheFirst)
{
    InstallSets();
    RebuildInterfaceWindows();
    CIfDialog* message = GetMessageWindow();
    ASSERT_NE(message, nullptr);
    struct Case
    {
        int32_t n;
        int32_t id;
    };
    for (const Case c : {Case{0, 8482}, Case{8, 8482}, Case{9, 8483}, Case{10, 8484}})
    {
        CIfControl* control = GetInterfaceButton(c.n);
        ASSERT_NE(control, nullptr) << c.n;
        EXPECT_EQ(control->GetId(), c.id) << c.n;
        EXPECT_EQ(control->GetParent(), message) << c.n;
    }
    EXPECT_EQ(GetInterfaceButton(5), nullptr);
    EXPECT_EQ(GetSecondMessageWindowRect(), (SIfRect{106, 0, 533, LineHeight}));
}

TEST_F(InGameInterfaceTest, TheInputLineSitsAboveThePanelsAndNeverOverTheSecondMessageWindow)
{
    InstallSets();
    RebuildInterfaceWindows();
    // Flag 6 clear, a command panel without a group strip: the screen's bottom minus 5.
    EXPECT_EQ(CommandLineRect(), (SIfRect{5, 480 - 5 - LineHeight, 2 * 640 / 3 - 5, 475}));
    // The status window shown: above its top.
    GetInterfaceState().flags |= WindowFlag::StatusShown;
    RebuildInterfaceWindows();
    EXPECT_EQ(CommandLineRect().bottom, 390 - 5);

    // A screen so low that the line would reach into the second message window: it sits right above it.
    GetInterfaceState().flags &= ~WindowFlag::StatusShown;
    SetInterfaceScreenSizeOnly(640, 20);
    RebuildInterfaceWindows();
    const SIfRect second = GetSecondMessageWindow()->GetRect();
    EXPECT_EQ(CommandLineRect().bottom, second.top);
    EXPECT_EQ(CommandLineRect().top, second.top - LineHeight);
}

TEST_F(InGameInterfaceTest, GameRatesStepByFiveBetweenFifteenAndFifty)
{
    struct Case
    {
        uint32_t from;
        int32_t (*step)();
        std::vector<uint32_t> then;
    };
    const Case cases[] = {
        {30, &DecreaseGameRate, {25, 20, 15, 15}},
        {17, &DecreaseGameRate, {15}},
        {48, &IncreaseGameRate, {50, 50}},
        {20, &ResetGameRate, {30}},
    };
    for (const Case& c : cases)
    {
        g_world.rate = c.from;
        for (const uint32_t expected : c.then)
        {
            EXPECT_EQ(c.step(), static_cast<int32_t>(expected)) << c.from;
            EXPECT_EQ(g_world.rate, expected) << c.from;
        }
    }
}

TEST_F(InGameInterfaceTest, TheEndQuestionsAnswersEndTheGameAtTheNextTimerEventOrAreDropped)
{
    InstallSets();
    RebuildInterfaceWindows();
    CIfDialog* bar = GetInterfaceBar();
    ASSERT_NE(bar, nullptr);
    // "No" (7) is dropped at the next timer event and the game goes on.
    GameEndAnswer() = MessageBoxAnswer::No;
    bar->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(GameEndAnswer(), -1);
    EXPECT_TRUE(g_world.endings.empty());
    // The end question asks; its yes ends the game at the next timer event.
    bar->SendMessage(IfEventMenuCommand, GameMenuCommand::End, 0);
    ASSERT_EQ(GetInterfaceState().messageBoxes.size(), 1u);
    GameEndAnswer() = MessageBoxAnswer::Yes;
    bar->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(g_world.endings, std::vector<int32_t>{6});
    EXPECT_EQ(GameEndAnswer(), -1);
}

TEST_F(InGameInterfaceTest, AnEndMessageClosesTheGameMessagesFirstAndShowsOnceAGame)
{
    InstallSets();
    ShowGameMessage(CWStr(u"An ally needs help"));
    InterfaceState& s = GetInterfaceState();
    ASSERT_EQ(s.messageBoxes.size(), 1u);
    EXPECT_EQ(s.messageBoxKinds, std::vector<int32_t>{1});
    CRefCountedPtr<CIfWindow> message(s.messageBoxes[0]);

    ShowGameEndMessageBox(u"Victory");
    EXPECT_EQ(message->IsOpen(), 0);
    ASSERT_EQ(s.messageBoxes.size(), 1u);
    EXPECT_EQ(s.messageBoxKinds, std::vector<int32_t>{2});
    ShowGameEndMessageBox(u"Defeat");
    EXPECT_EQ(s.messageBoxes.size(), 1u);
    // A null text ends the game at once.
    ShowGameEndMessageBox(nullptr);
    EXPECT_EQ(GameEndAnswer(), MessageBoxAnswer::Yes);
}

TEST_F(InGameInterfaceTest, ClosingTheWindowEndsAGameFirstAndQuitsTheFrontEndAtOnce)
{
    InstallSets();
    RebuildInterfaceWindows();
    RequestGameQuit();
    EXPECT_EQ(g_world.quits, 0);
    EXPECT_NE(GetInterfaceState().flags & InterfaceFlag::QuitRequested, 0u);
    GetInterfaceBar()->SendMessage(IfEventTimer, 0, 0);
    EXPECT_EQ(g_world.endings, std::vector<int32_t>{6});
    EXPECT_EQ(g_world.sessionsClosed, 0);

    // In the front end the network session closes before the program quits.
    GetInterfaceState().mode = InterfaceMode::FrontEnd;
    RequestGameQuit();
    EXPECT_EQ(g_world.quits, 1);
    EXPECT_EQ(g_world.sessionsClosed, 1);
}

TEST_F(InGameInterfaceTest, TheBarsSwitchesActAndKeepTheirChecksInStep)
{
    InstallSets();
    RebuildInterfaceWindows();
    auto* panel = dynamic_cast<CIfButton*>(GetInterfaceBar()->GetControl(Panel));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetCheck(), 0);
    const SIfRect rect = panel->GetRect();
    ui->Press((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ui->Release((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    EXPECT_NE(GetInterfaceState().flags & WindowFlag::CommandPanelShown, 0u);
    EXPECT_NE(panel->GetCheck(), 0);

    auto* camera = dynamic_cast<CIfButton*>(GetInterfaceBar()->GetControl(SwitchLockedCameraMode));
    ASSERT_NE(camera, nullptr);
    GetInterfaceBar()->SendMessage(IfEventActivated, SwitchLockedCameraMode, 0);
    EXPECT_NE(GetInterfaceState().flags & InterfaceFlag::LockedCamera, 0u);
    EXPECT_NE(camera->GetCheck(), 0);
    ToggleLockedCameraMode();
    EXPECT_EQ(GetInterfaceState().flags & InterfaceFlag::LockedCamera, 0u);
    EXPECT_EQ(camera->GetCheck(), 0);
}

// The console's switches act on the windows that are there, without rebuilding them, and on their one flag bit.
TEST_F(InGameInterfaceTest, TheConsoleSwitchesShowHideAndFlipOnlyTheirOwnBits)
{
    InstallSets();
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    CIfDialog* const bar = GetInterfaceBar();
    CIfDialog* const messages = GetMessageWindow();
    CIfDialog* const second = GetSecondMessageWindow();
    ASSERT_TRUE(bar != nullptr && messages != nullptr && second != nullptr);
    const auto hidden = [](CIfDialog* window) { return window->GetVisualState() < 0; };

    const struct
    {
        void (*command)(int32_t);
        int32_t value;
        bool barHidden;
        bool messagesHidden;
    } steps[] = {
        {ShowInterfaceCommand, 0, true, true},       {ShowInterfaceCommand, 1, false, false},
        {ShowMessageWindowsCommand, 0, false, true}, {ShowMessageWindowsCommand, 1, false, false},
        {ShowInterfaceCommand, 1, false, false},
    };
    for (const auto& step : steps)
    {
        step.command(step.value);
        EXPECT_EQ(hidden(bar), step.barHidden);
        EXPECT_EQ(hidden(messages), step.messagesHidden);
        EXPECT_EQ(hidden(second), step.messagesHidden);
        EXPECT_EQ(GetInterfaceBar(), bar) << "never rebuilt";
        EXPECT_EQ(GetMessageWindow(), messages);
        EXPECT_EQ(GetSecondMessageWindow(), second);
    }

    const struct
    {
        void (*command)(int32_t);
        int32_t value;
        uint32_t bit;
        bool set;
    } flags[] = {
        {CompassCommand, 1, InterfaceFlag::ShowCompass, true},
        {CompassCommand, 0, InterfaceFlag::ShowCompass, false},
        {CursorCommand, 0, InterfaceFlag::CursorHidden, true},
        {CursorCommand, 1, InterfaceFlag::CursorHidden, false},
    };
    for (const auto& f : flags)
    {
        const uint32_t before = GetInterfaceState().flags;
        f.command(f.value);
        const uint32_t after = GetInterfaceState().flags;
        EXPECT_EQ((after & f.bit) != 0, f.set);
        EXPECT_EQ(after & ~f.bit, before & ~f.bit) << "no other bit moves";
    }

    // Without a current view the world-view switch does nothing.
    const uint32_t before = GetInterfaceState().flags;
    SetWorldViewCommand(1);
    EXPECT_EQ(GetInterfaceState().flags, before);

    DestroyInterfaceWindows();
    ShowInterfaceCommand(0);
    ShowMessageWindowsCommand(1);
}

TEST_F(InGameInterfaceTest, WrappingKeepsFittingTextsAndBreaksAtBlanksAndMarkedBreaks)
{
    struct Case
    {
        std::u16string text;
        int32_t width;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        // Fits, no break sequence: one line, unchanged, no tags added.
        {u"<0xFFFF0000>Hello", 200, {u"<0xFFFF0000>Hello"}},
        // Broken at the last blank before the width runs out.
        {u"aaa bbb ccc", 7 * Advance, {u"aaa bbb ", u"ccc"}},
        // A word longer than the width stays whole.
        {u"abcdefghijkl", 4 * Advance, {u"abcdefghijkl"}},
        // A single backslash-n breaks; a doubled one shows a backslash and an n.
        {u"one\\ntwo", 200, {u"one", u"two"}},
        {u"one\\\\ntwo", 200, {u"one\\ntwo"}},
        // A colour carries to the next line; "<*>" stops it.
        {u"<0xFFFF0000>red red red", 9 * Advance, {u"<0xFFFF0000>red red ", u"<0xFFFF0000>red"}},
        {u"<0xFFFF0000>red <*>plain plain", 10 * Advance, {u"<0xFFFF0000>red <*>plain ", u"plain"}},
        // Font and blink tags carry too, font first.
        {u"<l500>a <f1>b c\\nd", 200, {u"<l500>a <f1>b c", u"<f1><l500>d"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrapped(c.text, c.width, 0, font), c.lines) << std::string(c.text.begin(), c.text.end());
    std::vector<CWStr> none;
    EXPECT_EQ(WrapMessageText(nullptr, 100, 1, font, none), 0);
    EXPECT_EQ(WrapMessageText(u"text", 100, 1, nullptr, none), 0);
}

TEST_F(InGameInterfaceTest, ASpeakersLinesContinueUnderTheName)
{
    // "Bob: " is five characters: continuation lines start with five blanks.
    EXPECT_EQ(Wrapped(u"Bob: one two three four", 15 * Advance, 1, font),
              (std::vector<std::u16string>{u"Bob: one two ", u"     three four"}));
    // Without the speaker flag, no indent.
    EXPECT_EQ(Wrapped(u"Bob: one two three four", 15 * Advance, 0, font),
              (std::vector<std::u16string>{u"Bob: one two ", u"three four"}));
    // The first colon belongs to "'RPG :": no speaker, also with a later colon.
    EXPECT_EQ(Wrapped(u"x 'RPG :yy zz: one two three", 12 * Advance, 1, font),
              (std::vector<std::u16string>{u"x 'RPG :yy ", u"zz: one two ", u"three"}));
    // A name wider than two fifths of the width gives no indent.
    EXPECT_EQ(Wrapped(u"Longname: aa bb cc", 12 * Advance, 1, font),
              (std::vector<std::u16string>{u"Longname: aa ", u"bb cc"}));
}

TEST_F(InGameInterfaceTest, MessageLinesScrollAwayAndAreDroppedWhereTheyCannotShow)
{
    InstallSets();
    RebuildInterfaceWindows();
    for (int32_t k = 0; k < 9; ++k)
        EXPECT_EQ(PrintScreenMessage(CWStr(u"line").c_str()), 1);
    const std::vector<CIfStatic*>& lines = GetScreenMessageLines();
    ASSERT_EQ(lines.size(), 8u);
    for (CIfStatic* line : lines)
        EXPECT_NE(line, nullptr);
    // The newest is lowest; each older one a line higher.
    EXPECT_EQ(lines[7]->GetRect().top - lines[6]->GetRect().top, LineHeight);
    RemoveOldestScreenMessage();
    EXPECT_EQ(GetScreenMessageLines().size(), 7u);

    const size_t before = GetScreenMessageLines().size();
    g_world.dumping = true;
    EXPECT_EQ(AddScreenMessage(u"dropped"), 0);
    g_world.dumping = false;
    g_world.scene = true;
    EXPECT_EQ(AddScreenMessage(u"dropped"), 0);
    g_world.scene = false;
    InterfaceOptions().outputLines = 0;
    EXPECT_EQ(AddScreenMessage(u"dropped"), 0);
    EXPECT_EQ(GetScreenMessageLines().size(), before);

    DestroyInterfaceWindows();
    EXPECT_EQ(PrintScreenMessage(u"no window"), 0);
}

// Control 8485 of the message window shows the message text; control 8485 of the second one hangs below it with the
// pinned console text, as high as that text, and the on-screen message lines move down by that height.
TEST_F(InGameInterfaceTest, TheMessageAndConsoleTextsShowInTheirControlsAndTheConsoleTextPushesTheLinesDown)
{
    InstallSets();
    CLocalPlayer controller;
    struct ControllerScope
    {
        explicit ControllerScope(CLocalPlayer* c) { Module().localController = c; }
        ~ControllerScope() { Module().localController = nullptr; }
    } scope(&controller);
    SetMessageWindowText(CWStr(u"Kept before the windows"));
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    RefreshInterfaceTexts();
    const auto control = [](CIfDialog* window)
    { return dynamic_cast<CIfStatic*>(window != nullptr ? window->GetControl(MessageTextId) : nullptr); };
    CIfStatic* message = control(GetMessageWindow());
    CIfStatic* console = control(GetSecondMessageWindow());
    ASSERT_NE(message, nullptr);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(Text(message->GetText()), u"Kept before the windows");
    SetMessageWindowText(CWStr(u"Now"));
    EXPECT_EQ(Text(message->GetText()), u"Now");

    const SIfRect second = GetSecondMessageWindow()->GetRect();
    SIfRect client;
    GetSecondMessageWindow()->GetClientRect(client);
    const int32_t rows = InterfaceOptions().outputLines;
    // The second window is 427 pixels wide: 53 characters of 8 pixels to a line.
    const std::u16string twoLines = u"A pinned console text that is a good deal longer than one line of the window";
    const struct
    {
        std::u16string text;
        int32_t height;
    } cases[] = {{u"", 0}, {u"Short", LineHeight}, {twoLines, 2 * LineHeight}, {u"", 0}};
    for (const auto& c : cases)
    {
        controller.SetConsoleText(CWStr(c.text.c_str()));
        EXPECT_EQ(ShowConsoleText(controller.GetConsoleText()), c.height) << c.text.size();
        EXPECT_EQ(controller.GetConsoleTextHeight(), c.height);
        // The message line wraps the text to its width.
        std::u16string shown = Text(console->GetText());
        std::replace(shown.begin(), shown.end(), u'\n', u' ');
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(console->GetRect().top, second.bottom);
        if (c.height > 0)
        {
            EXPECT_EQ(console->GetRect().bottom, second.bottom + c.height);
        }
        ClearScreenMessages();
        ASSERT_EQ(AddScreenMessage(u"line"), 1);
        ASSERT_FALSE(GetScreenMessageLines().empty());
        EXPECT_EQ(GetScreenMessageLines().back()->GetRect().bottom,
                  client.bottom + c.height + LineHeight * (rows + 1));
    }

    // A rebuild makes both controls again and writes what is kept into them.
    controller.SetConsoleText(CWStr(u"Pinned"));
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    RefreshInterfaceTexts();
    EXPECT_EQ(Text(control(GetMessageWindow())->GetText()), u"Now");
    EXPECT_EQ(Text(control(GetSecondMessageWindow())->GetText()), u"Pinned");
    EXPECT_EQ(controller.GetConsoleTextHeight(), LineHeight);
    SetMessageWindowText(CWStr());
}

} // namespace
