// The set-up wizard without pages in a host and three clients on 127.0.0.1: joiners are welcomed and seated one
// after another, declare themselves ready, and every peer ends with the same slots and ready mask while the host
// knows every player to have every script.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

using testsupport::PeerHarness;
using testsupport::PeerResult;
using testsupport::PeerSpec;
using testsupport::TraceLinesAfter;

constexpr uint32_t WizardDeadlineSeconds = 120;

class WizardPeers : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(WizardPeers, AHostAndThreeClientsEndWithTheSameSlotsReadyMaskAndFiles)
{
    // Every step waits on what the peers report, never on time: the host lets the clients say hello one at a time
    // (each once the previous one is seated), they declare themselves ready once all are seated, and they leave once
    // every peer has written its status.
    std::vector<PeerSpec> peers(4);
    peers[0].script = "Game.Empty\nNet.Host wizard 0\n"
                      "Wizard.When players 1 Wizard.Setup\n"
                      "Wizard.When players 1 Wizard.When players 1 Wizard.Hello\n"
                      "Wizard.When chat listening1 Wizard.When chat listening2 Wizard.When chat listening3 "
                      "Net.Chat go1\n"
                      "Wizard.When humans 2 Net.Chat go2\n"
                      "Wizard.When humans 3 Net.Chat go3\n"
                      "Wizard.When settled 4 Wizard.Status\n"
                      "Wizard.When chat settled1 Wizard.When chat settled2 Wizard.When chat settled3 Net.Chat done\n"
                      "Wizard.When chat done Wizard.When alone Game.Quit\n";
    for (size_t k = 1; k < peers.size(); ++k)
    {
        const std::string n = std::to_string(k);
        peers[k].script = "Game.Empty\nNet.Join 127.0.0.1:{PORT}\n"
                          "Wizard.When players 2 Wizard.Setup\n"
                          "Wizard.When players 2 Wizard.When players 2 Net.Chat listening" +
                          n +
                          "\n"
                          "Wizard.When chat go" +
                          n +
                          " Wizard.Hello\n"
                          "Wizard.When humans 4 Wizard.Ready 1\n"
                          "Wizard.When settled 4 Wizard.Status\n"
                          "Wizard.When settled 4 Net.Chat settled" +
                          n +
                          "\n"
                          "Wizard.When chat done Game.Quit\n";
    }
    const std::vector<PeerResult> results = RunPeers(peers, WizardDeadlineSeconds);
    ASSERT_NE(hostPort, 0) << results[0].trace;
    EXPECT_FALSE(timedOut);
    std::vector<std::string> statuses;
    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE(PeerName(i));
        EXPECT_EQ(results[i].exitCode, 0) << results[i].trace << "\nerror output:\n" << PeerErrors(i);
        const std::vector<std::string> lines = TraceLinesAfter(results[i].trace, "Wizard.Status ");
        ASSERT_EQ(lines.size(), 1u) << results[i].trace;
        statuses.push_back(lines[0]);
    }
    for (size_t i = 1; i < statuses.size(); ++i)
        EXPECT_EQ(statuses[i], statuses[0]) << PeerName(i);
    // Every peer seated once, race 0; the three clients ready, the host not (it has no ready state).
    std::multiset<std::string> seated;
    size_t at = 0;
    while ((at = statuses[0].find("h:", at)) != std::string::npos)
    {
        const size_t end = statuses[0].find('/', at);
        seated.insert(statuses[0].substr(at + 2, end - at - 2));
        at = end;
    }
    EXPECT_EQ(seated, (std::multiset<std::string>{"peer0", "peer1", "peer2", "peer3"})) << statuses[0];
    EXPECT_EQ(statuses[0].rfind("ready=0x0E slots=h:peer0/0 ", 0), 0u) << statuses[0];

    const std::vector<std::string> files = TraceLinesAfter(results[0].trace, "Wizard.Files ");
    ASSERT_EQ(files.size(), 1u) << results[0].trace;
    const size_t complete = files[0].find(" complete=");
    const size_t present = files[0].find(" present=");
    ASSERT_NE(present, std::string::npos) << files[0];
    EXPECT_EQ(files[0].substr(8, complete - 8), files[0].substr(complete + 10, present - complete - 10)) << files[0];
}

} // namespace
