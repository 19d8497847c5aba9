// The scene probe of the development data runs headless on the four-side skirmish, on side 0 (played here): it stores,
// places, reads and restores the camera, draws letterbox bars, defines, records and plays a talk. What it writes, with
// the interface's lines among them, must equal tests/app/probes/Interface.expected in two runs.
#include "tests/support/GameRuns.h"
#include "tests/support/ProbeSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace interfaceprobe
{
namespace
{

constexpr const char* ProbeName = "Interface";
constexpr uint32_t ProbeTick = 30;
constexpr uint32_t Length = 40;

class InterfaceProbe : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(InterfaceProbe, SectionsEqualTheirFileTwice)
{
    const std::string script = "Game.StartMission Skirmish4 0 1234\nGame.Unpaced 1\nGame.AtTick +" +
                               std::to_string(ProbeTick) + " Script.Run Scripts\\Probes\\" + ProbeName +
                               ".kco 1 player 0\nGame.AtTick +" + std::to_string(Length) + " Game.Quit\n";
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
} // namespace interfaceprobe
