// The player probe of spying, statistics, map signs, air strikes, groups and updates runs headless on the four-side
// skirmish, on side 0, twice: the first run asks its questions and orders a strike on a factory of side 1, the
// second traces the factory's hit points once the bombs have fallen. Its sections must equal
// tests/app/probes/PlayerMisc.expected in two runs, across a save and a load, and on two network peers (where side 0
// is played by one peer only), whose state hashes must agree: the signs and the strike change every peer alike.
#include "tests/support/PeerHarness.h"
#include "tests/support/ProbeSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace playermiscprobe
{
namespace
{

using testsupport::ExpectHashesAgreeAcrossASave;
using testsupport::ExpectProbeSectionsAsFiled;
using testsupport::ProbeRunLine;
using testsupport::UnpacedStart;

constexpr const char* ProbeName = "PlayerMisc";
constexpr const char* Mission = "Skirmish4";
constexpr uint32_t Seed = 1234;
// The save of the third run falls before the first probe run; the bombs fall within StrikeTicks after it.
constexpr uint32_t SaveTick = 20;
constexpr uint32_t ProbeTick = 30;
constexpr uint32_t StrikeTicks = 60;
constexpr uint32_t Length = ProbeTick + StrikeTicks + 10;
constexpr uint32_t HashPeriod = 10;

// side 1 puts up a factory, side 0 strikes it, and side 1 reads the factory's hit points once the bombs have fallen.
std::string Ending()
{
    const auto run = [](uint32_t tick, const char* side)
    {
        return ProbeRunLine(tick, ProbeName, std::string("player ") + side);
    };
    return "Game.HashEvery " + std::to_string(HashPeriod) + "\n" + run(ProbeTick, "1") + run(ProbeTick + 1, "0") +
           run(ProbeTick + StrikeTicks, "1") + "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
}

class PlayerMiscProbe : public ::testing::Test, protected testsupport::PeerHarness
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(PlayerMiscProbe, SectionsEqualTheirFileTwiceAndAcrossASaveAndALoad)
{
    const std::string start = UnpacedStart(Mission, Seed);
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(SaveTick) + " misc\nGame.LoadAndGo misc\n";
    ASSERT_TRUE(
        RunAll({{"a", start + Ending(), ""}, {"b", start + Ending(), ""}, {"c", start + saveAndLoad + Ending(), ""}}));

    for (const char* run : {"a", "b", "c"})
        ExpectProbeSectionsAsFiled(Trace(run), ProbeName, run);
    ExpectHashesAgreeAcrossASave(Trace("a"), Trace("b"), Trace("c"), Length / HashPeriod - 1);
}

TEST_F(PlayerMiscProbe, TwoPeersInLockStepWriteTheSameSectionsAndHashes)
{
    SNetworkGame game;
    game.mission = Mission;
    game.seed = Seed;
    game.startLines = "Game.AtTick +2 Game.Rate 150\n";
    if (!PlayPeersOrSkip(game, [](size_t) { return Ending(); }))
        return;
    ExpectProbeSectionsAsFiled(PeerTrace(0), ProbeName, "peer0");
    ExpectProbeSectionsAsFiled(PeerTrace(1), ProbeName, "peer1");
}

} // namespace
} // namespace playermiscprobe
