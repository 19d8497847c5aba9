/*
 * Feeds lines to CConsole::ExecuteLine and checks its result, the printed text and the variables
 * and calls behind the entries. The second argument puts the line into the history, the third
 * turns on echo of results, and the fourth, when true, limits the line to entries marked for
 * scripts. Scripts come from the fixture's files, and TakeOutput returns what was printed since
 * its last call. The later tests cover script limits, the stored history and the masking of secret
 * words.
 */
#include "core/CConsole.h"

#include "core/ConsoleBuiltins.h"
#include "core/DebugPrint.h"
#include "core/TraceLog.h"
#include "platform/Termination.h"
#include "tests/core/ConsoleFixture.h"
#include "tests/support/MemoryHistoryStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace
{

// The entries read and write these through their addresses. They outlive each fixture, so SetUp
// resets them or one test would see the values of another.
int32_t s_int = 0;
int32_t s_five = 0;
uint32_t s_dword = 0;
uint32_t s_bits = 0;
float s_float = 0.0f;
int32_t s_voidCalls = 0;
std::vector<std::string> s_texts;

void CountCall()
{
    ++s_voidCalls;
}

int32_t AddOne(int32_t value)
{
    return value + 1;
}

int32_t Record(const char* text)
{
    s_texts.emplace_back(text);
    return 1;
}

int32_t AnswerUser(int32_t user, const char* text)
{
    s_texts.emplace_back(text);
    return user;
}

float Half(float value)
{
    return value / 2;
}

class ConsoleLines : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        s_int = s_five = 0;
        s_dword = s_bits = 0;
        s_float = 0.0f;
        s_voidCalls = 0;
        s_texts.clear();
        RegisterConsoleBuiltins(console);
        RegisterConsoleVar(CConsoleVar().InitInt("Test.Int", &s_int).SetRange(0, 100).AllowInScripts());
        // Registering does not store the default: s_five stays 0 until the name is entered without
        // a value, which assigns 5.
        RegisterConsoleVar(CConsoleVar().InitInt("Test.Five", &s_five).SetDefault(5));
        RegisterConsoleVar(CConsoleVar().InitDword("Test.Dword", &s_dword));
        // With a bit mask the entry takes and shows only 0 or 1, where 1 means that bit 4 of
        // s_bits is set.
        RegisterConsoleVar(CConsoleVar().InitDword("Test.Bits", &s_bits).SetBitMask(4));
        RegisterConsoleVar(CConsoleVar().InitFloat("Test.Float", &s_float).SetRange(-1.0f, 1.0f));
        RegisterConsoleVar(CConsoleVar().InitCommandRetIntInt("Test.Add", AddOne).SetRange(0, 1000));
        RegisterConsoleVar(CConsoleVar().InitCommand("Test.Void", CountCall).AllowInScripts());
        RegisterConsoleVar(CConsoleVar().InitCommandRetIntStr("Test.Echo", Record).AllowInScripts());
        RegisterConsoleVar(CConsoleVar().InitCommandRetIntStr2("Test.User%i", AnswerUser, 7));
        RegisterConsoleVar(CConsoleVar().InitCommandRetFloatFloat("Test.Half", Half));
    }
};

} // namespace

