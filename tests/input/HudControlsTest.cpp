// The in-game windows' own controls: the blinking command button, the progress text and the cursor object tooltip.
#include "ui/HudControls.h"

#include "core/INTERFACE3/CIfButton.h"
#include "core/INTERFACE3/CIfControl.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

TEST(HudControls, ABlinkingButtonSwapsItsCheckedLookEveryTenTicksWhileEnabled)
{
    CBlinkButton button;
    struct Step
    {
        uint32_t tick;
        int32_t blink;
        bool disabled;
        int32_t changed;
        bool checked;
    };
    // Ticks far from the creation tick, so that the first blinking step always swaps.
    const Step steps[] = {
        {1000, 0, false, 0, false},                           // not blinking: nothing
        {1001, 1, false, 1, true},                            // blinking: swaps
        {1010, 1, false, 0, true},                            // 9 ticks later: not yet
        {1011, 1, false, 1, false},                           // 10 ticks later: swaps back
        {1021, 1, false, 1, true},  {1031, 1, true, 0, true}, // disabled: keeps the look it has
        {1050, 0, false, 0, true},                            // stopped: keeps the look too
    };
    for (const Step& s : steps)
    {
        button.SetBlink(s.blink);
        button.ModifyFlags(CIfControl::DisabledFlag, s.disabled ? 1 : 0);
        EXPECT_EQ(button.StepBlink(s.tick), s.changed) << s.tick;
        EXPECT_EQ((button.GetFlags() & CIfButton::CheckedFlag) != 0, s.checked) << s.tick;
    }
}

TEST(HudControls, AProgressTextShowsTheRemainingAndTheDonePartsByItsValues)
{
    CProgressText text;
    EXPECT_EQ(text.GetTotal(), 100);
    EXPECT_EQ(text.GetProgress(), 0);
    struct Case
    {
        int32_t total;
        int32_t progress;
        bool remaining;
        bool done;
        int32_t doneHeight; // of 40 pixels
    };
    const Case cases[] = {
        {100, 0, true, false, 0},   {100, 100, false, true, 40}, {100, 25, true, true, 10},
        {0, 0, false, false, 0},    {0, 5, false, false, 0},     {-3, 1, false, false, 0},
        {100, -1, false, false, 0}, {3, 1, true, true, 14},      {100, 150, false, true, 40},
    };
    for (const Case& c : cases)
    {
        text.SetProgress(c.total, c.progress);
        EXPECT_EQ(text.ShowsRemaining(), c.remaining) << c.total << "/" << c.progress;
        EXPECT_EQ(text.ShowsDone(), c.done) << c.total << "/" << c.progress;
        EXPECT_EQ(text.DoneHeight(40), c.doneHeight) << c.total << "/" << c.progress;
    }
    EXPECT_EQ(text.SetProgress(100, 150), 0); // unchanged values
    EXPECT_EQ(text.SetProgress(100, 10), 1);
}

TEST(HudControls, TheUnitsTabRowAndTheCursorTooltipWithoutAnObject)
{
    EXPECT_EQ(CUnitsTabControl::Id, 24605);
    EXPECT_TRUE(CCursorObjectTooltip::ObjectName(nullptr).IsEmpty());
    CCursorObjectTooltip tip;
    EXPECT_EQ(tip.GetObject(), nullptr);
    // Without an object the tooltip hides itself at its next tick.
    tip.ModifyFlags(CIfToolTip::HiddenFlag, 0);
    EXPECT_EQ(tip.OnTimer(5), 1);
    EXPECT_NE(tip.GetFlags() & CIfToolTip::HiddenFlag, 0u);
}

} // namespace
