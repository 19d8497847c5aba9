/*
 * Drives CGame::Step one tick at a time and reads the outcome from recorded calls and global
 * flags. A test puts the game in a state, sets the tick and the request flags, clears the recorded
 * calls, steps and then compares. In a running game Step moves the tick on before it does the
 * tick's work, so the tests set the tick one below the one they want to examine. Rates, switches
 * and requests are globals that outlast a step, so the cases set the ones they vary before
 * stepping.
 */
#include "app/state/GameFlowValues.h"
#include "core/GameRandom.h"
#include "core/NetTraceLog.h"
#include "core/Network2/services/NetSession.h"
#include "core/TService.h"
#include "core/TraceLog.h"
#include "players/CLocalPlayer.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"

namespace
{

using GameTick = GameFixture;

// The animation flags of `count` consecutive ticks at a game rate.
std::vector<int32_t> AnimationFlags(uint32_t rate, int32_t count)
{
    // The rate stays set after the return, so later steps of the same test run at the last rate
    // asked for.
    g_nGameRate = rate;
    std::vector<int32_t> flags;
    for (int32_t i = 0; i < count; ++i)
    {
        CGame::Step(0);
        // The flag holds the answer of the latest tick alone, so it is sampled after each step.
        flags.push_back(g_bFullTick);
    }
    return flags;
}

int32_t Sum(const std::vector<int32_t>& values)
{
    int32_t sum = 0;
    for (int32_t value : values)
        sum += value;
    return sum;
}

} // namespace

TEST_F(GameTick, AnimationsKeepThirtyStepsASecond)
{
    CGame::WriteState(CGame::StateSingle);
    const std::vector<int32_t> at60 = AnimationFlags(60, 120);
    EXPECT_EQ(Sum(at60), 60);
    // The sum alone would also accept 60 set flags in a row; comparing neighbours demands strict
    // alternation.
    for (size_t i = 1; i < at60.size(); ++i)
        EXPECT_NE(at60[i], at60[i - 1]) << i;
    // 40 ticks at rate 40 make one second, so 30 flags are set and 10 ticks go without an
    // animation step.
    const std::vector<int32_t> at40 = AnimationFlags(40, 40);
    EXPECT_EQ(Sum(at40), 30);
    // At 30 ticks a second or fewer a tick still gives at most one step, so all 50 flags are set.
    EXPECT_EQ(Sum(AnimationFlags(30, 50)), 50);
    EXPECT_EQ(Sum(AnimationFlags(12, 50)), 50);
}

// Tick 399 is a multiple of 19 and 21; 420 of 21 only; the minimap request asks for bits 1 and 2 and the full pass.
TEST_F(GameTick, PassFlagsFollowTheTickAndTheRequests)
{
    AddWorlds(1);
    // The minimap request is answered only while the view shows a world; the end of this test
    // takes that view away.
    ViewWorld(0);
    CGame::WriteState(CGame::StateSingle);
    struct Case
    {
        uint32_t tickBefore;
        int32_t miniMapRequest;
        int32_t fullPassRequest;
        const char* expected;
    };
    // The tick stepped is tickBefore + 1: tick 19 sets bit 0, 420 sets bits 1 and 3, and 399 = 19
    // x 21 sets all three, 0xB. Tick 101 is a multiple of neither, so its bits come from the
    // requests alone: 0x7 for the minimap, 0xB for the full pass.
    const Case cases[] = {
        {398, 0, 0, "CW::Step W0 0xB"}, {419, 0, 0, "CW::Step W0 0xA"}, {100, 0, 0, "CW::Step W0 0x0"},
        {100, 1, 0, "CW::Step W0 0x7"}, {100, 0, 1, "CW::Step W0 0xB"}, {18, 0, 0, "CW::Step W0 0x1"},
    };
    for (const Case& c : cases)
    {
        CGame::SetGameTick(c.tickBefore);
        g_bMiniMapFullRedraw = c.miniMapRequest;
        g_bFullPassRequest = c.fullPassRequest;
        calls.Clear();
        CGame::Step(0);
        // Comparing the whole list also proves that the world stepped exactly once.
        EXPECT_EQ(calls.Matching("CW::Step"), std::vector<std::string>{c.expected}) << c.tickBefore;
        // Both requests are answered within the tick: the view shows a world, so the minimap is redrawn.
        EXPECT_EQ(g_bMiniMapFullRedraw, 0);
        EXPECT_EQ(g_bFullPassRequest, 0);
        EXPECT_EQ(calls.Matching("MiniMapRedrawRect").size(), c.miniMapRequest != 0 ? 1u : 0u);
    }

    // Without a view that shows a world the minimap request waits.
    render.SetCurrentView(-1);
    g_bMiniMapFullRedraw = 1;
    CGame::Step(0);
    EXPECT_EQ(g_bMiniMapFullRedraw, 1);
}

