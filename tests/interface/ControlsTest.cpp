/*
 * Drives dialogs, controls, tooltips, pictures and buttons through simulated input and checks
 * their rectangles, visual states and the messages that reach the dialog. A fixture sets up the
 * harness and a plain style set, and the derived fixtures add tooltip and button helpers. Input
 * sent through the harness reaches a dialog opened with a recording procedure, which appends to
 * one file-wide list that the tests then compare. That list is shared state, so it is emptied when
 * a fixture is built and again once a dialog has opened. Controls are held by the test as well as
 * by their dialog, which lets a test look at a control after the dialog has let go of it.
 */
#include "UiTestWindows.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfTextControl.h"
#include "core/INTERFACE3/CIfTexture.h"
#include "core/INTERFACE3/CIfToolTip.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "graphics/services/CTexture.h"
#include "graphics/services/CTextureService.h"
#include "tests/support/FakeTextures.h"
#include "tests/support/ui/StyleSetBuilder.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::StyleSetBuilder;
using testsupport::UiHarness;

// One message as the dialog procedure received it. The defaulted comparison lets a whole list of
// notes be checked in one expectation, so a surplus, missing or reordered message fails the test
// too.
struct SNote
{
    int32_t message;
    int32_t wParam;
    int32_t lParam;
    bool operator==(const SNote&) const = default;
};

// Filled by NotingProc, which is a plain function and has no fixture to write to. It outlives the
// single test, so notes of an earlier one would show up here if the fixture did not clear it.
std::vector<SNote> s_notes;

// Notes every message but the timer; mouse and key messages are not handled.
int32_t NotingProc(CIfDialog* dialog, int32_t message, int32_t wParam, int32_t lParam)
{
    // Timer messages depend on how often a test runs the timers, so recording them would make the
    // expected lists depend on the number of ticks.
    if (message != IfEventTimer)
        s_notes.push_back({message, wParam, lParam});
    if (message == IfEventInit)
        return 1;
    // Answering 0 here keeps these messages away from the default procedure, so what a test sees
    // comes from the controls. The test is a range over the mouse message numbers, so a new
    // message numbered between the two ends would be swallowed as well.
    if ((message >= IfMouseMove && message <= IfMButtonClick) || message == IfEventKeyDown ||
        message == IfEventKeyUp)
        return 0;
    return CIfDialog::DefaultProc(dialog, message, wParam, lParam);
}

// Style bits of the templates.
constexpr uint32_t Visible = 0x10000000;
// Without Visible a control starts hidden, as the "Later" static shows.
constexpr uint32_t Popup = 0x80000000;
// Marks the first button of a radio group; the group runs on until the next control that carries
// this bit.
constexpr uint32_t Group = 0x20000;

// Members are destroyed in reverse order: the kept controls give up their references first, then
// the style set goes, and the harness goes last. Keep the harness as the first member so that it
// outlives what was built on it.
class ControlsTest : public ::testing::Test
{
protected:
    ControlsTest()
    {
        // The member harness is already constructed when this body runs. Notes and pointer
        // position are reset because both live outside the fixture.
        s_notes.clear();
        look.State(0);
        SetMousePosition(0, 0);
    }

    // An open pixel-sized dialog (style bit 0x1) over the whole screen.
    CRefCountedPtr<CIfDialog> OpenDialog(SIfRect rect = {0, 0, 640, 480}, CIfStyleSet* set = nullptr)
    {
        auto dialog = CRefCountedPtr<CIfDialog>::Adopted(new CIfDialog);
        EXPECT_EQ(dialog->Create(Visible | 0x1, rect, set != nullptr ? set : look.Get()), 1);
        EXPECT_EQ(dialog->Open(&NotingProc, 0, 0, 0), 1);
        // Creating and opening the dialog sends messages of its own, the init message among them.
        // Dropping them here means that s_notes.front() in a test is the first message the test
        // itself caused.
        s_notes.clear();
        return dialog;
    }

    // The test keeps one reference to a new control (the dialog takes its own when the control joins it).
    template <class Control>
    Control* Held(Control* control)
    {
        // Adopted takes over the reference that new created instead of adding one, so the control
        // is not leaked. The raw pointer returned stays valid until m_kept is cleared or
        // destroyed, even if the dialog drops the control earlier.
        m_kept.push_back(CRefCountedPtr<CIfControl>::Adopted(control));
        return control;
    }

    UiHarness ui;
    StyleSetBuilder look;
    std::vector<CRefCountedPtr<CIfControl>> m_kept;
};

// --- The control base ------------------------------------------------------------------------------------------

