// The input module over a scripted backend and its clock.
#include "tests/input/InputFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mouse_kbd_test
{

using platform::ScriptedInputBackend;

// Feeds scripted key, button, motion and wheel records to the input module under a hand-set clock,
// then checks which events come out and what state the module is left in. A test queues records,
// may set the time, calls DInputStep(0) and then reads RoutedEvents() and GetInputState(). Routed
// events pile up until a test clears them, so they are cleared before a step that is judged alone.
// The module keeps its state between steps, which is why held keys, toggles and repeats are undone
// between table rows.
constexpr uint32_t KeyA = 0x1E;
constexpr uint32_t Keypad7 = 0x47;

class MouseKbdModule : public InputModuleFixture
{
protected:
    MouseKbdModule() { Start(backend); }

    // Times of the key-downs a key held from 0 gives in frames at the given times (the key still held).
    std::vector<uint32_t> RepeatTimes(const std::vector<uint32_t>& frames)
    {
        std::vector<uint32_t> times;
        // The clock goes back to 0 for each row, so the key has to be up before this is called
        // again; the repeat test releases it at the end of every row.
        backend.SetNow(0);
        backend.Key(KeyA, true, 'a');
        for (uint32_t frame : frames)
        {
            backend.SetNow(frame);
            // Cleared per frame, so after the return RoutedEvents() still holds the last frame's
            // events, which the repeat test inspects.
            RoutedEvents().clear();
            DInputStep(0);
            for (const RoutedEvent& event : RoutedEvents())
            {
                // One entry per key-down: a frame that sends several repeats puts its time in the
                // list several times.
                if (event.code == InputEventCode::KeyDown)
                    times.push_back(frame);
            }
        }
        return times;
    }

    ScriptedInputBackend backend;
};

TEST_F(MouseKbdModule, AHeldKeyRepeatsAfter400MsThenEvery150AndALateFrameSendsTheMissedOnes)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> frames;
        std::vector<uint32_t> downs;
    };
    // Repeats fall due at 400, 550, 700, 850 and 1000. The late row has no frame between 100 and
    // 1000, so all five go out at 1000. In the last row the repeat due at 400 goes out at 549, and
    // the next stays due at 550 because the schedule runs from the due time, not from the late
    // frame.
    const Case cases[] = {
        {"every 50 ms",
         {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 750, 800, 850, 900, 950, 1000},
         {0, 400, 550, 700, 850, 1000}},
        {"late", {0, 100, 1000}, {0, 1000, 1000, 1000, 1000, 1000}},
        {"just before the first", {0, 399}, {0}},
        {"the first comes late", {0, 399, 549}, {0, 549}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RepeatTimes(c.frames), c.downs);
        // The repeats carry the flag and the first press's key word.
        bool allRepeatFlagged = true;
        // Only the last frame's events are left here. The row that ends at 399 leaves none, so for
        // it the loop has nothing to check.
        for (const RoutedEvent& event : RoutedEvents())
            allRepeatFlagged = allRepeatFlagged && (event.flags & InputFlag::Repeat) != 0 && event.b == 0x6141;
        EXPECT_TRUE(allRepeatFlagged);
        backend.Key(KeyA, false);
        DInputStep(0);
        EXPECT_EQ(GetInputState().flags & InputFlag::Repeating, 0u);
    }
}

TEST_F(MouseKbdModule, QuickClicksGiveSingleDoubleSingleAndAMovedReleaseIsNoClick)
{
    // Positions are kept in eighths of a pixel, so a factor of 8 makes one unit of backend
    // movement one pixel.
    SetMouseBaseFactor(8.0f);
    SetMousePosition(100, 100);
    // Two steps per click: the press is routed at its own time, and the movement is queued before
    // the release so that the release happens at the moved position.
    auto click = [this](uint32_t at, uint32_t held, int32_t moveBeforeRelease)
    {
        backend.SetNow(at);
        backend.Button(platform::MouseOffsetLeft, true);
        DInputStep(0);
        backend.SetNow(at + held);
        backend.Move(moveBeforeRelease, 0);
        backend.Button(platform::MouseOffsetLeft, false);
        DInputStep(0);
    };
    // Presses at 1000, 1200 and 1400. The first release adds the click 528, the second press is
    // near enough in time for its release to give the double click 515, and the double click uses
    // up the pair, so the third is a single 528 again.
    click(1000, 50, 0);
    click(1200, 50, 0);
    click(1400, 50, 0);
    EXPECT_EQ(RoutedCodes(), (std::vector<int32_t>{513, 514, 528, 513, 514, 515, 513, 514, 528}));
    EXPECT_EQ(RoutedEvents().back().a, 100);
    EXPECT_EQ(RoutedEvents().back().b, 100);

    struct Case
    {
        const char* name;
        uint32_t held;
        int32_t moved;
        std::vector<int32_t> codes;
    };
    // Both limits are inclusive: one pixel of movement and 200 ms of holding still give a click,
    // while two pixels or 201 ms leave just the press and release.
    const Case cases[] = {
        {"two pixels away", 50, 2, {513, 514}},
        {"one pixel away", 50, 1, {513, 514, 528}},
        {"held 201 ms", 201, 0, {513, 514}},
        {"held 200 ms", 200, 0, {513, 514, 528}},
    };
    // Rows are 10 seconds apart, so no click can pair with the one before it into a double click.
    uint32_t at = 10000;
    for (const Case& c : cases)
    {
        RoutedEvents().clear();
        click(at, c.held, c.moved);
        EXPECT_EQ(RoutedCodes(), c.codes) << c.name;
        at += 10000;
    }
}

