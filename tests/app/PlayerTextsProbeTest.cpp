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
    std::string script = testsupport::UnpacedStart("Skirmish4", 1234);
    for (const char* object : {"player 0", "player 1"})
        script += testsupport::ProbeRunLine(ProbeTick, ProbeName, object);
    script += "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"a", script, ""}, {"b", script, ""}}));

    ASSERT_FALSE(testsupport::ExpectedProbeSections(ProbeName).empty());
    for (const char* run : {"a", "b"})
        testsupport::ExpectProbeSectionsAsFiled(Trace(run), ProbeName, run);
}

} // namespace
} // namespace playertextsprobe
