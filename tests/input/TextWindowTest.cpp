// The marked-up text window: its width directive, the hover wait, where it opens and how a new text resizes it.
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfControl.h"
#include "core/INTERFACE3/CIfDesktop.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/MouseKbd.h"
#include "core/INTERFACE3/TextMeasure.h"
#include "core/INTERFACE3/TextWrap.h"
#include "tests/input/HudTextFixture.h"
#include "ui/CTextWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace text_window_test
{

using hudtext::Advance;
using hudtext::Frame;
using hudtext::LineHeight;

class TextWindowTest : public hudtext::HudTextTest
{
protected:
    CRefCountedPtr<CTextWindow> Make(const std::u16string& text, const SIfRect& hover, int32_t widthLimit = -1,
                                     CIfStyleSet* look = GetStyleSet(CTextWindow::RightBelowStyleSet))
    {
        auto window = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
        EXPECT_EQ(window->CreateText(CWStr(text.c_str()), hover, 0, CTextWindow::MarkupFlag, look, nullptr, nullptr,
                                     widthLimit, 0, -1),
                  1);
        return window;
    }
};

// "<d=N>" gives N design pixels times the scale, held to the width limit and to 10000 design pixels; a directive
// without a number is none and the window is as wide as its text.
TEST_F(TextWindowTest, TheWidthDirectiveSetsAFixedWidthWithinTheLimits)
{
    Scale(1.5f);
    const struct
    {
        std::u16string text;
        int32_t widthLimit;
        int32_t fixed;
        int32_t width; // -1: as wide as the text
    } cases[] = {
        {u"<d=200>Hi", -1, 1, 300},
        {u"<d=200>Hi", 250, 1, 250},
        {u"<d=x Hi", -1, 0, -1},
        {u"No directive", -1, 0, -1},
        {u"<d=99999999999999999999>Hi", -1, 1, 15000},
        {u"<d=20000>Hi", 400, 1, 400},
        {u"<d=-7>Hi", -1, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        CRefCountedPtr<CTextWindow> window = Make(c.text, {100, 300, 150, 320}, c.widthLimit);
        EXPECT_EQ(window->HasFixedWidth(), c.fixed);
        const int32_t textWidth = TextSizeWidth(MeasureMarkupText(c.text.c_str(), CaptionFormat::Tags, font, 0));
        EXPECT_EQ(window->GetTextWidth(), c.width >= 0 ? c.width : textWidth);
        EXPECT_EQ(window->GetRect().Width(), window->GetTextWidth() + 2 * Frame);
        window->Close();
    }
}

// Sized by its layout, a fixed width around one short word shrinks to the word; a long text keeps the width and
// takes as many lines as it needs.
TEST_F(TextWindowTest, AFixedWidthShrinksToAShortTextAndALongTextWrapsInIt)
{
    CRefCountedPtr<CTextWindow> word = Make(u"<d=300>Hi", {100, 300, 150, 320});
    word->SetText(CWStr(u"<d=300>Hi"));
    EXPECT_EQ(word->GetTextWidth(), TextSizeWidth(MeasureMarkupText(u"Hi", CaptionFormat::Tags, font, 0)));
    EXPECT_EQ(word->GetTextHeight(), LineHeight);

    // 20 words of 4 characters and a blank: 100 characters, 800 pixels, in 120 pixels.
    std::u16string words = u"<d=120>";
    for (int32_t k = 0; k < 20; ++k)
        words += u"word ";
    CRefCountedPtr<CTextWindow> wrapped = Make(words, {100, 300, 150, 320});
    wrapped->SetText(CWStr(words.c_str()));
    EXPECT_EQ(wrapped->GetTextWidth(), 120);
    EXPECT_GT(wrapped->GetTextHeight(), 3 * LineHeight);
    EXPECT_EQ(wrapped->GetRect().Height(), wrapped->GetTextHeight() + 2 * Frame);
}

// The hover wait: ten counter steps of rest show nothing, the eleventh shows the window (below the cursor by 24
// design pixels, or with its corner at the mouse); moving inside starts the wait again; leaving hides it at the next
// step; the interface's cursor-hidden flag keeps it closed.
TEST_F(TextWindowTest, TheWindowOpensAfterTheMouseRestsAndClosesWhenItLeaves)
{
    Scale(1.5f);
    CIfControl* control = MakeOwner({100, 100, 200, 140});
    auto tip = CRefCountedPtr<CTextWindow>::Adopted(new CTextWindow);
    ASSERT_EQ(tip->Create(CWStr(u"Attack"), control, CTextWindow::MarkupFlag,
                          GetStyleSet(CTextWindow::RightBelowStyleSet), nullptr),
              1);
    EXPECT_EQ(control->GetToolTip(), tip.Get());
    EXPECT_EQ(tip->GetHoverArea(), control->GetRect());
    EXPECT_EQ(tip->IsStill(), 0);

    ui->SetTick(1);
    Rest(150, 120, 10);
    EXPECT_EQ(tip->IsStill(), 0) << "ten steps";
    ui->NextTick();
    ASSERT_EQ(tip->IsStill(), 1) << "the eleventh";
    EXPECT_EQ(tip->GetRect().left, 150);
    EXPECT_EQ(tip->GetRect().top, 120 + 36);

    SetMousePosition(300, 300);
    ui->NextTick();
    EXPECT_EQ(tip->IsStill(), 0) << "left";

    Rest(150, 120, 5);
    Rest(160, 125, 10);
    EXPECT_EQ(tip->IsStill(), 0) << "the move started the wait again";
    ui->NextTick();
    EXPECT_EQ(tip->IsStill(), 1);

    SetMousePosition(300, 300);
    ui->NextTick();
    tip->SetPlacement(CTextWindow::RightBelow);
    Rest(150, 120, 11);
    ASSERT_EQ(tip->IsStill(), 1);
    EXPECT_EQ(tip->GetRect().left, 150);
    EXPECT_EQ(tip->GetRect().top, 120);

    SetMousePosition(300, 300);
    ui->NextTick();
    GetInterfaceState().flags |= InterfaceFlag::CursorHidden;
    Rest(150, 120, 30);
    EXPECT_EQ(tip->IsStill(), 0) << "hover windows suppressed";

    control->Destroy();
    EXPECT_EQ(tip->IsOpen(), 0);
}

// Kept on the screen: a window at the right edge ends at the edge, one that would start above the screen starts
// at 0.
TEST_F(TextWindowTest, PlacingKeepsTheWindowOnTheScreen)
{
    CRefCountedPtr<CTextWindow> window = Make(u"Edge", {0, 0, 640, 480});
    const int32_t width = window->GetRect().Width();
    const int32_t height = window->GetRect().Height();
    const struct
    {
        int32_t placement;
        int32_t x;
        int32_t y;
        int32_t left;
        int32_t top;
    } cases[] = {
        {CTextWindow::RightBelow, 630, 200, 640 - width, 200},
        {CTextWindow::RightAbove, 100, 5, 100, 0},
        {CTextWindow::LeftAbove, 10, 300, 0, 300 - height},
        {CTextWindow::BelowCursor, 100, 470, 100, 480 - height},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.placement);
        window->SetPlacement(c.placement);
        int32_t x = c.x;
        int32_t y = c.y;
        window->PlaceAt(x, y, 1);
        EXPECT_EQ(x, c.left);
        EXPECT_EQ(y, c.top);
    }
}

// Without a look the window takes the hover look and opens where there is room: right of the hover rectangle when
// it fits, above it when the text fits there; each placement has a look of its own.
TEST_F(TextWindowTest, AutomaticPlacementFollowsTheRoomRightAndAbove)
{
    const struct
    {
        SIfRect hover;
        int32_t placement;
        int32_t look;
    } cases[] = {
        {{100, 200, 150, 220}, CTextWindow::RightAbove, 87},
        {{100, 5, 150, 25}, CTextWindow::RightBelow, 86},
        {{600, 200, 630, 220}, CTextWindow::LeftAbove, 89},
        {{600, 5, 630, 25}, CTextWindow::LeftBelow, 88},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.look);
        CRefCountedPtr<CTextWindow> window = Make(u"Room", c.hover, -1, nullptr);
        EXPECT_EQ(window->GetPlacement(), c.placement);
        EXPECT_EQ(window->GetStyleSetPtr(), GetStyleSet(c.look));
        window->Close();
    }
}

