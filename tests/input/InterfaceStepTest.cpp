/*
 * Runs the interface's per-step work and its input routing against a scripted input device, and
 * checks camera, scroll, pointer, cursor, status text, menu screen and message boxes. Much of the
 * routing is judged by one log: the recording player, the hooks and the desktop windows write to
 * the same list, so its order shows who got an event and who did not. The tests act on global
 * state, so they reset it around themselves. A typical case fills InterfaceState by hand, calls
 * one step function and reads the state back.
 */
#include "app/state/GameFlowValues.h"
#include "core/CConsole.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfWindow.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/services/InputState.h"
#include "graphics/camera/CProjection.h"
#include "platform/InputBackend.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"
#include "ui/CGameInterface.h"
#include "ui/InterfaceControl.h"
#include "ui/KeyBindingTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A local player that notes what reached it and declines keys unless told otherwise.
class RecordingController : public CInterfaceController
{
public:
    // Hooks and key windows append here too, which lets one comparison check the order across
    // receivers.
    std::vector<std::string> log;
    // Returned by both key handlers: 0 lets a key go on to the desktop, 1 stops it here.
    int32_t takesKeys = 0;
    int32_t placing = 0;
    int32_t rotating = 0;
    int32_t talking = 0;

    int32_t OnKeyDown(uint32_t key, uint32_t) override
    {
        log.push_back("key down " + std::to_string(key));
        return takesKeys;
    }
    int32_t OnKeyUp(uint32_t key, uint32_t) override
    {
        log.push_back("key up " + std::to_string(key));
        return takesKeys;
    }
    // The button handlers answer 1 through Note, so clicks count as taken whatever takesKeys says.
    int32_t OnLeftButtonDown(const MapPoint&, uint32_t) override { return Note("left down"); }
    int32_t OnLeftButtonUp(const MapPoint&, uint32_t) override { return Note("left up"); }
    int32_t OnRightClick(const MapPoint&, uint32_t) override { return Note("right click"); }
    int32_t IsPlacing() override { return placing; }
    int32_t IsRotatingPlacement() override { return rotating; }
    void RotatePlacementLeft() override { Note("rotate left"); }
    void RotatePlacementRight() override { Note("rotate right"); }
    void OnViewMoved() override { Note("view moved"); }
    int32_t IsTalking() override { return talking; }
    // Logs both arguments in order: releasing Escape gives "talk 1 0" and a left click gives "talk
    // 0 1".
    void AdvanceTalk(int32_t skip, int32_t left) override
    {
        log.push_back("talk " + std::to_string(skip) + " " + std::to_string(left));
    }

private:
    int32_t Note(const std::string& what)
    {
        log.push_back(what);
        return 1;
    }
};

// A top-level window that takes keys and notes them.
class KeyWindow : public CIfWindow
{
public:
    // Has to be set before the window can receive input; AddKeyWindow does so before putting it on
    // the desktop.
    std::vector<std::string>* log = nullptr;
    int32_t OnKeyDown(uint32_t, uint32_t) override
    {
        log->push_back("desktop key");
        return 1;
    }
    int32_t OnLButtonUp(int32_t, int32_t, uint32_t) override
    {
        log->push_back("desktop up");
        return 1;
    }
};

// A control that keeps its text, as the status line.
class TextControl : public CIfControl
{
public:
    CWStr text;
    const CWStr& GetText() const override { return text; }
    int32_t SetText(const CWStr& value) override
    {
        text = value;
        return 1;
    }
};

// A message box that closes when told to.
class BoxWindow : public CIfWindow
{
public:
    // Starts open; a test sets 0 to make the box look closed to DropClosedMessageBoxes without
    // going through a real close.
    int32_t open = 1;
    int32_t IsOpen() override { return open; }
};

// Stands in for the message window: it answers id 8484 with its status line and other ids with
// null, so the text shown can be read from line.
class MessageWindow : public CIfDialog
{
public:
    TextControl line;
    CIfControl* GetControl(int32_t id) override { return id == 8484 ? &line : nullptr; }
};

// The hook lambdas capture nothing and reach the log through this pointer. It is set only while a
// fixture is up, and Hook does nothing when it is null.
std::vector<std::string>* g_hookLog = nullptr;

void Hook(const std::string& what)
{
    if (g_hookLog != nullptr)
        g_hookLog->push_back(what);
}

