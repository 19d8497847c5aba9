/*
 * Checks how the main window turns rates per second into lengths on a fake clock. The game rate
 * gives the tick length, the two frame rates give the frame period and the catch-up window, and
 * AdjustTickLength stretches or shortens the tick within a limit per mille.
 */
#include "tests/app/ShellFixture.h"

namespace
{

using MainWndTiming = ShellFixture;

constexpr int64_t Second = 1000 * FakeClock::Rate;

TEST_F(MainWndTiming, GameRateGivesTickLengthAndZeroIsClampedToOne)
{
    window.SetGameRate(30);
    EXPECT_EQ(window.GetTickLength(), Second / 30);
    window.SetGameRate(60);
    EXPECT_EQ(window.GetTickLength(), Second / 60);
    // A rate of 0 would divide by zero, so it counts as 1 and the tick lasts a full second.
    window.SetGameRate(0);
    EXPECT_EQ(window.GetGameRate(), 1u);
    EXPECT_EQ(window.GetTickLength(), Second);
}

TEST_F(MainWndTiming, FrameRatesAndCaptureMode)
{
    EXPECT_EQ(window.GetFramePeriod(), 50 * FakeClock::Rate);
    EXPECT_EQ(window.GetCatchUpWindow(), 200 * FakeClock::Rate);

    window.SetFrameRates(160, 5);
    EXPECT_EQ(window.GetFramePeriod(), Second / 160);
    // Capture mode only hides the catch-up window: the rate of 5 set above is back once the mode
    // ends.
    window.SetCaptureMode(1);
    EXPECT_EQ(window.GetCatchUpWindow(), 0);
    window.SetCaptureMode(0);
    EXPECT_EQ(window.GetCatchUpWindow(), Second / 5);

    window.SetFrameRates(0, 0);
    EXPECT_EQ(window.GetFramePeriod(), Second);
    EXPECT_EQ(window.GetCatchUpWindow(), Second);
}

TEST_F(MainWndTiming, AdjustTickLengthStaysWithinItsLimit)
{
    for (uint32_t rate : {30u, 60u, 7u})
    {
        window.SetGameRate(rate);
        const double nominal = static_cast<double>(Second) / rate;
        // The limit of 50 per mille applies to the speed, so the length lies between nominal /
        // 1.05 and nominal / 0.95, about 95.2 to 105.3 percent.
        const int64_t shortest = static_cast<int64_t>(nominal / 1.05);
        const int64_t longest = static_cast<int64_t>(nominal / 0.95);
        for (int32_t change : {10, 10, 10, 30, 50, 1000, 1000, -1000, -10, -10, -10, -40, -1000, 5, 5, 25, 0})
        {
            const int64_t length = window.AdjustTickLength(change, 50);
            EXPECT_EQ(length, window.GetTickLength());
            EXPECT_GE(length, shortest) << "rate " << rate << ", change " << change;
            EXPECT_LE(length, longest) << "rate " << rate << ", change " << change;
        }
        // Setting the rate drops the adjustments made in the loop, so the change of 20 starts from
        // the nominal length and makes it 2 percent longer.
        window.SetGameRate(rate);
        EXPECT_EQ(window.AdjustTickLength(20, 50), Second / rate + Second / rate * 20 / 1000);
        EXPECT_EQ(window.AdjustTickLength(1000, 50), longest);
        EXPECT_EQ(window.AdjustTickLength(-1000, 50), static_cast<int64_t>(Second * 1000 / (1050 * rate)));
    }
    // Limits of 1000 per mille and more cannot divide by zero.
    EXPECT_GT(window.AdjustTickLength(1000, 1000), 0);
}

} // namespace
