// What the human player reads: the four message slots by priority and timing, the pinned console text, the pause
// line and the diplomacy messages.
#include "players/CLocalPlayer.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"
#include "core/CWStr.h"
#include "core/TService.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "tests/state/GameFixture.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace playermessagestest
{
namespace
{

// Stands in for the user interface and records what the controller sends it. The message window
// keeps only its latest text, while texts for other windows are listed in order, so a measuring
// text and the final text can be told apart.
struct MessageInterface : CInterfaceService
{
    int32_t SetMessageText(int32_t window, const CWStr& text) override
    {
        if (window == MessageWindow)
            shown = text;
        else
            console.push_back(text);
        // The result serves as the text height. The message window answers a fixed 12; elsewhere
        // the height is the text's length, so a test can tell from the height which text was
        // measured.
        return window == MessageWindow ? 12 : static_cast<int32_t>(text.GetLength());
    }
    void SetConsoleTextHeight(int32_t height) override { consoleHeight = height; }
    // This value comes back as d=7 in the measuring text that the console test expects.
    int32_t GetConsoleTextSetting() override { return 7; }
    int32_t SetStatusText(const CWStr& text) override
    {
        status = text;
        return 1;
    }
    void ShowScreenMessage(const CWStr& text) override { lines.push_back(text); }
    void BlinkObjectivesButton(uint32_t tick) override { blinks.push_back(tick); }
    // Names pass through without colour markup.
    CWStr WrapPlayerColourName(const CWStr& text, int32_t) override { return text; }

    CWStr shown;
    std::vector<CWStr> console;
    // Starts at -1, which no text length can give, so a height that was never set stands out.
    int32_t consoleHeight = -1;
    CWStr status;
    std::vector<CWStr> lines;
    std::vector<uint32_t> blinks;
};

class PlayerMessages : public GameFixture
{
protected:
    // The interface is installed before the body runs, so setting up the controller already talks
    // to the recording one. The controller plays side 3, the local player in the diplomacy cases.
    PlayerMessages() : m_interface(&ui)
    {
        AddWorlds(1);
        side = CreateGamePlayer(3, 3, 0, 0, 1, 0, u"Anna");
        controller.SetPlayer(side->GetPlayer(0), 3);
        // The assistant's hints would take the message window in the steps.
        controller.EnableAssistant(0x3FFFFF, 0);
        CGame::GetWorld(0)->m_tickCount = 100;
    }
    // Detaches the controller while the side still exists: this body runs before the members and
    // the base fixture are destroyed.
    ~PlayerMessages() override { controller.SetPlayer(nullptr, -1); }
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            controller.Step(0);
    }

    // Declaration order matters. Members are destroyed in reverse, so the controller goes first,
    // then the installation, and the interface it points to last.
    MessageInterface ui;
    TServiceInstall<CInterfaceService> m_interface;
    CLocalPlayer controller;
    CGamePlayer* side = nullptr;
};

// Tick 19 is the last quiet one and 20 the first that blinks the button. A shown slot of -1 means
// that no message is up.
TEST_F(PlayerMessages, AGoalUpdateInTheFirstTwentyTicksShowsNothing)
{
    CGame::GetWorld(0)->m_tickCount = 19;
    controller.ShowGoalListUpdated();
    EXPECT_EQ(controller.GetShownSlot(), -1);
    EXPECT_TRUE(ui.blinks.empty());
    CGame::GetWorld(0)->m_tickCount = 20;
    controller.ShowGoalListUpdated();
    // Without a language table the text is empty: nothing shows, but the objectives button blinks.
    EXPECT_EQ(controller.GetShownSlot(), -1);
    EXPECT_EQ(ui.blinks.size(), 1u);
}

// The goal message is written straight into the controller's fields, because the goal update has
// no text to show in these tests. Text, state and timer are set together so that the slot counts
// as showing.
TEST_F(PlayerMessages, AHintReplacesAGoalMessageThatDoesNotComeBack)
{
    controller.SetConsoleText2(CGame::GetWorld(0), u"Line");
    // A goal message shows as the goal update shows it.
    controller.m_astrConsole[CLocalPlayer::SlotGoalList] = u"Goals";
    controller.m_nConsoleState = CLocalPlayer::SlotGoalList;
    controller.m_nConsoleTimer = CLocalPlayer::GoalListSteps;

    controller.SetAssistantText(u"Hint");
    EXPECT_EQ(controller.GetShownSlot(), CLocalPlayer::SlotAssistant);
    EXPECT_EQ(ui.shown, CWStr(u"Hint"));
    // The hint has no time limit, and the steps left for the goal message are gone with it.
    EXPECT_EQ(controller.GetMessageTimer(), -1);
    EXPECT_EQ(controller.GetMessageTextHeight(), 12);
    controller.SetAssistantText(CWStr());
    // The goal slot was emptied: the console line shows again.
    EXPECT_EQ(controller.GetShownSlot(), CLocalPlayer::SlotConsoleLine);
    EXPECT_EQ(ui.shown, CWStr(u"Line"));
    EXPECT_TRUE(controller.GetSlotText(CLocalPlayer::SlotGoalList).IsEmpty());
}

// A refusal stays for 60 steps: after 59 it is still shown, and the next one brings back the
// console line beneath it.
TEST_F(PlayerMessages, ARefusalGoesAfterSixtyStepsAndTheConsoleLineReturns)
{
    controller.SetConsoleText2(CGame::GetWorld(0), u"Line");
    controller.SetRefusalText(u"No");
    EXPECT_EQ(ui.shown, CWStr(u"No"));
    // An empty console line under the refusal changes nothing visible.
    controller.SetConsoleText2(CGame::GetWorld(0), CWStr());
    controller.SetConsoleText2(CGame::GetWorld(0), u"Line");
    EXPECT_EQ(ui.shown, CWStr(u"No"));
    // Another world's line is not this one's.
    CW other;
    // Had this line been accepted, "Elsewhere" would appear instead of "Line" once the refusal
    // goes.
    controller.SetConsoleText2(&other, u"Elsewhere");
    Steps(59);
    EXPECT_EQ(controller.GetShownSlot(), CLocalPlayer::SlotRefusal);
    Steps(1);
    EXPECT_EQ(controller.GetShownSlot(), CLocalPlayer::SlotConsoleLine);
    EXPECT_EQ(ui.shown, CWStr(u"Line"));
    // The console line has no countdown; it stays until something replaces or clears it.
    EXPECT_EQ(controller.GetMessageTimer(), -1);
    // Falling through everything empties every slot passed.
    controller.SetRefusalText(u"No");
    controller.ClearMessage(1);
    EXPECT_EQ(controller.GetShownSlot(), -1);
    EXPECT_TRUE(controller.GetSlotText(CLocalPlayer::SlotConsoleLine).IsEmpty());
}

TEST_F(PlayerMessages, TheConsoleTextIsMeasuredInItsFontFormFirst)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* measuring;
        int32_t height;
    };
    // In the first case the font number 3 moves into the opening tag, the line break becomes a br
    // tag and a closing tag is added. That text is 41 characters long, hence the height of 41. A
    // text that is already closed, or has no font tag, gives no measuring text and gets the height
    // 16, not its own length of 12 or 5.
    const Case cases[] = {
        {u"<f3>Two\nlines", u"<d=7><pa,f=3,r=0,i=0><f3>Two<br>lines<p/>", 41},
        {u"<f3>Done<p/>", u"", 16},
        {u"Plain", u"", 16},
    };
    for (const Case& c : cases)
    {
        ui.console.clear();
        const CWStr measuring = controller.SetConsoleText(c.text);
        // The first four characters label a failing case; the shortest text, "Plain", has five.
        EXPECT_EQ(measuring, CWStr(c.measuring)) << std::string(c.text, c.text + 4);
        EXPECT_EQ(controller.GetConsoleText(), CWStr(c.text));
        EXPECT_EQ(ui.consoleHeight, c.height);
        // Stops here on an empty list, since back() needs at least one element.
        ASSERT_FALSE(ui.console.empty());
        // The text to display is sent last, after any measuring text.
        EXPECT_EQ(ui.console.back(), CWStr(c.text));
    }
}

