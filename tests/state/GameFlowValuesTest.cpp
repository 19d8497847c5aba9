/*
 * Checks the values derived from the game-flow globals: time of day, whether a network game is on,
 * pause and save version. The tests write the globals directly, or install a fake session or
 * shell, and then read the result through free functions. The fixture resets the globals before
 * and after each test, because they are shared by the whole process.
 */
#include "app/state/GameFlowValues.h"

#include "app/state/ShellHooks.h"
#include "core/Network2/services/NetSession.h"

#include <gtest/gtest.h>

namespace
{

class GameFlowValues : public ::testing::Test
{
protected:
    void SetUp() override { ResetGameFlowValues(); }
    void TearDown() override { ResetGameFlowValues(); }
};

class FakeSession : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return flags; }
    bool IsPaused() override { return paused; }
    uint32_t flags = 0;
    bool paused = false;
};

class FakeShell : public CShellHooks
{
public:
    bool IsRunSignalled() override { return run; }
    bool run = true;
};

} // namespace

// A day of 16384 ticks at 100 percent; without a cycle the phase stands.
TEST_F(GameFlowValues, TimeOfDayFollowsTheTick)
{
    struct Case
    {
        int32_t percent;
        uint32_t tick;
        int32_t fraction;
        uint32_t dayTicks;
        uint32_t length;
    };
    // Ticks wrap at the day's length and the fraction is ticks * 256 / length, rounded down: 16384
    // + 8192 leaves 8192, which gives 128, and 8191 of 8192 gives 255. A percentage of 0 or below
    // answers phase 96 of 256 whatever the tick.
    const Case cases[] = {
        {100, 0, 0, 0, 16384},           {100, 6144, 96, 6144, 16384},
        {100, 16383, 255, 16383, 16384}, {100, 16384 + 8192, 128, 8192, 16384},
        {50, 8191, 255, 8191, 8192},     {0, 5000, 96, 96, 256},
        {-5, 123456, 96, 96, 256},
    };
    for (const Case& c : cases)
    {
        g_nDayLengthPercent = c.percent;
        g_nGameTick = c.tick;
        EXPECT_EQ(GetDayTimeFraction(), c.fraction) << c.percent << "% at " << c.tick;
        EXPECT_EQ(GetDayTimeTicks(), c.dayTicks) << c.percent << "% at " << c.tick;
        EXPECT_EQ(GetDayLength(), c.length) << c.percent;
    }
}

TEST_F(GameFlowValues, NetworkGameFollowsTheSessionButNeverTheMenuScene)
{
    FakeSession session;
    TServiceInstall<CNetSession> install(&session);
    struct Case
    {
        uint32_t flags;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0},
        {CNetSession::SESSION_HOSTING, 1},
        {CNetSession::SESSION_CONNECTED, 1},
        {CNetSession::SESSION_CONNECTED | CNetSession::SESSION_GAME_RUNNING, 1},
        {CNetSession::SESSION_HOSTING | CNetSession::SESSION_GAME_RUNNING | CNetSession::SESSION_ALLOW_JOINING, 1},
        // Set up but neither joined nor hosting: connecting, failed, or a running flag left without a session.
        {CNetSession::SESSION_INITIALISED, 0},
        {CNetSession::SESSION_CONNECTING | CNetSession::SESSION_INITIALISED, 0},
        {CNetSession::SESSION_CONNECT_FAILED, 0},
        {CNetSession::SESSION_GAME_RUNNING, 0},
    };
    for (const Case& c : cases)
    {
        session.flags = c.flags;
        EXPECT_EQ(IsNetGame(), c.expected) << c.flags;
    }
    // The session still says hosting, so the 0 can come from the menu scene flag alone.
    g_bMenuScene = 1;
    session.flags = CNetSession::SESSION_HOSTING;
    EXPECT_EQ(IsNetGame(), 0);
}

TEST_F(GameFlowValues, PauseIsTheSessionsInNetworkGamesElseTheShells)
{
    EXPECT_EQ(IsGamePaused(), 0);
    FakeSession session;
    FakeShell shell;
    TServiceInstall<CNetSession> installSession(&session);
    TServiceInstall<CShellHooks> installShell(&shell);
    shell.run = false;
    EXPECT_EQ(IsGamePaused(), 1);
    // The shell is still stopped here, so the 0 shows that in the network state the session alone
    // is asked.
    g_nGameState = GameStateNetwork;
    EXPECT_EQ(IsGamePaused(), 0);
    session.paused = true;
    EXPECT_EQ(IsGamePaused(), 1);
}

TEST_F(GameFlowValues, SaveVersionComparesMajorThenMinor)
{
    // Version 60.2 ("GS" in the low word).
    g_nSaveVersion = 0x023C5347;
    struct Case
    {
        int32_t major;
        int32_t minor;
        int32_t expected;
    };
    // The third byte, 0x3C, is the major 60 and the top byte is the minor 2. 59.9 passes although
    // 9 exceeds 2, since the minor counts just when the majors are equal.
    const Case cases[] = {{59, 9, 1}, {60, 0, 1}, {60, 2, 1}, {60, 3, 0}, {61, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSaveVersionAtLeast(c.major, c.minor), c.expected) << c.major << "." << c.minor;
    // No save read or written since the start.
    g_nSaveVersion = 0;
    EXPECT_EQ(IsSaveVersionAtLeast(0, 0), 1);
    EXPECT_EQ(IsSaveVersionAtLeast(1, 0), 0);
}
