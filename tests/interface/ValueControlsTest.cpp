#include "ListControlsFixture.h"
#include "core/CRefCountedPtr.h"
#include "core/INTERFACE3/CIfDialog.h"
#include "core/INTERFACE3/CIfProgress.h"
#include "core/INTERFACE3/CIfScrollBar.h"
#include "core/INTERFACE3/CIfScrollText.h"
#include "core/INTERFACE3/CIfSlider.h"
#include "core/INTERFACE3/CIfTrackBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace listcontrols;

class ValueControlsTest : public ListControlsFixture
{
protected:
    // A vertical scroll bar 10 x 110 at the top left: arrows 0..10 and 100..110, a track of 80 pixels for the
    // thumb's start (10..90), the thumb 10 long.
    CIfScrollBar* VerticalBar(CIfDialog* dialog, int32_t id = 5)
    {
        auto* bar = Held(new CIfScrollBar);
        EXPECT_EQ(bar->Create(ShownStyle | PixelRectStyle | CIfScrollBar::VerticalStyle, {0, 0, 10, 110}, dialog, id,
                              nullptr),
                  1);
        return bar;
    }
    // A track bar 110 x 10: a track of 100 pixels for the thumb's start, the thumb 10 long.
    CIfTrackBar* TrackBar(CIfDialog* dialog, int32_t id = 6)
    {
        auto* bar = Held(new CIfTrackBar);
        EXPECT_EQ(bar->Create(ShownStyle | PixelRectStyle, {100, 200, 210, 210}, dialog, id, nullptr), 1);
        return bar;
    }
};

TEST_F(ValueControlsTest, ScrollBarsStepByPagesAndArrowsAndDragTheirThumbsToTheEnds)
{
    CIfDialog* dialog = OpenDialog();
    CIfScrollBar* bar = VerticalBar(dialog);
    bar->SetRange(0, 10, 1);
    bar->SetPage(3);
    EXPECT_EQ(bar->GetTrackStart(), 10);
    EXPECT_EQ(bar->GetTrackLength(), 80);

    // Page zones: from 9 a click after the thumb goes to 10 (clamped), a click before it to 6.
    struct PageCase
    {
        int32_t y;
        int32_t expected;
    };
    for (const PageCase& c : {PageCase{95, 10}, PageCase{50, 6}})
    {
        ASSERT_EQ(bar->SetPos(9, 1), 1);
        Notes().clear();
        ui->Press(5, c.y);
        ui->Release(5, c.y);
        EXPECT_EQ(bar->GetPos(), c.expected) << c.y;
        EXPECT_EQ(Notes(), (std::vector<SListNote>{{IfNotifyPositionSettled, 5, c.expected}})) << c.y;
    }

    // SetPos refuses positions outside the range and sends nothing.
    Notes().clear();
    EXPECT_EQ(bar->SetPos(11, 1), 0);
    EXPECT_EQ(bar->SetPos(-1, 1), 0);
    EXPECT_EQ(bar->GetPos(), 6);
    EXPECT_TRUE(Notes().empty());

    // Dragging the thumb past the track's end reports the fraction 1.0, which the bar turns into its maximum.
    ASSERT_EQ(bar->SetPos(0, 1), 1);
    Notes().clear();
    ui->Press(5, 15);
    ui->Move(5, 300, 1);
    EXPECT_FLOAT_EQ(bar->GetFraction(), 1.0f);
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(bar->GetThumbStart(), 90);
    ui->Release(5, 300);
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{IfNotifyPositionChanging, 5, 10}, {IfNotifyPositionSettled, 5, 10}}));
    EXPECT_EQ(dialog->GetFocusControl(), bar);
    int32_t capture = 1;
    dialog->GetFocusChild(capture);
    EXPECT_EQ(capture, 0);

    // A drag to the middle of the track snaps to the nearest position.
    Notes().clear();
    ui->Press(5, 95);
    ui->Move(5, 48, 1); // thumb start 43: 33 of 80 pixels = 4.1
    ui->Release(5, 48);
    EXPECT_EQ(bar->GetPos(), 4);
    EXPECT_EQ(bar->GetThumbStart(), 10 + 32);
}