TEST_F(GameTick, AutosaveIsDueAtItsInterval)
{
    CGame::WriteState(CGame::StateSingle);
    struct Case
    {
        // Nonzero takes the fixed interval, 600 ticks or 1200 with longInterval set; zero takes
        // the profile's interval, which is due here at 9000 and 18000 but not at 600.
        int32_t fixed;
        int32_t longInterval;
        uint32_t tick;
        bool due;
    };
    const Case cases[] = {
        {1, 0, 600, true},  {1, 0, 1200, true}, {1, 0, 900, false}, {1, 1, 600, false},
        {1, 1, 1200, true}, {0, 0, 9000, true}, {0, 0, 600, false}, {0, 0, 18000, true},
    };
    for (const Case& c : cases)
    {
        GameSwitches().autosaveFixedInterval = c.fixed;
        GameSwitches().autosaveLongInterval = c.longInterval;
        CGame::SetGameTick(c.tick - 1);
        calls.Clear();
        CGame::Step(0);
        EXPECT_EQ(calls.Matching("CGame::AutoSave").size(), c.due ? 1u : 0u)
            << c.fixed << c.longInterval << " at " << c.tick;
    }
    // A period of 15 x 2^32 ticks is 0 in 32 bits, a division by zero; it is simply never due here.
    GameSwitches().autosaveFixedInterval = 0;
    // 2^23 minutes x 60 seconds x 128 ticks is 60 x 2^30 = 15 x 2^32, whose low 32 bits are zero.
    // Tick 9000, due in the table above, must now pass without a save.
    ProfileAutosave().intervalMinutes = 8388608;
    g_nGameRate = 128;
    CGame::SetGameTick(9000 - 1);
    calls.Clear();
    CGame::Step(0);
    EXPECT_TRUE(calls.Matching("CGame::AutoSave").empty());
}

TEST_F(GameTick, PlayersStepBeforeWorldsAndEachWorldBeforeItsScript)
{
    AddWorlds(3);
    // Created out of order, so the expected 0, 7, 15 shows that players step by number and not by
    // creation.
    for (int32_t number : {15, 0, 7})
        ASSERT_NE(CreateGamePlayer(number, number, 0, 16, 0, 0, nullptr), nullptr);
    CGame::WriteState(CGame::StateSingle);
    // Tick 101 is a multiple of neither 19 nor 21, and with no minimap request pending the pass
    // flags stay 0x0.
    CGame::SetGameTick(100);
    g_bMiniMapFullRedraw = 0;
    calls.Clear();
    CGame::Step(0);
    const std::vector<std::string> expected = {
        "CampaignPendingActions",
        "CampaignScriptStep 0x0",
        "UnitTablesTick",
        "CGamePlayer::TickStep 0 0x0",
        "CGamePlayer::TickStep 7 0x0",
        "CGamePlayer::TickStep 15 0x0",
        "CW::Step W0 0x0",
        "CAIW::SRFE W0",
        "CW::Step W1 0x0",
        "CAIW::SRFE W1",
        "CW::Step W2 0x0",
        "CAIW::SRFE W2",
    };
    EXPECT_EQ(calls.Calls(), expected);
    EXPECT_EQ(CGame::GetGameTick(), 101u);

    // Campaigns of kind 11 and 12 step only the worlds of the active mask.
    for (int32_t kind : {11, 12})
    {
        CGame::SetCampaignKind(kind);
        // 0x5 has bits 0 and 2 set, so world 1 is skipped.
        SetActiveWorldsMask(0x5);
        calls.Clear();
        CGame::Step(0);
        EXPECT_EQ(calls.Matching("CW::Step"), (std::vector<std::string>{"CW::Step W0 0x0", "CW::Step W2 0x0"})) << kind;
    }
}

