/*
 * Opens dialogs, sends them keys and clicks, lets them slide and closes them, then checks
 * messages, positions and desktop focus. RecordingProc is handed to Open as the callback and logs
 * what arrives in s_messages, while s_initAnswer and s_keyAnswer decide its answers. These globals
 * outlive a test, so the fixture's constructor resets them. Slides advance when a test sets the
 * harness's tick and then runs the timers. Test controls keep a log of their own in events.
 */
#include "UiTestWindows.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using testsupport::StyleSetBuilder;
using testsupport::UiHarness;

// One logged callback call without its dialog. The defaulted comparison lets a test compare a
// whole log at once, with its order, length and parameters.
struct SMessage
{
    int32_t message;
    int32_t wParam;
    int32_t lParam;
    bool operator==(const SMessage&) const = default;
};

// RecordingProc is a plain function and cannot reach the fixture, so its log and its answers live
// outside the class.
std::vector<SMessage> s_messages;
int32_t s_initAnswer = 1;
int32_t s_keyAnswer = 0;

// Notes every message but the timer, and slides like the default callback.
int32_t RecordingProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    // A timer message comes with the frames, so logging it would make the expected logs depend on
    // how many frames a test runs.
    if (message != IfEventTimer)
        s_messages.push_back({message, wParam, lParam});
    if (message == IfEventInit)
        return s_initAnswer;
    if (message == IfEventKeyDown)
        return s_keyAnswer;
    // Answering 0 leaves mouse messages unhandled. The range test relies on the mouse messages
    // being numbered without other messages between them.
    if (message >= IfMouseMove && message <= IfMButtonClick)
        return 0;
    // The timer also ends up here, and this hand-over is what keeps a slide moving under the
    // recording callback.
    return CIfDialog::DefaultProc(dialog, message, wParam, lParam);
}

std::vector<int32_t> Messages()
{
    std::vector<int32_t> numbers;
    for (const SMessage& m : s_messages)
        numbers.push_back(m.message);
    return numbers;
}

class DialogTest : public ::testing::Test
{
protected:
    DialogTest()
    {
        s_messages.clear();
        s_initAnswer = 1;
        s_keyAnswer = 0;
    }

    // A pixel-sized dialog (style bit 0x1) with a plain style set.
    CRefCountedPtr<CIfDialog> MakeDialog(SIfRect rect, uint32_t style = 0x1, CIfStyleSet* set = nullptr)
    {
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->Create(style, rect, set != nullptr ? set : look.Get()), 1);
        return dialog;
    }

    // Gives back a borrowed pointer: after Release the dialog holds the only reference, so the
    // control lasts no longer than the dialog keeps it. The rectangle is in screen pixels, not
    // relative to the dialog.
    TestControl* AddControl(CIfDialog& dialog, int32_t id, SIfRect rect)
    {
        auto* control = new TestControl;
        control->Create(0, rect, look.Get(), &dialog, id, CIfControl::PixelRect);
        control->Release();
        return control;
    }

    UiHarness ui;
    StyleSetBuilder look;
};

TEST_F(DialogTest, OpeningWithoutCallbackUsesTheDefaultOneAndAnInitAnswerOfZeroKeepsTheDialogOff)
{
    auto plain = MakeDialog({0, 0, 100, 100}, 0x10000001);
    EXPECT_EQ(plain->Open(nullptr, 0, 0, 0), 1);
    EXPECT_EQ(CIfDesktop::GetWindow(0), plain.Get());
    EXPECT_EQ(plain->GetVisualState(), 0) << "a visible style shows the dialog";

    auto refused = MakeDialog({0, 0, 100, 100});
    // Has to be set before Open, which sends the init message and reads the answer at once.
    s_initAnswer = 0;
    // The second argument arrives as the init message's lParam. The third makes the dialog modal
    // and the fourth makes it pausing. An init answer of 0 turns into the result 2.
    EXPECT_EQ(refused->Open(&RecordingProc, 42, 1, 0), 2);
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 1);
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), nullptr) << "a refused modal dialog takes no focus";
    // Lets a frame pass, so that a late message to the refused dialog would still show up in the
    // log.
    ui.NextTick();
    EXPECT_EQ(s_messages, (std::vector<SMessage>{{IfEventInit, 0, 42}})) << "no timer, no shown, no closed message";

    auto uncreated = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
    EXPECT_EQ(uncreated->Open(nullptr, 0, 0, 0), 2);
}

