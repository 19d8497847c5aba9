/*
 * Drives the numbered trace channels through one fixture and checks what reaches the disk and the
 * in-memory capture. A line is written only when its channel is switched on and either the game
 * query answers 1 or, for channels 2 to 7, offline writing is allowed. Switches, the offline flag,
 * the query and the trace files outlive a single test, so the fixture puts them back each time.
 * The last test runs a helper program to see what a new process does with an existing file.
 */
#include "core/NetTraceLog.h"

#include "core/TraceLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

int32_t s_netGame = 0;

// The query is registered as a plain function pointer and can capture nothing, so its answer sits
// in a variable that a test may change midway.
int32_t NetGame()
{
    return s_netGame;
}

std::string ReadText(const std::string& path)
{
    const auto bytes = testsupport::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The environment variable wins when set; otherwise the helper is looked for beside the running
// test program, whose path Linux gives through /proc/self/exe.
std::string HelperPath()
{
    if (const char* bin = std::getenv("TARNHELVE_BIN_DIR"))
        return std::string(bin) + "/nettrace_helper";
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nettrace_helper").string();
}

// Every channel off, not a network game, the files of the test's own folder.
class NetTraceLog : public ::testing::Test
{
protected:
    NetTraceLog()
    {
        OpenTraceLog(m_dir.Path().c_str());
        SetNetTraceGameQuery(&NetGame);
        s_netGame = 0;
    }
    ~NetTraceLog() override
    {
        for (int32_t channel = 1; channel <= NetTraceChannelCount; ++channel)
            SetNetTraceSwitch(channel, 0);
        SetNetTraceOffline(0);
        // Members are destroyed after this body, so m_dir is still alive while the trace files are
        // reset and the log is closed.
        ResetNetTraceFiles();
        SetNetTraceGameQuery(nullptr);
        CloseTraceLog();
    }

    std::string File(const char* suffix) const { return m_dir / (std::string("testhost") + suffix); }

    testsupport::TempDir m_dir;
    testsupport::TraceCapture m_capture;
};

bool StartsWithHeader(const std::string& text)
{
    return text.starts_with("**** ver.: ") && text.find(" **** Build time: ") != std::string::npos &&
           text.find(" ****\n") != std::string::npos;
}

} // namespace

TEST_F(NetTraceLog, WritesOnlyInNetworkGamesUnlessOfflineIsAllowed)
{
    SetNetTraceSwitch(4, 1);
    NetTraceLog4("CW::SRGS %d tick=%d\n", 3, 10);
    EXPECT_FALSE(std::filesystem::exists(File("-Net4.txt")));
    EXPECT_TRUE(m_capture.Lines().empty());

    // Offline writing covers channels 2 to 7, never the network numbers (1) and the game step (8).
    SetNetTraceOffline(1);
    SetNetTraceSwitch(1, 1);
    SetNetTraceSwitch(8, 1);
    NetTraceLog4("CW::SRGS %d tick=%d\n", 3, 11);
    EXPECT_EQ(NetTraceLog1("RegisterNet: %d\n", 5), 0);
    NetTraceLog8("1 #%d\n", 11);
    const std::string text = ReadText(File("-Net4.txt"));
    EXPECT_TRUE(StartsWithHeader(text)) << text;
    // The line follows the header directly, so the tick=10 line refused earlier was dropped, not
    // kept for later.
    EXPECT_TRUE(text.ends_with(" ****\nCW::SRGS 3 tick=11\n")) << text;
    EXPECT_FALSE(std::filesystem::exists(File("-Net1.txt")));
    EXPECT_FALSE(std::filesystem::exists(File("-NetEx1.txt")));
    ASSERT_EQ(m_capture.Lines().size(), 1u);
    // The capture pairs the channel number with the formatted text and gets no entry for the
    // header.
    EXPECT_EQ(m_capture.Lines()[0], (std::pair<int32_t, std::string>{4, "CW::SRGS 3 tick=11\n"}));

    // A switch that is off writes nothing, whatever the game.
    s_netGame = 1;
    NetTraceLog5("Hit: %d\n", 1);
    EXPECT_FALSE(std::filesystem::exists(File("-Net5.txt")));
}

