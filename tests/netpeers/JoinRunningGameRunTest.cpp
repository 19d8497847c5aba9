// A third game process joins a network game of two that runs: the host opens it to joiners at tick 600, answers the
// join itself, saves and uploads its game; the joiner loads it on the open human side and from then on plays the same
// game as the others.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using testsupport::PeerHarness;
using testsupport::PeerResult;
using testsupport::PeerSpec;
using testsupport::TraceLinesAfter;

constexpr const char* JoinMission = "Skirmish4";
constexpr uint32_t JoinSeed = 977;
constexpr uint32_t JoinRate = 150;
constexpr uint32_t OpenTick = 600;
constexpr uint32_t EndTick = 2400;
// Ticks the joiner plays after it was taken in (it leaves before the others).
constexpr uint32_t JoinerTicks = 1200;
constexpr uint32_t JoinDeadlineSeconds = 150;

class JoinRunningGameRun : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }

    // Peer 0 hosts and peer 1 joins before the start; side 2 stays an open human side, side 3 the computer's.
    static PeerSpec Player(size_t index)
    {
        const std::string both = "Net.WhenPlayers 2 ";
        PeerSpec peer;
        peer.script = std::string("Game.Empty\n") + (index == 0 ? "Net.Host game 0\n" : "Net.Join 127.0.0.1:{PORT}\n") +
                      both + "Game.Slot 2 human\n" + both + "Game.StartMission " + JoinMission + " -1 " +
                      std::to_string(JoinSeed) + "\n" + both + "@game.con\n";
        std::string played = "Game.AtTick +2 Game.Rate " + std::to_string(JoinRate) + "\nGame.HashEvery 100\n" +
                             "Game.AtTick +" + std::to_string(OpenTick) + " Net.OpenRunningGame\n";
        if (index == 0)
            played += "Net.AcceptJoins 1\nGame.AtTick +" + std::to_string(EndTick) + " Net.WhenAlone Game.Quit\n";
        else
            played += "Game.AtTick +" + std::to_string(EndTick) + " Game.Quit\n";
        peer.scripts.push_back({"game.con", played});
        return peer;
    }
    // The joiner waits in an empty game until the host's game takes joiners; it plays on for a while once it is one
    // of three players.
    static PeerSpec Joiner()
    {
        PeerSpec peer;
        peer.script = "Game.Empty\nGame.HashEvery 100\nNet.WhenPlayers 3 Game.AtTick +" + std::to_string(JoinerTicks) +
                      " Game.Quit\nNet.JoinRunning 127.0.0.1:{PORT}\n";
        return peer;
    }
};

TEST_F(JoinRunningGameRun, AJoinerPlaysTheSameGameFromTheFinalizeOn)
{
    const std::vector<PeerResult> results = RunPeers({Player(0), Player(1), Joiner()}, JoinDeadlineSeconds);
    ASSERT_NE(hostPort, 0) << results[0].trace;
    if (results[0].trace.find("Network game: host") == std::string::npos)
        GTEST_SKIP() << "the mission does not start as a network game: " << results[0].trace;
    EXPECT_FALSE(timedOut);
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].exitCode, 0) << PeerName(i) << ":\n" << results[i].trace << "\nerror output:\n" << PeerErrors(i);

    // The host saved once, sent the save and took the joiner in; the joiner loaded it as side 2.
    const std::string& host = results[0].trace;
    const std::string& joiner = results[2].trace;
    ASSERT_EQ(TraceLinesAfter(host, "Net: join save InternetTemp\\DynamicConnect1.sav written").size(), 1u) << host;
    EXPECT_EQ(TraceLinesAfter(host, "Net: join save ").size(), 1u) << host;
    const std::vector<std::string> finalized = TraceLinesAfter(host, "Net: joiners finalized, mask 0x4 at tick ");
    ASSERT_EQ(finalized.size(), 1u) << host;
    const uint32_t joinTick = static_cast<uint32_t>(std::stoul(finalized[0]));
    const std::vector<std::string> started = TraceLinesAfter(host, "CMainWnd::SetGameRate(rate = 150, gmt = ");
    ASSERT_FALSE(started.empty()) << host;
    EXPECT_GE(joinTick, static_cast<uint32_t>(std::stoul(started[0])) + OpenTick - 2);
    EXPECT_EQ(TraceLinesAfter(joiner, "Net: file received ").size(), 1u) << joiner;
    const std::vector<std::string> loaded = TraceLinesAfter(joiner, "Net: joined game loaded as player 2 at tick ");
    ASSERT_EQ(loaded.size(), 1u) << joiner;
    EXPECT_EQ(static_cast<uint32_t>(std::stoul(loaded[0])), joinTick) << "the joiner loaded another point of the game";
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(TraceLinesAfter(results[i].trace, "Net: players joined, mask 0x4 at tick ").size(), 1u)
            << PeerName(i);

    // From the join on, every peer's state hashes are the host's.
    const testsupport::Hashes hostHashes = testsupport::ReadHashes(host);
    for (size_t i = 1; i < results.size(); ++i)
    {
        const auto [first, other] = testsupport::SharedHashes(hostHashes, testsupport::ReadHashes(results[i].trace));
        ASSERT_FALSE(other.regular.empty()) << PeerName(i);
        EXPECT_GE(other.regular.rbegin()->first, joinTick + JoinerTicks - 100) << PeerName(i);
        EXPECT_EQ(testsupport::FirstDifference(first, other, joinTick + 1), "")
            << PeerName(i) << ":\n" << results[i].trace << "\nhost:\n" << host;
    }
    // The pause the joiner brought has ended: the host's game went on to the end.
    ASSERT_FALSE(hostHashes.regular.empty());
    EXPECT_GE(hostHashes.regular.rbegin()->first, joinTick + JoinerTicks);

    const std::vector<std::string> took = TraceLinesAfter(joiner, "Net: joined the running game ");
    ASSERT_EQ(took.size(), 1u);
    std::printf("join of a running game: loaded %s; in the game %s\n", loaded[0].c_str(), took[0].c_str());
}

} // namespace