TEST_F(GameTick, TheEditorRunsTheReducedStepAndTheMinimapEveryEleventhCall)
{
    AddWorlds(1);
    CGame::WriteState(CGame::StateEditor);
    const uint32_t tick = CGame::GetGameTick();
    for (int32_t call = 0; call < 22; ++call)
        CGame::Step(0);
    EXPECT_EQ(calls.Matching("CW::EditorStep").size(), 22u);
    // 22 calls at one minimap step per 11 calls give 2.
    EXPECT_EQ(calls.Matching("MiniMapStep").size(), 2u);
    EXPECT_TRUE(calls.Matching("CW::Step").empty());
    // The editor leaves the game tick alone and counts its calls in the front-end tick instead.
    EXPECT_EQ(CGame::GetGameTick(), tick);
    EXPECT_EQ(CGame::GetFrontEndTick(), 22u);

    GameSwitches().editorReducedStep = 0;
    calls.Clear();
    CGame::Step(0);
    EXPECT_TRUE(calls.Matching("CW::EditorStep").empty());
}

// The numbered points of the tick go to channel 8 and the logged random draws to channel 7, with the tick.
TEST_F(GameTick, TraceLinesCarryTheTick)
{
    testsupport::TempDir folder;
    OpenTraceLog(folder.Path().c_str());
    testsupport::TraceCapture capture;
    SetNetTraceSwitch(7, 1);
    SetNetTraceSwitch(8, 1);
    CGame::WriteState(CGame::StateSingle);
    CGame::SetGameTick(41);
    CGame::Step(0);
    // The switches alone write nothing: outside a session the trace must also be put in offline
    // mode.
    EXPECT_TRUE(capture.Lines().empty());

    SetNetTraceOffline(1);
    const int32_t drawn = GameRand1(680);
    ASSERT_EQ(capture.Channel(7).size(), 1u);
    // l is the argument of the draw, r its result and t the current tick, which the step above
    // moved from 41 to 42.
    EXPECT_EQ(capture.Channel(7)[0], "1:l=680, r=" + std::to_string(drawn) + ", t=42\n");
    // No tick has run since offline mode was turned on, so the tick's own points have not been
    // written.
    EXPECT_TRUE(capture.Channel(8).empty());
    SetNetTraceOffline(0);
    SetNetTraceSwitch(7, 0);
    SetNetTraceSwitch(8, 0);
    ResetNetTraceFiles();
    CloseTraceLog();
}

namespace
{

// A session whose flag word the test sets directly, so that session states can be tried without a
// network.
class SessionWord : public CNetSession
{
public:
    uint32_t GetSessionFlags() override { return flags; }
    uint32_t flags = 0;
};

} // namespace

// Outside a network session (or in the menus' scene) the autosave is this machine's own; in a session only the
// host saves, through the game stream, and a client never saves alone.
TEST_F(GameTick, TheAutosaveFollowsTheSessionWord)
{
    SessionWord session;
    // Declared after the session, so it is destroyed before the object it points to.
    TServiceInstall<CNetSession> install(&session);
    CGame::WriteState(CGame::StateSingle);
    GameSwitches().autosaveFixedInterval = 1;
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t menuScene;
        bool ownSave;
    };
    // Hosting or being connected makes a net game, while initialised and connecting do not yet.
    // The menus' scene overrides even hosting.
    const Case cases[] = {
        {"no session", 0, 0, true},
        {"set up, not joined", CNetSession::SESSION_INITIALISED | CNetSession::SESSION_CONNECTING, 0, true},
        {"client", CNetSession::SESSION_CONNECTED | CNetSession::SESSION_GAME_RUNNING, 0, false},
        {"host", CNetSession::SESSION_HOSTING | CNetSession::SESSION_GAME_RUNNING, 0, false},
        {"host in the menus' scene", CNetSession::SESSION_HOSTING, 1, true},
    };
    for (const Case& c : cases)
    {
        session.flags = c.flags;
        g_bMenuScene = c.menuScene;
        EXPECT_EQ(IsNetGame(), c.ownSave ? 0 : 1) << c.what;
        CGame::SetGameTick(600 - 1);
        calls.Clear();
        CGame::Step(0);
        EXPECT_EQ(calls.Matching("CGame::AutoSave").size(), c.ownSave ? 1u : 0u) << c.what;
    }
    // The last case leaves this global set, which would make later session checks answer as if in
    // the menus.
    g_bMenuScene = 0;
}
