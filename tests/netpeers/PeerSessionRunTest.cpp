/*
 * Runs small network sessions of separate game processes and judges them from their traces and
 * exit codes. Each test builds one console script per peer, hands them to RunPeers with the host
 * at index 0, and then searches the returned traces for "Net: " lines. The scripts wait on the
 * player count before they chat, close or quit, so process start-up order does not matter. In the
 * password test, where the second player is refused, they run on delays alone.
 */
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

using testsupport::PeerHarness;
using testsupport::PeerResult;
using testsupport::PeerSpec;
using testsupport::TraceLinesAfter;

// Every run ends by itself well within this.
constexpr uint32_t DeadlineSeconds = 90;

class PeerSessions : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }

    static PeerSpec Peer(const std::string& script)
    {
        PeerSpec peer;
        peer.script = script;
        return peer;
    }

    // Host first, the others join; each chats once everybody is there and quits a few seconds later.
    static std::vector<PeerSpec> ChattingPeers(size_t count)
    {
        const std::string everybody = "Net.WhenPlayers " + std::to_string(count) + " ";
        std::vector<PeerSpec> peers;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string start = i == 0 ? "Net.Host game 0\n" : "Net.Join 127.0.0.1:{PORT}\n";
            // Chat and quit wait for the same player count, so no line is sent before all can hear
            // it, and the +150 leaves time for delivery before a peer goes.
            peers.push_back(Peer("Game.Empty\n" + start + everybody + "Net.Chat hello from " + PeerName(i) + "\n" +
                                 everybody + "+150:Game.Quit\n"));
        }
        return peers;
    }

    // The names of the first complete player list of a trace with `count` players, sorted.
    static std::set<std::string> FirstFullList(const std::string& trace, size_t count)
    {
        // A "-" entry closes a list. With count 2, the entries "1 peer0", "-", "1 peer0", "2
        // peer1", "-" give one name, which is dropped, then two, which are returned.
        std::set<std::string> names;
        for (const std::string& entry : TraceLinesAfter(trace, "Net: player list "))
        {
            if (entry == "-")
            {
                if (names.size() == count)
                    return names;
                names.clear();
                continue;
            }
            names.insert(entry.substr(entry.find(' ') + 1));
        }
        // Reached when no closed list had count names; the result is what followed the last "-",
        // so it is empty if nothing did.
        return names;
    }

    void ExpectEndedInTime(const std::vector<PeerResult>& results)
    {
        EXPECT_FALSE(timedOut);
        for (size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(results[i].exitCode, 0) << PeerName(i) << "\n" << results[i].trace << "\nerror output:\n" << PeerErrors(i);
    }
};

TEST_F(PeerSessions, EveryPeerListsTheSamePlayersAndGetsEveryChatLine)
{
    for (const size_t count : {2u, 4u})
    {
        SCOPED_TRACE(count);
        const std::vector<PeerResult> results = RunPeers(ChattingPeers(count), DeadlineSeconds);
        ASSERT_NE(hostPort, 0) << results[0].trace;
        ExpectEndedInTime(results);
        std::set<std::string> everybody;
        for (size_t i = 0; i < count; ++i)
            everybody.insert(PeerName(i));
        for (size_t i = 0; i < count; ++i)
        {
            SCOPED_TRACE(PeerName(i));
            EXPECT_EQ(FirstFullList(results[i].trace, count), everybody) << results[i].trace;
            // The text up to the first space is cut off, since it differs from the message itself.
            // Being a set, it shows that a line arrived, not how often.
            std::set<std::string> heard;
            for (const std::string& chat : TraceLinesAfter(results[i].trace, "Net: chat "))
                heard.insert(chat.substr(chat.find(' ') + 1));
            for (size_t from = 0; from < count; ++from)
            {
                // A peer's own line is not required in its trace.
                if (from != i)
                {
                    EXPECT_EQ(heard.count("hello from " + PeerName(from)), 1u) << results[i].trace;
                }
            }
        }
    }
}

TEST_F(PeerSessions, AWrongPasswordIsReportedToTheJoiner)
{
    // The host stays longer (+240) than the joiner (+150), so it is still there to answer the
    // attempt.
    const std::vector<PeerResult> results =
        RunPeers({Peer("Game.Empty\nNet.Host game 0 secret\n+240:Game.Quit\n"),
                  Peer("Game.Empty\nNet.Join 127.0.0.1:{PORT} wrong\n+150:Game.Quit\n")},
                 DeadlineSeconds);
    ExpectEndedInTime(results);
    const std::vector<std::string> reports = TraceLinesAfter(results[1].trace, "Net: connect result ");
    ASSERT_EQ(reports.size(), 1u) << results[1].trace;
    EXPECT_NE(reports[0].find("DPNERR_INVALIDPASSWORD"), std::string::npos) << reports[0];
    EXPECT_TRUE(TraceLinesAfter(results[0].trace, "Net: player joined ").size() == 1u) << "only the host itself";
}

TEST_F(PeerSessions, AClientThatClosesLeavesTheOthers)
{
    constexpr size_t Count = 3;
    std::vector<PeerSpec> peers = ChattingPeers(Count);
    // Peer 1 leaves the session at +30 but its process runs on to +150, so the departure comes
    // from Net.Close and not from the process ending.
    peers[1].script = "Game.Empty\nNet.Join 127.0.0.1:{PORT}\nNet.WhenPlayers 3 +30:Net.Close\n"
                      "Net.WhenPlayers 3 +150:Game.Quit\n";
    const std::vector<PeerResult> results = RunPeers(peers, DeadlineSeconds);
    ExpectEndedInTime(results);
    for (const size_t i : {size_t{0}, size_t{2}})
    {
        const std::vector<std::string> left = TraceLinesAfter(results[i].trace, "Net: player left ");
        ASSERT_FALSE(left.empty()) << results[i].trace;
        // Just the first departure is checked, because the remaining peers quit at about the same
        // time and may log each other's leaving afterwards.
        EXPECT_EQ(left[0].substr(left[0].find(' ') + 1), PeerName(1)) << results[i].trace;
    }
}

// A peer killed at a line of its trace is ended at once; the others go on and end by themselves.
TEST_F(PeerSessions, APeerKilledAtATraceLineEndsAtOnce)
{
    std::vector<PeerSpec> peers = ChattingPeers(2);
    peers[1].killAtLine = "Net: chat ";
    const std::vector<PeerResult> results = RunPeers(peers, DeadlineSeconds);
    // ExpectEndedInTime does not fit here: it wants exit code 0 from each peer, the killed one
    // included.
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(results[1].killed);
    EXPECT_EQ(results[0].exitCode, 0) << results[0].trace;
    EXPECT_FALSE(TraceLinesAfter(results[1].trace, "Net: chat ").empty());
}

} // namespace
