// The input module over the window system's events (dummy video driver, events pushed into its queue).
#include "platform/media/SdlInput.h"

#include "platform/Clipboard.h"
#include "platform/media/Events.h"
#include "platform/media/Window.h"
#include "tests/input/InputFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace sdl_input_test
{

using platform::Event;
using platform::EventType;

// Runs the input module on the real SDL event path: events are pushed into the queue, taken out by
// Pump, turned into device records by SdlInput and routed by the module. The order is push, Pump,
// DInputStep, since the module sees nothing of an event before SdlInput has been given it.
// Key-downs and the text that follows them are paired within one pump, and text without a usable
// key goes to a separate result. Text input is switched on and off for the whole platform, so
// tear-down stops it. The last test checks the code tables and text conversion without a window.
class SdlInputModule : public InputModuleFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.Create("input", 0, 0, 64, 48, true)) << platform::Window::GetLastError();
        // Drains the events that creating the window raised, so they cannot mix with a test's own.
        Pump();
        Start(input);
    }

    void TearDown() override
    {
        platform::SdlInput::StopTextInput();
        InputModuleFixture::TearDown();
    }

    // Takes every waiting event as the main window does.
    void Pump()
    {
        Event event;
        while (platform::PollEvent(event))
            input.OnEvent(event);
        // Marks the end of the batch once the queue is empty.
        input.EndPump();
    }

    static void PushKey(int32_t scanCode, int32_t keyCode, bool down, bool repeat = false)
    {
        Event event;
        event.type = down ? EventType::KeyDown : EventType::KeyUp;
        event.scanCode = scanCode;
        event.keyCode = keyCode;
        event.repeat = repeat;
        ASSERT_TRUE(platform::PushInputEvent(event));
    }

    static void PushText(const char* text)
    {
        Event event;
        event.type = EventType::TextInput;
        std::strncpy(event.text, text, sizeof(event.text) - 1);
        ASSERT_TRUE(platform::PushInputEvent(event));
    }

    // The first key-down of one frame after the pushed events.
    RoutedEvent FirstKeyDown()
    {
        // Events routed by earlier steps are dropped, so a release from the previous row cannot be
        // picked up.
        Pump();
        RoutedEvents().clear();
        DInputStep(0);
        for (const RoutedEvent& event : RoutedEvents())
        {
            if (event.code == InputEventCode::KeyDown)
                return event;
        }
        // An all-zero event when no key went down; its code 0 matches no expected key, so the
        // caller's comparison fails.
        return RoutedEvent{0, 0, 0, 0, 0};
    }

    platform::Window window;
    platform::SdlInput input;
};

// SDL scan codes of the keys used here.
constexpr int32_t ScanA = 4;
constexpr int32_t ScanE = 8;
constexpr int32_t ScanF = 9;
constexpr int32_t ScanX = 27;
constexpr int32_t ScanReturn = 40;
constexpr int32_t ScanLeftAlt = 226;
constexpr int32_t ScanRightCtrl = 228;

TEST_F(SdlInputModule, KeysGiveTheGamesCodesVirtualKeysAndCharacters)
{
    struct Case
    {
        const char* name;
        int32_t scan;
        int32_t keyCode;
        const char* text; // paired while text input is on; null: text input off
        int32_t code;
        uint32_t keyWord;
    };
    // The text gives the character and the key the virtual key: e acute arrives as the UTF-8 bytes
    // C3 A9, becomes the single byte 0xE9, and stands over 0x45 from the E key's position. With
    // text input off, the character comes from the key code instead.
    const Case cases[] = {
        {"A with text a", ScanA, 'a', "a", 0x1E, 0x6141},
        {"A without text input", ScanA, 'a', nullptr, 0x1E, 0x6141},
        {"e acute", ScanE, 0xE9, "\xC3\xA9", 0x12, 0xE945},
        {"Enter", ScanReturn, '\r', "\r", 0x1C, 0x0D0D},
        {"right Ctrl", ScanRightCtrl, 0, nullptr, 0x9D, 0x11},
    };
    for (const Case& c : cases)
    {
        if (c.text != nullptr)
            platform::SdlInput::StartTextInput();
        else
            platform::SdlInput::StopTextInput();
        PushKey(c.scan, c.keyCode, true);
        // Pushed right behind the key-down and before the pump, so that the two are paired.
        if (c.text != nullptr)
            PushText(c.text);
        const RoutedEvent down = FirstKeyDown();
        EXPECT_EQ(down.a, c.code) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(down.b), c.keyWord) << c.name << std::hex << " " << down.b;
        // Without the release the next row's press of the same key would be no new key-down.
        PushKey(c.scan, c.keyCode, false);
        Pump();
        DInputStep(0);
    }
    platform::SdlInput::StopTextInput();
}

