// What the controller tells the player, as the game interface shows it: the message and console texts in controls
// 8485, the status line, the screen lines, the objectives button's blinking, window tooltips, the speech and choice
// windows of talks and the talk mode bit.
#include "ui/GameInterfaceService.h"

#include "app/state/GameModule.h"
#include "core/CWStr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfFont.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/FontGlyphSource.h"
#include "core/TService.h"
#include "objects/units/CRPGUnit.h"
#include "players/CLocalPlayer.h"
#include "tests/input/InGameScreenFixture.h"
#include "tests/support/ui/InterfaceStyleSets.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/CTextWindow.h"
#include "ui/InterfaceControl.h"
#include "ui/InterfaceOptions.h"
#include "ui/InterfaceSavedState.h"
#include "ui/InterfaceTexts.h"
#include "ui/InterfaceTimers.h"
#include "ui/InterfaceWindows.h"
#include "ui/LayoutFiles.h"
#include "ui/ScreenMessages.h"
#include "ui/RPGScreens.h"
#include "ui/SpeechWindow.h"
#include "ui/hud/CPointTextWindow.h"
#include "ui/hud/CSpeechBubbleWindow.h"
#include "ui/hud/CTalkChoiceWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Every character of the box font advances 8 pixels; lines are 16 high.
constexpr int32_t SpeechAdvance = inputtest::BoxAdvance;
constexpr int32_t SpeechLineHeight = inputtest::BoxLineHeight;

std::u16string ShownString(const CWStr& text)
{
    return std::u16string(text.c_str());
}

CIfStatic* MessageTextOf(CIfDialog* window)
{
    return dynamic_cast<CIfStatic*>(window != nullptr ? window->GetControl(MessageTextId) : nullptr);
}

class GameInterfaceServiceTest : public inputtest::InGameScreenTest
{
protected:
    void SetUp() override
    {
        StartInGameScreen();
        if (HasFatalFailure())
            return;
        for (const int32_t look : {CSpeechWindow::LookStyleSet, CSpeechBubbleWindow::RightBubbleStyleSet,
                                   CSpeechBubbleWindow::LeftBubbleStyleSet, CTextWindow::RightBelowStyleSet,
                                   CTextWindow::LeftAboveStyleSet})
            styles.Add(look).State(0, 0);
        styles.InstallAll();
        PlacePanels(
            {{0, {0, 10, 100, 100}}, {1, {100, 20, 300, 100}}, {2, {300, 20, 400, 100}}, {4, {450, 0, 600, 100}}});
        Module().localController = &controller;
        service = std::make_unique<CGameInterfaceService>();
        install = std::make_unique<TServiceInstall<CInterfaceService>>(service.get());
        ASSERT_EQ(RebuildInterfaceWindows(), 1);
        RefreshInterfaceTexts();
    }

    void TearDown() override
    {
        if (service != nullptr)
            service->CloseSpeechWindows();
        install.reset();
        service.reset();
        Module().localController = nullptr;
        DestroyInterfaceWindows();
        SetMessageWindowText(CWStr());
        GetInterfaceSavedValues().objectivesBlinkStamp = 0;
        GetInterfaceSavedValues().objectivesChecked = false;
        InGameScreenTest::TearDown();
    }

    CLocalPlayer controller;
    std::unique_ptr<CGameInterfaceService> service;
    std::unique_ptr<TServiceInstall<CInterfaceService>> install;
};

