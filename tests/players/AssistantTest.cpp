// The in-game assistant's step: hints due after their countdown, checked every 100 ticks, shown for their display
// time, a pause of 400 ticks after each, held back by recent money changes, frozen by the global switch, and
// steered by the mission's enable mask.
#include "players/CAssistant.h"

#include "app/state/CGame.h"
#include "app/state/GameFlowValues.h"

#include <gtest/gtest.h>

namespace assistanttest
{
namespace
{

constexpr int32_t kAllHints = 0x3FFFFF;
constexpr int32_t kBuildings = 6;
constexpr int32_t kDoubleClick = 8;
constexpr int32_t kHoldPosition = 19;

class Assistant : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGame::SetGameTick(5000);
        // Only the hints a test wakes up take part.
        assistant.Enable(kAllHints, 0);
    }
    void TearDown() override
    {
        CAssistant::GlobalSwitch() = 1;
        CGame::SetGameTick(0);
    }
    // Makes a hint active and due at once.
    void Wake(int32_t hint)
    {
        assistant.Enable(1 << hint, 1);
        assistant.m_countdown[hint] = 0;
    }
    // Steps (one a tick) until the hint shows; the steps taken, or -1 within the limit.
    int32_t StepsUntilShown(int32_t hint, int32_t limit)
    {
        for (int32_t n = 1; n <= limit; ++n)
        {
            CGame::SetGameTick(CGame::GetGameTick() + 1);
            assistant.Step();
            if (assistant.m_current == hint)
                return n;
        }
        return -1;
    }
    void Steps(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            CGame::SetGameTick(CGame::GetGameTick() + 1);
            assistant.Step();
        }
    }

    CAssistant assistant;
};

TEST_F(Assistant, ChecksRunEveryHundredTicksAndAHintLeavesAPauseOfFourHundred)
{
    Wake(kBuildings);
    EXPECT_EQ(StepsUntilShown(kBuildings, 10), 1);
    EXPECT_EQ(assistant.m_countdown[kBuildings], CAssistant::Hints()[kBuildings].repeatDelay);
    // A hint due while the checks wait shows at the next check, not at once.
    Wake(kDoubleClick);
    Steps(1199);
    EXPECT_EQ(assistant.m_current, kBuildings);
    Steps(1);
    EXPECT_EQ(assistant.m_current, -1);
    EXPECT_EQ(assistant.m_timeLeft, CAssistant::PauseAfterHint);
    const int32_t steps = StepsUntilShown(kDoubleClick, 1000);
    EXPECT_GT(steps, CAssistant::PauseAfterHint);
    EXPECT_LE(steps, CAssistant::PauseAfterHint + CAssistant::CheckPeriod + 1);
}

TEST_F(Assistant, AHintShownItsMaximumNeverComesAgain)
{
    assistant.Enable(1 << kHoldPosition, 1);
    assistant.ShowHint(kHoldPosition, CShort3(300, 400, 0));
    EXPECT_EQ(assistant.m_shown[kHoldPosition], 1);
    EXPECT_EQ(assistant.m_done[kHoldPosition], 1);
    EXPECT_EQ(assistant.m_active[kHoldPosition], 0);
    CShort3 at;
    EXPECT_EQ(assistant.GetHintPosition(at), 1);
    EXPECT_EQ(at.x, 300);
    EXPECT_EQ(assistant.m_timeLeft, 40);
    Steps(40 + CAssistant::PauseAfterHint + 5 * CAssistant::CheckPeriod);
    EXPECT_EQ(assistant.m_current, -1);
    EXPECT_FALSE(assistant.IsDue(kHoldPosition));
    // The mission cannot wake a hint that is done.
    assistant.Enable(kAllHints, 1);
    EXPECT_EQ(assistant.m_active[kHoldPosition], 0);
    EXPECT_EQ(assistant.m_enabled[kHoldPosition], 1);
}

TEST_F(Assistant, RecentMoneyChangesHoldBackEveryPeriodicHint)
{
    Wake(kBuildings);
    assistant.m_lastActivityTick = static_cast<int32_t>(CGame::GetGameTick());
    EXPECT_EQ(StepsUntilShown(kBuildings, CAssistant::ActivityQuietTicks - 1), -1);
    // Once 1200 ticks passed the checks run again.
    EXPECT_GT(StepsUntilShown(kBuildings, CAssistant::CheckPeriod + 2), 0);
}

TEST_F(Assistant, TheGlobalSwitchFreezesCountdownsAndAShownHint)
{
    assistant.Enable(1 << kDoubleClick, 1);
    assistant.m_countdown[kDoubleClick] = 50;
    assistant.ShowHint(kBuildings, CShort3());
    const int32_t left = assistant.m_timeLeft;
    CAssistant::GlobalSwitch() = 0;
    Steps(500);
    EXPECT_EQ(assistant.m_countdown[kDoubleClick], 50);
    EXPECT_EQ(assistant.m_current, kBuildings);
    EXPECT_EQ(assistant.m_timeLeft, left);
    CAssistant::GlobalSwitch() = 1;
    Steps(1);
    EXPECT_EQ(assistant.m_countdown[kDoubleClick], 49);
    EXPECT_EQ(assistant.m_timeLeft, left - 1);
}

TEST_F(Assistant, TheEnableMaskStopsEveryHintAndResumesThoseNotDone)
{
    CAssistant fresh;
    fresh.SetHintDone(kDoubleClick);
    fresh.Enable(kAllHints, 0);
    for (int32_t i = 0; i < CAssistant::HintCount; ++i)
    {
        EXPECT_EQ(fresh.m_active[i], 0) << i;
        EXPECT_EQ(fresh.m_enabled[i], 0) << i;
    }
    fresh.Enable(kAllHints, 1);
    for (int32_t i = 0; i < CAssistant::HintCount; ++i)
        EXPECT_EQ(fresh.m_active[i], i == kDoubleClick ? 0 : 1 - fresh.m_done[i]) << i;
    // Bits beyond the 22 hints change nothing; the counts are kept as given.
    fresh.Enable(~kAllHints, 0);
    EXPECT_EQ(fresh.m_active[0], 1 - fresh.m_done[0]);
    fresh.SetCounts(7, 8, 9);
    EXPECT_EQ(fresh.m_cowshedThreshold, 7);
    EXPECT_EQ(fresh.m_thirdThreshold, 9);
}

TEST_F(Assistant, PostponeTakesTheSmallerOfTheRepeatDelayAndTheTicks)
{
    struct Case
    {
        int32_t hint;
        int32_t ticks;
        int32_t countdown;
    };
    for (const Case& c : {Case{kBuildings, -1, 2400}, Case{kBuildings, 100, 100}, Case{kBuildings, 5000, 2400},
                          Case{16, 1200, 1200}})
    {
        assistant.Postpone(c.hint, c.ticks);
        EXPECT_EQ(assistant.m_countdown[c.hint], c.countdown) << c.hint << " " << c.ticks;
    }
}

} // namespace
} // namespace assistanttest
