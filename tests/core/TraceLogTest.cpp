/*
 * Checks where traced and debug text lands on disk and in what form. The log is shared by the
 * whole process: text traced while no file is open waits and comes out in the file opened next, so
 * one test can see lines left by another. That is why several checks search the text or look at
 * its end, and why a test that opens the log closes it again. What a fresh process does is checked
 * by running a helper program.
 */
#include "core/TraceLog.h"

#include "core/CSWDFileSystem.h"
#include "core/CTimerTable.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{

std::string ReadText(const std::string& path)
{
    auto bytes = testsupport::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string TraceHelperPath()
{
    // The environment variable wins; without it the helper is looked for beside the running test
    // executable, which Linux exposes through /proc/self/exe.
    if (const char* bin = std::getenv("TARNHELVE_BIN_DIR"))
        return std::string(bin) + "/trace_helper";
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trace_helper").string();
}

} // namespace

TEST(TraceLog, WritesCrLfAndKeepsEarlierLinesUntilOpened)
{
    testsupport::TempDir dir;
    // Lines earlier tests left waiting go to a file of their own, so a full waiting buffer cannot cut ours.
    std::filesystem::create_directories(dir.Path() / "Earlier");
    OpenTraceLog((dir.Path().string() + "\\Earlier\\").c_str());
    CloseTraceLog();
    // No file is open here, so this line has to wait and then come first in Out, ahead of "a".
    TraceLog("early %d\n", 1);
    // An older run's file is replaced.
    std::filesystem::create_directories(dir.Path() / "Out");
    testsupport::WriteFileBytes(dir / "Out/testhost-Trace.txt", {'o', 'l', 'd'});
    OpenTraceLog((dir.Path().string() + "\\Out\\").c_str());
    TraceLogText("a\n");
    TraceLog("%s=%d\n", "x", 5);
    const std::string first = ReadText(dir / "Out/testhost-Trace.txt");
    // Each "\n" is stored as "\r\n", in plain text as well as in formatted text. The file is read
    // while the log is still open, so a line must have reached it by the time the call returns.
    EXPECT_TRUE(first.ends_with("early 1\r\na\r\nx=5\r\n")) << first;
    EXPECT_EQ(first.find("old"), std::string::npos);
    // The folder went in with backslashes and comes back with forward slashes and one closing
    // slash.
    EXPECT_EQ(GetLogFolder(), dir.Path().string() + "/Out/");

    // Opening the same file again keeps it; another folder starts a new file.
    OpenTraceLog((dir.Path() / "Out").c_str());
    TraceLogText("b");
    EXPECT_EQ(ReadText(dir / "Out/testhost-Trace.txt"), first + "b");
    OpenTraceLog((dir.Path() / "Other" / "Deeper").c_str());
    TraceLogText("a\n");
    auto bytes = testsupport::ReadFileBytes(dir / "Other/Deeper/testhost-Trace.txt");
    // The test never creates Other or Deeper, so the log has to make both. Three bytes exactly
    // also show that nothing from the previous file is carried over.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x61, 0x0D, 0x0A}));
    CloseTraceLog();
}

TEST(TraceLog, OutOfMemoryLinesReachTheTrace)
{
    testsupport::TempDir dir;
    OpenTraceLog(dir.Path().c_str());
    ReportOutOfMemory(12345);
    EXPECT_TRUE(ReadText(dir / "testhost-Trace.txt").ends_with("new error; size: 12345\r\n"));
    CloseTraceLog();
}

TEST(DebugPrint, WritesToTheDebugFileUnlessQuiet)
{
    testsupport::TempDir dir;
    OpenTraceLog(dir.Path().c_str());
    DebugPrint("one %d\n", 1);
    // The flag is global and outlasts the test, so it is set back to 0 below; otherwise later
    // DebugPrint calls in this process would be dropped. OutputDebugText writes whatever the flag
    // says.
    DebugPrintQuiet = 1;
    DebugPrint("silenced\n");
    OutputDebugText("raw\n");
    DebugPrintQuiet = 0;
    // Unlike the trace, the debug file keeps a bare "\n".
    EXPECT_EQ(ReadText(dir / "testhost-Debug.txt"), "one 1\nraw\n");
    CloseTraceLog();
}

