// A player joins a network game on screen: a host opens its set-up page without screens, and a second game process
// is driven by an input script through the player menu, the main menu's Multiplayer, the network information, the
// provider screen and the sessions screen, where the host's session shows; Join takes it to the client's set-up
// page, where the host seats it.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::PeerHarness;
using testsupport::PeerResult;
using testsupport::PeerSpec;
using testsupport::TraceLinesAfter;

constexpr uint32_t ScreensDeadlineSeconds = 120;

class NetworkScreensRun : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(NetworkScreensRun, APlayerFindsTheHostOnTheSessionsScreenAndJoinsIt)
{
    std::vector<PeerSpec> peers(2);
    // The host's session names a level once its own player is seated, so that joiners see what it sets up; it
    // leaves once it is alone again.
    peers[0].script = "Game.Empty\nWizard.Host screens 0\n"
                      "Wizard.When humans 1 Wizard.Select 1297 Skirmish4\n"
                      "Wizard.When humans 2 Wizard.Status\n"
                      "Wizard.When humans 2 Wizard.When alone Game.Quit\n";
    // The search of the local network asks on the host's port besides the usual one.
    peers[1].settings = "[Software\\Quillstone\\Tarnhelve\\BaseGame\\Network\\Session]\nSearchPorts = sz:{PORT}\n";
    // Control ids from 0xFF00 on are negative: -252 Multiplayer (and the information's Go on), -251 Initialize,
    // -249 Join; 1196 the providers, 1235 the sessions, 1390 a control of the client's page alone.
    peers[1].inputScript = "until-state 4 3000\nframes 3\n"
                           "click-control 1241\ntext Tester\nclick-control 1\nuntil-control -252 -1 3000\n"
                           "click-control -252\nframes 3\nclick-control -252\nuntil-control 1196 0 3000\n"
                           "click-control 1196 0\nclick-control -251\n"
                           "until-control 1235 0 3000\nclick-control 1235 0\nclick-control -249\n"
                           "until-control 1390 -1 3000\nframes 10\nquit\n";
    const std::vector<PeerResult> results = RunPeers(peers, ScreensDeadlineSeconds);
    ASSERT_NE(hostPort, 0) << results[0].trace;
    EXPECT_FALSE(timedOut);
    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE(PeerName(i));
        EXPECT_EQ(results[i].exitCode, 0) << results[i].trace << "\nerror output:\n" << PeerErrors(i);
        EXPECT_EQ(results[i].trace.find("input script stopped"), std::string::npos) << results[i].trace;
    }
    // The client went from the provider screen to the sessions screen and on to its set-up page.
    const std::string& client = results[1].trace;
    const size_t providers = client.find("Menu screen 0xff04");
    const size_t sessions = client.find("Menu screen 0xff05");
    const size_t setup = client.find("Menu screen 0xff07");
    ASSERT_NE(providers, std::string::npos) << client;
    ASSERT_NE(sessions, std::string::npos) << client;
    ASSERT_NE(setup, std::string::npos) << client;
    EXPECT_LT(providers, sessions);
    EXPECT_LT(sessions, setup);
    // The host seated the player under the profile's name.
    const std::vector<std::string> status = TraceLinesAfter(results[0].trace, "Wizard.Status ");
    ASSERT_EQ(status.size(), 1u) << results[0].trace;
    EXPECT_NE(status[0].find("h:peer0/0 h:Tester/0"), std::string::npos) << status[0];
}

} // namespace