TEST_F(ConsoleLines, FormsResultsAndMessages)
{
    struct Case
    {
        const char* line;
        int echo;
        int32_t result;
        const char* output;
    };
    // The cases share one console and run in order, so the bare Test.Int shows the 16 set by the
    // line before it. A variable refuses parentheses and a command refuses the equals sign. Range
    // errors and missing arguments are printed even with echo off, whereas an unknown name is
    // reported only with echo on.
    const Case cases[] = {
        {"Test.Int 42", 1, 1, "Test.Int = 42\n"},
        {"Test.Int=43", 1, 1, "Test.Int = 43\n"},
        {"  test.int =  44  ", 1, 1, "Test.Int = 44\n"},
        {"Test.Int\t0x10", 1, 1, "Test.Int = 16\n"},
        {"Test.Int", 1, 1, "Test.Int = 16\n"},
        {"Test.Int (5)", 1, 0, "Bad arguments\n"},
        {"Test.Int 5x", 1, 0, "Bad arguments\n"},
        {"Test.Int 101", 0, 0, "Value not in range\n"},
        {"Test.Int // 7", 1, 1, ""},
        {"Test.Int 9", 0, 1, ""},
        {"Test.Five", 1, 1, "Test.Five = 5\n"},
        {"Test.Dword -1", 1, 1, "Test.Dword = 4294967295\n"},
        {"Test.Bits 1", 1, 1, "Test.Bits = 1\n"},
        {"Test.Bits 2", 1, 0, "Value not in range\n"},
        {"Test.Float 0.5", 1, 1, "Test.Float = 0.500000\n"},
        {"Test.Float 2", 1, 0, "Value not in range\n"},
        {"Test.Add(41)", 1, 1, "Test.Add(41) -> 42\n"},
        {"Test.Add ( 41 )", 1, 1, "Test.Add(41) -> 42\n"},
        {"Test.Add 41", 1, 1, "Test.Add(41) -> 42\n"},
        {"Test.Add", 0, 0, "Not enough arguments\n"},
        {"Test.Add 1001", 1, 0, "Value not in range\n"},
        {"Test.Add=5", 1, 0, "Bad arguments\n"},
        {"Test.Void", 1, 1, "Test.Void() -> \n"},
        {"Test.Echo(hello world)", 1, 1, "Test.Echo(\"hello world\") -> 1\n"},
        {"Test.User7 abc", 1, 1, "Test.User7(\"abc\") -> 7\n"},
        {"Test.Half 3", 1, 1, "Test.Half(3.000000) -> 1.500000\n"},
        {"Test.Intx 5", 1, 0, "translateUnknownCommand\n"},
        {"Nothing.Here", 0, 0, ""},
        {"123", 1, 0, "translateUnknownCommand\n"},
        {" \t ", 1, 1, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(console.ExecuteLine(c.line, 0, c.echo), c.result) << c.line;
        EXPECT_EQ(TakeOutput(), c.output) << c.line;
    }
    EXPECT_EQ(s_int, 9);
    EXPECT_EQ(s_five, 5);
    EXPECT_EQ(s_bits, 4u);
    EXPECT_EQ(s_float, 0.5f);
    EXPECT_EQ(s_voidCalls, 1);
    EXPECT_EQ(s_texts, (std::vector<std::string>{"hello world", "abc"}));
}

TEST_F(ConsoleLines, BitMaskVariablesChangeOnlyTheirBits)
{
    s_bits = 0x13;
    EXPECT_EQ(console.ExecuteLine("Test.Bits 1", 0, 0), 1);
    // The bit is added to those already there: 0x13 | 4 = 0x17. Setting 0 takes only that bit away
    // again.
    EXPECT_EQ(s_bits, 0x17u);
    EXPECT_EQ(console.ExecuteLine("Test.Bits 0", 0, 1), 1);
    EXPECT_EQ(s_bits, 0x13u);
    EXPECT_EQ(TakeOutput(), "Test.Bits = 0\n");
}

TEST_F(ConsoleLines, Scripts)
{
    // An empty line, leading spaces, an unknown entry and a last line without a line end must not
    // stop the script. The line with +5 is only queued, so Test.Void has run once at the end.
    files["setup.con"] = "Test.Int 3\n\n   Test.Void\nNo.Such.Entry\n+5:Test.Void\nTest.Int 4";
    EXPECT_EQ(console.ExecuteLine("@setup.con", 0, 1), 1);
    EXPECT_EQ(s_int, 4);
    EXPECT_EQ(s_voidCalls, 1);
    EXPECT_EQ(console.GetSchedule().GetCount(), 1);
    EXPECT_EQ(TakeOutput(), "Test.Int = 3\nTest.Void() -> \ntranslateUnknownCommand\nTest.Int = 4\n"
                            "File setup.con successfully read\n");

    EXPECT_EQ(console.ExecuteLine("@missing.con", 0, 1), 0);
    EXPECT_EQ(TakeOutput(), "Cannot open file missing.con\n");
    EXPECT_EQ(console.ExecuteLine("@missing.con", 0, 0), 0);
    EXPECT_EQ(TakeOutput(), "");
}

TEST_F(ConsoleLines, ScriptThatRunsItselfStopsAtTheLimit)
{
    files["loop.con"] = "Test.Void\n@loop.con\n";
    // Each level calls Test.Void once before it runs the file again, so the call count equals the
    // depth reached. Refusing the innermost level does not turn the outer result into a failure.
    EXPECT_EQ(console.ExecuteLine("@loop.con", 0, 0), 1);
    EXPECT_EQ(s_voidCalls, CConsole::MaxScriptDepth);
    EXPECT_EQ(TakeOutput(), "Console scripts nested too deep: loop.con\n");
}

TEST_F(ConsoleLines, RestrictedLinesUseOnlyEntriesMarkedForScripts)
{
    files["any.con"] = "Test.Void\n";
    // Test.Int is marked with AllowInScripts. The entries tried below it are refused, and so is
    // running a script, even one whose only line would be allowed.
    EXPECT_EQ(console.ExecuteLine("Test.Int 7", 0, 0, true), 1);
    EXPECT_EQ(s_int, 7);
    EXPECT_EQ(console.ExecuteLine("Test.Five 1", 0, 1, true), 0);
    EXPECT_EQ(console.ExecuteLine("Test.Add 1", 0, 1, true), 0);
    EXPECT_EQ(console.ExecuteLine("Console.List", 0, 1, true), 0);
    EXPECT_EQ(console.ExecuteLine("@any.con", 0, 1, true), 0);
    EXPECT_EQ(TakeOutput(), "Not allowed in scripts\nNot allowed in scripts\nNot allowed in scripts\n"
                            "Not allowed in scripts\n");
    EXPECT_EQ(s_five, 0);
    EXPECT_EQ(s_voidCalls, 0);

    // What a restricted line schedules runs restricted too.
    EXPECT_EQ(console.ExecuteLine("+1:Test.Five 1", 0, 0, true), 1);
    EXPECT_EQ(console.ExecuteLine("+1:Test.Void", 0, 0, true), 1);
    console.RunScheduled(-1);
    EXPECT_EQ(s_five, 0);
    EXPECT_EQ(s_voidCalls, 1);
}

TEST_F(ConsoleLines, ResultPrintingNeedsAnOutput)
{
    CConsole quiet;
    quiet.AddEntry(CConsoleVar().InitInt("Test.Int", &s_int));
    // The result is 0 because the value could not be printed, yet the assignment was done: 0 does
    // not mean that nothing changed.
    EXPECT_EQ(quiet.ExecuteLine("Test.Int 3", 0, 1), 0);
    EXPECT_EQ(s_int, 3);
    EXPECT_EQ(quiet.SetOutput(nullptr), 0);
    EXPECT_EQ(quiet.Print("x"), 0);
}

using testsupport::MemoryHistoryStore;

TEST(ConsoleHistory, KeepsTheNewestTenNewestFirst)
{
    std::string stored;
    {
        CConsole console(std::make_unique<MemoryHistoryStore>(stored));
        EXPECT_EQ(console.ExecuteLine("   ", 1, 0), 1);
        EXPECT_EQ(console.GetHistoryCount(), 0);
        for (int i = 0; i < 11; ++i)
            console.ExecuteLine(("line" + std::to_string(i)).c_str(), 1, 0);
        console.ExecuteLine("LINE5", 1, 0);
        // Eleven lines plus LINE5 make twelve, but line5 is the same when case is ignored and
        // gives way to the new entry, which leaves 11 in memory.
        EXPECT_EQ(console.GetHistoryCount(), 11);
        EXPECT_STREQ(console.GetHistoryEntry(10), "LINE5");
        EXPECT_EQ(console.GetHistoryEntry(11), nullptr);
        // The store holds ten entries, newest first, so line0 is missing, and it is up to date
        // while the console still lives. In memory the order is the other way round, with the
        // oldest at index 0.
        EXPECT_EQ(stored, "LINE5;line10;line9;line8;line7;line6;line4;line3;line2;line1");
    }
    CConsole restarted(std::make_unique<MemoryHistoryStore>(stored));
    ASSERT_EQ(restarted.GetHistoryCount(), 10);
    EXPECT_STREQ(restarted.GetHistoryEntry(0), "line1");
    EXPECT_STREQ(restarted.GetHistoryEntry(9), "LINE5");
}

TEST_F(ConsoleLines, DebugQuietSwitchIsAConsoleVariable)
{
    testsupport::TempDir dir;
    OpenTraceLog(dir.Path().c_str());
    EXPECT_EQ(console.ExecuteLine("Debug.Quiet 1", 0, 0), 1);
    DebugPrint("silenced\n");
    EXPECT_EQ(console.ExecuteLine("Debug.Quiet", 0, 1), 1);
    EXPECT_EQ(TakeOutput(), "Debug.Quiet = 1\n");
    // The switch acts on the free function DebugPrint, so leaving it on would silence later tests
    // too.
    EXPECT_EQ(console.ExecuteLine("Debug.Quiet = 0", 0, 0), 1);
    DebugPrint("heard\n");
    CloseTraceLog();
    const auto bytes = testsupport::ReadFileBytes((dir.Path() / "testhost-Debug.txt").string());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "heard\n");
}