// Gives each test a 640 by 480 interface with one view over the whole screen, a recording player
// and hooks that log their calls.
class InterfaceStepTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetInterfaceState();
        // The projection starts empty, so the view added below gets index 0, which Camera() takes
        // as its default.
        ResetProjection();
        ResetKeyBindings();
        BuildShortcutIndex();
        m_savedState = g_nGameState;
        g_nGameState = 0;
        // The game state is held both here and in g_nGameState; setting one alone would leave the
        // two out of step.
        CProjection::SetGameState(0);
        SetInterfaceController(&controller);
        g_hookLog = &controller.log;
        UiHooks hooks;
        hooks.takeScreenshot = []
        {
            // The comma runs the log call first and then gives 1 as the hook's result.
            return Hook("screenshot"), 1;
        };
        hooks.exchangeViewWorlds = [](int32_t view)
        {
            Hook("exchange " + std::to_string(view));
        };
        hooks.switchToWorld = [](int32_t view)
        {
            Hook("switch " + std::to_string(view));
        };
        hooks.selectView = [](int32_t view)
        {
            Hook("select " + std::to_string(view));
        };
        SetUiHooks(hooks);
        Size(640, 480);
        mainView = AddView({0, 0, 640, 480});
        CProjection::SelectView(mainView);
    }

    void TearDown() override
    {
        ResetInterfaceState();
        ResetProjection();
        // The hooks write to this fixture's log, so they are taken out before the controller that
        // owns it is destroyed.
        SetUiHooks({});
        g_hookLog = nullptr;
        g_nGameState = m_savedState;
        CProjection::SetGameState(m_savedState);
        GetInputState() = InputState();
    }

    // Writes the state fields directly and also puts the interface in mode 0, the game. Tests use
    // it to change size halfway through.
    static void Size(int32_t width, int32_t height)
    {
        GetInterfaceState().width = width;
        GetInterfaceState().height = height;
        GetInterfaceState().mode = 0;
    }

    // Gives the new view a camera of its own at 40, 40 with distance 20, yaw 1.0 and pitch 0.7.
    // SetViewRect ties the camera to the view, so it comes before SetCameraView, which finds the
    // camera by view.
    static int32_t AddView(const CViewRect& rect)
    {
        const int32_t camera = CProjection::AddCamera();
        const int32_t view = CProjection::AddView();
        CProjection::SetViewRect(view, rect, camera);
        CProjection::SetViewActive(view, 1);
        CProjection::SetCameraView(40.0f, 40.0f, 20.0f, 1.0f, 0.7f, view, 1);
        return view;
    }

    // Returns the live camera, so a test that needs the values from before a step must copy them.
    // The view must already have a camera.
    static CCamera& Camera(int32_t view = 0) { return *CProjection::GetViewCamera(view); }

    // A press of a button (InputFlag mask) at a point and the pointer moved on, as the input module keeps them.
    void Drag(int32_t offset, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint8_t extraButtons = 0)
    {
        platform::ScriptedInputBackend& backend = ui.StartScriptedInput();
        // Without a router the press is kept by the input module but not passed on, so it adds
        // nothing to the player's log.
        SetInputRouter(nullptr);
        // The start point must be in place before the button goes down and the input is stepped,
        // because that is where the press is recorded.
        SetMousePosition(fromX, fromY);
        backend.Button(static_cast<uint32_t>(offset), true);
        ui.StepInput();
        SetMousePosition(toX, toY);
        // From here on the fields are filled by hand, as no interface step runs between the press
        // and the call under test.
        InterfaceState& s = GetInterfaceState();
        s.mouseX = toX;
        s.mouseY = toY;
        // Extra buttons are added only to this mask, so they look held without having a press
        // point of their own.
        s.buttons = static_cast<uint8_t>(GetInputState().flags | extraButtons);
    }

    testsupport::UiHarness ui;
    testsupport::StyleSetBuilder look;
    RecordingController controller;
    int32_t mainView = -1;

private:
    int32_t m_savedState = 0;
};