TEST_F(SdlInputModule, TextOutsideTheCodePageGoesToTheResultPath)
{
    platform::SdlInput::StartTextInput();
    PushKey(ScanF, 0x430, true);
    // This letter, U+0436, has no place in Windows-1252, so the key word keeps its character byte
    // at 0 and the text is handed over whole as UTF-8.
    PushText("\xD0\xB6");
    const RoutedEvent down = FirstKeyDown();
    EXPECT_EQ(down.a, 0x21);
    EXPECT_EQ(down.b, 0x46);
    std::string text;
    ASSERT_TRUE(input.TakeTextResult(text));
    EXPECT_EQ(text, "\xD0\xB6");
    // Text with no key of its own (an input method's result) goes there too.
    PushText("ok");
    Pump();
    ASSERT_TRUE(input.TakeTextResult(text));
    EXPECT_EQ(text, "ok");
    // Taking the result empties it.
    EXPECT_FALSE(input.TakeTextResult(text));
}

TEST_F(SdlInputModule, LeftAltXIsASystemCharacterAndRepeatsOfTheWindowSystemAddNothing)
{
    PushKey(ScanLeftAlt, 0, true);
    PushKey(ScanX, 'x', true);
    PushKey(ScanX, 'x', true, true);
    PushKey(ScanX, 'x', true, true);
    Pump();
    DInputStep(0);
    // Left Alt and one X. The two repeats from the window system are dropped, since the module
    // makes its own from the clock.
    ASSERT_EQ(RoutedEvents().size(), 2u);
    EXPECT_EQ(RoutedEvents()[1].a, 0x2D);
    EXPECT_EQ(static_cast<uint32_t>(RoutedEvents()[1].b), 0x3000000u | 0x7858u);
    EXPECT_NE(RoutedEvents()[1].flags & InputFlag::Alt, 0u);
}

TEST_F(SdlInputModule, ThreeHundredKeyEventsGive256RecordsAndTheCatchUp)
{
    // 150 presses and releases are 300 records. The first 256 are 128 whole pairs, so A is up
    // where the buffer ends, and the press of E is among those lost.
    for (int32_t i = 0; i < 150; ++i)
    {
        PushKey(ScanA, 'a', true);
        PushKey(ScanA, 'a', false);
    }
    PushKey(ScanE, 'e', true);
    Pump();
    platform::InputFrame frame;
    // Reading the frame directly empties the buffer behind the module's back, so the second round
    // starts afresh and the module has not yet heard of E.
    input.ReadFrame(frame);
    EXPECT_EQ(frame.keyboard.size(), 256u);
    EXPECT_TRUE(frame.keyboardOverflow);
    EXPECT_EQ(frame.keys[0x12], 0x80);

    // Through the module: the lost press of E comes from the polled state.
    for (int32_t i = 0; i < 150; ++i)
    {
        PushKey(ScanA, 'a', true);
        PushKey(ScanA, 'a', false);
    }
    PushKey(ScanE, 'e', false);
    PushKey(ScanX, 'x', true);
    Pump();
    RoutedEvents().clear();
    EXPECT_EQ(DInputStep(0), 2);
    // Catch-up events come after the buffered ones, so the lost press of X is the last event.
    EXPECT_EQ(RoutedEvents().back().code, InputEventCode::KeyDown);
    EXPECT_EQ(RoutedEvents().back().a, 0x2D);
    EXPECT_FALSE(IsKeyHeld(0x12));
    EXPECT_TRUE(IsKeyHeld(0x2D));
}

