/*
 * Checks how the desktop routes clicks, keys, pointer moves, drawing and timers to its windows,
 * and how it keeps their order and references. Test windows answer with values set by each test
 * and write what they receive to a log shared through the fixture, so the log shows both who was
 * asked and in what order. The list runs from the bottom window at index 0 to the top one at the
 * end. Most windows belong to the desktop alone, so removing one can end its life.
 */
#include "UiTestWindows.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "platform/InputBackend.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using testsupport::StyleSetBuilder;
using testsupport::UiHarness;

class DesktopTest : public ::testing::Test
{
protected:
    // A window of the desktop, on top, updated so that it can be hit.
    TestWindow* Add(const char* name, SIfRect rect, int32_t layer = 0)
    {
        auto* window = new TestWindow;
        window->name = name;
        window->log = &log;
        window->layer = layer;
        EXPECT_EQ(window->Create(rect, look.Get()), 1);
        window->Update();
        CIfDesktop::AddWindowAtTop(window);
        window->Release();
        return window;
    }

    UiHarness ui;
    StyleSetBuilder look;
    std::vector<std::string> log;
};

TEST_F(DesktopTest, ClicksGoToTheTopWindowUnderThePointerAndAnswerWhetherItTookThem)
{
    TestWindow* bottom = Add("bottom", {0, 0, 200, 200});
    TestWindow* top = Add("top", {50, 50, 100, 100});
    bottom->answer = 1;

    EXPECT_EQ(ui.Press(300, 300), 0) << "no window there";
    // The bottom window would take this click, as its answer is 1, but a click is not handed down
    // when the top window refuses it. The log confirms that the bottom window was not asked.
    EXPECT_EQ(ui.Press(60, 60), 0) << "the top window does not handle it";
    EXPECT_EQ(ui.Press(10, 10), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"top down", "bottom down"}));
    EXPECT_EQ(CIfDesktop::TopWindowFromPoint(60, 60), top);
    EXPECT_EQ(CIfDesktop::WindowFromPoint(10, 10, 0), bottom);
}

TEST_F(DesktopTest, AFocusWindowWithCaptureTakesEveryClickAndAnyFocusWindowEveryKey)
{
    TestWindow* behind = Add("behind", {0, 0, 640, 480});
    TestWindow* focus = Add("focus", {100, 100, 200, 200});
    behind->answer = 1;
    // The focus window is put underneath on purpose. Whatever it receives then comes from the
    // focus and not from its place in the order.
    CIfDesktop::MoveWindowBelow(focus, behind);
    ASSERT_EQ(CIfDesktop::GetWindow(0), focus);

    CIfDesktop::SetFocusWindow(focus, 1);
    // Setting the focus is itself logged by the window, so the log is emptied before the input
    // starts.
    log.clear();
    EXPECT_EQ(ui.Press(5, 5), 0) << "captured: outside the window, and the focus window answers 0";
    EXPECT_EQ(ui.KeyDown('A'), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"focus down", "focus key"}));

    CIfDesktop::SetFocusWindow(focus, 0);
    log.clear();
    EXPECT_EQ(ui.Press(5, 5), 1) << "without capture the click goes where the pointer is";
    EXPECT_EQ(ui.KeyDown('A'), 0) << "keys still reach only the focus window";
    EXPECT_EQ(log, (std::vector<std::string>{"behind down", "focus key"}));
}

TEST_F(DesktopTest, KeysWithoutFocusWalkTheVisibleWindowsFromTheTop)
{
    TestWindow* low = Add("low", {0, 0, 10, 10});
    TestWindow* hidden = Add("hidden", {0, 0, 10, 10});
    Add("top", {0, 0, 10, 10});
    hidden->visualState = -1;
    hidden->answer = 1;
    low->answer = 5;

    // The walk stops at the first window that answers other than 0. The top one answers 0, the
    // hidden one is skipped although it would accept, and the 5 of the last comes back as 1.
    EXPECT_EQ(ui.KeyDown('A'), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"top key", "low key"}));
    low->answer = 0;
    EXPECT_EQ(ui.KeyDown('A'), 0);
}

TEST_F(DesktopTest, APausingWindowHidesTheLayerZeroWindowsBelowItButNotHigherLayers)
{
    Add("a", {0, 0, 10, 10});
    Add("b", {0, 0, 10, 10});
    Add("c", {0, 0, 10, 10});
    Add("raised", {0, 0, 10, 10}, 1);
    TestWindow* pausing = Add("pausing", {0, 0, 10, 10});
    Add("above", {0, 0, 10, 10});
    Add("overlay", {0, 0, 10, 10}, CIfDesktop::OverlayLayer);
    pausing->pausing = 1;

    CIfDesktop::Draw(0);
    // "raised" lies below the pausing window in the list but is drawn, since only layer 0 is cut
    // off. It also comes last although it was added earlier: layer 0 is drawn completely before
    // layer 1. The overlay waits for the second pass, Draw (1).
    EXPECT_EQ(log, (std::vector<std::string>{"pausing draw 0", "above draw 0", "raised draw 0"}));
    log.clear();
    CIfDesktop::Draw(1);
    EXPECT_EQ(log, (std::vector<std::string>{"overlay draw 0"}));
    EXPECT_EQ(ui.calls.back(), "bilinear 1");

    pausing->pausing = 0;
    log.clear();
    CIfDesktop::Draw(0);
    // The six are a, b, c, pausing, above and raised.
    EXPECT_EQ(log.size(), 6u) << "without a pausing window every window but the overlay is drawn";
}

