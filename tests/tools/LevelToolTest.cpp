#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

#include <gtest/gtest.h>

#include <string>

using toolrunner::Quote;
using toolrunner::RunCommand;
using toolrunner::Tool;

TEST(LevelTool, WritesTileSetsThatInfoDescribes)
{
    testsupport::TempDir dir;
    int status = -1;
    const std::string file = dir / "hills.dat";
    RunCommand(Quote(Tool("leveltool")) + " terrain " + Quote(file) +
                   " Hills --surfaces 0,1,2 --kind 3 --env HillEnv --guid 01234567-89ab-4cde-8f01-23456789abcd",
               status);
    ASSERT_EQ(status, 0);
    const std::string info = RunCommand(Quote(Tool("leveltool")) + " info " + Quote(file), status);
    EXPECT_EQ(status, 0);
    // Three uniform patterns, four of each of the three pairs, three trash variants.
    EXPECT_EQ(info, "kind 3\nkeys 18\nenvironment HillEnv\nguid 01234567-89ab-4cde-8f01-23456789abcd\n");
    for (const char* bad : {"--surfaces 0,8", "--surfaces 1,1", "--surfaces 1 --kind 300", "--surfaces 1 --guid x",
                            "--kind 2"})
    {
        RunCommand(Quote(Tool("leveltool")) + " terrain " + Quote(dir / "bad.dat") + " Bad " + bad + " 2>&1", status);
        EXPECT_EQ(status, 2) << bad;
    }
    testsupport::WriteFileBytes(dir / "junk.dat", {1, 2, 3});
    RunCommand(Quote(Tool("leveltool")) + " info " + Quote(dir / "junk.dat") + " 2>&1", status);
    EXPECT_NE(status, 0);
}