TEST_F(ConsoleLines, LongScriptLinesGoOnAsTheNextLine)
{
    // 300 characters: the first 259 are one line, the rest the next one.
    std::string text = "Test.Int 5" + std::string(249, ' ') + "Test.Int 99\r\n";
    // The 10 characters of the first command and 249 spaces fill one line of 259; the second
    // command and its line end make the other 13. Ending at 99 shows that this second piece ran as
    // a line of its own.
    ASSERT_EQ(text.size(), 259u + 13u);
    files["long.con"] = text;
    EXPECT_EQ(console.ExecuteLine("@long.con", 0, 0), 1);
    EXPECT_EQ(s_int, 99);
}

TEST_F(ConsoleLines, ScriptsThatMultiplyStopAfterALineBudget)
{
    // Within the depth limit this would run 2^16 scripts of three lines each.
    files["grow.con"] = "Test.Void\n@grow.con\n@grow.con\n";
    EXPECT_EQ(console.ExecuteLine("@grow.con", 0, 0), 0);
    EXPECT_LE(s_voidCalls, CConsole::MaxScriptLines);
    const std::string printed = TakeOutput();
    const std::string message = "Console scripts stopped after 100000 lines: grow.con\n";
    EXPECT_TRUE(printed.ends_with(message));
    // The first match is also the end of the output, so the message is printed once and not again
    // by each outer level.
    EXPECT_EQ(printed.find(message), printed.size() - message.size());
    // The next script starts with a fresh budget.
    files["one.con"] = "Test.Void\n";
    s_voidCalls = 0;
    EXPECT_EQ(console.ExecuteLine("@one.con", 0, 0), 1);
    EXPECT_EQ(s_voidCalls, 1);
}