TEST_F(ValueControlsTest, HoldingAnArrowStepsOncePerRepeatIntervalWhileThePointerStaysInIt)
{
    CIfDialog* dialog = OpenDialog();
    CIfScrollBar* bar = VerticalBar(dialog);
    bar->SetRange(0, 10, 1);
    ASSERT_EQ(bar->SetPos(5, 1), 1);
    bar->SetRepeatInterval(0);
    EXPECT_EQ(bar->GetRepeatInterval(), 1);
    bar->SetRepeatInterval(2);
    ui->SetTick(100);

    ui->Press(5, 105); // the lower arrow steps at once
    EXPECT_EQ(bar->GetPos(), 6);
    struct Step
    {
        uint32_t tick;
        int32_t y;
        int32_t expected;
    };
    const Step steps[] = {{100, 106, 6}, {101, 104, 6}, {102, 104, 7}, {103, 108, 7},
                          {104, 108, 8}, {106, 50, 8},  {108, 5, 8},   {110, 103, 9}};
    for (const Step& s : steps)
    {
        ui->SetTick(s.tick);
        ui->Move(5, s.y, 1);
        EXPECT_EQ(bar->GetPos(), s.expected) << s.tick;
    }
    ui->Release(5, 103);
    std::vector<SListNote> expected;
    for (int32_t pos : {6, 7, 8, 9})
        expected.push_back({IfNotifyPositionChanging, 5, pos});
    expected.push_back({IfNotifyPositionSettled, 5, 9});
    EXPECT_EQ(Notes(), expected);

    // With page zones acting as arrows a press between the thumb and the track's end steps by one.
    Notes().clear();
    bar->ModifyFlags(CIfSlider::PageZonesAreArrowsFlag, 1);
    bar->SetPage(3);
    ui->Press(5, 95);
    ui->Release(5, 95);
    EXPECT_EQ(bar->GetPos(), 10);
}

TEST_F(ValueControlsTest, TrackBarsJumpToTheClickAndStayHorizontal)
{
    CIfDialog* dialog = OpenDialog();
    CIfTrackBar* track = TrackBar(dialog);
    EXPECT_EQ(track->IsVertical(), 0);
    track->SetRange(0, 100, 1);

    // A click in the track puts the thumb's middle there and reports the settled position once.
    ui->Press(155, 205);
    ui->Release(155, 205);
    EXPECT_EQ(track->GetPos(), 50);
    EXPECT_EQ(track->GetThumbStart(), 150);
    EXPECT_EQ(Notes(), (std::vector<SListNote>{{IfNotifyPositionSettled, 6, 50}}));

    // Made from a template whose style asks for a vertical bar, it is horizontal all the same.
    ASSERT_EQ(dialog->CreateDialogControl(CIfDialog::FactoryTrackBar, {0, 300, 110, 310},
                                          ShownStyle | PixelRectStyle | CIfScrollBar::VerticalStyle, 0, 7, -1, CWStr()),
              1);
    auto* made = dynamic_cast<CIfTrackBar*>(dialog->GetControl(7));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->IsVertical(), 0);
    EXPECT_EQ(made->GetTrackLength(), 100);
}

// A track bar with an empty range stands at the track's start instead of dividing by zero; a position outside the
// range is kept as given while the thumb stays on the track.
TEST_F(ValueControlsTest, TrackBarsKeepTheirThumbOnTheTrackForEmptyRangesAndOutlyingPositions)
{
    CIfDialog* dialog = OpenDialog();
    CIfTrackBar* track = TrackBar(dialog);
    struct Case
    {
        int32_t min;
        int32_t max;
        int32_t pos;
        int32_t storedPos;
        int32_t thumbStart;
    };
    const Case cases[] = {
        {5, 5, 5, 5, 100}, {0, 100, 150, 150, 200}, {0, 100, -20, -20, 100}, {0, 100, 25, 25, 125}, {7, 3, 4, 4, 100},
    };
    for (const Case& c : cases)
    {
        track->SetRange(c.min, c.max, 1);
        track->SetPos(c.pos);
        EXPECT_EQ(track->GetPos(), c.storedPos) << c.min << ".." << c.max << " at " << c.pos;
        EXPECT_EQ(track->GetThumbStart(), c.thumbStart) << c.min << ".." << c.max << " at " << c.pos;
        EXPECT_GE(track->GetFraction(), 0.0f);
        EXPECT_LE(track->GetFraction(), 1.0f);
    }
    EXPECT_TRUE(Notes().empty());
}