// Scroll grows with the depth into the margin. On the left, 126 gives (126 - 127) / 127 = -1/127;
// on the right, 1019 gives (1019 - 893) / 127 = 126/127. Pointers outside are first brought to 0
// or 1020, so 1400 scrolls by exactly 1.
TEST_F(InterfaceStepTest, EdgeScrollGradesTheMarginsAndClampsThePointer)
{
    struct Case
    {
        int32_t x;
        uint32_t flags;
        float scroll;
        int32_t pointer;
    };
    // Width 1021: margin 127, right margin from 893.
    const Case cases[] = {
        {0, 0, -1.0f, 0},      {-5, 0, -1.0f, 0},     {126, 0, -1.0f / 127.0f, 126},
        {127, 0, 0.0f, 127},   {500, 0, 0.0f, 500},   {1019, 0, 126.0f / 127.0f, 1019},
        {1020, 0, 1.0f, 1020}, {1400, 0, 1.0f, 1020}, {0, InterfaceFlag::NoMouseScroll, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        Size(1021, 768);
        InterfaceState& s = GetInterfaceState();
        s.flags = InterfaceFlag::Initial | c.flags;
        s.mouseX = c.x;
        // Far from the top and bottom margins, so the vertical scroll stays 0.
        s.mouseY = 400;
        StepMouseCameraControl();
        EXPECT_FLOAT_EQ(s.scrollX, c.scroll);
        EXPECT_FLOAT_EQ(s.scrollY, 0.0f);
        EXPECT_EQ(s.mouseX, c.pointer);
    }
    // Before the interface knows its screen size nothing scrolls and the pointer stays where the input put it.
    Size(0, 0);
    InterfaceState& s = GetInterfaceState();
    // A clamp worked out from width 0 would pull this pointer away from 150, and y = 0 would
    // scroll if the size were known.
    s.mouseX = 150;
    s.mouseY = 0;
    StepMouseCameraControl();
    EXPECT_EQ(s.scrollX, 0.0f);
    EXPECT_EQ(s.scrollY, 0.0f);
    EXPECT_EQ(s.mouseX, 150);
}

// At x = 1 the horizontal scroll is already -126/127, but the camera is pushed only if an axis is
// right at the edge. With y = 300 nothing moves; with y = 0 the top edge is touched and both axes
// push.
TEST_F(InterfaceStepTest, OnePixelInsideTheEdgeScrollsOnlyWhileTheOtherAxisTouches)
{
    struct Case
    {
        int32_t y;
        bool moves;
    };
    for (const Case c : {Case{300, false}, Case{0, true}})
    {
        SCOPED_TRACE(c.y);
        // Drops the camera of the case before, whose push would otherwise carry over; the view
        // then has to be added again.
        ResetProjection();
        CProjection::SetGameState(0);
        mainView = AddView({0, 0, 1021, 768});
        CProjection::SelectView(mainView);
        Size(1021, 768);
        InterfaceState& s = GetInterfaceState();
        s.mouseX = 1;
        s.mouseY = c.y;
        // The mouse step works out the scroll and the motion step turns it into a push, so they
        // run in this order.
        StepMouseCameraControl();
        StepCameraMotion();
        EXPECT_EQ(Camera().pushX < 0.0f, c.moves);
        EXPECT_EQ(Camera().pushY < 0.0f, c.moves);
    }
}

// The same drag, 30 to the right and 150 down, is read differently by flag and held button.
// Sideways travel turns the camera unless it is locked. Downward travel tilts it, or zooms out
// when the left button is held too; with AutoZoom that pair tilts the other way instead. The
// pointer is put back at the press point each time.
TEST_F(InterfaceStepTest, RightDragRotatesTiltsOrZoomsAndHoldsThePointer)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        uint8_t left;
        int32_t pitchSign;
        bool zooms;
        bool rotates;
    };
    const Case cases[] = {
        {"plain", 0, 0, 1, false, true},
        {"left held zooms", 0, InputFlag::LeftButton, 0, true, true},
        {"auto zoom tilts inverted", InterfaceFlag::AutoZoom, InputFlag::LeftButton, -1, false, true},
        {"locked camera", InterfaceFlag::LockedCamera, 0, 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetInterfaceState();
        SetInterfaceController(&controller);
        Size(640, 480);
        CProjection::SetCameraView(40.0f, 40.0f, 20.0f, 1.0f, 0.7f, mainView, 1);
        // Tilts start from the pitch the camera step holds.
        Camera().heldPitch = Camera().pitch;
        // A copy, because Camera() refers to the object that the step is about to change.
        const CCamera before = Camera();
        GetInterfaceState().flags = InterfaceFlag::Initial | c.flags;
        Drag(platform::MouseOffsetRight, 300, 200, 330, 350, c.left);
        StepMouseCameraControl();
        const InterfaceState& s = GetInterfaceState();
        EXPECT_EQ(s.mouseX, 300);
        EXPECT_EQ(s.mouseY, 200);
        EXPECT_EQ(Camera().yaw != before.yaw, c.rotates);
        EXPECT_EQ(s.cursorOverride == 3, c.rotates);
        EXPECT_EQ(Camera().distance > before.distance, c.zooms);
        const float pitch = Camera().pitch - before.pitch;
        // Reduces the change in pitch to -1, 0 or 1, since the cases fix only its direction.
        EXPECT_EQ(pitch > 0.0f ? 1 : pitch < 0.0f ? -1 : 0, c.pitchSign);
        ui.StepInput();
        // Clears the held button so that the next case begins with a new press.
        GetInputState() = InputState();
    }
}