TEST_F(MouseKbdModule, ReverseButtonsTurnTheLeftButtonIntoTheRight)
{
    SetReverseMouse(1);
    backend.Button(platform::MouseOffsetLeft, true);
    DInputStep(0);
    EXPECT_EQ(RoutedCodes(), (std::vector<int32_t>{516}));
    // Masked with both button flags, so this also proves that the physical left button has not set
    // the left flag.
    EXPECT_EQ(GetInputState().flags & (InputFlag::LeftButton | InputFlag::RightButton), InputFlag::RightButton);
    // Nothing more to catch up: the polled left button counts as the right one too.
    RoutedEvents().clear();
    // The step compares the polled buttons with its own state. If the swap were applied to the
    // records alone, the polled left button would look like a new press here.
    DInputStep(0);
    EXPECT_TRUE(RoutedEvents().empty());
    backend.Button(platform::MouseOffsetLeft, false);
    DInputStep(0);
    EXPECT_EQ(RoutedCodes(), (std::vector<int32_t>{517, 529}));
}

TEST_F(MouseKbdModule, AKeyHeldThroughAnOverflowedBufferGivesOneDownAndLaterOneUp)
{
    // 256 records fill the keyboard buffer; the releases and the key's press after them are lost.
    for (int32_t i = 0; i < 256; ++i)
        backend.Key(0x10 + static_cast<uint32_t>(i % 2), i % 2 == 0);
    backend.Key(0x10, false);
    backend.Key(0x11, false);
    backend.Key(KeyA, true, 'a');
    // The answer is 2 when the keyboard buffer overflowed, and 1 further down when only the
    // mouse's did. The lost changes are taken from the polled key state, which the scripted keys
    // keep up to date even when no record fits.
    EXPECT_EQ(DInputStep(0), 2);
    int32_t downs = 0;
    for (const RoutedEvent& event : RoutedEvents())
        downs += event.code == InputEventCode::KeyDown && event.a == static_cast<int32_t>(KeyA) ? 1 : 0;
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(IsKeyHeld(static_cast<int32_t>(KeyA)));
    // The buffered records hold presses of 0x10 and no release, so it counts as up only through
    // the polled state.
    EXPECT_FALSE(IsKeyHeld(0x10));

    // The key is still down in the polled state; a second step must not report it as newly
    // pressed.
    RoutedEvents().clear();
    DInputStep(0);
    EXPECT_TRUE(RoutedEvents().empty());
    // Overflows the mouse buffer alone. The key's release still has its own record, and the
    // catch-up must not send it a second time.
    for (int32_t i = 0; i < 300; ++i)
        backend.Wheel(120);
    backend.Key(KeyA, false);
    EXPECT_EQ(DInputStep(0), 1);
    int32_t ups = 0;
    for (const RoutedEvent& event : RoutedEvents())
        ups += event.code == InputEventCode::KeyUp ? 1 : 0;
    EXPECT_EQ(ups, 1);
}