TEST_F(DialogTest, AModalDialogTakesClicksOutsideItAndKeepsItsCaptureWhenItsFocusControlIsDropped)
{
    auto dialog = MakeDialog({100, 100, 300, 300}, 0x10000001);
    TestControl* control = AddControl(*dialog, 9, {110, 110, 150, 130});
    ASSERT_EQ(dialog->Open(&RecordingProc, 0, 1, 0), 1);
    EXPECT_EQ(ui.detaches, 1);
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), dialog.Get());
    EXPECT_EQ(CIfDesktop::GetCapture(), 1);

    // Giving the focus to a control and taking it away again must leave the modal dialog with the
    // desktop focus and a single capture. A modeless dialog gives the desktop focus up in the same
    // situation.
    dialog->SetFocusControl(control, 0);
    dialog->SetFocusControl(nullptr, 0);
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), dialog.Get());
    EXPECT_EQ(CIfDesktop::GetCapture(), 1);
    EXPECT_EQ(control->events, (std::vector<std::string>{"focus", "blur"}));

    s_messages.clear();
    // The point 5, 6 lies outside the dialog, yet the modal dialog gets the click with control id
    // 0. The position is packed with y in the high half: 6 << 16 | 5 is 393221.
    EXPECT_EQ(ui.Press(5, 6), 0);
    ASSERT_EQ(s_messages.size(), 1u);
    EXPECT_EQ(s_messages[0], (SMessage{IfLButtonDown, 0, 6 << 16 | 5})) << "the background click of the dialog";

    s_messages.clear();
    EXPECT_EQ(ui.Press(120, 120), 0);
    EXPECT_EQ(s_messages, (std::vector<SMessage>{{IfLButtonDown, 9, 120 << 16 | 120}}))
        << "a control that does not handle the click passes it on with its id";
}

TEST_F(DialogTest, KeysGoToTheFocusControlAltKeysToTheAcceleratorsAndUnhandledOnesClearTheFocus)
{
    auto dialog = MakeDialog({0, 0, 200, 200}, 0x10000001);
    TestControl* focus = AddControl(*dialog, 1, {10, 10, 50, 30});
    TestControl* other = AddControl(*dialog, 2, {60, 10, 100, 30});
    ASSERT_EQ(dialog->Open(&RecordingProc, 0, 0, 0), 1);
    dialog->SetFocusControl(focus, 0);
    focus->takes = 1;
    other->accelerator = 'x';

    // The key word holds the virtual key in the low byte and the character in the next one; bit 24
    // says that Alt is down. 'X' is 0x58, so this word is 0x5858, and 0x1005858 with Alt.
    EXPECT_EQ(ui.KeyDown('X' | 'X' << 8), 1);
    EXPECT_EQ(focus->events.back(), "key");
    EXPECT_TRUE(other->events.empty());

    // The accelerator was set as 'x' and still matches the upper-case word. The second control was
    // added later and so lies above the focus control.
    EXPECT_EQ(ui.KeyDown('X' | 'X' << 8 | 1u << 24), 1) << "with Alt the key is an accelerator";
    EXPECT_EQ(other->events, (std::vector<std::string>{"accel x"}));
    EXPECT_EQ(focus->events.back(), "key") << "the control above took it before the focus control was asked";

    focus->takes = 0;
    s_messages.clear();
    EXPECT_EQ(ui.KeyDown('Q' | 'q' << 8), 0);
    EXPECT_EQ(Messages(), (std::vector<int32_t>{IfEventKeyDown})) << "the control passed it to the callback";
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), dialog.Get()) << "the control answered: the dialog keeps the focus";

    dialog->SetFocusControl(nullptr, 0);
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), nullptr) << "a modeless dialog gives the desktop focus up";
    // The dialog gets the desktop focus back without a focus control, so nothing but the callback
    // can answer the next key.
    CIfDesktop::SetFocusWindow(dialog.Get(), 0);
    EXPECT_EQ(ui.KeyDown('Q' | 'q' << 8), 0);
    EXPECT_EQ(CIfDesktop::GetFocusWindow(), nullptr) << "an unhandled key clears the desktop focus";
    // This state bit is still set while the desktop names no focus window, so one cannot stand in
    // for the other.
    EXPECT_NE(dialog->GetDialogState() & CIfDialog::DesktopFocusState, 0u);
}