// Up to 30 pixels of travel turn nothing and 31 turn one step, to the side of the drag. The
// pointer returns to the press point either way.
TEST_F(InterfaceStepTest, PlacementTurnsOneStepPastTheThreshold)
{
    controller.placing = 1;
    struct Case
    {
        int32_t dx;
        std::vector<std::string> log;
    };
    const Case cases[] = {{30, {}}, {31, {"rotate right"}}, {-31, {"rotate left"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dx);
        controller.log.clear();
        // Travel is added up between steps, so what one case leaves behind would bring the next
        // one closer to the threshold.
        GetInterfaceState().placementAccumulator = 0.0f;
        Drag(platform::MouseOffsetLeft, 300, 200, 300 + c.dx, 200);
        StepMouseCameraControl();
        EXPECT_EQ(controller.log, c.log);
        EXPECT_EQ(GetInterfaceState().mouseX, 300);
        GetInputState() = InputState();
        ui.StepInput();
    }
}

// A move is a difference from what the last report saw, so the cases depend on their order. The
// first call has nothing to compare with and counts as a move; the second finds no change.
TEST_F(InterfaceStepTest, TheLocalPlayerHearsOfEachCameraMove)
{
    const int32_t sideView = AddView({0, 0, 160, 120});
    CProjection::SelectView(mainView);
    struct Case
    {
        const char* what;
        void (*change)(int32_t side);
        std::vector<std::string> log;
    };
    // In SetCameraView a value of -1 keeps what the camera has, and view -1 means the current
    // view. Moving the side camera is silent until that view is selected, which then counts as a
    // move.
    const Case cases[] = {
        {"the first look at a view", [](int32_t) {}, {"view moved"}},
        {"a camera that stayed", [](int32_t) {}, {}},
        {"a push", [](int32_t) { CProjection::SetCameraView(41.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1, 1); },
         {"view moved"}},
        {"a turn", [](int32_t) { CProjection::SetCameraView(-1.0f, -1.0f, -1.0f, 1.5f, -1.0f, -1, 1); },
         {"view moved"}},
        {"a zoom", [](int32_t) { CProjection::SetCameraView(-1.0f, -1.0f, 25.0f, -1.0f, -1.0f, -1, 1); },
         {"view moved"}},
        {"another view's camera",
         [](int32_t side) { CProjection::SetCameraView(9.0f, 9.0f, -1.0f, -1.0f, -1.0f, side, 1); },
         {}},
        {"another view made current", [](int32_t side) { CProjection::SelectView(side); }, {"view moved"}},
    };
    for (const Case& c : cases)
    {
        controller.log.clear();
        c.change(sideView);
        ReportCameraMove();
        EXPECT_EQ(controller.log, c.log) << c.what;
    }
    // Out of the game nothing is reported.
    controller.log.clear();
    g_nGameState = 4;
    // The side view is current by now, so this change would be reported in a running game.
    CProjection::SetCameraView(12.0f, 12.0f, -1.0f, -1.0f, -1.0f, sideView, 1);
    ReportCameraMove();
    EXPECT_TRUE(controller.log.empty());
}

// The drag of 180 and -140 is cut to 42 on each axis separately, giving 320 + 42 = 362 and 240 -
// 42 = 198. A pointer at the full radius scrolls by 3, above the 1 that the screen edge gives.
TEST_F(InterfaceStepTest, MiddleButtonPanClampsToAFifteenthOfTheWidth)
{
    Drag(platform::MouseOffsetMiddle, 320, 240, 500, 100);
    StepMouseCameraControl();
    const InterfaceState& s = GetInterfaceState();
    // Radius 640 / 15 = 42.
    EXPECT_TRUE(s.panLatch);
    EXPECT_EQ(s.mouseX, 362);
    EXPECT_EQ(s.mouseY, 198);
    EXPECT_FLOAT_EQ(s.scrollX, 3.0f);
    EXPECT_FLOAT_EQ(s.scrollY, -3.0f);
    EXPECT_EQ(s.cursorOverride, 0);
    int16_t anchor[2] = {};
    // The anchor is the press point, unaffected by the clamping of the pointer.
    EXPECT_EQ(GetPanAnchor(anchor), 1);
    EXPECT_EQ(anchor[0], 320);
    EXPECT_EQ(anchor[1], 240);
}

// Boxes and kinds are two lists matched by index, so both must lose the same entry; dropping only
// the box would leave the third one with kind 1.
TEST_F(InterfaceStepTest, AClosedMessageBoxLeavesTheListWithItsKind)
{
    BoxWindow open1;
    BoxWindow closed;
    BoxWindow open2;
    closed.open = 0;
    InterfaceState& s = GetInterfaceState();
    s.messageBoxes = {&open1, &closed, &open2};
    s.messageBoxKinds = {0, 1, 2};
    DropClosedMessageBoxes();
    EXPECT_EQ(s.messageBoxes, (std::vector<CIfWindow*>{&open1, &open2}));
    EXPECT_EQ(s.messageBoxKinds, (std::vector<int32_t>{0, 2}));
}

// The second argument picks the text: 1 sets the lasting one, 0 a temporary one that covers it. A
// lasting text set meanwhile is remembered and appears once the temporary one is cleared with an
// empty string.
TEST_F(InterfaceStepTest, StatusTextOverlayChangesOnlyTheTextThatReturns)
{
    EXPECT_EQ(SetStatusText(CWStr(u"x"), 0), 0) << "no status line";
    MessageWindow window;
    SetMessageWindow(&window);
    // SetStatusText only leaves the text waiting, so the helper delivers it to the line before
    // comparing.
    const auto shows = [&](const char16_t* text)
    {
        ShowPendingStatusText();
        return window.line.text == text;
    };
    EXPECT_EQ(SetStatusText(CWStr(u"Ready"), 1), 1);
    EXPECT_TRUE(shows(u"Ready"));
    SetStatusText(CWStr(u"Hint"), 0);
    EXPECT_TRUE(shows(u"Hint"));
    SetStatusText(CWStr(u"Building"), 1);
    EXPECT_TRUE(shows(u"Hint")) << "the temporary text stays";
    SetStatusText(CWStr(), 0);
    EXPECT_TRUE(shows(u"Building"));

    // Network threads set the text while the step picks it up; the last text set is the one that shows.
    std::thread writer(
        []
        {
            // The last index, 499, is odd, so the final text is "Left".
            for (int32_t i = 0; i < 500; ++i)
                SetStatusText(CWStr(i % 2 == 0 ? u"Joined" : u"Left"), 0);
        });
    for (int32_t i = 0; i < 500; ++i)
        ShowPendingStatusText();
    // After the join no more text can arrive, so one further delivery must show the last one.
    writer.join();
    EXPECT_TRUE(shows(u"Left"));
}

// A disabled interface comes first, then the override, then the map. The override is still 3 when
// the flag is set, and the answer changes to 4 all the same.
TEST_F(InterfaceStepTest, TheCursorComesFromTheInterfaceThenTheMap)
{
    InterfaceState& s = GetInterfaceState();
    s.mouseX = 100;
    s.mouseY = 100;
    EXPECT_EQ(GetInterfaceCursor(), 80) << "over the view: the map decides";
    s.cursorOverride = 3;
    EXPECT_EQ(GetInterfaceCursor(), 3);
    s.flags |= InterfaceFlag::Disabled;
    EXPECT_EQ(GetInterfaceCursor(), 4);
    SetInterfaceController(nullptr);
    EXPECT_EQ(GetMapCursor(nullptr, 3, 4), 25) << "no local player";
}

// The step over the input module, as the main loop runs it: keys held, the wheel, the console's flag word.
class InterfaceStepRunTest : public InterfaceStepTest
{
protected:
    void SetUp() override
    {
        InterfaceStepTest::SetUp();
        backend = &ui.StartScriptedInput();
        gameInterface = std::make_unique<CGameInterface>();
        SetInterfaceScreenSize(640, 480);
        // The centre of the screen, clear of the scroll margins, so that only the keys and the
        // wheel move the camera.
        SetMousePosition(320, 240);
        // The console is made current before the entries are registered, so that they can be found
        // by the line run in the test.
        CConsole::SetInstance(&console);
        RegisterGameInterfaceConsoleEntries();
    }
    // Takes things down in reverse: the console pointer is cleared before the member it refers to
    // is destroyed, and the game interface goes before the state that the base fixture resets.
    void TearDown() override
    {
        CConsole::SetInstance(nullptr);
        gameInterface.reset();
        SetInterfaceScreenSize(0, 0);
        InterfaceStepTest::TearDown();
    }

    platform::ScriptedInputBackend* backend = nullptr;
    std::unique_ptr<CGameInterface> gameInterface;
    CConsole console;
};

TEST_F(InterfaceStepRunTest, HeldCameraKeysTheWheelAndTheLockedCameraMoveTheView)
{
    // The right arrow is bound to CameraRight.
    backend->Key(0xCD, true);
    gameInterface->Step(0);
    EXPECT_GT(Camera().pushX, 0.0f);
    EXPECT_FLOAT_EQ(Camera().pushY, 0.0f);
    // Released before the wheel is tried, so the arrow is not still held in the later steps.
    backend->Key(0xCD, false);

    const float distance = Camera().distance;
    backend->Wheel(-72);
    gameInterface->Step(0);
    // A wheel turn of 36 is one unit of distance, and a negative one moves the camera away: -72
    // adds 2.
    EXPECT_FLOAT_EQ(Camera().distance, distance + 2.0f);

    // The number is 0x88001 in decimal. The command replaces the whole flag word, so the initial
    // flags have to be included.
    EXPECT_EQ(console.ExecuteLine("Interface.Flags 557057", 0, 0), 1); // the initial flags and the locked camera
    EXPECT_EQ(GetInterfaceState().flags, InterfaceFlag::Initial | InterfaceFlag::LockedCamera);
    gameInterface->Step(0);
    // The lock acts in the step, which sets the yaw to the fixed angle; the command by itself only
    // changes the flags.
    EXPECT_FLOAT_EQ(Camera().yaw, GetInterfaceState().lockedCameraAngle);
}

class InterfaceRoutingTest : public InterfaceStepTest
{
protected:
    // Release gives up the creator's reference once the desktop holds the window, so the returned
    // pointer is borrowed and the caller must not release it.
    KeyWindow* AddKeyWindow(SIfRect rect)
    {
        auto* window = new KeyWindow;
        window->log = &controller.log;
        EXPECT_EQ(window->Create(rect, look.Get()), 1);
        window->Update();
        CIfDesktop::AddWindowAtTop(window);
        window->Release();
        return window;
    }

    // Puts the key into both of the event's first two fields, where a mouse event has its x and y.
    static int32_t Key(int32_t code, int32_t key) { return RouteInterfaceInput(code, InputEvent{key, key, 0}, 0); }
    static int32_t Mouse(int32_t code, int32_t x, int32_t y, int32_t data = 0)
    {
        return RouteInterfaceInput(code, InputEvent{x, y, data}, 0);
    }
};

// The pointer is over the view and away from the window, so the key reaches the window by being
// declined and not by position.
TEST_F(InterfaceRoutingTest, KeysGoToThePlayerThenTheDesktop)
{
    AddKeyWindow({600, 0, 640, 40});
    GetInterfaceState().mouseX = 100;
    GetInterfaceState().mouseY = 100;
    EXPECT_EQ(Key(InputEventCode::KeyDown, 0x1E), 1);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"key down 30", "desktop key"}));

    controller.log.clear();
    controller.takesKeys = 1;
    Key(InputEventCode::KeyDown, 0x1E);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"key down 30"}));

    controller.log.clear();
    // The player still takes keys here, yet the log has no "key up 183": the screenshot key is
    // handled before the player is asked.
    EXPECT_EQ(Key(InputEventCode::KeyUp, 0xB7), 1);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"screenshot"}));
}

