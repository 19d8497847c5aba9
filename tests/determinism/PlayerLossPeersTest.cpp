// Four game processes play the four-side skirmish set up through the set-up pages, and one of them is killed in the
// middle of the game (nothing says goodbye): once a client, once the host. The survivors must play on in lock-step to
// the end: the same state hashes, no failed sync check, the same executed commands, and after the host's death
// exactly one new host that everybody names. The time from the kill to the first turn after the migration is
// reported next to the link time-out.
#include "platform/net/PeerSession.h"
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{

using testsupport::Hashes;
using testsupport::PeerHarness;
using testsupport::PeerResult;
using testsupport::PeerSpec;
using testsupport::ReadHashes;
using testsupport::ReceivedCommandLines;
using testsupport::TraceLinesAfter;

constexpr uint32_t LossDeadlineSeconds = 180;
constexpr uint32_t LossTicks = 3000;
constexpr uint32_t LossKillTick = 1200;
constexpr const char* LossLevel = "Skirmish4";

class PlayerLossPeers : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }

    // What a peer plays once the game runs: hashes and the network logs, a raised game rate, orders for its own side
    // before and around the kill, and the end (a host waits until it is alone).
    static std::string Play(size_t index)
    {
        const std::string x = std::to_string(30 + 20 * static_cast<int32_t>(index));
        return "Trace.NetLogsOffline 1\nTrace.Net3 1\nGame.HashEvery 100\nGame.AtTick +2 Game.Rate 150\n"
               "Game.AtTick +10 Game.LocalOrder 13 " +
               x + " 60 0\nGame.AtTick +1100 Game.LocalOrder 13 " + x + " 70 0\nGame.AtTick +1250 Game.LocalOrder 13 " +
               x + " 50 0\nGame.AtTick +" + std::to_string(LossTicks) + " Wizard.When leavable Game.Quit\n";
    }

    // Runs the four peers and kills one at the kill tick; false when the run cannot be judged.
    bool Run(size_t victim)
    {
        std::vector<PeerSpec> peers = SetUpPagePeers(4, LossLevel, Play);
        peers[victim].killAtTick = LossKillTick;
        m_victim = victim;
        m_results = RunPeers(peers, LossDeadlineSeconds);
        if (hostPort == 0)
        {
            ADD_FAILURE() << m_results[0].trace;
            return false;
        }
        std::string traces;
        for (size_t i = 0; i < m_results.size(); ++i)
            traces += "---- " + PeerName(i) + ":\n" + Tail(m_results[i].trace);
        EXPECT_FALSE(timedOut) << traces;
        EXPECT_TRUE(m_results[victim].killed);
        return !timedOut;
    }

    std::vector<size_t> Survivors() const
    {
        std::vector<size_t> survivors;
        for (size_t i = 0; i < m_results.size(); ++i)
            if (i != m_victim)
                survivors.push_back(i);
        return survivors;
    }

    static std::string Tail(const std::string& trace)
    {
        return trace.substr(trace.size() > 20000 ? trace.size() - 20000 : 0);
    }

    // The survivors play to the end alike: the same hashes up to the end, no failed sync check, the same executed
    // commands (the departed player's removal, command 232, among them or not alike).
    void ExpectSurvivorsAlike()
    {
        const std::vector<size_t> survivors = Survivors();
        const Hashes first = ReadHashes(m_results[survivors[0]].trace);
        const std::string commands = ReceivedCommandLines(PeerNetLog(survivors[0], "Net3"));
        EXPECT_NE(commands, "");
        for (size_t i : survivors)
        {
            SCOPED_TRACE(PeerName(i));
            const PeerResult& result = m_results[i];
            EXPECT_EQ(result.exitCode, 0) << Tail(result.trace) << "\nerror output:\n" << PeerErrors(i);
            EXPECT_EQ(result.trace.find("Check sync failed"), std::string::npos);
            const Hashes mine = ReadHashes(result.trace);
            ASSERT_FALSE(mine.regular.empty()) << Tail(result.trace);
            EXPECT_GE(mine.regular.rbegin()->first, LossTicks);
            const auto [a, b] = testsupport::SharedHashes(first, mine);
            EXPECT_EQ(testsupport::FirstDifference(a, b), "");
            EXPECT_GE(a.regular.size(), LossTicks / 100 - 2);
            // Every command one survivor executed, the others executed too, in the same order (a survivor that left
            // a little later may have executed a few more).
            const std::string mineCommands = ReceivedCommandLines(PeerNetLog(i, "Net3"));
            const size_t shared = std::min(commands.size(), mineCommands.size());
            EXPECT_EQ(testsupport::FirstDifferentLine(commands.substr(0, shared), mineCommands.substr(0, shared)), "");
            EXPECT_EQ(ReceivedCommandLines(PeerNetLog(i, "Net3"), {232}),
                      ReceivedCommandLines(PeerNetLog(survivors[0], "Net3"), {232}));
        }
    }

    size_t m_victim = 0;
    std::vector<PeerResult> m_results;
};

