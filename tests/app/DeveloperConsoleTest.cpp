// The developers' console commands of the shell.
#include "app/DeveloperConsole.h"

#include "app/state/DebugSwitches.h"
#include "core/CConsole.h"
#include "core/ConsoleNames.h"
#include "core/Translation.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "script/natives/CampaignNatives.h"
#include "tests/app/DeveloperConsoleFixture.h"
#include "ui/InterfaceOptions.h"
#include "ui/services/CInterfaceService.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace developer_console_test
{

// The conditions are added one at a time, so that each 0 has a known cause: first nothing is set,
// then the switch without a controller, then a controller without the switch, and last both of
// them in a network game.
TEST_F(DeveloperConsole, GatedCommandsNeedTheSwitchAControllerAndNoNetworkGame)
{
    EXPECT_EQ(ConsoleViewWorld(0), 0); // no switch, no controller
    Run(ConsoleNames::DebugEnableShort);
    EXPECT_EQ(IsDebugSwitchOn(), 1);
    EXPECT_EQ(ConsoleViewWorld(0), 0); // no controller
    StartGameWithController();
    EXPECT_EQ(IsDebugSwitchOn(), 0) << "a game start clears the switch";
    // The controller exists by now, so this refusal comes from the cleared switch alone.
    EXPECT_EQ(ConsoleNextWorld(), 0);
    Run(ConsoleNames::DebugEnable);

    // World 2 is shown although inactive: it is active for the switch only.
    Run(std::string(ConsoleNames::DebugViewWorldShort) + " 2");
    ASSERT_EQ(view.switches.size(), 1u);
    EXPECT_EQ(view.switches[0].first, worlds[2]);
    // The view records the mask inside SwitchToWorld: 5 is bit 0 for the active world 0 plus bit 2
    // for the world shown. The next check reads the mask after the command, when it is back at 1.
    EXPECT_EQ(view.switches[0].second, 5u);
    EXPECT_EQ(GetActiveWorldsMask(), 1u);
    // Out of range, or an empty slot.
    for (int32_t world : {-1, 4, 1})
        EXPECT_EQ(ConsoleViewWorld(world), 0) << world;
    // With the mask back at 1, world 0 is the only active world, and the step lands on it and not
    // on the inactive world 2.
    EXPECT_EQ(ConsoleNextWorld(), 1);
    EXPECT_EQ(view.switches.back().first, worlds[0]);

    // Only the state changes here; the switch and the controller stay, so the 0 can come from
    // nothing but the network game.
    CGame::WriteState(CGame::StateNetwork);
    EXPECT_EQ(ConsoleViewWorld(0), 0);
    CGame::WriteState(CGame::StateSingle);
}

TEST_F(DeveloperConsole, RatesKeepWithinTheirRanges)
{
    Run(std::string(ConsoleNames::GameFrameRate) + " 0");
    Run(std::string(ConsoleNames::GameFrameRate) + " 161");
    EXPECT_EQ(window.GetFrameRate(), CMainWnd::DefaultFrameRate);
    EXPECT_EQ(ConsoleSetFrameRate(161), 0);
    Run(std::string(ConsoleNames::GameFrameRate) + " 50");
    EXPECT_EQ(window.GetFrameRate(), 50u);
    Run(std::string(ConsoleNames::GameCatchUpDivisor) + " 0");
    EXPECT_EQ(window.GetCatchUpDivisor(), CMainWnd::DefaultCatchUpDivisor);
    // Rate and divisor are set as a pair through SetFrameRates, so the command for one has to
    // carry the other over: the rate must still be 50 after the divisor becomes 2.
    Run(std::string(ConsoleNames::GameCatchUpDivisor) + " 2");
    EXPECT_EQ(window.GetFrameRate(), 50u);
    EXPECT_EQ(window.GetCatchUpDivisor(), 2u);
    EXPECT_EQ(ConsoleSetFrameRate(0), 0);
    EXPECT_EQ(ConsoleSetCatchUpDivisor(0), 0);
    Run(std::string(ConsoleNames::GameRate) + " 45");
    EXPECT_EQ(window.GetGameRate(), 45u);
    // A game rate of 0 is accepted and raised to 1, unlike the frame rate and the catch-up
    // divisor, which refuse 0 and keep their value.
    EXPECT_EQ(ConsoleSetGameRate(0), 1);
    EXPECT_EQ(window.GetGameRate(), 1u);
    EXPECT_EQ(ConsoleReapplyGameRate(), 1);
    Run(std::string(ConsoleNames::GameArtefactDivisor) + " 0");
    EXPECT_EQ(g_nArtefactRespawnDivisor.load(), 1);
    Run(std::string(ConsoleNames::GameArtefactDivisor) + " 6");
    EXPECT_EQ(g_nArtefactRespawnDivisor.load(), 6);
    window.SetGameRate(CMainWnd::DefaultGameRate);
    window.SetFrameRates(CMainWnd::DefaultFrameRate, CMainWnd::DefaultCatchUpDivisor);
    // This divisor is a global that outlives the fixture, so a plain value is put back for the
    // tests that follow.
    g_nArtefactRespawnDivisor = 4;
}

// A translation hook that knows a single key. It answers 1 for unknown keys too and leaves their
// text empty, which makes ConsoleTextOf fall back on the text it was given.
int32_t Texts(CWStr& out, const char* key)
{
    out = std::string(key) == "translateHello" ? CWStr(u"Hello") : CWStr();
    return 1;
}

TEST_F(DeveloperConsole, ConsoleTextsTranslateKeysAndUnescape)
{
    const TranslationHook before = GetTranslationHook();
    SetTranslationHook(Texts);
    EXPECT_EQ(ConsoleTextOf("translateHello"), CWStr(u"Hello"));
    // Three x in a row are dropped and a backslash with n becomes a line break. Of the four x
    // before the d the first three go and one stays. A lone backslash at the end, as in the next
    // check, is kept.
    EXPECT_EQ(ConsoleTextOf("axxxb\\nc xxxxd"), CWStr(u"ab\nc xd"));
    EXPECT_EQ(ConsoleTextOf("\\"), CWStr(u"\\"));
    SetTranslationHook(before);

    Run(std::string(ConsoleNames::DebugMessageText) + " one\\ntwo");
    EXPECT_EQ(GetMessageWindowText(), CWStr(u"one\ntwo"));
    SetMessageWindowText(CWStr());
    StartGameWithController();
    // The pinned text is kept by the local controller, so the game has to be started first. The
    // debug switch is off here, and the command works without it.
    Run(std::string(ConsoleNames::DebugConsoleText) + " pinned");
    EXPECT_EQ(controller->GetConsoleText(), CWStr(u"pinned"));
}

} // namespace developer_console_test