TEST_F(ControlsTest, TheControlBaseKeepsPixelsHidesUnshownControlsAndReportsClicksWithItsIdAndPoint)
{
    StyleSetBuilder framed;
    framed.Frame(5, 6, 7, 8).State(0);
    // Different factors for x and y make a swapped or missing scale visible in the rectangle
    // expected below.
    InterfaceStyleData().unitX = 2.0f;
    InterfaceStyleData().unitY = 3.0f;
    auto dialog = OpenDialog({100, 100, 500, 400}, framed.Get());

    // Pixels stay pixels, the parent's client offset is not added; dialog units are scaled and moved.
    auto* pixels = Held(new CIfControl);
    pixels->Create(0, {110, 110, 150, 130}, look.Get(), dialog.Get(), 1, CIfControl::PixelRect);
    EXPECT_EQ(pixels->GetRect(), (SIfRect{110, 110, 150, 130}));
    auto* units = Held(new CIfControl);
    units->Create(0, {10, 10, 50, 30}, look.Get(), dialog.Get(), 2, 0);
    // x is 10 * 2 + 100 = 120 and 50 * 2 + 100 = 200; y is 10 * 3 + 100 = 130 and 30 * 3 + 100 =
    // 190. The frame widths of 5 to 8 do not appear in the sum.
    EXPECT_EQ(units->GetRect(), (SIfRect{120, 130, 200, 190})); // the frame lies around the client area

    // A template control without WS_VISIBLE is created hidden and is not laid out until it is shown.
    auto* hidden = Held(new CIfStatic);
    ASSERT_EQ(hidden->Create(CWStr(u"Later"), Popup, {0, 0, 40, 10}, dialog.Get(), 3, look.Get()), 1);
    // -1 is the visual state of something not shown, for controls and tooltips alike. Zero and
    // above are keys of a look, so a test for "visible" must compare with -1 and not with 0.
    EXPECT_EQ(hidden->GetVisualState(), -1);
    EXPECT_EQ(hidden->GetCachedBlockCount(), 0);
    EXPECT_EQ(hidden->Show(1), 0); // it was hidden
    EXPECT_EQ(hidden->GetCachedBlockCount(), 1);

    // Show (1) on a visible control answers 1 and changes nothing.
    const uint32_t flags = hidden->GetFlags();
    // Show answers the visibility from before the call, not whether it succeeded. The flags are
    // compared as well because a repeated call must leave no trace in them.
    EXPECT_EQ(hidden->Show(1), 1);
    EXPECT_EQ(hidden->GetFlags(), flags);
    EXPECT_EQ(hidden->Show(0), 1); // it was visible
    EXPECT_EQ(hidden->GetVisualState(), -1);

    // Enable (0) on an enabled control answers 0 and the disabled bit changes the look's key.
    EXPECT_EQ(units->Enable(0), 0);
    // The key is built from state bits: 0 is the plain look and 1 the disabled one. Enable, like
    // Show, answers the previous state, so enabling again answers 1 only if the control was
    // already enabled; here the call above made it 0 first.
    EXPECT_EQ(units->GetVisualState(), 1);
    EXPECT_EQ(units->Enable(1), 1);
    EXPECT_EQ(units->GetVisualState(), 0);

    // A click on a plain control reaches the dialog as (513, id, y << 16 | x).
    ASSERT_EQ(dialog->ChildFromPoint(120, 115, 1), pixels);
    ui.Press(120, 115);
    ASSERT_FALSE(s_notes.empty());
    EXPECT_EQ(s_notes.front(), (SNote{IfLButtonDown, 1, 115 << 16 | 120}));
}

TEST_F(ControlsTest, AcceleratorsAreTheLowerCasedCharacterAfterTheFirstAmpersandButNeverAFinalOne)
{
    struct Case
    {
        const char16_t* text;
        int32_t expected;
    };
    // In the last case the first ampersand is followed by another, and that second one is the
    // accelerator: a doubled ampersand is not skipped as an escape. "Exit&" has no character after
    // its ampersand and gives -1, the same answer as a text without any.
    const Case cases[] = {{u"E&xit", 'x'}, {u"Exit&", -1}, {u"&Load", 'l'}, {u"No accelerator", -1},
                          {u"A&&b&c", '&'}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(CIfControl::FindAccelerator(CWStr(c.text)), c.expected) << std::string(CWStr(c.text).ToStr());
        auto button = CRefCountedPtr<CIfButton>::Adopted(new CIfButton);
        // The parser is also checked through a button, which must store what FindAccelerator
        // finds. No dialog is needed for that, so the parent is null.
        button->Create(CWStr(c.text), Visible | Popup, {0, 0, 40, 10}, nullptr, 1, look.Get());
        EXPECT_EQ(button->GetAccelerator(), c.expected);
    }
}

TEST_F(ControlsTest, DestroyingTheFocusControlLeavesTheDialogWithoutFocusAndDropsItsTooltip)
{
    auto dialog = OpenDialog();
    auto* control = Held(new CIfControl);
    control->Create(0, {10, 10, 50, 30}, look.Get(), dialog.Get(), 7, CIfControl::PixelRect);
    auto tip = CRefCountedPtr<CIfToolTip>::Adopted(new CIfToolTip);
    tip->Create({0, 0, 20, 10}, nullptr);
    // The tooltip is a window of the desktop and not a child of the dialog. That is why the window
    // count is read after this step and must drop by exactly one later, while the dialog stays
    // open.
    CIfDesktop::AddWindowAtTop(tip.Get());
    control->SetToolTip(tip.Get());
    control->SetFocus(1);
    ASSERT_EQ(dialog->GetFocusControl(), control);
    const int32_t windows = CIfDesktop::GetWindowCount();

    // Destroy makes the dialog drop its reference. The extra one keeps the object readable for the
    // expectations that follow, whatever else lets go of it.
    CRefCountedPtr<CIfControl> hold(control);
    control->Destroy();
    EXPECT_EQ(dialog->GetFocusControl(), nullptr);
    EXPECT_EQ(dialog->GetControlCount(), 0);
    EXPECT_EQ(control->IsOpen(), 0);
    EXPECT_EQ(control->GetToolTip(), nullptr);
    EXPECT_EQ(tip->IsOpen(), 0);
    EXPECT_EQ(CIfDesktop::GetWindowCount(), windows - 1);
}