TEST_F(NetTraceLog, AChannelSwitchedOnMidGameStartsItsFileWithTheHeader)
{
    s_netGame = 1;
    NetTraceLog2("Send command by player %d: x tick=%d\n", 1, 5);
    EXPECT_FALSE(std::filesystem::exists(File("-Net2.txt")));
    SetNetTraceSwitch(2, 1);
    NetTraceLog2("Send command by player %d: y tick=%d\n", 1, 6);
    NetTraceLog2("Send command by player %d: z tick=%d\n", 1, 7);
    const std::string text = ReadText(File("-Net2.txt"));
    ASSERT_TRUE(StartsWithHeader(text)) << text;
    EXPECT_TRUE(text.ends_with(" ****\nSend command by player 1: y tick=6\nSend command by player 1: z tick=7\n"))
        << text;
    EXPECT_EQ(NetTraceLog1("NetNum: %d\n", 1), 0);
    SetNetTraceSwitch(1, 1);
    EXPECT_EQ(NetTraceLog1("NetNum: %d\n", 1), 1);
}

TEST_F(NetTraceLog, LongLinesAreCutAt1023Characters)
{
    s_netGame = 1;
    SetNetTraceSwitch(6, 1);
    NetTraceLog6("%s\n", std::string(2000, 'x').c_str());
    const std::string text = ReadText(File("-Net6.txt"));
    // The header's closing mark is 6 characters long, so body is the index of the first traced
    // character.
    const size_t body = text.find(" ****\n") + 6;
    // The message is 2000 letters and a newline, 2001 characters. The cut keeps the first 1023,
    // all of them x, so the newline is lost too.
    EXPECT_EQ(text.size() - body, 1023u);
    EXPECT_EQ(text.find_first_not_of('x', body), std::string::npos);
    ASSERT_EQ(m_capture.Lines().size(), 1u);
    EXPECT_EQ(m_capture.Lines()[0].second.size(), 1023u);

    // The next, shorter line keeps nothing of the long one (the line buffer is reused).
    NetTraceLog6("CExpl::Step: first: pos=(0x%x, 0x%x, 0x%x), tick=%d\n", 1, 2, 3, 4);
    ASSERT_EQ(m_capture.Lines().size(), 2u);
    EXPECT_EQ(m_capture.Lines()[1].second, "CExpl::Step: first: pos=(0x1, 0x2, 0x3), tick=4\n");
}

// The game-step trace opens, appends and closes for every line: complete on disk at once, appended within a
// process, started anew by the next process.
TEST_F(NetTraceLog, TheGameStepTraceAppendsWithinAProcessAndStartsAnewInTheNext)
{
    s_netGame = 1;
    SetNetTraceSwitch(8, 1);
    NetTraceLog8("1 #%d\n", 7);
    NetTraceLog8("2 #%d\n", 7);
    std::string text = ReadText(File("-NetEx1.txt"));
    EXPECT_TRUE(StartsWithHeader(text));
    EXPECT_TRUE(text.ends_with(" ****\n1 #7\n2 #7\n")) << text;

    const std::string folder = m_dir.Path().string();
    for (const char* line : {"3 #8", "4 #9"})
    {
        // The single quotes keep each argument whole for the shell; without them the # in "3 #8"
        // would start a shell comment and the helper would get only "3".
        const std::string command = HelperPath() + " '" + folder + "' '" + line + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    text = ReadText(File("-NetEx1.txt"));
    EXPECT_TRUE(StartsWithHeader(text));
    EXPECT_TRUE(text.ends_with(" ****\n4 #9\n")) << text;
    EXPECT_EQ(text.find("3 #8"), std::string::npos);
}
