/*
 * Makes a separate helper program fail on purpose and checks the report file it leaves behind.
 * RunHelper starts crash_helper through the shell with the kind of failure as its argument and
 * turns its end into an exit status; Report then reads testhost.err below the temporary program
 * folder. Reports are appended, so a later run within a test adds to the text of the earlier ones.
 * The last test writes its report from the test process itself.
 */
#include "core/CrashReport.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace
{

std::string HelperPath()
{
    // The environment variable wins; without it the helper is expected beside the running test
    // program.
    if (const char* bin = std::getenv("TARNHELVE_BIN_DIR"))
        return std::string(bin) + "/crash_helper";
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "crash_helper").string();
}

class CrashReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.UseForProgramPaths();
        // Fixes the name of the report file; the helper inherits the variable through the
        // environment.
        setenv("TARNHELVE_COMPUTER_NAME", "testhost", 1);
    }

    // Runs the helper; answers the exit status as the shell reports it (128 + signal for a signal).
    int RunHelper(const char* what) const
    {
        // The sanitizers of the test build leave these signals to the program's own handler; no core files.
        std::string command = "ulimit -c 0; ASAN_OPTIONS=handle_segv=0:handle_sigfpe=0:handle_abort=0:"
                              "handle_sigill=0:handle_sigbus=0:detect_leaks=0 '" +
                              HelperPath() + "' " + what + " 2>/dev/null; exit $?";
        // A shell may replace itself with its last command, and a signal would then end the
        // shell's own process and give -1 below. The closing exit keeps the shell alive to report,
        // for example, 139 for signal 11.
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Report() const
    {
        auto bytes = testsupport::ReadFileBytes(m_dir / "output/testhost.err");
        return std::string(bytes.begin(), bytes.end());
    }

    static int Count(const std::string& text, const std::string& piece)
    {
        int count = 0;
        // The search resumes one character on, so overlapping finds count: a row of 67 stars would
        // hold kStars twice. Counting kStars therefore checks the length of the row as well.
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++count;
        return count;
    }

    testsupport::TempDir m_dir;
};

const std::string kStars(66, '*');
const std::string kSeparator(66, '-');

} // namespace

TEST_F(CrashReportTest, AccessViolationReportIsAppendedAcrossRuns)
{
    EXPECT_EQ(RunHelper("access"), 128 + 11);
    std::string first = Report();
    // A backward search from position 0 can match only at the very start, so this is a prefix
    // test.
    ASSERT_EQ(first.rfind(kStars + "\r\n", 0), 0u) << first;
    EXPECT_NE(first.find("crash_helper\r\n"), std::string::npos);
    EXPECT_NE(first.find(kSeparator + "\r\nUnhandled Exception\r\n  Code: c0000005\r\n"
                                      "  Description: EXCEPTION_ACCESS_VIOLATION\r\nException address: 0x"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("Registers: RAX = 0x"), std::string::npos);
    EXPECT_NE(first.find("\r\nCall stack:\r\n" + kSeparator + "\r\nModule: "), std::string::npos) << first;
    // The walk goes from the program into the C library (which started it) and names each module as it enters it.
    size_t stack = first.find("Call stack:");
    size_t program = first.find("crash_helper    Timestamp: ", stack);
    size_t library = first.find("libc.so.6    Timestamp: ", stack);
    EXPECT_NE(program, std::string::npos) << first;
    EXPECT_NE(library, std::string::npos) << first;
    EXPECT_LT(program, library);
    EXPECT_NE(first.find("Loaded modules:\r\nModule: "), std::string::npos);
    // Every line ends with CR LF.
    EXPECT_EQ(Count(first, "\n"), Count(first, "\r\n"));

    EXPECT_EQ(RunHelper("access"), 128 + 11);
    std::string both = Report();
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(Count(both, kStars), 2);
    EXPECT_EQ(Count(both, "Unhandled Exception"), 2);
}

TEST_F(CrashReportTest, DivisionStackOverflowAndAbortCodes)
{
    EXPECT_EQ(RunHelper("divide"), 128 + 8);
    std::string text = Report();
    EXPECT_NE(text.find("  Code: c0000094\r\n  Description: EXCEPTION_INT_DIVIDE_BY_ZERO\r\n"), std::string::npos)
        << text;

    // This ends with signal 11 just like the access violation, so only the code in the report
    // tells the two apart.
    EXPECT_EQ(RunHelper("overflow"), 128 + 11);
    text = Report();
    EXPECT_NE(text.find("  Code: c00000fd\r\n  Description: EXCEPTION_STACK_OVERFLOW\r\n"), std::string::npos);

    EXPECT_EQ(RunHelper("abort"), 128 + 6);
    text = Report();
    EXPECT_NE(text.find("  Code: 40000015\r\n  Description unavailable\r\n"), std::string::npos) << text;
}

TEST_F(CrashReportTest, AssertionAndPureVirtualCall)
{
    // An assertion writes its report and lets the helper go on to a normal end with status 0.
    EXPECT_EQ(RunHelper("assert"), 0);
    std::string text = Report();
    EXPECT_NE(text.find("ASSERTION FAILED\r\n  File: Helper.cpp\r\n  Line: 42\r\nvalue 7 out of range\r\n"
                        "Call stack:\r\n" +
                        kSeparator + "\r\nModule: "),
              std::string::npos)
        << text;

    EXPECT_EQ(RunHelper("purevirtual"), 128 + 6);
    text = Report();
    EXPECT_NE(text.find("ASSERTION FAILED\r\n  File: \r\n  Line: 0\r\nPure virtual function call\r\n"),
              std::string::npos)
        << text;
    // It ends the process without a second report of the abort.
    EXPECT_EQ(Count(text, "Unhandled Exception"), 0);
    // One row of stars from each of the two runs, which share a file.
    EXPECT_EQ(Count(text, kStars), 2);
}

TEST_F(CrashReportTest, ReportsGoToTheFolderGiven)
{
    // The backslash is taken as a folder separator, and the report is read back below from
    // given/sub.
    SetCrashReportFolder((m_dir / "given\\sub").c_str());
    EXPECT_EQ(GetCrashReportPath(), (m_dir / "given/sub/testhost.err").c_str());
    CrashReportPrint("%s %d\r\n", "value", 5);
    ReportAssertion("File.cpp", 3, "%s", std::string(400, 'x').c_str());
    CloseCrashReport();
    auto bytes = testsupport::ReadFileBytes(m_dir / "given/sub/testhost.err");
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("value 5\r\nASSERTION FAILED"), std::string::npos) << text;
    // Messages are cut to 259 characters.
    EXPECT_NE(text.find(std::string(259, 'x') + "\r\nCall stack:"), std::string::npos);
    // The stack walked is that of the test program, so its name stands here instead of
    // crash_helper.
    EXPECT_NE(text.find("core_tests    Timestamp: "), std::string::npos) << text;
}
