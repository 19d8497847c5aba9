// The merchant probe of the development data runs headless on side 0 of the four-side skirmish, twice: the first
// run creates a shop unit, stocks it and sets its modifiers and parameters, the second reads them back and empties
// the stock. Its sections must equal tests/app/probes/Shop.expected in two runs saved and loaded between the probe's
// runs (the stock and the modifiers come through the save) and in a run loaded from a save made before both.
#include "tests/support/GameRuns.h"
#include "tests/support/ProbeSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace shopprobe
{
namespace
{

using testsupport::ExpectProbeSectionsAsFiled;
using testsupport::FirstDifference;
using testsupport::ProbeRunLine;
using testsupport::ReadHashes;

constexpr const char* ProbeName = "Shop";
constexpr uint32_t FirstRun = 30;
constexpr uint32_t SecondRun = 50;
constexpr uint32_t End = 60;

class ShopProbe : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(ShopProbe, SectionsEqualTheFileAndTheShopComesThroughASave)
{
    const std::string start = testsupport::UnpacedStart("Skirmish4", 1234) + "Game.HashEvery 10\n";
    const std::string first = ProbeRunLine(FirstRun, ProbeName, "player 0");
    const std::string second = ProbeRunLine(SecondRun, ProbeName, "player 0");
    const std::string quit = "Game.AtTick +" + std::to_string(End) + " Game.Quit\n";
    const std::string between = start + first + "Game.SaveAt +40 shop\nGame.LoadAndGo shop\n" + second + quit;
    const std::string before = start + "Game.SaveAt +20 early\nGame.LoadAndGo early\n" + first + second + quit;
    ASSERT_TRUE(RunAll({{"a", between, ""}, {"b", between, ""}, {"c", before, ""}}));

    ASSERT_FALSE(testsupport::ExpectedProbeSections(ProbeName).empty());
    for (const char* run : {"a", "b", "c"})
        ExpectProbeSectionsAsFiled(Trace(run), ProbeName, run);
    EXPECT_EQ(FirstDifference(ReadHashes(Trace("a")), ReadHashes(Trace("b"))), "");
}

} // namespace
} // namespace shopprobe