// --- Tooltips --------------------------------------------------------------------------------------------------

class ToolTipTest : public ControlsTest
{
protected:
    // A tooltip of 100 x 30 on the desktop hovering over `area`, enabled.
    CRefCountedPtr<CIfToolTip> MakeTip(SIfRect area, CIfWindow* owner = nullptr)
    {
        // Only the size of this rectangle matters: the position is worked out from the pointer
        // when the tooltip appears. The local pointer and the desktop each hold a reference, so
        // the tooltip stays on the desktop after the local one ends, until it is removed.
        auto tip = CRefCountedPtr<CIfToolTip>::Adopted(new CIfToolTip);
        tip->Create({0, 0, 100, 30}, look.Get());
        tip->SetTipText(CWStr(u"Tip"));
        tip->SetHoverArea(area);
        tip->SetOwner(owner);
        tip->Enable(1);
        CIfDesktop::AddWindowAtTop(tip.Get());
        return tip;
    }

    // Tooltips look at the pointer when their timer runs, so moving it alone changes nothing.
    // Running the timers without advancing the tick lets a test observe the waiting state.
    void PointerAt(int32_t x, int32_t y)
    {
        SetMousePosition(x, y);
        ui.RunTimers();
    }
};

TEST_F(ToolTipTest, ATooltipAppearsAtTheFirstTickChangeAfterThePointerArrivesAndLeavesWithIt)
{
    auto tip = MakeTip({0, 0, 640, 480});
    EXPECT_EQ(tip->GetVisualState(), -1);
    EXPECT_EQ(tip->HitTest(50, 15), 0);
    ui.SetTick(10);
    PointerAt(50, 50);
    // The wait starts at the tick at which the pointer arrived. Moving on within the area in the
    // same tick neither shows the tooltip nor fixes its position: it appears at the latest point,
    // x = 60, with its top at 50 + 24 = 74.
    EXPECT_EQ(tip->GetHoverStart(), 10u);
    PointerAt(60, 50); // the same tick: still waiting
    EXPECT_EQ(tip->GetVisualState(), -1);
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), 0);
    EXPECT_EQ(tip->GetRect(), (SIfRect{60, 74, 160, 104})); // 24 units below the pointer
    EXPECT_EQ(tip->GetLayer(), CIfDesktop::OverlayLayer);
}

TEST_F(ToolTipTest, NearTheBottomATooltipShowsAboveThePointerAndNearTheRightItEndsAtTheEdge)
{
    struct Case
    {
        const char* name;
        int32_t x, y;
        SIfRect expected;
    };
    // Near the bottom, 460 + 24 + 30 = 514 would pass 480, so the tooltip's bottom edge moves up
    // to the pointer and its top is 460 - 30 = 430. Near the right, 600 + 100 = 700 would pass
    // 640, so it starts at 640 - 100 = 540. The two rules work independently, as the last case
    // shows.
    const Case cases[] = {
        {"room below and right", 100, 100, {100, 124, 200, 154}},
        {"near the bottom", 100, 460, {100, 430, 200, 460}},
        {"near the right", 600, 100, {540, 124, 640, 154}},
        {"near both", 630, 470, {540, 440, 640, 470}},
    };
    for (const Case& c : cases)
    {
        auto tip = MakeTip({0, 0, 640, 480});
        ui.SetTick(1);
        PointerAt(c.x, c.y);
        ui.NextTick();
        EXPECT_EQ(tip->GetVisualState(), 0) << c.name;
        EXPECT_EQ(tip->GetRect(), c.expected) << c.name;
        // Without this the desktop would keep the tooltip of the previous case, and it would react
        // to the next pointer position as well.
        tip->RemoveFromDesktop();
    }
}

TEST_F(ToolTipTest, ATooltipWhoseOwnerIsCoveredDoesNotAppear)
{
    auto below = OpenDialog({0, 0, 300, 300});
    auto* owner = Held(new CIfControl);
    owner->Create(0, {10, 10, 200, 200}, look.Get(), below.Get(), 1, CIfControl::PixelRect);
    // The hover area equals the owner's rectangle, so the pointer is inside it in both covered and
    // uncovered positions. What differs is which window the desktop finds under the pointer.
    auto tip = MakeTip(owner->GetRect(), owner);
    ui.SetTick(1);
    PointerAt(20, 20);
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), 0) << "the owner is under the pointer";
    // Leaving the hover area hides the tooltip in the same tick; only appearing has to wait.
    PointerAt(400, 400);
    EXPECT_EQ(tip->GetVisualState(), -1);

    auto cover = OpenDialog({0, 0, 100, 100});
    PointerAt(20, 20);
    // One tick change would be enough for an uncovered owner. Running two rules out that the
    // tooltip was merely still waiting.
    ui.NextTick();
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), -1) << "another window covers the owner";
    PointerAt(150, 150);
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), 0) << "the owner is uncovered there";
}

