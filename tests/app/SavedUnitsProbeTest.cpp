// The saved-units probe of the development data runs headless on side 0 of the four-side skirmish: its section must
// equal tests/app/probes/SavedUnits.expected in two runs and in a run loaded from a save made before it, and the
// buffers it filled must come through a save made after it: the moved buffer still restores its three Bowmen.
#include "tests/support/GameRuns.h"
#include "tests/support/ProbeSections.h"

#include <gtest/gtest.h>

#include <string>

namespace savedunitsprobe
{
namespace
{

constexpr const char* ProbeName = "SavedUnits";

class SavedUnitsProbe : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(SavedUnitsProbe, SectionsEqualTheFileAndTheBuffersComeThroughASave)
{
    const std::string start = testsupport::UnpacedStart("Skirmish4", 1234) + "Game.HashEvery 10\n";
    const std::string probe = testsupport::ProbeRunLine(30, ProbeName, "player 0");
    const std::string carried = start + probe +
                                "Game.SaveAt +40 carried\nGame.LoadAndGo carried\n"
                                "Game.AtTick +50 Game.RestoreUnits 0 9 40 40\nGame.AtTick +60 Game.Quit\n";
    const std::string loadedFirst =
        start + "Game.SaveAt +20 early\nGame.LoadAndGo early\n" + probe + "Game.AtTick +40 Game.Quit\n";
    ASSERT_TRUE(RunAll({{"a", carried, ""}, {"b", carried, ""}, {"c", loadedFirst, ""}}));

    ASSERT_FALSE(testsupport::ExpectedProbeSections(ProbeName).empty());
    for (const char* run : {"a", "b", "c"})
        testsupport::ExpectProbeSectionsAsFiled(Trace(run), ProbeName, run);
    EXPECT_EQ(testsupport::FirstDifference(testsupport::ReadHashes(Trace("a")), testsupport::ReadHashes(Trace("b"))),
              "");
    for (const char* run : {"a", "b"})
        EXPECT_NE(Trace(run).find("Game.RestoreUnits: side 0 restored 3 units of buffer 9"), std::string::npos)
            << Trace(run);
}

} // namespace
} // namespace savedunitsprobe