TEST_F(InterfaceRoutingTest, ADisabledInterfaceLetsOnlyTalkPauseAndScreenshotKeysAct)
{
    GetInterfaceState().flags |= InterfaceFlag::Disabled;
    struct Case
    {
        int32_t code;
        int32_t key;
        int32_t talking;
        std::vector<std::string> log;
    };
    // Escape skips even when the player reports no talk, while another key or a click needs one.
    // The key that does nothing without a talk advances it once talking is 1.
    const Case cases[] = {
        {InputEventCode::KeyDown, 0x1E, 0, {}},
        {InputEventCode::KeyUp, 0x1E, 0, {}},
        {InputEventCode::KeyUp, KeyCode::Escape, 0, {"talk 1 0"}},
        {InputEventCode::KeyUp, 0x1E, 1, {"talk 0 0"}},
        {InputEventCode::LeftUp, 0, 1, {"talk 0 1"}},
        {InputEventCode::KeyUp, 0xB7, 0, {"screenshot"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        controller.log.clear();
        controller.talking = c.talking;
        // For the mouse case the same two fields are the pointer position, here 0, 0.
        RouteInterfaceInput(c.code, InputEvent{c.key, c.key, 0}, 0);
        EXPECT_EQ(controller.log, c.log);
    }
}

// The view is narrowed to the left 320 pixels, so 500 is over no view and 100 is over one. Zoom
// and placement both look for a view under the pointer first.
TEST_F(InterfaceRoutingTest, TheWheelZoomsOnlyOverAViewAndTurnsAPlacementInstead)
{
    CProjection::SetViewRect(mainView, {0, 0, 320, 480}, 0);
    Mouse(InputEventCode::Wheel, 500, 100, 120);
    EXPECT_FLOAT_EQ(Camera().distance, 20.0f) << "no view under the pointer";
    Mouse(InputEventCode::Wheel, 100, 100, -72);
    EXPECT_FLOAT_EQ(Camera().distance, 22.0f);
    EXPECT_TRUE(controller.log.empty());

    // A placement that turns takes the wheel over a view, a step a turn of the wheel; the camera stays.
    controller.rotating = 1;
    Mouse(InputEventCode::Wheel, 100, 100, 120);
    // Twice the usual amount still turns only one step: a placement goes by the wheel's direction
    // and not its size.
    Mouse(InputEventCode::Wheel, 100, 100, -240);
    Mouse(InputEventCode::Wheel, 500, 100, 120);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"rotate right", "rotate left"}));
    EXPECT_FLOAT_EQ(Camera().distance, 22.0f);
    controller.rotating = 0;
}