TEST_F(MouseKbdModule, KeyWordsAndCharacters)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> held;
        uint32_t code;
        uint32_t layoutKey;
        uint32_t keyWord;
    };
    // A key word holds the virtual key in its low byte and the character in the next: 'a' is 0x61
    // over 0x41, and Ctrl turns the character into 0x01. The layout's key decides the virtual key
    // when it is a plain letter, as with the French a; otherwise the key's position does, so e
    // acute on code 0x03 gives 0x32. Left Alt adds 0x3000000, right Alt does not.
    const Case cases[] = {
        {"a", {}, KeyA, 'a', 0x6141},
        {"Shift a", {0x2A}, KeyA, 'a', 0x4141},
        {"Caps Lock a", {0x3A}, KeyA, 'a', 0x4141},
        {"Shift 1", {0x36}, 0x02, '1', 0x2131},
        {"Ctrl a", {0x1D}, KeyA, 'a', 0x0141},
        {"left Alt x", {0x38}, 0x2D, 'x', 0x3000000 | 0x7858},
        {"right Alt x", {0xB8}, 0x2D, 'x', 0x7858},
        {"French a on the Q key", {}, 0x10, 'a', 0x6141},
        {"e acute", {}, 0x03, 0xE9, 0xE932},
        {"Shift e acute", {0x2A}, 0x03, 0xE9, 0xC932},
        {"Cyrillic has no character", {}, 0x21, 0x430, 0x46},
        {"Enter", {}, 0x1C, '\r', 0x0D0D},
        {"keypad Enter", {}, 0x9C, '\r', 0x0D0D},
        {"Escape with Alt", {0x38}, 0x01, 0x1B, 0x3000000 | 0x1B1B},
        {"no virtual key", {}, 0x54, 0, 0},
        {"right Ctrl", {}, 0x9D, 0, 0x11},
    };
    for (const Case& c : cases)
    {
        for (uint32_t key : c.held)
            backend.Key(key, true);
        DInputStep(0);
        // Caps Lock acts by its toggle, not by being held, so it is let go before the tested key.
        // Its release is routed in the same step, which is why the tested key is read from the
        // back of the list.
        if (!c.held.empty() && c.held[0] == 0x3A)
            backend.Key(0x3A, false);
        RoutedEvents().clear();
        backend.Key(c.code, true, c.layoutKey);
        DInputStep(0);
        ASSERT_FALSE(RoutedEvents().empty()) << c.name;
        const RoutedEvent& down = RoutedEvents().back();
        EXPECT_EQ(down.code, InputEventCode::KeyDown) << c.name;
        EXPECT_EQ(down.a, static_cast<int32_t>(c.code)) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(down.b), c.keyWord) << c.name << std::hex << " " << down.b;
        EXPECT_TRUE(IsKeyHeld(static_cast<int32_t>(c.code))) << c.name;
        backend.Key(c.code, false);
        for (uint32_t key : c.held)
        {
            if (key != 0x3A)
                backend.Key(key, false);
        }
        // A second press turns the toggle off again; left on, it would change the character of the
        // next row's letter.
        if (!c.held.empty() && c.held[0] == 0x3A)
        {
            backend.Key(0x3A, true);
            backend.Key(0x3A, false);
        }
        DInputStep(0);
        EXPECT_EQ(GetInputState().keyState[0x3A], 0) << c.name;
    }
}

TEST_F(MouseKbdModule, Keypad7FollowsNumLock)
{
    for (const bool numLock : {true, false})
    {
        backend.lockToggles = numLock ? platform::LockNum : 0;
        // Acquiring reads the lock toggles from the backend, so a change of lockToggles counts
        // from here on.
        DInputAcquire(true);
        RoutedEvents().clear();
        backend.Key(Keypad7, true);
        backend.Key(Keypad7, false);
        DInputStep(0);
        ASSERT_EQ(RoutedEvents().size(), 2u);
        EXPECT_EQ(RoutedEvents()[0].b & 0xFF, numLock ? 0x67 : 0x24);
        EXPECT_EQ((RoutedEvents()[0].b >> 8) & 0xFF, numLock ? '7' : 0);
    }
    // The module's own toggle follows the Num Lock key.
    backend.Key(0x45, true);
    backend.Key(0x45, false);
    backend.Key(Keypad7, true);
    DInputStep(0);
    EXPECT_EQ(RoutedEvents().back().b & 0xFF, 0x67);
}

TEST_F(MouseKbdModule, ActivationEmptiesTheRepeatListAndRebuildsTheFlags)
{
    backend.Key(KeyA, true, 'a');
    backend.Key(0x2A, true);
    DInputStep(0);
    EXPECT_NE(GetInputState().flags & InputFlag::Repeating, 0u);

    MouseKbdActivate(0);
    EXPECT_FALSE(backend.acquired);
    // While away, Shift went up and the right button went down.
    backend.Keys()[0x2A] = 0;
    backend.Buttons()[1] = 0x80;
    MouseKbdActivate(1);
    EXPECT_TRUE(backend.acquired);
    // Compared as a whole: Shift and Repeating must be gone as well. The A key is still down, yet
    // it no longer repeats, even at 5000 ms below.
    EXPECT_EQ(GetInputState().flags, InputFlag::RightButton);
    RoutedEvents().clear();
    backend.SetNow(5000);
    DInputStep(0);
    EXPECT_TRUE(RoutedEvents().empty());
}