TEST_F(DesktopTest, TheMouseMoveRouterAnswersCursorNumbers)
{
    TestWindow* plain = Add("plain", {0, 0, 100, 100});
    TestWindow* notify = Add("notify", {200, 0, 300, 100});
    notify->moveAnswer = CIfDesktop::WantNotifyCursor;
    plain->moveAnswer = -1;

    // With no window under the pointer the cursor is 80. A window's -1 becomes the normal cursor
    // 4, and the notify request becomes 81 only while the view controller is active, otherwise 4
    // as well. Any other answer, such as 33, is passed through.
    EXPECT_EQ(ui.Move(500, 400), 80);
    EXPECT_EQ(ui.Move(50, 50), 4);
    ui.viewController = 1;
    EXPECT_EQ(ui.Move(250, 50), 81);
    ui.viewController = 0;
    EXPECT_EQ(ui.Move(250, 50), 4);
    plain->moveAnswer = 33;
    EXPECT_EQ(ui.Move(50, 50), 33);
}

TEST_F(DesktopTest, RemovingClosesDropsTheFocusAndIgnoresAnAbsentWindow)
{
    TestWindow* window = Add("window", {0, 0, 10, 10});
    // Without this reference RemoveWindow would drop the last one, and the count read at the end
    // would come from a deleted window.
    CRefCountedPtr<TestWindow> keep(window);
    CIfDesktop::SetFocusWindow(window, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"window focus"}));

    auto stranger = CRefCountedPtr<TestWindow>::Adopted(new TestWindow);
    CIfDesktop::RemoveWindow(stranger.Get());
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 1);
    // A window not in the list must not lose a reference, since the desktop never took one.
    EXPECT_EQ(stranger->GetRefCount(), 1);

    CIfDesktop::RemoveWindow(window);
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 0);
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), nullptr);
    EXPECT_EQ(window->GetRefCount(), 1) << "only the test's reference is left";
}

TEST_F(DesktopTest, TheOrderOperationsPlaceWindowsAsAsked)
{
    TestWindow* a = Add("a", {0, 0, 10, 10});
    TestWindow* b = Add("b", {0, 0, 10, 10});
    TestWindow* c = Add("c", {0, 0, 10, 10});
    // Names are joined from index 0 upwards, so the leftmost letter is the bottom window: "bca"
    // has a on top.
    auto order = []()
    {
        std::string names;
        for (int32_t i = 0; i < CIfDesktop::GetWindowCount(); ++i)
            names += static_cast<TestWindow*>(CIfDesktop::GetWindow(i))->name;
        return names;
    };
    // Adding a window that is already in the list moves it. The final count of 1 shows that no
    // second reference is taken on the way.
    CIfDesktop::AddWindowAtTop(a);
    EXPECT_EQ(order(), "bca");
    CIfDesktop::AddWindowAtBottom(c);
    EXPECT_EQ(order(), "cba");
    CIfDesktop::MoveWindowAbove(c, b);
    EXPECT_EQ(order(), "bca");
    CIfDesktop::MoveWindowBelow(a, b);
    EXPECT_EQ(order(), "abc");
    auto stranger = CRefCountedPtr<TestWindow>::Adopted(new TestWindow);
    CIfDesktop::MoveWindowAbove(c, stranger.Get());
    EXPECT_EQ(order(), "cab") << "above a window not in the list: the bottom";
    CIfDesktop::MoveWindowAbove(c, nullptr);
    EXPECT_EQ(order(), "cab");
    EXPECT_EQ(a->GetRefCount(), 1);
}

// Removes itself and the window below it from the desktop.
int32_t RemoveSelfAndNeighbour(TestWindow* window)
{
    // Index 0 is the bottom window, which is "first" in the test below. The handler's own window
    // goes last, because the desktop may hold the only reference to it and the pointer must not be
    // used afterwards.
    CIfDesktop::RemoveWindow(CIfDesktop::GetWindow(0));
    CIfDesktop::RemoveWindow(window);
    return 0;
}

TEST_F(DesktopTest, ATimerHandlerThatRemovesItselfAndAnotherWindowIsSafe)
{
    Add("first", {0, 0, 10, 10});
    Add("second", {0, 0, 10, 10});
    TestWindow* remover = Add("remover", {0, 0, 10, 10});
    Add("top", {0, 0, 10, 10});
    remover->onTimer = &RemoveSelfAndNeighbour;

    // Timers run from the top down: top, remover, second, first. The list shrinks by two in the
    // middle of that walk, and the walk must still reach "second" once without touching the
    // removed "first".
    ui.RunTimers();
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "first timer"), 0) << "removed before its turn";
    EXPECT_EQ(std::count(log.begin(), log.end(), "second timer"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "remover timer"), 1);
}

TEST_F(DesktopTest, ScriptedInputReachesTheWindowsThroughTheInputModule)
{
    TestWindow* window = Add("window", {0, 0, 100, 100});
    window->answer = 1;
    platform::ScriptedInputBackend& backend = ui.StartScriptedInput();
    SetMouseBaseFactor(8.0f);
    // The scripted button event carries no position, so the click lands where the pointer was put
    // beforehand, inside the window.
    SetMousePosition(40, 40);

    backend.SetNow(100);
    backend.Button(platform::MouseOffsetLeft, true);
    backend.Key(0x1E, true, 'a');
    // The events are only queued until this step, which delivers them in the order they were
    // given. No window has the focus, so the key reaches the window by the walk from the top.
    ui.StepInput();
    EXPECT_EQ(log, (std::vector<std::string>{"window down", "window key"}));
}

} // namespace