// The side view lies over the main one, and at 550, 50 it is the one that gets the click. The
// worlds are exchanged first and then view 0 is switched to; the player hears nothing of the
// click.
TEST_F(InterfaceRoutingTest, ARightClickOnASideViewWithTheSwapFlagExchangesWorlds)
{
    // The hook log names views by index, so the new view must really be 1.
    const int32_t side = AddView({500, 0, 640, 100});
    ASSERT_EQ(side, 1);
    GetInterfaceState().flags |= InterfaceFlag::ClickSwapsWorlds;
    Mouse(529, 550, 50);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"exchange 1", "switch 0"}));

    controller.log.clear();
    Mouse(529, 100, 300);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"right click"})) << "the current view";
}

// The release at 620, 20 is over the desktop window, but the press began on the view, so the
// player gets both halves. That release also clears the stored press, so the next one at the same
// point goes to the window.
TEST_F(InterfaceRoutingTest, AReleaseWhosePressWasStoredStaysWithTheView)
{
    AddKeyWindow({600, 0, 640, 40});
    GetInterfaceState().cursorPoint = MapPoint{256, 512, 0};
    Mouse(InputEventCode::LeftDown, 100, 100);
    Mouse(InputEventCode::LeftUp, 620, 20);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"left down", "left up"}));
    EXPECT_FALSE(GetInterfaceState().leftPress.IsStored());

    controller.log.clear();
    Mouse(InputEventCode::LeftUp, 620, 20);
    EXPECT_EQ(controller.log, (std::vector<std::string>{"desktop up"}));
}

} // namespace