TEST_F(MouseKbdModule, ReleasingTheMouseWarpsTheCursorAndFullScreenRefusesIt)
{
    SetMousePosition(30, 40);
    GraphDevice().fullScreen = 1;
    EXPECT_EQ(SetMouseReleased(true), 0);
    EXPECT_EQ(IsMouseReleased(), 0);
    GraphDevice().fullScreen = 0;
    EXPECT_EQ(SetMouseReleased(true), 1);
    EXPECT_EQ(IsMouseReleased(), 1);
    EXPECT_FALSE(backend.acquired);
    // The warp takes whole pixels, the same units as SetMousePosition.
    EXPECT_EQ(backend.warpX, 30);
    EXPECT_EQ(backend.warpY, 40);
    backend.Key(KeyA, true);
    EXPECT_EQ(DInputStep(0), 0);
    EXPECT_TRUE(RoutedEvents().empty());
    EXPECT_EQ(SetMouseReleased(false), 1);
    EXPECT_TRUE(backend.acquired);
    EXPECT_EQ(IsMouseReleased(), 0);
}

TEST_F(MouseKbdModule, FlushSendsNothingButKeepsTheState)
{
    SetMouseBaseFactor(8.0f);
    backend.Key(KeyA, true);
    backend.Button(platform::MouseOffsetLeft, true);
    backend.Move(5, 7);
    backend.Wheel(120);
    // Applies the queued records to the state without routing them.
    DInputFlush();
    EXPECT_TRUE(RoutedEvents().empty());
    EXPECT_TRUE(IsKeyHeld(static_cast<int32_t>(KeyA)));
    EXPECT_EQ(GetInputState().flags & InputFlag::LeftButton, InputFlag::LeftButton);
    EXPECT_EQ(GetMouseX(), 5);
    EXPECT_EQ(GetMouseY(), 7);
    EXPECT_EQ(GetInputState().z, 120);
    int32_t x = 0;
    int32_t y = 0;
    // The drag starts where the pointer was when the button went down. That record came before the
    // movement, so the start is 0, 0 and not 5, 7.
    EXPECT_EQ(GetMouseDragStart(InputFlag::LeftButton, &x, &y), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // A load asks for the flush; the next step does it, the one after sends again.
    FlushInput();
    // The release falls into the flushed step, so it clears the held key but is not reported.
    backend.Key(KeyA, false);
    DInputStep(0);
    EXPECT_TRUE(RoutedEvents().empty());
    EXPECT_FALSE(IsKeyHeld(static_cast<int32_t>(KeyA)));
    backend.Key(KeyA, true);
    DInputStep(0);
    EXPECT_EQ(RoutedCodes(), (std::vector<int32_t>{256}));

    // The interface step keeps the pointer on the screen.
    SetMousePosition(-5, 900);
    ClampMousePosition(640, 480);
    EXPECT_EQ(GetInputState().x, 0);
    // The limit is the last eighth of the last pixel: 480 * 8 - 1 = 3839.
    EXPECT_EQ(GetInputState().y, 480 * 8 - 1);
}

TEST_F(MouseKbdModule, RecordsOfBothDevicesGoInTheirOrderAndWheelEventsCanBeOff)
{
    // Keys and wheel come from separate device buffers; the wheel record has to be merged between
    // the press and the release.
    backend.Key(KeyA, true);
    backend.Wheel(-120);
    backend.Key(KeyA, false);
    DInputStep(0);
    EXPECT_EQ(RoutedCodes(), (std::vector<int32_t>{256, 522, 257}));
    EXPECT_EQ(RoutedEvents()[1].c, -120);
    SetWheelEvents(0);
    RoutedEvents().clear();
    backend.Wheel(120);
    DInputStep(0);
    EXPECT_TRUE(RoutedEvents().empty());
}

TEST(MouseKbdWithoutDevices, KeepsTheWishAndDoesNothing)
{
    SetInputBackend(nullptr);
    EXPECT_EQ(DInputInit(), 0);
    EXPECT_EQ(DInputAcquire(true), 0);
    // The wish to have the input is remembered although acquiring failed.
    EXPECT_EQ(IsInputWanted(), 1);
    EXPECT_EQ(DInputStep(0), 0);
    EXPECT_EQ(SetMouseReleased(true), 0);
    // No fixture cleans up after this test, so it withdraws the wish itself.
    DInputAcquire(false);
}

} // namespace mouse_kbd_test