TEST_F(PlayerLossPeers, TheGameGoesOnAfterAClientDies)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the host's screen-message lines release a glyph texture twice at its end";
#endif
    if (!Run(3))
        return;
    ExpectSurvivorsAlike();
    for (size_t i : Survivors())
        EXPECT_EQ(m_results[i].trace.find("MigrationStarted"), std::string::npos) << PeerName(i);
}

TEST_F(PlayerLossPeers, TheSurvivorsAgreeOnANewHostAfterTheHostDies)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the host's screen-message lines release a glyph texture twice at its end";
#endif
    if (!Run(0))
        return;
    ExpectSurvivorsAlike();
    // Exactly one survivor takes over; the others name the same new host.
    size_t newHosts = 0;
    std::set<std::string> named;
    for (size_t i : Survivors())
    {
        SCOPED_TRACE(PeerName(i));
        const std::string& trace = m_results[i].trace;
        EXPECT_NE(trace.find("MigrationStarted ..."), std::string::npos) << Tail(trace);
        const bool newHost = trace.find("I'm new host ...") != std::string::npos;
        newHosts += newHost ? 1 : 0;
        const std::vector<std::string> names = TraceLinesAfter(trace, "New host : ");
        if (!newHost)
        {
            ASSERT_FALSE(names.empty()) << Tail(trace);
            named.insert(names.front());
        }
        // The new host finalizes; the others go on with its first turn.
        EXPECT_EQ(trace.find("Finalize migration") != std::string::npos, newHost);
    }
    EXPECT_EQ(newHosts, 1u);
    EXPECT_EQ(named.size(), 1u);
    // Migration latency: from the kill to each survivor's first turn after the migration.
    for (size_t i : Survivors())
    {
        const std::vector<std::string> firsts =
            TraceLinesAfter(m_results[i].trace, "First turn after the host migration at ");
        ASSERT_FALSE(firsts.empty()) << PeerName(i);
        const std::vector<std::string> began = TraceLinesAfter(m_results[i].trace, "Host migration began at ");
        ASSERT_FALSE(began.empty()) << PeerName(i);
        const uint64_t at = std::stoull(firsts.front());
        const uint64_t killed = m_results[0].killedAtMs;
        std::printf("%s: migration latency %.2f s (host loss noticed after %.2f s; link time-out %.1f s)\n",
                    PeerName(i).c_str(), static_cast<double>(at - killed) / 1000.0,
                    static_cast<double>(std::stoull(began.front()) - killed) / 1000.0,
                    platform::net::PeerSessionOptions{}.linkTimeoutMs / 1000.0);
        RecordProperty("latency_ms_" + PeerName(i), std::to_string(at - m_results[0].killedAtMs));
    }
}

} // namespace