TEST_F(ToolTipTest, DisablingHidesAtOnceAndReEnablingWaitsForThePointerToComeBack)
{
    auto tip = MakeTip({0, 0, 100, 100});
    ui.SetTick(1);
    PointerAt(20, 20);
    ui.NextTick();
    ASSERT_EQ(tip->GetVisualState(), 0);
    tip->Enable(0);
    EXPECT_EQ(tip->GetVisualState(), -1);
    // Disabling also resets the start of the wait. A kept start tick would let the tooltip appear
    // at once after enabling, as the tick has changed since.
    EXPECT_EQ(tip->GetHoverStart(), CIfToolTip::NoHover);
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), -1) << "disabled tooltips never show";

    PointerAt(300, 300);
    tip->Enable(1);
    ui.NextTick();
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), -1) << "the pointer is away";
    PointerAt(30, 30);
    // Coming back starts a new wait, so the tooltip is still hidden in the tick of arrival and
    // shows in the next one.
    EXPECT_EQ(tip->GetVisualState(), -1);
    ui.NextTick();
    EXPECT_EQ(tip->GetVisualState(), 0);

    // A control that hides hides its tooltip with it; showing it lets the tooltip wait for the pointer again.
    auto dialog = OpenDialog({200, 200, 300, 300});
    auto* control = Held(new CIfControl);
    control->Create(0, {200, 200, 250, 250}, look.Get(), dialog.Get(), 1, CIfControl::PixelRect);
    control->SetToolTip(tip.Get());
    control->Show(0);
    EXPECT_EQ(tip->GetVisualState(), -1);
    // The control hides its tooltip by disabling it, so the flag must come off again in Show (1).
    // If it stayed set, the tooltip would remain silent for good, however long the pointer rests.
    EXPECT_NE(tip->GetFlags() & CIfToolTip::DisabledFlag, 0u);
    control->Show(1);
    EXPECT_EQ(tip->GetFlags() & CIfToolTip::DisabledFlag, 0u);
    control->SetToolTip(nullptr);
}

// --- Static texts and pictures ---------------------------------------------------------------------------------

TEST_F(ControlsTest, OnlyLeftStaticsWrapTheBorderTurnsTagsOnAndUnknownTypesMakeNothing)
{
    auto dialog = OpenDialog();
    struct Case
    {
        const char* name;
        uint32_t style;
        int32_t made;
        uint32_t format;
    };
    using namespace CaptionFormat;
    // The low style bits choose the type, and types 3 and 7 make no control. Centring has no flag
    // of its own: the format of "centre" lacks both AlignLeft and AlignRight, and the vertically
    // centred one lacks AlignTop. Wrapping needs the plain left type, so type 12 is left-aligned
    // without it.
    const Case cases[] = {
        {"left", 0, 1, AlignLeft | AlignTop | WordWrap},
        {"centre", 1, 1, AlignTop},
        {"right", 2, 1, AlignRight | AlignTop},
        {"left without wrapping", 12, 1, AlignLeft | AlignTop},
        {"left, centred vertically", 0x200, 1, AlignLeft | WordWrap},
        {"left with a border", 0x800000, 1, AlignLeft | AlignTop | WordWrap | Tags},
        {"an icon type", 3, 0, 0},
        {"a frame type", 7, 0, 0},
    };
    for (const Case& c : cases)
    {
        const int32_t before = dialog->GetControlCount();
        auto* text = new CIfStatic;
        EXPECT_EQ(text->Create(CWStr(u"<b>"), c.style | Visible, {0, 0, 40, 10}, dialog.Get(), 1, look.Get()),
                  c.made)
            << c.name;
        // A refused static must not have joined the dialog either. Checking the answer alone would
        // miss a half-made control left in its list.
        EXPECT_EQ(dialog->GetControlCount(), before + c.made) << c.name;
        if (c.made != 0)
        {
            EXPECT_EQ(text->GetCaptionFormat(), c.format) << c.name;
        }
        // Gives back the reference from new in both outcomes. A control that was made lives on in
        // the dialog; Held is not used because a refused one needs no keeping.
        text->Release();
    }
}