TEST_F(DialogTest, ASlideTableOfFourStepsMovesOncePerTickThenReportsTheDialogShown)
{
    // The entries are percentages of the way from hidden to shown. The way from -100 to 20 is 120
    // pixels, so each step of 25 moves 30: -70, -40, -10, 20.
    look.SlideTable({0, 25, 50, 75, 100});
    ui.interfaceFlags = 1; // the bottom edge is never used
    // Visible and sliding; the screen's top edge is the nearest (bottom 120 < every other distance).
    auto dialog = MakeDialog({200, 20, 400, 120}, 0x10000101);
    ASSERT_NE(dialog->GetDialogState() & CIfDialog::SlidingState, 0u);
    EXPECT_EQ(dialog->GetShownPosition(), 20);
    EXPECT_EQ(dialog->GetHiddenPosition(), -100);
    ASSERT_EQ(dialog->Open(&RecordingProc, 0, 0, 0), 1);
    EXPECT_TRUE(s_messages.size() == 1) << "a sliding dialog is not reported shown at its opening";

    std::vector<int32_t> tops;
    // Two ticks more than the four steps need, to show that the dialog then rests and is reported
    // shown only once.
    for (int32_t tick = 1; tick <= 6; ++tick)
    {
        ui.SetTick(static_cast<uint32_t>(tick));
        ui.RunTimers();
        ui.RunTimers(); // a second frame in the same tick moves nothing
        tops.push_back(dialog->GetRect().top);
    }
    EXPECT_EQ(tops, (std::vector<int32_t>{-70, -40, -10, 20, 20, 20}));
    EXPECT_EQ(Messages(), (std::vector<int32_t>{IfEventInit, IfEventShown}));
    EXPECT_EQ(dialog->GetSlidePhase(), 0);
}

TEST_F(DialogTest, EndingASlidingVisibleDialogClosesItAtTheEndOfTheSlideOut)
{
    look.SlideTable({0, 25, 50, 75, 100}).State(1, -1, 6);
    ui.interfaceFlags = 1;
    auto dialog = MakeDialog({200, 20, 400, 120}, 0x10000101);
    ASSERT_EQ(dialog->Open(&RecordingProc, 0, 0, 0), 1);
    // Four steps bring the dialog in, and the fifth tick leaves room for the shown message, which
    // is then cleared from the log.
    for (uint32_t tick = 1; tick <= 5; ++tick)
    {
        ui.SetTick(tick);
        ui.RunTimers();
    }
    s_messages.clear();

    // The answer 0 says that the dialog is not closed yet: it stays on the desktop while it slides
    // out. Its result 7 is kept until then and arrives as the lParam of the closed message. A
    // dialog that does not slide answers 1 and closes at once.
    EXPECT_EQ(dialog->EndDialog(7), 0);
    EXPECT_EQ(ui.sounds, (std::vector<int32_t>{6})) << "the hiding state's sound";
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 1);
    for (uint32_t tick = 6; tick <= 12; ++tick)
    {
        ui.SetTick(tick);
        ui.RunTimers();
    }
    EXPECT_EQ(dialog->GetRect().top, -100);
    EXPECT_EQ(s_messages, (std::vector<SMessage>{{IfEventClosed, 0, 7}}));
    EXPECT_EQ(CIfDesktop::GetWindowCount(), 0);
    EXPECT_EQ(dialog->IsOpen(), 0);
}

