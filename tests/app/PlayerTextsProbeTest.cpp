// The player-texts probe of the development data runs headless on the four-side skirmish, on side 0 (played here)
// and on side 1 (a computer side): it gives each player goals and a console line, and what it reads back, with the
// interface's lines of goals and console texts, must equal tests/app/probes/PlayerTexts.expected in two runs. Only
// side 0's section holds interface lines: the goals of a side played elsewhere change quietly and its console texts
// show nothing here.
#include "tests/support/GameRuns.h"
#include "tests/support/ProbeSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace playertextsprobe
{
namespace
{

constexpr const char* ProbeName = "PlayerTexts";
constexpr uint32_t ProbeTick = 30;
constexpr uint32_t Length = 40;

class PlayerTextsProbe : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(PlayerTextsProbe, SectionsAndConsoleTextsEqualTheirFileTwice)
{
    std::string script = "Game.StartMission Skirmish4 0 1234\nGame.Unpaced 1\n";
    for (const char* object : {"player 0", "player 1"})
        script += "Game.AtTick +" + std::to_string(ProbeTick) + " Script.Run Scripts\\Probes\\" + ProbeName +
                  ".kco 1 " + object + "\n";
    script += "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"a", script, ""}, {"b", script, ""}}));

    const std::string expected = testsupport::ExpectedProbeSections(ProbeName);
    ASSERT_FALSE(expected.empty());
    for (const char* run : {"a", "b"})
    {
        const std::string sections = testsupport::ProbeSections(Trace(run), ProbeName);
        EXPECT_EQ(testsupport::FirstDifferentLine(expected, sections), "") << "run " << run << " wrote:\n" << sections;
    }
}

} // namespace
} // namespace playertextsprobe