TEST_F(ControlsTest, AStaticWithoutNotifyIsNeverTheWindowUnderThePointer)
{
    auto dialog = OpenDialog();
    auto* text = Held(new CIfStatic);
    text->Create(CWStr(u"Text"), Visible | Popup, {10, 10, 100, 30}, dialog.Get(), 4, look.Get());
    EXPECT_EQ(dialog->ChildFromPoint(20, 20, 1), nullptr);
    // With the static passed over, the dialog itself is found, so a click on the text acts as a
    // click on the dialog's background.
    EXPECT_EQ(CIfDesktop::WindowFromPoint(20, 20, 1), dialog.Get());
    EXPECT_EQ(text->OnMouseMove(20, 20, 0), -1);
    // The same flag switches both hit testing and the cursor answer, so a static with it takes
    // part in clicks like any other control.
    text->ModifyFlags(CIfStatic::NotifyFlag, 1);
    EXPECT_EQ(dialog->ChildFromPoint(20, 20, 1), text);
    EXPECT_EQ(text->OnMouseMove(20, 20, 0), CIfDesktop::WantNotifyCursor);
    ui.Press(20, 20);
    ASSERT_FALSE(s_notes.empty());
    EXPECT_EQ(s_notes.front(), (SNote{IfLButtonDown, 4, 20 << 16 | 20}));
}

TEST_F(ControlsTest, PictureNamesWithoutBackslashOrFullStopAreInterfaceTexturesAndStayLoaded)
{
    testsupport::FakeTextures textures;
    textures.AddPicture("Interface\\Sky.tex", 2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
    auto dialog = OpenDialog();
    struct Case
    {
        const char* name;
        const char* path;
    };
    // "Sky" gets the Interface folder in front and .tex behind. Either a backslash or a full stop
    // is enough to have the name used as it stands, which the second and third cases check
    // separately.
    const Case cases[] = {{"Sky", "Interface\\Sky.tex"}, {"Pics\\Sky", "Pics\\Sky"}, {"sky.tga", "sky.tga"}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CIfTexture::PicturePath(CStr(c.name)).c_str()), c.path) << c.name;

    for (int32_t i = 0; i < 2; ++i)
    {
        auto* picture = Held(new CIfTexture);
        EXPECT_EQ(picture->CreateFromFileA("Sky", Visible | Popup, 0x0000FFFF, {0, 0, 64, 64}, dialog.Get(), 9), 1);
        EXPECT_NE(picture->GetTexture(), nullptr);
    }
    // Both pictures ask for the texture, so two loads are logged, but the kept list holds one
    // entry for the same path. Keeping it a second time would leave a reference that nothing gives
    // back.
    EXPECT_EQ(textures.Loads(), (std::vector<std::string>{"Interface\\Sky.tex", "Interface\\Sky.tex"}));
    EXPECT_EQ(GetKeptInterfaceTextureCount(), 1);
    auto* empty = Held(new CIfTexture);
    // An empty name is no failure: the picture is made and has no texture.
    EXPECT_EQ(empty->CreateFromFileA("", Visible | Popup, 0, {0, 0, 64, 64}, dialog.Get(), 10), 1);
    EXPECT_EQ(empty->GetTexture(), nullptr);
    // The pictures give their references back; the kept one goes with the toolkit.
    m_kept.clear();
    CIfDesktop::ResetToolkit();
    dialog = CRefCountedPtr<CIfDialog>();
    EXPECT_EQ(GetKeptInterfaceTextureCount(), 0);
    EXPECT_EQ(textures.Live(), 0);
}