// The controller's message slots show in the message window's 8485, its pinned text in the second window's 8485
// with the height the controller keeps; a missing window skips the display and the text shows when it is made.
TEST_F(GameInterfaceServiceTest, TheControllersTextsShowInBothMessageWindowsAndWaitForMissingOnes)
{
    CIfStatic* message = MessageTextOf(GetMessageWindow());
    CIfStatic* console = MessageTextOf(GetSecondMessageWindow());
    ASSERT_NE(message, nullptr);
    ASSERT_NE(console, nullptr);

    controller.SetRefusalText(CWStr(u"Cannot attack"));
    EXPECT_EQ(ShownString(message->GetText()), u"Cannot attack");
    EXPECT_EQ(controller.GetMessageTextHeight(), SpeechLineHeight);
    controller.ClearMessage(1);
    EXPECT_EQ(ShownString(message->GetText()), u"");

    const SIfRect second = GetSecondMessageWindow()->GetRect();
    const std::u16string twoLines = u"A pinned console text that is a good deal longer than one line of the window";
    const struct
    {
        std::u16string text;
        int32_t height;
    } cases[] = {{u"Short", SpeechLineHeight}, {twoLines, 2 * SpeechLineHeight}, {u"", 0}};
    for (const auto& c : cases)
    {
        controller.SetConsoleText(CWStr(c.text.c_str()));
        // The message line wraps the text to its width.
        std::u16string shown = ShownString(console->GetText());
        std::replace(shown.begin(), shown.end(), u'\n', u' ');
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(controller.GetConsoleTextHeight(), c.height) << c.text.size();
        EXPECT_EQ(console->GetRect().top, second.bottom);
        EXPECT_EQ(console->GetRect().bottom, second.bottom + std::max(c.height, 1));
    }

    // Without the windows the texts wait; making the windows shows them.
    DestroyInterfaceWindows();
    EXPECT_EQ(service->SetMessageText(CInterfaceService::MessageWindow, CWStr(u"x")), -1);
    EXPECT_EQ(service->SetMessageText(CInterfaceService::ConsoleTextWindow, CWStr(u"x")), -1);
    controller.SetRefusalText(CWStr(u"Later"));
    controller.SetConsoleText(CWStr(u"Pinned later"));
    ASSERT_EQ(RebuildInterfaceWindows(), 1);
    RefreshInterfaceTexts();
    EXPECT_EQ(ShownString(MessageTextOf(GetMessageWindow())->GetText()), u"Later");
    EXPECT_EQ(ShownString(MessageTextOf(GetSecondMessageWindow())->GetText()), u"Pinned later");
    EXPECT_EQ(controller.GetConsoleTextHeight(), SpeechLineHeight);
}

// The user's options answer the controller; the status line takes the pause text as its base text; printed lines
// become screen message lines.
TEST_F(GameInterfaceServiceTest, OptionsStatusLineAndScreenLinesComeFromTheInterface)
{
    InterfaceOptionsState& options = InterfaceOptions();
    const struct
    {
        int32_t option;
        int32_t* value;
    } cases[] = {{CInterfaceService::OptionTalkTooltips, &options.talkTooltips},
                 {CInterfaceService::OptionInterfaceTooltips, &options.interfaceTooltips},
                 {CInterfaceService::OptionNoProductionSpeech, &options.noProductionSpeech},
                 {CInterfaceService::OptionShowMessagesOnConsole, &options.showMessagesOnConsole},
                 {CInterfaceService::OptionCursorObjectTooltips, &options.cursorObjectTooltips}};
    for (const auto& c : cases)
    {
        for (int32_t value : {0, 1, 5})
        {
            *c.value = value;
            EXPECT_EQ(service->GetUserOption(c.option), value != 0 ? 1 : 0) << c.option << " " << value;
        }
    }
    EXPECT_EQ(service->GetUserOption(99), 0);

    CIfControl* status = GetMessageWindow()->GetControl(BarId::StatusLine);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(service->SetStatusText(CWStr(u"Paused")), 1);
    ShowPendingStatusText();
    EXPECT_EQ(ShownString(*status->GetCaption()), u"Paused");
    SetStatusText(CWStr(u"Passing"), 0);
    SetStatusText(CWStr(), 0);
    ShowPendingStatusText();
    EXPECT_EQ(ShownString(*status->GetCaption()), u"Paused") << "the pause line comes back after a passing text";
    service->SetStatusText(CWStr());
    ShowPendingStatusText();
    EXPECT_EQ(ShownString(*status->GetCaption()), u"");

    const auto shownRows = []
    {
        std::vector<std::u16string> rows;
        for (const CIfStatic* row : GetScreenMessageLines())
        {
            if (row != nullptr)
                rows.push_back(ShownString(row->GetText()));
        }
        return rows;
    };
    ClearScreenMessages();
    service->PrintMessageLines(CWStr());
    EXPECT_TRUE(shownRows().empty());
    options.showMessagesOnConsole = 0;
    controller.PrintMessage(CWStr(u"Not while the option is off"));
    EXPECT_TRUE(shownRows().empty());
    options.showMessagesOnConsole = 1;
    controller.PrintMessage(CWStr(u"Unit lost"));
    service->PrintMessageLines(CWStr(u"Announced"));
    EXPECT_EQ(shownRows(), (std::vector<std::u16string>{u"Unit lost", u"Announced"}));
    ClearScreenMessages();
}