TEST_F(ValueControlsTest, ControlsWithIdMinusOneSendNothing)
{
    CIfDialog* dialog = OpenDialog();
    CIfScrollBar* bar = VerticalBar(dialog, -1);
    bar->SetRange(0, 10, 1);
    bar->SetPage(3);
    ui->Press(5, 95);
    ui->Release(5, 95);
    ASSERT_EQ(bar->GetPos(), 3);
    ui->Press(5, 38); // on the thumb (34..44)
    ui->Move(5, 60, 1);
    ui->Release(5, 60);
    EXPECT_EQ(bar->GetPos(), 6);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(ValueControlsTest, AScrollBarGivenAnEmptyRangeHidesUntilShown)
{
    CIfDialog* dialog = OpenDialog();
    CIfScrollBar* bar = VerticalBar(dialog);
    bar->SetRange(3, 3, 1);
    EXPECT_EQ(bar->GetVisualState(), -1);
    bar->SetRange(0, 10, 1);
    EXPECT_EQ(bar->GetVisualState(), -1);
    bar->Show(1);
    EXPECT_EQ(bar->GetVisualState(), 0);
}

// The thumb is a window of its own over the slider: hiding the slider takes it away too.
TEST_F(ValueControlsTest, HidingASliderHidesItsThumb)
{
    CIfDialog* dialog = OpenDialog();
    CIfTrackBar* track = TrackBar(dialog);
    ASSERT_NE(track->GetThumb(), nullptr);
    EXPECT_EQ(track->GetThumb()->GetState() & CIfWindow::HiddenBit, 0u);
    track->Show(0);
    EXPECT_NE(track->GetThumb()->GetState() & CIfWindow::HiddenBit, 0u);
    track->Show(5);
    EXPECT_EQ(track->GetThumb()->GetState() & CIfWindow::HiddenBit, 0u);
}

TEST_F(ValueControlsTest, ProgressBarsFillByShapeAndFraction)
{
    CIfDialog* dialog = OpenDialog();
    struct Case
    {
        SIfRect rect;
        int32_t min;
        int32_t max;
        int32_t pos;
        float fill;
        SIfRect bar;
    };
    // The look has a 3-pixel frame at the sides and 5 at the top and bottom.
    const Case cases[] = {
        // 40 x 200 is vertical and fills from the bottom up: 190 pixels of bar.
        {{10, 10, 50, 210}, 0, 100, 50, 0.5f, {10, 110, 50, 205}},
        // 0..50 at 25 is half full.
        {{0, 0, 206, 20}, 0, 50, 25, 0.5f, {3, 0, 103, 20}},
        // A minimum other than 0 fills (pos - min) / (max - min).
        {{0, 0, 206, 20}, 10, 110, 60, 0.5f, {3, 0, 103, 20}},
        {{0, 0, 206, 20}, 0, 100, 250, 1.0f, {3, 0, 203, 20}},
        {{0, 0, 206, 20}, 0, 100, -5, 0.0f, {3, 0, 3, 20}},
        // An empty range leaves the bar empty instead of dividing by zero.
        {{0, 0, 206, 20}, 4, 4, 4, 0.0f, {3, 0, 3, 20}},
    };
    int32_t id = 100;
    for (const Case& c : cases)
    {
        auto* progress = Held(new CIfProgress);
        ASSERT_EQ(progress->Create(ShownStyle | PixelRectStyle, c.rect, dialog, id++, nullptr), 1);
        EXPECT_EQ(progress->IsHorizontal(), c.rect.Width() > c.rect.Height() ? 1 : 0);
        ASSERT_NE(progress->GetBar(), nullptr);
        EXPECT_EQ(progress->GetBar()->GetRect().Height() * progress->GetBar()->GetRect().Width(), 0); // starts empty
        progress->SetRangeAndPos(c.min, c.max, c.pos);
        EXPECT_FLOAT_EQ(progress->GetBar()->GetFraction(), c.fill) << c.pos;
        EXPECT_EQ(progress->GetBar()->GetRect(), c.bar) << c.pos;
    }

    // SetPos answers whether the position changed; SetRange keeps the position.
    auto* progress = Held(new CIfProgress);
    ASSERT_EQ(progress->Create(ShownStyle | PixelRectStyle, {0, 0, 206, 20}, dialog, 1, nullptr), 1);
    EXPECT_EQ(progress->SetPos(0), 0);
    EXPECT_EQ(progress->SetPos(40), 1);
    EXPECT_EQ(progress->SetPos(40), 0);
    progress->SetRange(0, 80);
    EXPECT_EQ(progress->GetPos(), 40);
    EXPECT_FLOAT_EQ(progress->GetBar()->GetFraction(), 0.5f);
}

// --- The scrolling base -----------------------------------------------------------------------------------------

class ScrollTextTest : public ValueControlsTest
{
protected:
    // A 200 x 100 control with the list box's look (2-pixel frame) and the given flags.
    CIfScrollText* Scrolling(CIfDialog* dialog, uint32_t flags = 0)
    {
        auto* control = Held(new CIfScrollText);
        control->Create(flags, {100, 100, 300, 200}, GetStyleSet(StyleSets::ListBox), dialog, 9, CIfControl::PixelRect);
        return control;
    }
    static SIfRect Client(CIfScrollText* control)
    {
        SIfRect rect;
        control->GetClientRect(rect);
        return rect;
    }
};

TEST_F(ScrollTextTest, BarsComeWithARangeAndGoWithAnEmptyOneGivingTheClientAreaBack)
{
    CIfDialog* dialog = OpenDialog();
    CIfScrollText* control = Scrolling(dialog);
    const SIfRect whole{102, 102, 298, 198};
    EXPECT_EQ(Client(control), whole);

    EXPECT_EQ(control->SetVerticalRange(0, 10), 1);
    ASSERT_NE(control->GetVerticalBar(), nullptr);
    EXPECT_EQ(control->GetVerticalBar()->GetRect(), (SIfRect{288, 102, 298, 198}));
    EXPECT_EQ(Client(control).right, 288);
    EXPECT_EQ(dialog->GetControlCount(), 1); // the bar is the control's, not the dialog's
    EXPECT_EQ(control->GetVerticalBar()->GetParent(), control);

    EXPECT_EQ(control->SetVerticalRange(0, 0), 1);
    EXPECT_EQ(control->GetVerticalBar(), nullptr);
    EXPECT_EQ(Client(control), whole);
}

TEST_F(ScrollTextTest, NeverFlagsKeepTheirBarAwayAndAlwaysFlagsDisableAnIdleBar)
{
    CIfDialog* dialog = OpenDialog();
    CIfScrollText* never = Scrolling(dialog, CIfScrollText::NeverVerticalFlag | CIfScrollText::NeverHorizontalFlag);
    for (int32_t max : {0, 5, 1000})
    {
        never->SetVerticalRange(0, max);
        never->SetHorizontalRange(0, max);
        EXPECT_EQ(never->GetVerticalBar(), nullptr) << max;
        EXPECT_EQ(never->GetHorizontalBar(), nullptr) << max;
    }

    CIfScrollText* always = Scrolling(dialog, CIfScrollText::AlwaysVerticalFlag);
    always->SetVerticalRange(0, 0);
    ASSERT_NE(always->GetVerticalBar(), nullptr);
    EXPECT_NE(always->GetVerticalBar()->GetFlags() & CIfControl::DisabledFlag, 0u);
    always->SetVerticalRange(0, 8);
    EXPECT_EQ(always->GetVerticalBar()->GetFlags() & CIfControl::DisabledFlag, 0u);
    EXPECT_EQ(always->GetVerticalBar()->GetMax(), 8);
}

TEST_F(ScrollTextTest, AVerticalBarMadeBesideAHorizontalOneKeepsItsRangeAndPositionAndAddsTheCorner)
{
    CIfDialog* dialog = OpenDialog();
    CIfScrollText* control = Scrolling(dialog);
    ASSERT_EQ(control->SetHorizontalRange(0, 50), 1);
    ASSERT_NE(control->GetHorizontalBar(), nullptr);
    ASSERT_EQ(control->GetHorizontalBar()->SetPos(20, 1), 1);
    EXPECT_EQ(control->GetHorizontalBar()->GetRect(), (SIfRect{102, 188, 298, 198}));

    control->SetVerticalRange(0, 10);
    CIfScrollBar* horizontal = control->GetHorizontalBar();
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(horizontal->GetMin(), 0);
    EXPECT_EQ(horizontal->GetMax(), 50);
    EXPECT_EQ(horizontal->GetPos(), 20);
    EXPECT_EQ(horizontal->GetRect(), (SIfRect{102, 188, 288, 198}));
    EXPECT_EQ(control->GetVerticalBar()->GetRect(), (SIfRect{288, 102, 298, 188}));
    ASSERT_NE(control->GetCorner(), nullptr);
    EXPECT_EQ(control->GetCorner()->GetRect(), (SIfRect{288, 188, 298, 198}));
    EXPECT_EQ(Client(control), (SIfRect{102, 102, 288, 188}));

    // The vertical bar going makes the horizontal one whole again, with its position.
    control->SetVerticalRange(0, 0);
    EXPECT_EQ(control->GetCorner(), nullptr);
    EXPECT_EQ(control->GetHorizontalBar()->GetRect(), (SIfRect{102, 188, 298, 198}));
    EXPECT_EQ(control->GetHorizontalBar()->GetPos(), 20);
}

} // namespace
