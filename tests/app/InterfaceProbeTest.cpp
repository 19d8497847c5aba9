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
    const std::string script = testsupport::UnpacedStart("Skirmish4", 1234) +
                               testsupport::ProbeRunLine(ProbeTick, ProbeName, "player 0") + "Game.AtTick +" +
                               std::to_string(Length) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"a", script, ""}, {"b", script, ""}}));

    ASSERT_FALSE(testsupport::ExpectedProbeSections(ProbeName).empty());
    for (const char* run : {"a", "b"})
        testsupport::ExpectProbeSectionsAsFiled(Trace(run), ProbeName, run);
}

} // namespace
} // namespace interfaceprobe