// A goal update makes the objectives button blink every ten interface ticks until the player opens the objectives;
// the talk mode bit is the interface flag that hides the object under the cursor.
TEST_F(GameInterfaceServiceTest, TheObjectivesButtonBlinksUntilPressedAndTheTalkModeBitIsTheCursorFlag)
{
    auto* objectives = dynamic_cast<CIfButton*>(GetInterfaceBar()->GetControl(BarId::Objectives));
    ASSERT_NE(objectives, nullptr);
    ui->SetTick(100);
    service->BlinkObjectivesButton(5);
    std::vector<int32_t> checks;
    for (uint32_t tick = 101; tick <= 130; ++tick)
    {
        ui->SetTick(tick);
        StepObjectivesBlink();
        const int32_t checked = objectives->GetCheck() != 0 ? 1 : 0;
        if (checks.empty() || checks.back() != checked)
            checks.push_back(checked);
    }
    EXPECT_EQ(checks, (std::vector<int32_t>{0, 1, 0, 1})) << "a change every ten ticks";
    const SIfRect rect = objectives->GetRect();
    ui->Press((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    ui->Release((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    EXPECT_EQ(GetInterfaceSavedValues().objectivesBlinkStamp, 0u);
    EXPECT_EQ(objectives->GetCheck(), 0);
    ui->SetTick(200);
    StepObjectivesBlink();
    EXPECT_EQ(objectives->GetCheck(), 0);

    for (int32_t on : {1, 0, 1})
    {
        service->SetTalkModeBit(on);
        EXPECT_EQ((service->GetInterfaceFlags() & InterfaceFlag::CursorHidden) != 0, on != 0);
        EXPECT_EQ((GetInterfaceState().flags & InterfaceFlag::CursorHidden) != 0, on != 0);
    }
}

// The controller gives a window a tooltip through the interface: the same text (any case) keeps the tooltip, a new
// one replaces it, with "InterfaceTooltips" off none is made.
TEST_F(GameInterfaceServiceTest, WindowTooltipsAreReplacedOnlyWhenTheirTextChanges)
{
    CIfControl* alliance = GetInterfaceBar()->GetControl(BarId::Alliance);
    ASSERT_NE(alliance, nullptr);
    EXPECT_TRUE(service->HasAllianceButton());
    controller.SetWindowTooltip(BarId::Alliance, CWStr(u"Make peace"));
    CIfToolTip* first = alliance->GetToolTip();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ShownString(service->GetWindowTooltip(BarId::Alliance)), u"Make peace");
    controller.SetWindowTooltip(BarId::Alliance, CWStr(u"MAKE PEACE"));
    EXPECT_EQ(alliance->GetToolTip(), first) << "same text without case";
    controller.SetWindowTooltip(BarId::Alliance, CWStr(u"Make war"));
    EXPECT_EQ(ShownString(service->GetWindowTooltip(BarId::Alliance)), u"Make war");
    InterfaceOptions().interfaceTooltips = 0;
    controller.SetWindowTooltip(BarId::Alliance, CWStr(u"Hidden"));
    EXPECT_EQ(alliance->GetToolTip(), nullptr);
    EXPECT_EQ(ShownString(service->GetWindowTooltip(-5)), u"") << "no such window";
    controller.SetWindowTooltip(-5, CWStr(u"nowhere"));
}

TEST(SpeechWindowText, AnswersGetABulletAndTheirIndexAndTheEndMarkEndsThem)
{
    const struct
    {
        std::u16string text;
        std::u16string shown;
        std::vector<int32_t> answers;
    } cases[] = {
        {u"Plain line", u"Plain line", {-1}},
        {u"Which way?\n<choice>North\n<choice>South", u"Which way?\n- North\n- South", {-1, 0, 1}},
        {u"<choice>Yes\n<choice>No<choiceend>So be it", u"- Yes\n- No\nSo be it", {0, 1, -1}},
        {u"<choice>Yes<choiceend>\n<choice>not an answer", u"- Yes\n<choice>not an answer", {0, -1}},
        {u"", u"", {-1}},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> answers;
        EXPECT_EQ(ShownString(CSpeechWindow::ShownText(CWStr(c.text.c_str()), answers)), c.shown);
        EXPECT_EQ(answers, c.answers) << std::string(c.text.begin(), c.text.end());
    }
}

// A talk line's bubble stands above its speaker (on the speaker's right for facing 1), stays shown whatever the
// pointer does, moves with the speaker and goes when closed; a choice window answers the answer under a point given
// in units of 8 pixels.
TEST_F(GameInterfaceServiceTest, SpeechBubblesStandAboveTheirSpeakerAndAChoiceWindowFindsTheAnswerUnderAPoint)
{
    const int32_t plain = service->OpenSpeechWindow(CWStr(u"Hello there"), 40, 200, 1, 0, 1);
    const int32_t choice = service->OpenSpeechWindow(CWStr(u"Which?\n<choice>Yes\n<choice>No"), 160, 300, 1, 1, 1);
    ASSERT_GT(plain, 0);
    ASSERT_GT(choice, 0);
    EXPECT_NE(plain, choice);
    CPointTextWindow* window = service->GetSpeechWindow(plain);
    ASSERT_NE(dynamic_cast<CSpeechBubbleWindow*>(window), nullptr);
    ui->Move(600, 460);
    ui->NextTick();
    ui->RunTimers();
    EXPECT_EQ(window->GetVisualState(), 0) << "shown whatever the pointer does";
    EXPECT_EQ(window->GetRect().left, 40);
    EXPECT_EQ(window->GetRect().bottom, 200);
    EXPECT_LT(window->GetRect().Height(), 2 * SpeechLineHeight) << "one line";
    service->MoveSpeechWindow(plain, 48, 216);
    EXPECT_EQ(window->GetRect().left, 48);
    EXPECT_EQ(window->GetRect().bottom, 216);
    EXPECT_EQ(service->GetSpeechChoiceAt(plain, 7, 13), -1) << "no choice window";

    auto* chooser = dynamic_cast<CTalkChoiceWindow*>(service->GetSpeechWindow(choice));
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->GetChoices().size(), 2u);
    for (int32_t answer = 0; answer < 2; ++answer)
    {
        const CTalkChoiceWindow::ChoiceRecord& line = chooser->GetChoices()[static_cast<size_t>(answer)];
        EXPECT_EQ(service->GetSpeechChoiceAt(choice, (line.left + 8) / 8, (line.top + 8) / 8), answer);
    }
    EXPECT_EQ(service->GetSpeechChoiceAt(choice, 0, 0), -1);

    service->CloseSpeechWindow(plain);
    EXPECT_EQ(service->GetSpeechWindow(plain), nullptr);
    service->MoveSpeechWindow(plain, 0, 0);
    service->CloseSpeechWindow(plain);
    EXPECT_EQ(service->GetSpeechChoiceAt(plain, 0, 0), -1);
    EXPECT_NE(service->GetSpeechWindow(choice), nullptr);
}

// The role-playing screens open as a choice window of their deals; a partner that is gone leaves only the closing
// line, and choosing it hides the window. A second screen replaces the first.
TEST_F(GameInterfaceServiceTest, TheRolePlayingScreensListTheirDealsAndCloseOnTheirLastLine)
{
    auto* hero = new CRPGUnit;
    auto* partner = new CRPGUnit;
    service->OpenTradeDialog(hero, partner);
    CRPGScreenWindow* first = GetOpenRPGScreen();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetDeals().size(), 1u);
    EXPECT_EQ(first->GetDeals().back().command, 0);
    service->OpenHireDialog(hero, partner);
    CRPGScreenWindow* window = GetOpenRPGScreen();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetVisualState(), 0);
    SIfRect client;
    window->GetClientRect(client);
    EXPECT_EQ(window->ChooseAt(client.left + 2, client.top + SpeechLineHeight / 2), 0) << "nothing is sent";
    EXPECT_EQ(window->GetVisualState(), -1);
    CloseRPGScreen();
    EXPECT_EQ(GetOpenRPGScreen(), nullptr);
    hero->Release();
    partner->Release();
}

} // namespace