// The debug file follows the log folder: lines after another folder was chosen go to a file there.
TEST(DebugPrint, LinesGoToTheFolderChosenLast)
{
    testsupport::TempDir first;
    testsupport::TempDir second;
    OpenTraceLog(first.Path().c_str());
    DebugPrint("first\n");
    CloseTraceLog();
    OpenTraceLog(second.Path().c_str());
    DebugPrint("second\n");
    CloseTraceLog();
    EXPECT_EQ(ReadText(first / "testhost-Debug.txt"), "first\n");
    EXPECT_EQ(ReadText(second / "testhost-Debug.txt"), "second\n");
}

TEST(TraceLog, ProgramsWithoutAFolderWriteToTheOutputFolderAndEachRunStartsAfresh)
{
    testsupport::TempDir dir;
    dir.UseForProgramPaths();
    const std::string trace = (dir.Path() / "output" / "testhost-Trace.txt").string();
    // The quotes keep a path with spaces in one piece for the shell. Two arguments give two lines,
    // and 0 means that the helper was found and ended normally.
    ASSERT_EQ(std::system(("'" + TraceHelperPath() + "' first run").c_str()), 0);
    EXPECT_EQ(ReadText(trace), "first\r\nrun\r\n");
    ASSERT_EQ(std::system(("'" + TraceHelperPath() + "' second").c_str()), 0);
    // A new process replaces the file, whereas opening the same folder twice within one process
    // goes on appending.
    EXPECT_EQ(ReadText(trace), "second\r\n");
    // A program that traces nothing leaves no file.
    std::filesystem::remove(trace);
    ASSERT_EQ(std::system(("'" + TraceHelperPath() + "'").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(trace));
}

TEST(TraceLog, LinesFromSeveralThreadsStayWhole)
{
    testsupport::TempDir dir;
    OpenTraceLog(dir.Path().c_str());
    // Static, so that the lambda can use it without a capture and both threads pass the same
    // counter.
    static uint64_t timer = 0;
    auto work = [](char letter)
    {
        for (int i = 0; i < 200; ++i)
        {
            CTimerScope scope(timer);
            // 300 letters and "\r\n" make 302 bytes, the step used to walk the file below.
            TraceLog("%s\n", std::string(300, letter).c_str());
        }
    };
    std::thread a(work, 'a');
    std::thread b(work, 'b');
    a.join();
    b.join();
    CloseTraceLog();
    std::string text = ReadText(dir / "testhost-Trace.txt");
    // Lines traced while no file was open (by earlier tests of the same process) come first.
    const size_t first = std::min(text.find(std::string(300, 'a')), text.find(std::string(300, 'b')));
    ASSERT_NE(first, std::string::npos);
    // Dropping what came before puts the first line at offset 0, so every later line must start at
    // a multiple of 302.
    text.erase(0, first);
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); at += 302, ++lines)
    {
        ASSERT_LE(at + 302, text.size());
        // The first letter decides what the rest must be, so either thread may come next, but a
        // line mixing both letters fails.
        EXPECT_EQ(text.substr(at, 302), std::string(300, text[at]) + "\r\n") << "line " << lines;
    }
    EXPECT_EQ(lines, 400u);
}

TEST(TraceLog, LinesBeforeTheFolderIsChosenGoToTheFolderFinallyChosen)
{
    testsupport::TempDir dir;
    // Makes sure that no file is open, so that the early line really waits.
    CloseTraceLog();
    TraceLog("early line\n");
    // The file system learns a folder from the settings first; the command line then names another.
    CSWDFileSystem fileSystem;
    fileSystem.SetOutputFolder((dir.Path() / "settings").c_str());
    fileSystem.SetOutputFolder((dir.Path() / "chosen").c_str());
    OpenTraceLog(fileSystem.GetOutputFolder());
    TraceLog("later line\n");
    CloseTraceLog();
    // The two lines must be neighbours and in order; a search is used because lines left by
    // earlier tests may stand before them.
    EXPECT_NE(ReadText(dir / "chosen/testhost-Trace.txt").find("early line\r\nlater line\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "settings/testhost-Trace.txt"));
}
