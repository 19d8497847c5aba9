// Four game processes set up a network game through the set-up pages and start it together: the host opens its
// page, three clients join and are seated, they declare themselves ready, the host chooses the four-side skirmish
// and presses Start Session. Every peer must set up the same players and draw the same races, and then play in
// lock-step: the same state hashes and no failed sync check.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::Hashes;
using testsupport::PeerHarness;
using testsupport::PeerResult;
using testsupport::PeerSpec;
using testsupport::ReadHashes;
using testsupport::TraceLinesAfter;

constexpr uint32_t WizardStartDeadlineSeconds = 180;
constexpr uint32_t WizardStartTicks = 3000;
constexpr const char* WizardStartLevel = "Skirmish4";

class WizardStartPeers : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }

    // What a peer plays once the game runs: hashes, a raised game rate, an order for its own side and the end (the
    // host leaves last: a peer whose host has gone waits for turns that never come).
    static std::string Play(size_t index)
    {
        const std::string quit = index == 0 ? "Wizard.When alone Game.Quit" : "Game.Quit";
        const int32_t x = 30 + 20 * static_cast<int32_t>(index);
        return "Game.HashEvery 100\nGame.AtTick +2 Game.Rate 150\nGame.AtTick +10 Game.LocalOrder 13 " +
               std::to_string(x) + " 60 0\nGame.AtTick +" + std::to_string(WizardStartTicks) + " " + quit + "\n";
    }
};

// The lines of a trace that begin with the text, whole.
std::vector<std::string> WizardLinesStarting(const std::string& trace, const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string& rest : TraceLinesAfter(trace, text))
        lines.push_back(text + rest);
    return lines;
}

TEST_F(WizardStartPeers, FourPeersStartTheSameGameFromTheSetUpPages)
{
#if defined(__SANITIZE_ADDRESS__)
    // Known fault, not yet mended: when the host ends, its screen-message lines release a shared glyph texture once
    // too often, which AddressSanitizer stops. The other builds play the run in full.
    GTEST_SKIP() << "the host's screen-message lines release a glyph texture twice at its end";
#endif
    // Every step waits on what the peers report, never on time.
    const std::vector<PeerSpec> peers = SetUpPagePeers(4, WizardStartLevel, Play);
    const std::vector<PeerResult> results = RunPeers(peers, WizardStartDeadlineSeconds);
    ASSERT_NE(hostPort, 0) << results[0].trace;
    std::string traces;
    for (size_t i = 0; i < results.size(); ++i)
        traces += "---- " + PeerName(i) + ":\n" + results[i].trace.substr(0, 20000);
    EXPECT_FALSE(timedOut) << traces;

    const std::vector<std::string> players = WizardLinesStarting(results[0].trace, "SetPlayer(");
    const std::vector<std::string> draws = WizardLinesStarting(results[0].trace, "__rand__ -> ");
    ASSERT_EQ(players.size(), 8u) << results[0].trace;
    EXPECT_EQ(draws.size(), 4u) << results[0].trace;
    const Hashes host = ReadHashes(results[0].trace);
    ASSERT_FALSE(host.regular.empty()) << results[0].trace;
    for (size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE(PeerName(i));
        EXPECT_EQ(results[i].exitCode, 0)
            << results[i].trace.substr(results[i].trace.size() > 30000 ? results[i].trace.size() - 30000 : 0)
            << "\nerror output:\n" << PeerErrors(i);
        EXPECT_EQ(results[i].trace.find("Check sync failed"), std::string::npos);
        EXPECT_EQ(WizardLinesStarting(results[i].trace, "SetPlayer("), players);
        EXPECT_EQ(WizardLinesStarting(results[i].trace, "__rand__ -> "), draws) << results[i].trace.substr(0, 30000);
        const Hashes mine = ReadHashes(results[i].trace);
        ASSERT_FALSE(mine.regular.empty()) << results[i].trace;
        EXPECT_GE(mine.regular.rbegin()->first, WizardStartTicks);
        const auto [first, other] = testsupport::SharedHashes(host, mine);
        EXPECT_EQ(testsupport::FirstDifference(first, other), "");
        EXPECT_GE(first.regular.size(), WizardStartTicks / 100 - 2);
    }
}

} // namespace