TEST_F(ConsoleLines, ARequestToEndStopsScripts)
{
    files["two.con"] = "Test.Void\nTest.Void\n";
    platform::ClearTerminationRequest();
    platform::InstallTerminationHandler();
    // The installed handler turns the signal into a request and raise returns; without it SIGTERM
    // would by default end the test process.
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(console.ExecuteLine("@two.con", 0, 0), 0);
    platform::ClearTerminationRequest();
    EXPECT_EQ(s_voidCalls, 0);
    EXPECT_EQ(console.ExecuteLine("@two.con", 0, 0), 1);
    EXPECT_EQ(s_voidCalls, 2);
}

namespace
{
int32_t s_secretRuns = 0;
void CountSecretRun(const char* /*text*/)
{
    ++s_secretRuns;
}
} // namespace

// A password typed with a command neither stays in the history (kept in the settings) nor reaches the trace log.
TEST(ConsoleHistory, KeepsSecretWordsOfALineMasked)
{
    std::string stored;
    CConsole console(std::make_unique<MemoryHistoryStore>(stored));
    // Words count from 0 with the entry name as word 0, so game is 1, 6073 is 2 and masking starts
    // at the password.
    console.AddEntry(CConsoleVar().InitCommandStr("Test.Login", CountSecretRun).SetSecretFromWord(3));
    console.AddEntry(CConsoleVar().InitCommandStr("Test.Plain", CountSecretRun));
    // Everything from the secret word to the end becomes ***, including further words and the
    // closing parenthesis, while case and spacing before it are kept. Lines with too few words,
    // and entries without a secret word, come back unchanged.
    const struct
    {
        const char* line;
        const char* shown;
    } cases[] = {
        {"Test.Login game 6073 hunter2", "Test.Login game 6073 ***"},
        {"  test.login  game  0   two words", "  test.login  game  0   ***"},
        {"Test.Login(game 0 secret)", "Test.Login(game 0 ***"},
        {"Test.Login game 6073", "Test.Login game 6073"},
        {"Test.Login", "Test.Login"},
        {"Test.Plain a b c d", "Test.Plain a b c d"},
        {"Unknown.Entry a b c", "Unknown.Entry a b c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(console.MaskSecrets(c.line).c_str()), c.shown) << c.line;

    s_secretRuns = 0;
    console.ExecuteLine("Test.Login game 6073 hunter2", 1, 0);
    EXPECT_EQ(s_secretRuns, 1);
    ASSERT_EQ(console.GetHistoryCount(), 1);
    EXPECT_STREQ(console.GetHistoryEntry(0), "Test.Login game 6073 ***");
    EXPECT_EQ(stored.find("hunter2"), std::string::npos) << stored;
}