TEST_F(ControlsTest, PictureSourceBytesGridsAndFullScreenLayouts)
{
    auto dialog = OpenDialog();
    CTexture* single = TextureCreate(16, 16, 1, 0, nullptr, 0);
    CTexture* four = TextureCreate(16, 16, 4, 0, nullptr, 0);

    struct SourceCase
    {
        const char* name;
        uint32_t style;
        uint32_t packed;
        float right;
    };
    // The packed number reads from the high byte down as left, top, right, bottom, while GetSource
    // gives left, right, top, bottom. In the plain form FF stands for the full edge, 1.0. With the
    // sixteenths style 0x0810 means right 8 / 16 = 0.5 and bottom 16 / 16 = 1.
    const SourceCase sources[] = {
        {"bytes 0, 0, FF, FF", 0, 0x0000FFFF, 1.0f},
        {"sixteenths 0, 0, 16, 16", 0x08000000, 0x00001010, 1.0f},
        {"sixteenths 0, 0, 8, 16", 0x08000000, 0x00000810, 0.5f},
    };
    for (const SourceCase& c : sources)
    {
        auto* picture = Held(new CIfTexture);
        ASSERT_EQ(picture->Create(single, c.style | Visible | Popup, c.packed, {0, 0, 64, 64}, dialog.Get(), 1), 1);
        const float* uv = picture->GetSource();
        EXPECT_FLOAT_EQ(uv[0], 0.0f) << c.name;
        EXPECT_FLOAT_EQ(uv[1], c.right) << c.name;
        EXPECT_FLOAT_EQ(uv[2], 0.0f) << c.name;
        EXPECT_FLOAT_EQ(uv[3], 1.0f) << c.name;
        EXPECT_EQ(picture->GetCachedBlockCount(), 1) << c.name;
    }

    // A grid of 2 x 2 images; a single-image texture keeps it, another texture of several images takes the new.
    auto* grid = Held(new CIfTexture);
    // 0x22 in the style packs two columns and two rows. Four images divided by 2 * 2 leave one
    // frame; with more images than cells the rest would be further frames.
    ASSERT_EQ(grid->Create(four, 0x22 | Visible | Popup, 0x0000FFFF, {0, 0, 64, 64}, dialog.Get(), 2), 1);
    EXPECT_EQ(grid->GetColumns(), 2);
    EXPECT_EQ(grid->GetRows(), 2);
    EXPECT_EQ(grid->GetFrames(), 1);
    // Columns, rows and frames. Passing the same array for both textures shows that the number of
    // images in the texture decides whether it is used.
    const int32_t newGrid[3] = {4, 1, 1};
    EXPECT_EQ(grid->SetTexture(single, nullptr, newGrid), 1);
    EXPECT_EQ(grid->GetColumns(), 2);
    EXPECT_EQ(grid->GetRows(), 2);
    EXPECT_EQ(grid->SetTexture(four, nullptr, newGrid), 1);
    EXPECT_EQ(grid->GetColumns(), 4);
    EXPECT_EQ(grid->GetRows(), 1);
    // Without a texture the picture shows nothing.
    grid->SetTexture(nullptr, nullptr, nullptr);
    EXPECT_EQ(grid->GetCachedBlockCount(), 0);

    struct LayoutCase
    {
        int32_t images;
        int32_t made;
        int32_t cols, rows;
        float right, bottom;
    };
    // Full-screen pictures take their grid from the image count, and a count without a layout,
    // such as 8, makes nothing. For 6 images the divisors are 3 * 252 = 756 and 2 * 252 = 504, so
    // a 640 x 480 picture ends at about 0.847 and 0.952 of the grid. For 20 they are 5 * 252 =
    // 1260 and 4 * 252 = 1008.
    const LayoutCase layouts[] = {
        {6, 1, 3, 2, 640.0f / 756.0f, 480.0f / 504.0f},
        {12, 1, 4, 3, 1.0f, 1.0f},
        {20, 1, 5, 4, 1024.0f / 1260.0f, 768.0f / 1008.0f},
        {8, 0, 0, 0, 0.0f, 0.0f},
    };
    for (const LayoutCase& c : layouts)
    {
        CTexture* mosaic = TextureCreate(16, 16, c.images, 0, nullptr, 0);
        const int32_t before = dialog->GetControlCount();
        auto* picture = new CIfTexture;
        EXPECT_EQ(picture->Create(mosaic, CIfTexture::FullScreenStyle | Visible | Popup, 0, {0, 0, 640, 480},
                                  dialog.Get(), 3),
                  c.made)
            << c.images;
        EXPECT_EQ(dialog->GetControlCount(), before + c.made) << c.images;
        if (c.made != 0)
        {
            EXPECT_EQ(picture->GetColumns(), c.cols);
            EXPECT_EQ(picture->GetRows(), c.rows);
            EXPECT_FLOAT_EQ(picture->GetSource()[1], c.right);
            EXPECT_FLOAT_EQ(picture->GetSource()[3], c.bottom);
        }
        picture->Release();
        TextureRelease(mosaic);
    }
    TextureRelease(single);
    TextureRelease(four);
}

// --- Buttons ---------------------------------------------------------------------------------------------------

class ButtonTest : public ControlsTest
{
protected:
    ButtonTest()
    {
        // Push buttons sound on release (state 0) only; check boxes and radios are 10 x 10 boxes with a caption.
        push.State(0, -1, 3).State(4).State(1);
        push.Install(3);
        caption.State(0);
        caption.Install(40);
        box.FixedWidth(10).FixedHeight(10).State(0).Record(0, 2, {40}).State(8).State(4).State(12);
        box.Install(4);
        radio.FixedWidth(10).FixedHeight(10).State(0).Record(0, 2, {40}).State(8).State(4).State(12);
        radio.Install(5);
        groupLine.FixedHeight(2).State(0);
        groupLine.Install(41);
        corner.FixedWidth(3).FixedHeight(2).State(0);
        corner.Install(42);
        group.Frame(2, 2, 2, 2).State(0).Record(0, 2, {40, 41, 42, 42});
        group.Install(7);
    }

    CIfButton* MakeButton(CIfDialog& dialog, const char16_t* text, uint32_t style, SIfRect rect, int32_t id)
    {
        auto* button = Held(new CIfButton);
        EXPECT_EQ(button->Create(CWStr(text), style | Visible | Popup, rect, &dialog, id, nullptr), 1);
        return button;
    }

    // Leaves out the raw mouse and key messages, so a test can compare the complete list of
    // clicks. The radio code is included because a checked radio button sends it in place of the
    // usual one.
    std::vector<SNote> Codes() const
    {
        std::vector<SNote> codes;
        for (const SNote& note : s_notes)
        {
            if (note.message == IfEventActivated || note.message == CIfButton::RadioAgainCode)
                codes.push_back(note);
        }
        return codes;
    }

    // They are members and not locals of the constructor because the table set up there is used
    // for as long as the test makes buttons.
    StyleSetBuilder push, caption, box, radio, groupLine, corner, group;
};

