// The player-texts probe of the development data runs headless on the four-side skirmish, on side 0 (played here)
// and on side 1 (a computer side): it gives each player goals and a console line, and what it reads back, with the
// interface's lines of goals and console texts, must equal tests/app/probes/PlayerTexts.expected in two runs. Only
// side 0's section holds interface lines: the goals of a side played elsewhere change quietly and its console texts
// show nothing here.
#include "platform/Environment.h"
#include "tests/support/GameRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace playertextsprobe
{
namespace
{

constexpr const char* ProbeName = "PlayerTexts";
constexpr uint32_t ProbeTick = 30;
constexpr uint32_t Length = 40;

// The probe's sections of a trace, begin and end lines included, each line ending in LF.
std::string ProbeSections(const std::string& trace)
{
    std::istringstream lines(trace);
    std::string sections;
    bool inside = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == std::string("probe ") + ProbeName + " begin")
            inside = true;
        if (inside)
            sections += line + "\n";
        if (line == std::string("probe ") + ProbeName + " end")
            inside = false;
    }
    return sections;
}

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

    const std::string source = platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".");
    const std::string expected =
        testsupport::ReadText(source + "/tests/app/probes/" + std::string(ProbeName) + ".expected");
    ASSERT_FALSE(expected.empty());
    for (const char* run : {"a", "b"})
    {
        const std::string sections = ProbeSections(Trace(run));
        EXPECT_EQ(testsupport::FirstDifferentLine(expected, sections), "") << "run " << run << " wrote:\n" << sections;
    }
}

} // namespace
} // namespace playertextsprobe