// A new text resizes the window from the corner that faces its anchor: placement 2 keeps the bottom edge and grows
// upward.
TEST_F(TextWindowTest, ANewTextKeepsTheCornerFacingTheAnchor)
{
    const struct
    {
        int32_t placement;
        bool keepsLeft;
        bool keepsTop;
    } cases[] = {
        {CTextWindow::RightBelow, true, true},
        {CTextWindow::RightAbove, true, false},
        {CTextWindow::LeftBelow, false, true},
        {CTextWindow::LeftAbove, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.placement);
        CRefCountedPtr<CTextWindow> window = Make(u"One", {200, 200, 210, 210});
        window->SetPlacement(c.placement);
        const SIfRect before = window->GetRect();
        window->SetText(CWStr(u"A longer text\nin two lines"));
        const SIfRect after = window->GetRect();
        EXPECT_EQ(after.Height(), 2 * LineHeight + 2 * Frame);
        const std::u16string text = u"A longer text\nin two lines";
        EXPECT_EQ(after.Width(),
                  TextSizeWidth(MeasureMarkupText(text.c_str(), CaptionFormat::Tags, font, 0)) + 2 * Frame);
        EXPECT_EQ(c.keepsLeft ? after.left : after.right, c.keepsLeft ? before.left : before.right);
        EXPECT_EQ(c.keepsTop ? after.top : after.bottom, c.keepsTop ? before.top : before.bottom);
        window->Close();
    }
}

} // namespace text_window_test