TEST_F(ButtonTest, PressDragOutAndReleaseDoesNotClickButDraggingBackInDoes)
{
    auto dialog = OpenDialog();
    CIfButton* button = MakeButton(*dialog, u"OK", 0, {100, 100, 200, 130}, 5);
    ui.Press(150, 115);
    EXPECT_EQ(button->GetVisualState(), CIfButton::PressedFlag);
    ui.Move(300, 300);
    EXPECT_EQ(button->GetVisualState(), 0);
    ui.Release(300, 300);
    EXPECT_TRUE(Codes().empty());
    // Releasing outside also gives up the focus that the press took, so later input is not sent to
    // this button.
    EXPECT_EQ(dialog->GetFocusControl(), nullptr);

    ui.Press(150, 115);
    ui.Move(300, 300);
    ui.Move(160, 120);
    EXPECT_EQ(button->GetVisualState(), CIfButton::PressedFlag);
    ui.Release(160, 120);
    EXPECT_EQ(Codes(), (std::vector<SNote>{{IfEventActivated, 5, 0}}));
    // The button returns to state 0 three times here, twice by dragging out and once by the
    // release inside, yet only the click is heard.
    EXPECT_EQ(ui.sounds, (std::vector<int32_t>{3}));
}

TEST_F(ButtonTest, EnterPressesAndClicksOnlyADefaultPushButton)
{
    struct Case
    {
        const char* name;
        uint32_t style;
        bool clicks;
    };
    // The key presses nothing unless the style is the default push button, so the pressed look and
    // the click are expected together. Style 3 is an automatic check box and must not toggle by
    // this key.
    const Case cases[] = {{"default push", 1, true}, {"push", 0, false}, {"check box", 3, false}};
    constexpr uint32_t Enter = 0x0D0D;
    for (const Case& c : cases)
    {
        s_notes.clear();
        auto dialog = OpenDialog();
        CIfButton* button = MakeButton(*dialog, u"Go", c.style, {100, 100, 200, 130}, 6);
        ui.KeyDown(Enter);
        EXPECT_EQ(button->GetVisualState() == CIfButton::PressedFlag, c.clicks) << c.name;
        ui.KeyUp(Enter);
        EXPECT_EQ(Codes().size(), c.clicks ? 1u : 0u) << c.name;
        EXPECT_EQ(button->GetVisualState() & CIfButton::PressedFlag, 0) << c.name;
        // Closes the dialog of this case, so the next key goes to the button of the next one.
        dialog->EndDialog(0);
    }
}

TEST_F(ButtonTest, AutomaticRadioButtonsUncheckTheirGroupOnlyAndACheckedOneSendsOnlyItsOwnCode)
{
    auto dialog = OpenDialog();
    // The group here is the first two buttons. The static between the groups is no radio button
    // and does not carry the group bit, so the walk has to pass it before the fourth control ends
    // the group.
    CIfButton* first = MakeButton(*dialog, u"One", 9 | Group, {10, 10, 100, 30}, 1);
    CIfButton* second = MakeButton(*dialog, u"Two", 9, {10, 40, 100, 60}, 2);
    auto* between = Held(new CIfStatic);
    between->Create(CWStr(u"not a radio"), Visible | Popup, {10, 70, 100, 80}, dialog.Get(), 3, nullptr);
    CIfButton* other = MakeButton(*dialog, u"Other group", 9 | Group, {10, 100, 100, 120}, 4);
    first->SetCheck(1);
    other->SetCheck(1);
    ASSERT_NE(first->GetCaptionControl(), nullptr);
    EXPECT_EQ(first->GetCaptionControl()->GetVisualState(), CIfButton::CheckedFlag);

    // The box covers x from 10 to 20 and the caption starts at 21, so x = 50 tests the caption
    // while x = 15 further down tests the box. Unchecking the first button sends no code, which is
    // why one note is expected.
    ui.Press(50, 50); // on the caption of the second
    ui.Release(50, 50);
    EXPECT_EQ(first->GetCheck(), 0);
    EXPECT_EQ(first->GetCaptionControl()->GetVisualState(), 0);
    EXPECT_EQ(second->GetCheck(), 8);
    EXPECT_EQ(other->GetCheck(), 8) << "the next group start ends the group";
    EXPECT_EQ(Codes(), (std::vector<SNote>{{IfEventActivated, 2, 0}}));

    s_notes.clear();
    ui.Press(15, 50);
    ui.Release(15, 50);
    EXPECT_EQ(second->GetCheck(), 8);
    // Nothing changes on a second click, so the dialog gets the other code and not the activation,
    // and can tell the two apart.
    EXPECT_EQ(Codes(), (std::vector<SNote>{{CIfButton::RadioAgainCode, 2, 0}}));
}