TEST_F(SdlInputModule, OneWheelNotchIs120AndButtonsAreLeftRightMiddle)
{
    Event event;
    event.type = EventType::MouseWheel;
    event.y = 1;
    ASSERT_TRUE(platform::PushInputEvent(event));
    for (const int32_t button : {platform::MouseButtonLeft, platform::MouseButtonRight, platform::MouseButtonMiddle})
    {
        // A fresh event, so no wheel value is carried over into the button events.
        event = Event();
        event.type = EventType::MouseButtonDown;
        event.button = button;
        ASSERT_TRUE(platform::PushInputEvent(event));
    }
    Pump();
    DInputStep(0);
    // Events come in the order they were pushed: the wheel, then left, right and middle.
    EXPECT_EQ(RoutedCodes(), (std::vector<int32_t>{522, 513, 516, 519}));
    EXPECT_EQ(RoutedEvents()[0].c, 120);
    EXPECT_EQ(GetInputState().z, 120);
}

TEST_F(SdlInputModule, TheInputMethodsCompositionAndTheClipboards)
{
    platform::SdlInput::StartTextInput();
    Event event;
    event.type = EventType::TextEditing;
    std::strcpy(event.text, "\xE3\x81\x8B");
    ASSERT_TRUE(platform::PushInputEvent(event));
    Pump();
    EXPECT_EQ(input.GetComposition(), "\xE3\x81\x8B");
    // The finished text ends the composition and, having no key-down before it, becomes a text
    // result.
    PushText("\xE3\x81\x8B");
    Pump();
    EXPECT_EQ(input.GetComposition(), "");
    std::string text;
    ASSERT_TRUE(input.TakeTextResult(text));
    EXPECT_EQ(text, "\xE3\x81\x8B");

    platform::MemoryClipboard memory;
    // An empty clipboard answers false instead of giving an empty text.
    EXPECT_FALSE(memory.GetText(text));
    platform::SetClipboard(&memory);
    EXPECT_TRUE(platform::GetClipboard().SetText("\xC3\xA9t\xC3\xA9"));
    ASSERT_TRUE(memory.GetText(text));
    EXPECT_EQ(text, "\xC3\xA9t\xC3\xA9");
    // Null brings back the default clipboard. It has to happen before memory goes out of scope, as
    // the platform keeps a pointer to it.
    platform::SetClipboard(nullptr);
    EXPECT_NE(&platform::GetClipboard(), &memory);
}

TEST(SdlInputTables, EveryKeyCodeMapsBackToItsScanCode)
{
    int32_t mapped = 0;
    for (uint32_t code = 1; code < 256; ++code)
    {
        // 0 means that no key has this code.
        const int32_t scan = platform::SdlInput::ScanCodeOfKeyCode(code);
        if (scan == 0)
            continue;
        ++mapped;
        EXPECT_EQ(platform::SdlInput::KeyCodeOfScanCode(scan), code) << code;
    }
    // Guards the loop itself: with an empty table every code would be skipped and the round trip
    // would pass unchecked.
    EXPECT_GT(mapped, 120);
    EXPECT_EQ(platform::SdlInput::KeyCodeOfScanCode(200), 0u);
    EXPECT_EQ(platform::UnicodeToWindows1252(0x20AC), 0x80);
    EXPECT_EQ(platform::UnicodeToWindows1252(0x436), -1);
    // Bad input costs one U+FFFD per byte: one for the stray FF, and two for E2 82, a three-byte
    // sequence cut short.
    EXPECT_EQ(platform::DecodeUtf8("a\xC3\xA9\xFF\xE2\x82"),
              (std::vector<uint32_t>{'a', 0xE9, 0xFFFD, 0xFFFD, 0xFFFD}));
}

} // namespace sdl_input_test