// Without a slide table the step is a tenth of the remaining way, rounded down, plus one. From 95
// that is 10, then 9 of 85, 8 of 76 and 7 of 68. The added pixel keeps the last few pixels moving,
// and the step never exceeds what is left.
TEST_F(DialogTest, ALinearSlideMovesATenthPlusOnePixelPerTickAndLandsExactly)
{
    auto dialog = MakeDialog({0, 0, 100, 50});
    dialog->SetSlide(0, 95, 0);
    ASSERT_EQ(dialog->Open(&RecordingProc, 0, 0, 0), 1);
    dialog->Show(1);

    std::vector<int32_t> moves;
    int32_t left = dialog->GetRect().left;
    // By this rule the way takes 27 moves. The limit of 40 ends the loop if the slide never comes
    // to rest.
    for (uint32_t tick = 1; tick <= 40 && dialog->GetSlidePhase() != 0; ++tick)
    {
        ui.SetTick(tick);
        ui.RunTimers();
        if (dialog->GetRect().left != left)
            moves.push_back(dialog->GetRect().left - left);
        left = dialog->GetRect().left;
    }
    ASSERT_GE(moves.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(moves.begin(), moves.begin() + 4), (std::vector<int32_t>{10, 9, 8, 7}));
    EXPECT_EQ(dialog->GetRect().left, 95);
    EXPECT_EQ(dialog->GetSlidePhase(), 0);
    EXPECT_EQ(Messages().back(), IfEventShown);
}

TEST_F(DialogTest, ComputeSlideStartNeverUsesTheEdgeTheInterfaceFlagsExclude)
{
    struct Case
    {
        const char* name;
        uint32_t excluded;
        int32_t edge;
        int32_t hidden;
        int32_t vertical;
    };
    // A rectangle near the top-left corner: top edge distance 60, left 50, bottom 440, right 610.
    const SIfRect rect = {10, 20, 50, 60};
    // Edges are numbered 0 top, 1 bottom, 2 left and 3 right, and -1 asks for any. In the last
    // case the asked edge is the excluded one, so the left edge is used instead and the hidden
    // position is -40.
    const Case cases[] = {
        {"any edge, the top excluded: left is fastest", 0, -1, 10 - 50, 0},
        {"any edge, the left excluded: top", 2, -1, 20 - 60, 1},
        {"only bottom asked", 0, 1, 20 + 460, 1},
        {"only the excluded edge asked: the fastest other", 3, 3, 10 - 50, 0},
    };
    for (const Case& c : cases)
    {
        ui.interfaceFlags = c.excluded;
        // A copy, because the function overwrites its argument: the asked edge goes in, and 1 for
        // a vertical or 0 for a horizontal slide comes out.
        int32_t edge = c.edge;
        EXPECT_EQ(CIfDialog::ComputeSlideStart(rect, edge), c.hidden) << c.name;
        EXPECT_EQ(edge, c.vertical) << c.name;
    }
}

// Index 0 is the back and the last index the top. Starting from a, b, c the order becomes c, a, b,
// then a, b, c, then c, a, b; bringing c to the top gives a, b, c, and putting b at the back gives
// b, a, c.
TEST_F(DialogTest, TheControlListOperationsKeepOneReferenceAndTheAskedOrder)
{
    auto dialog = MakeDialog({0, 0, 200, 200});
    TestControl* a = AddControl(*dialog, 1, {0, 0, 10, 10});
    TestControl* b = AddControl(*dialog, 2, {0, 0, 10, 10});
    TestControl* c = AddControl(*dialog, 3, {0, 0, 10, 10});
    auto stranger = CRefCountedPtr<TestControl>::Adopted(new TestControl);

    EXPECT_EQ(dialog->AddControl(b), 0);
    dialog->InsertControlAfter(c, stranger.Get());
    EXPECT_EQ(dialog->IndexOfControl(c), 0) << "after a control not in the list: index 0";
    dialog->InsertControlAfter(c, b);
    EXPECT_EQ(dialog->IndexOfControl(c), 2);
    dialog->InsertControlBefore(c, a);
    EXPECT_EQ(dialog->IndexOfControl(c), 0);
    EXPECT_EQ(dialog->IndexOfControl(a), 1);
    dialog->BringControlToTop(c);
    dialog->AddControlAtBack(b);
    EXPECT_EQ(dialog->IndexOfControl(b), 0);
    EXPECT_EQ(dialog->IndexOfControl(a), 1);
    EXPECT_EQ(dialog->IndexOfControl(c), 2);
    EXPECT_EQ(dialog->GetControlCount(), 3);
    // Moving a control within the list must neither add a reference nor lose the dialog's one.
    for (TestControl* control : {a, b, c})
        EXPECT_EQ(control->GetRefCount(), 1);

    dialog->SetFocusControl(a, 1);
    // The dialog held the only reference to this control, so the checks below ask the dialog and
    // leave the pointer alone.
    a->Destroy();
    EXPECT_EQ(dialog->GetFocusControl(), nullptr) << "destroying the focus control drops it";
    EXPECT_EQ(dialog->GetControlCount(), 2);
    EXPECT_EQ(dialog->GetControl(3), c);
    EXPECT_EQ(dialog->GetControl(1), nullptr);
}

