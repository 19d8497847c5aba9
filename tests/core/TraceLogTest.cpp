#include "core/TraceLog.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

std::string ReadText(const std::string& path)
{
    auto bytes = testsupport::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string TraceHelperPath()
{
    if (const char* bin = std::getenv("TARNHELVE_BIN_DIR"))
        return std::string(bin) + "/trace_helper";
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trace_helper").string();
}

} // namespace

TEST(TraceLog, WritesCrLfAndKeepsEarlierLinesUntilOpened)
{
    testsupport::TempDir dir;
    CloseTraceLog();
    TraceLog("early %d\n", 1);
    // An older run's file is replaced.
    std::filesystem::create_directories(dir.Path() / "Out");
    testsupport::WriteFileBytes(dir / "Out/testhost-Trace.txt", {'o', 'l', 'd'});
    OpenTraceLog((dir.Path().string() + "\\Out\\").c_str());
    TraceLogText("a\n");
    TraceLog("%s=%d\n", "x", 5);
    EXPECT_EQ(ReadText(dir / "Out/testhost-Trace.txt"), "early 1\r\na\r\nx=5\r\n");
    EXPECT_EQ(GetLogFolder(), dir.Path().string() + "/Out/");

    // Opening the same file again keeps it; another folder starts a new file.
    OpenTraceLog((dir.Path() / "Out").c_str());
    TraceLogText("b");
    EXPECT_EQ(ReadText(dir / "Out/testhost-Trace.txt"), "early 1\r\na\r\nx=5\r\nb");
    OpenTraceLog((dir.Path() / "Other" / "Deeper").c_str());
    TraceLogText("a\n");
    auto bytes = testsupport::ReadFileBytes(dir / "Other/Deeper/testhost-Trace.txt");
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x61, 0x0D, 0x0A}));
    CloseTraceLog();
}

TEST(TraceLog, OutOfMemoryLinesReachTheTrace)
{
    testsupport::TempDir dir;
    OpenTraceLog(dir.Path().c_str());
    ReportOutOfMemory(12345);
    EXPECT_EQ(ReadText(dir / "testhost-Trace.txt"), "new error; size: 12345\r\n");
    CloseTraceLog();
}

TEST(DebugPrint, WritesToTheDebugFileUnlessQuiet)
{
    testsupport::TempDir dir;
    OpenTraceLog(dir.Path().c_str());
    DebugPrint("one %d\n", 1);
    DebugPrintQuiet = 1;
    DebugPrint("silenced\n");
    OutputDebugText("raw\n");
    DebugPrintQuiet = 0;
    EXPECT_EQ(ReadText(dir / "testhost-Debug.txt"), "one 1\nraw\n");
    CloseTraceLog();
}

TEST(TraceLog, ProgramsWithoutAFolderWriteToTheOutputFolderAndEachRunStartsAfresh)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    const std::string trace = (dir.Path() / "output" / "testhost-Trace.txt").string();
    ASSERT_EQ(std::system(("'" + TraceHelperPath() + "' first run").c_str()), 0);
    EXPECT_EQ(ReadText(trace), "first\r\nrun\r\n");
    ASSERT_EQ(std::system(("'" + TraceHelperPath() + "' second").c_str()), 0);
    EXPECT_EQ(ReadText(trace), "second\r\n");
    // A program that traces nothing leaves no file.
    std::filesystem::remove(trace);
    ASSERT_EQ(std::system(("'" + TraceHelperPath() + "'").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(trace));
}
