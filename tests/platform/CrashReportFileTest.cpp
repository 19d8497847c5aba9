/*
 * Checks the parts of crash reporting that can be tried without a crash: text built in a fixed
 * buffer, times, the report file and the mapping from signals to exception codes. The report file
 * is driven through static functions that share one path and one open state across the process.
 * The file test therefore closes it and sets an empty path at the end, after which writes go
 * nowhere. It then reads the file back and judges the layout from its bytes.
 */
#include "platform/CrashReportFile.h"

#include "platform/CrashHandler.h"
#include "platform/SafeText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>

using platform::CrashHandler;
using platform::CrashReportFile;
using platform::SafeText;

TEST(CrashReportFile, TimesInTheLibraryForm)
{
    struct Case
    {
        int64_t seconds;
        const char* text;
    };
    // Times are in UTC and the day is padded with a space. The second -1 belongs to the day
    // before, so the division into days must round down. The year 2000 has a Feb 29 because 400
    // divides it; a calendar that gave 2100 one too would print Feb 29 in the last case.
    const Case cases[] = {
        {0, "Thu Jan  1 00:00:00 1970"},          {-1, "Wed Dec 31 23:59:59 1969"},
        {951782400, "Tue Feb 29 00:00:00 2000"},  {1797146585, "Sun Dec 13 07:23:05 2026"},
        {4107628799, "Mon Mar  1 23:59:59 2100"}, // 2100 is no leap year
    };
    for (const Case& c : cases)
    {
        SafeText text;
        CrashReportFile::FormatTime(c.seconds, text);
        EXPECT_STREQ(text.Data(), c.text) << c.seconds;
    }
}

TEST(CrashReportFile, SafeTextNumbersAndLimit)
{
    SafeText text;
    // Without a width the hex digits are lower case and unpadded; with 8 and true they are upper
    // case and filled with zeros. The 7 is padded to three places, which with the separator puts
    // three spaces before it.
    text.AppendHex(0xc0000005).AppendChar(' ').AppendHex(0x1A, 8, true).AppendChar(' ');
    text.AppendDecimal(-42).AppendChar(' ').AppendDecimal(7, 3, ' ');
    EXPECT_STREQ(text.Data(), "c0000005 0000001A -42   7");
    // Far more than the buffer holds. What does not fit is dropped, and the length stops at the
    // capacity.
    for (int i = 0; i < 2000; ++i)
        text.Append("x");
    EXPECT_EQ(text.Length(), SafeText::kCapacity);
}

TEST(CrashReportFile, HeaderOncePerOpeningAndAssertionLayout)
{
    testsupport::TempDir dir;
    // The test does not make the folder "out", so writing the report has to create it.
    std::string path = dir / "out/testhost.err";
    CrashReportFile::PrepareHeader();
    CrashReportFile::SetPath(path.c_str());
    CrashReportFile::WriteAssertion("Thing.cpp", 12, "it broke", nullptr);
    CrashReportFile::Write("more\r\n");
    CrashReportFile::Close();
    CrashReportFile::Write("again\r\n");
    CrashReportFile::SetPath("");
    // Must not reach the earlier file either, although that was the last path in use.
    CrashReportFile::Write("nowhere\r\n");

    auto bytes = testsupport::ReadFileBytes(path);
    std::string text(bytes.begin(), bytes.end());
    std::string stars(66, '*');
    // A search backwards from position 0 can match only there, so this tests how the text begins.
    ASSERT_EQ(text.rfind(stars + "\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("platform_tests\r\n"), std::string::npos);
    // One joined string, so the lines must follow each other in this order with nothing between
    // them.
    EXPECT_NE(text.find("ASSERTION FAILED\r\n  File: Thing.cpp\r\n  Line: 12\r\nit broke\r\nCall stack:\r\n" +
                        std::string(CrashReportFile::kSeparator) + "Module: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("more\r\n"), std::string::npos);
    // Closing and writing again starts the next opening with its own header.
    EXPECT_NE(text.find(stars, 1), std::string::npos);
    EXPECT_EQ(text.find("nowhere"), std::string::npos);
    // The seven characters of the last write end the file, so the second header stands before them
    // and the first opening's text was kept.
    EXPECT_EQ(text.substr(text.size() - 7), "again\r\n");
}

TEST(CrashHandler, SignalsMapToTheReportedCodes)
{
    struct Case
    {
        int signal;
        int code;
        // Turns a segmentation fault into a stack overflow, as the second case shows.
        bool nearStack;
        uint32_t expected;
        // Null where the code has no name, as for SIGABRT.
        const char* name;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGSEGV, SEGV_ACCERR, true, 0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
        {SIGFPE, FPE_INTDIV, false, 0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, false, 0xC0000095, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, false, 0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTINV, false, 0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGILL, ILL_ILLOPC, false, 0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, false, 0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGBUS, BUS_ADRALN, false, 0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_ADRERR, false, 0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
        {SIGTRAP, TRAP_BRKPT, false, 0x80000003, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, TRAP_TRACE, false, 0x80000004, "EXCEPTION_SINGLE_STEP"},
        {SIGABRT, SI_TKILL, false, 0x40000015, nullptr},
    };
    for (const Case& c : cases)
    {
        uint32_t code = CrashHandler::ExceptionCode(c.signal, c.code, c.nearStack);
        EXPECT_EQ(code, c.expected) << c.signal << " " << c.code;
        const char* name = CrashHandler::ExceptionName(code);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
}