TEST_F(DialogTest, TheItemTextBufferNeverWritesPastTheGivenSize)
{
    auto dialog = CRefCountedPtr<CIfDialog>::Adopted(CIfDialog::CIfDialogFromTemplate(15531, -1));
    ASSERT_TRUE(dialog);
    dialog->SetItemTextA(1387, "Loading level");
    struct Case
    {
        int32_t size;
        const char* written;
        int32_t answer;
    };
    // The size counts the terminating zero, while the answer does not. The text has 13 characters,
    // so 14 holds all of it and 13 cuts it to 12.
    const Case cases[] = {{64, "Loading level", 13}, {14, "Loading level", 13}, {13, "Loading leve", 12}, {1, "", 0}};
    for (const Case& c : cases)
    {
        char buffer[80];
        // The filler makes an unwanted write visible. The buffer is larger than the largest size,
        // so the element at the size can be read.
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(dialog->GetItemTextBuffer(1387, buffer, c.size), c.answer) << c.size;
        EXPECT_STREQ(buffer, c.written) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "nothing written at or past the size " << c.size;
    }
    char untouched = '#';
    // With size 0 there is no room even for the terminating zero, so the buffer stays as it was.
    // An unknown control with room in the buffer gives an empty string.
    EXPECT_EQ(dialog->GetItemTextBuffer(1387, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
    char missing[8];
    EXPECT_EQ(dialog->GetItemTextBuffer(4242, missing, 8), 0);
    EXPECT_STREQ(missing, "");
}

TEST_F(DialogTest, APausingDialogSuspendsTheCamerasWhileAGameRunsAndResumesThemWhenItEnds)
{
    // Set before the dialog opens, because opening is the moment at which the cameras are
    // suspended.
    ui.gameState = 0;
    auto dialog = MakeDialog({0, 0, 100, 100}, 0x10000001);
    ASSERT_EQ(dialog->Open(&RecordingProc, 0, 1, 1), 1);
    EXPECT_EQ(dialog->IsPausing(), 1);
    ASSERT_FALSE(ui.cameraCalls.empty());
    EXPECT_EQ(ui.cameraCalls.back(), 1);
    EXPECT_EQ(dialog->EndDialog(1), 1);
    EXPECT_EQ(ui.cameraCalls.back(), 0);
}

TEST_F(DialogTest, TemplateRectanglesBecomeWindowRectangles)
{
    StyleSetBuilder framed;
    // Four different widths, for left, top, right and bottom, so that two swapped sides would
    // show.
    framed.Frame(3, 4, 5, 6);
    InterfaceStyleData().unitX = 1.5f;
    InterfaceStyleData().unitY = 2.0f;
    struct Case
    {
        const char* name;
        uint32_t style;
        SIfRect expected;
    };
    const SIfRect rect = {10, 10, 110, 60};
    // Scaling 10, 10, 110, 60 gives 15, 20, 165, 120, and the frame makes that 12, 16, 170, 126.
    // The sizing frame cuts 4 units from each side before scaling, the thin border 1. Fractions
    // are dropped: 11 * 1.5 is 16, less the frame's 3 is 13. The centred case is 108 x 60 with its
    // frame and so starts at 266, 210.
    const Case cases[] = {
        {"scaled, the frame around it", 0, {12, 16, 170, 126}},
        {"pixels, the frame around it", 0x1, {7, 6, 115, 66}},
        {"whole screen", 0x10000, {0, 0, 640, 480}},
        {"sizing frame cut, scaled", 0x40000, {21, 28, 159, 112}},
        {"child style: scaled only", 0x400000, {15, 20, 165, 120}},
        {"thin border cut, scaled, framed", 0x800000, {13, 18, 168, 124}},
        {"centred after the frame", 0x801, {266, 210, 374, 270}},
    };
    for (const Case& c : cases)
    {
        SIfRect out;
        CIfDialog::DialogRectToWindow(out, rect, framed.Get(), c.style);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

} // namespace