namespace
{

// Counts calls from two different hooks in turn, so it is set back to 0 before each part.
int32_t g_quits = 0;

// The pairs show when the screen is replaced. A pending low byte of 5 leads to another screen,
// while 0x0015 and 0x0001 stay. The keep argument or bit 0x10000 leaves the value alone. Only the
// low 16 bits are exchanged, so 0xAA0305 becomes 0xAA0001, and a lobby turns the result for 0xFF05
// from 0xFF04 into 0xFF0C.
TEST(InterfaceModeTest, AReturnToTheFrontEndChoosesTheMenuScreen)
{
    struct Case
    {
        uint32_t pending;
        bool transfer;
        int32_t keep;
        bool lobby;
        uint32_t screen;
    };
    const Case cases[] = {
        {0x0305, false, 0, false, 0x0001},     {0x0005, false, 0, false, 0x0003}, {0x0015, false, 0, false, 0x0015},
        {0xFF05, false, 0, false, 0xFF04},     {0xFF05, false, 0, true, 0xFF0C},  {0xFF05, false, 1, false, 0xFF05},
        {0x10305, false, 0, false, 0x10305},   {0x0305, true, 0, false, 0x0309},  {0x0001, true, 0, false, 0x0001},
        {0xAA0305, false, 0, false, 0xAA0001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pending);
        EXPECT_EQ(MenuScreenOnReturn(c.pending, c.transfer, c.keep, c.lobby), c.screen);
    }
}

// Moves one state through several mode changes, so the mode left by a call decides what the next
// one counts as: going to mode 4 is a return only from a game or the editor.
TEST(InterfaceModeTest, GamesSetTheirFlagsAndAPendingQuitEndsTheProgram)
{
    ResetInterfaceState();
    InterfaceState& s = GetInterfaceState();
    s.flags |= InterfaceFlag::Disabled | InterfaceFlag::NoCameraMovement | InterfaceFlag::CursorHidden;
    SetInterfaceMode(0, 1, 0);
    EXPECT_EQ(s.mode, 0);
    // The three flags set above are gone: entering a game clears them as well as adding its own.
    EXPECT_EQ(s.flags, InterfaceFlag::Initial | 0x10070u);
    SetInterfaceMode(3, 1, 0);
    // Compared with the game, bit 0x20 is dropped and bit 0x20000 is added.
    EXPECT_EQ(s.flags, InterfaceFlag::Initial | 0x30050u) << "the editor: no units tab, the editor's panel";

    s.pendingMenuScreen = 0x0305;
    SetInterfaceMode(4, 1, 0);
    EXPECT_EQ(s.pendingMenuScreen, 1u) << "coming from the editor";

    UiHooks hooks;
    hooks.postQuit = []
    {
        ++g_quits;
    };
    SetUiHooks(hooks);
    g_quits = 0;
    // Goes back into a game first, so that the following change to mode 4 is a return again.
    SetInterfaceMode(0, 1, 0);
    s.pendingMenuScreen = 0x0005;
    s.flags |= InterfaceFlag::QuitRequested;
    SetInterfaceMode(4, 1, 0);
    EXPECT_EQ(g_quits, 1);
    // Without the quit, 0x0005 would have become 0x0003.
    EXPECT_EQ(s.pendingMenuScreen, 0x0005u) << "no menu screen is chosen";

    // A lobby game's end reports its result and returns to the lobby's screen.
    s.flags &= ~InterfaceFlag::QuitRequested;
    hooks.isLobbyGame = []
    {
        return 1;
    };
    hooks.reportLobbyGameResult = []
    {
        ++g_quits;
    };
    SetUiHooks(hooks);
    g_quits = 0;
    SetInterfaceMode(0, 1, 0);
    s.pendingMenuScreen = 0xFF05;
    SetInterfaceMode(4, 1, 0);
    EXPECT_EQ(s.pendingMenuScreen, 0xFF0Cu);
    // The quit hook is still installed and adds to the same counter, so 1 means one report and no
    // quit.
    EXPECT_EQ(g_quits, 1);
    SetUiHooks({});
    ResetInterfaceState();
}

} // namespace

