// The console's script runner names the engine object a module runs on from the words of its line: a side's unit
// or building by its place in the side's list, a side's player, a world's script host. Words that name no object
// print one line and run nothing.
#include "script/natives/ScriptConsoleCommands.h"

#include "objects/units/CMoveable.h"
#include "tests/objects/UnitFixture.h"
#include "tests/support/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr const char* kRunTypes = R"(
category type 5
record "Runner" size 135 @0 0x300111 @1 "RunMesh" @23 100 @99 4 4 4 4 4 4 @109 "RunAnim"
record "RunAnim" size 63 @19 1 @20 1
)";

class ScriptRunCommand : public UnitFixture
{
protected:
    void SetUp() override
    {
        UnitFixture::SetUp();
        SetUpUnits("RunMesh", 4, kRunTypes);
        m_unit = MakeUnit("Runner");
        ASSERT_NE(m_unit, nullptr);
        ASSERT_EQ(m_unit->CreatePos(20, 25, 0, 0, 0, 1), 1);
    }

    CMoveable* m_unit = nullptr;
};

// The trace lines of the runner, each without its head and the name of the module.
std::vector<std::string> RunnerLines(testsupport::TraceLogCapture& trace)
{
    const std::string head = "Script.Run: Scripts\\Probes\\Echo.kco";
    std::vector<std::string> lines;
    for (const std::string& line : trace.Lines())
    {
        if (line.rfind(head, 0) == 0)
            lines.push_back(line.substr(line.find_first_not_of(": ", head.size())));
    }
    return lines;
}

TEST_F(ScriptRunCommand, WordsThatNameNoObjectPrintOneLineAndRunNothing)
{
    ASSERT_EQ(m_player->GetNumber(), 0);
    struct Case
    {
        const char* words;
        const char* line;
    };
    const Case cases[] = {
        {"1 unit 16 0", "side 16 is outside 0..15"},
        {"unit -1 0", "side -1 is outside 0..15"},
        {"1 unit 0 999", "side 0 has no unit 999 in world 0 (1 listed)"},
        {"1 unit 0 -1", "side 0 has no unit -1 in world 0 (1 listed)"},
        {"1 building 0 0", "side 0 has no building 0 in world 0 (0 listed)"},
        {"1 player 0 4", "world 4 is outside 0..3"},
        {"1 unit 0 0 4", "world 4 is outside 0..3"},
        {"1 world 4", "world 4 is outside 0..3"},
        {"1 world 2", "world 2 has no script host"},
        {"1 player 3", "side 3 has no player in world 0"},
        {"1 squad 0", "\"squad\" names no object (world, player, platoon, unit or building)"},
        {"1 platoon 0", "side 0 makes no platoon in world 0"},
        {"1 platoon 0 4", "world 4 is outside 0..3"},
        {"1 platoon", "platoon takes P [W]"},
        {"1 unit 0", "unit takes P I [W]"},
        {"1 world 0 1", "world takes W"},
        {"1 unit 0 zero", "\"zero\" is no number"},
    };
    for (const Case& c : cases)
    {
        testsupport::TraceLogCapture trace;
        EXPECT_EQ(RunScriptCommand((std::string("Scripts\\Probes\\Echo.kco ") + c.words).c_str()), 0) << c.words;
        EXPECT_EQ(RunnerLines(trace), std::vector<std::string>{c.line}) << c.words;
    }
}

TEST_F(ScriptRunCommand, AUnitIsNamedByItsSideAndPlaceBeforeTheModuleLoads)
{
    testsupport::TraceLogCapture trace;
    // No file system holds the module here: the object is named, then the load fails.
    EXPECT_EQ(RunScriptCommand("Scripts\\Probes\\Echo.kco unit 0 0"), 0);
    EXPECT_EQ(RunnerLines(trace), (std::vector<std::string>{"runs on unit 0 0 0 at 20,25,0", "does not load"}));
}

} // namespace