TEST_F(ButtonTest, AButtonWithIdMinusOnePlaysNoClickSoundAndSendsNoCode)
{
    auto dialog = OpenDialog();
    MakeButton(*dialog, u"Quiet", 0, {10, 10, 100, 30}, -1);
    // The second button is the control case: it proves that the empty lists above come from the id
    // and not from input that failed to arrive.
    MakeButton(*dialog, u"Loud", 0, {10, 40, 100, 60}, 8);
    ui.Press(20, 20);
    ui.Release(20, 20);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(ui.sounds.empty());
    ui.Press(20, 50);
    ui.Release(20, 50);
    EXPECT_EQ(Codes(), (std::vector<SNote>{{IfEventActivated, 8, 0}}));
    EXPECT_EQ(ui.sounds, (std::vector<int32_t>{3}));
}

TEST_F(ButtonTest, CheckBoxesPutTheirBoxLeftOrWithLeftTextRightOfTheirCaption)
{
    auto dialog = OpenDialog();
    CIfButton* plain = MakeButton(*dialog, u"Box", 3, {0, 0, 100, 20}, 1);
    // The 10-pixel box is centred in the height of 20, (20 - 10) / 2 = 5, so it runs from 5 to 15.
    // The caption takes the rest after a gap of one pixel, from 11. With left text this is
    // mirrored: the box is 90 to 100 and the caption ends at 89.
    EXPECT_EQ(plain->GetRect(), (SIfRect{0, 5, 10, 15}));
    ASSERT_NE(plain->GetCaptionControl(), nullptr);
    EXPECT_EQ(plain->GetCaptionControl()->GetRect(), (SIfRect{11, 0, 100, 20}));
    EXPECT_TRUE(plain->GetText() == CWStr(u"Box"));
    CIfButton* left = MakeButton(*dialog, u"Box", 3 | CIfButton::LeftTextStyle, {0, 30, 100, 50}, 2);
    EXPECT_EQ(left->GetRect(), (SIfRect{90, 35, 100, 45}));
    ASSERT_NE(left->GetCaptionControl(), nullptr);
    EXPECT_EQ(left->GetCaptionControl()->GetRect(), (SIfRect{0, 30, 89, 50}));
    EXPECT_EQ(dialog->GetControlCount(), 2) << "captions are the buttons' own, not the dialog's";

    // An automatic check box toggles on a click on its caption.
    ui.Press(50, 10);
    ui.Release(50, 10);
    EXPECT_EQ(plain->GetCheck(), 8);
    ui.Press(50, 10);
    ui.Release(50, 10);
    EXPECT_EQ(plain->GetCheck(), 0);
}

TEST_F(ButtonTest, AGroupBoxWithoutTextHasOneTopLineAndWithTextTwoAroundItsCaption)
{
    auto dialog = OpenDialog();
    CIfButton* bare = MakeButton(*dialog, u"", 7, {10, 10, 210, 110}, 1);
    EXPECT_EQ(dialog->GetControl(1), bare);
    SIfRect client;
    bare->GetClientRect(client);
    EXPECT_EQ(bare->GetCaptionControl(), nullptr);
    ASSERT_NE(bare->GetEdge(2), nullptr);
    // Without a caption the single line spans the whole client width, so its ends must match the
    // client rectangle exactly and the second line must not exist.
    EXPECT_EQ(bare->GetEdge(2)->GetRect().left, client.left);
    EXPECT_EQ(bare->GetEdge(2)->GetRect().right, client.right);
    EXPECT_EQ(bare->GetEdge(3), nullptr);
    EXPECT_NE(bare->GetEdge(0), nullptr);
    EXPECT_NE(bare->GetEdge(1), nullptr);
    // The box is a control of the dialog and is found by its id, but as it encloses other controls
    // it must let the pointer through to them.
    EXPECT_EQ(bare->HitTest(50, 50), 0) << "group boxes are never hit";
    EXPECT_EQ(bare->GetEdge(2)->GetVisualState(), bare->GetVisualState());
}

TEST_F(ButtonTest, AnIconButtonTakesTheStyleSetItsTextNamesAndTheKindsOwnForANumberOutsideTheTable)
{
    StyleSetBuilder special;
    special.State(0);
    special.Install(20);
    struct Case
    {
        const char16_t* text;
        CIfStyleSet* expected;
    };
    // The number is read with the usual prefixes: 20, 0x14 (16 + 4) and 024 (2 * 8 + 4) all name
    // entry 20. The others end at the push button's set: 9999 and -3 lie outside the table,
    // nothing is installed at 11, and the last text is no number.
    const Case cases[] = {{u"20", special.Get()},   {u"0x14", special.Get()}, {u"024", special.Get()},
                          {u"9999", push.Get()},    {u"-3", push.Get()},      {u"11", push.Get()},
                          {u"not a number", push.Get()}};
    auto dialog = OpenDialog();
    for (const Case& c : cases)
    {
        CIfButton* button = MakeButton(*dialog, c.text, CIfButton::IconStyle, {0, 0, 40, 20}, 1);
        EXPECT_EQ(button->GetStyleSetPtr(), c.expected) << std::string(CWStr(c.text).ToStr());
        // The text was used up as a style number, so it must not be drawn as a caption, even where
        // the number led nowhere.
        EXPECT_TRUE(button->GetText().IsEmpty());
    }
}

} // namespace
