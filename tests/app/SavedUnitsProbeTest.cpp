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
    const std::string start = "Game.StartMission Skirmish4 0 1234\nGame.Unpaced 1\nGame.HashEvery 10\n";
    const std::string probe = "Game.AtTick +30 Script.Run Scripts\\Probes\\SavedUnits.kco 1 player 0\n";
    const std::string carried = start + probe +
                                "Game.SaveAt +40 carried\nGame.LoadAndGo carried\n"
                                "Game.AtTick +50 Game.RestoreUnits 0 9 40 40\nGame.AtTick +60 Game.Quit\n";
    const std::string loadedFirst =
        start + "Game.SaveAt +20 early\nGame.LoadAndGo early\n" + probe + "Game.AtTick +40 Game.Quit\n";
    ASSERT_TRUE(RunAll({{"a", carried, ""}, {"b", carried, ""}, {"c", loadedFirst, ""}}));

    const std::string expected = testsupport::ExpectedProbeSections(ProbeName);
    ASSERT_FALSE(expected.empty());
    for (const char* run : {"a", "b", "c"})
    {
        const std::string sections = testsupport::ProbeSections(Trace(run), ProbeName);
        EXPECT_EQ(testsupport::FirstDifferentLine(expected, sections), "") << "run " << run << " wrote:\n" << sections;
    }
    EXPECT_EQ(testsupport::FirstDifference(testsupport::ReadHashes(Trace("a")), testsupport::ReadHashes(Trace("b"))),
              "");
    for (const char* run : {"a", "b"})
        EXPECT_NE(Trace(run).find("Game.RestoreUnits: side 0 restored 3 units of buffer 9"), std::string::npos)
            << Trace(run);
}

} // namespace
} // namespace savedunitsprobe