TEST_F(PlayerMessages, ThePauseLineNamesTheServerInNetworkGames)
{
    controller.SetPauseText(1, 0);
    // Kept for comparison instead of a fixed wording: outside a network game the second argument
    // must not change the line.
    const CWStr local = ui.status;
    controller.SetPauseText(0, 0);
    EXPECT_TRUE(ui.status.IsEmpty());
    controller.SetPauseText(1, 1);
    EXPECT_EQ(ui.status, local); // not a network game
}

// Side 9 is created so that its silent case tests the rule for that number, not just a player who
// does not exist.
TEST_F(PlayerMessages, OnlyThePlayersConcernedReadADiplomacyChange)
{
    CreateGamePlayer(5, 5, 0, 16, 0, 0, u"Bert");
    CreateGamePlayer(6, 6, 0, 16, 0, 0, u"Cleo");
    CreateGamePlayer(9, 9, 0, 16, 0, 0, u"Nine");
    struct Case
    {
        int32_t a;
        int32_t b;
        int32_t kind;
        size_t lines;
    };
    // With the local player 3 named first, kinds 0 and 4 give a line and kind 1 does not. Named
    // second, kinds 1 and 3 give one and kind 4 does not.
    const Case cases[] = {
        {5, 6, 0, 0}, // two other players
        {5, 6, 2, 0},
        {5, 3, 1, 1}, // the local player is told that Bert became neutral
        {3, 5, 1, 0}, // the local player's own change is not told back
        {3, 5, 0, 1}, {5, 3, 3, 1}, {3, 5, 4, 1}, {5, 3, 4, 0},
        {9, 3, 2, 0}, // the campaigns' own sides are never announced
        {3, 12, 0, 0}, // no such player
    };
    for (const Case& c : cases)
    {
        ui.lines.clear();
        controller.ShowDiplomacyMessage(c.a, c.b, c.kind);
        EXPECT_EQ(ui.lines.size(), c.lines) << c.a << " " << c.b << " " << c.kind;
    }
}

TEST_F(PlayerMessages, AnnouncementTextsReachTheConsoleOnlyWhenTheUserAsks)
{
    // Answers the one option under test and leaves the others to the base class.
    struct OptionInterface : MessageInterface
    {
        int32_t GetUserOption(int32_t option) override
        {
            return option == OptionShowMessagesOnConsole ? on : CInterfaceService::GetUserOption(option);
        }
        int32_t on = 0;
    } options;
    // Takes the place of the fixture's interface for this test. Being declared after the options
    // object, it is undone before that object is destroyed.
    TServiceInstall<CInterfaceService> install(&options);
    controller.PrintMessage(u"Built");
    EXPECT_TRUE(options.lines.empty());
    options.on = 1;
    controller.PrintMessage(u"Built");
    controller.PrintMessage(CWStr());
    // One line from three calls: the first came while the option was off, and the last had an
    // empty text.
    EXPECT_EQ(options.lines.size(), 1u);
}

} // namespace
} // namespace playermessagestest