namespace
{

// A dialog whose kind a test sets.
class KindDialog : public CIfDialog
{
public:
    // Set before the dialog opens; CloseMessageBoxesAndModal tells the dialog to keep by this
    // kind.
    int32_t kind = 0;
    int32_t GetDialogKind() override { return kind; }
};

// Adopted takes over the reference that new created, so the returned pointer is the owner. The
// dialog is given the style from look, which therefore has to outlive it.
CRefCountedPtr<KindDialog> OpenDialog(testsupport::StyleSetBuilder& look, int32_t kind, int32_t modal)
{
    auto dialog = CRefCountedPtr<KindDialog>::Adopted(new KindDialog);
    dialog->kind = kind;
    EXPECT_EQ(dialog->Create(0x1, {10, 10, 100, 100}, look.Get()), 1);
    EXPECT_EQ(dialog->Open(nullptr, 0, modal, 0), 1);
    return dialog;
}

// Listed message boxes close in all three cases. The modal dialog closes too, except kind 0x100028
// when the argument is 0; passing 1 closes that one as well.
TEST(InterfaceCloseTest, MessageBoxesCloseAndTheModalDialogUnlessItIsKept)
{
    struct Case
    {
        int32_t all;
        int32_t kind;
        bool modalCloses;
    };
    for (const Case c : {Case{0, 0x100028, false}, Case{1, 0x100028, true}, Case{0, 7, true}})
    {
        SCOPED_TRACE(c.all);
        // Each case has its own harness and style, declared before the dialogs so that the dialogs
        // are destroyed first.
        testsupport::UiHarness ui;
        testsupport::StyleSetBuilder look;
        ResetInterfaceState();
        const auto box = OpenDialog(look, 0, 0);
        const auto modal = OpenDialog(look, c.kind, 1);
        // The modal part acts on the focused dialog, so without this the checks on it would mean
        // nothing.
        ASSERT_TRUE(IsModalDialogFocused());
        GetInterfaceState().messageBoxes = {box.Get()};
        GetInterfaceState().messageBoxKinds = {1};
        CloseMessageBoxesAndModal(c.all);
        EXPECT_EQ(box->IsOpen(), 0);
        EXPECT_TRUE(GetInterfaceState().messageBoxes.empty());
        EXPECT_TRUE(GetInterfaceState().messageBoxKinds.empty());
        EXPECT_EQ(modal->IsOpen() == 0, c.modalCloses);
        ResetInterfaceState();
    }
    RequestGameEndAnswerFlag(1);
    RequestGameEndAnswerFlag(0);
    // The two answers set separate bits, 22 and 21, and the second call leaves the first one's bit
    // in place.
    EXPECT_EQ(GetInterfaceState().flags, InterfaceFlag::Initial | (1u << 22) | (1u << 21));
    ResetInterfaceState();
}

} // namespace
