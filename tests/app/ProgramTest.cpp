// Runs the game program itself: the ways it ends before the main loop, and a short headless game.
#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "platform/InstanceLock.h"
#include "platform/PngFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace
{

namespace fs = std::filesystem;

std::string BinaryFolder()
{
    return platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or(".");
}

std::string ReadText(const fs::path& path)
{
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// Whether a run of the program ended for want of an OpenGL 3.3 context: a machine without one skips the test, except
// in CI, where that is a failure.
bool LacksOpenGl(int code, const std::string& trace)
{
    return code != 0 && trace.find("OpenGL 3.3 is needed") != std::string::npos &&
           platform::GetEnvironmentValue("CI").value_or("") != "true";
}

// A folder with the program's settings, lock and output inside, and (on request) the data make-devdata makes.
class Program : public ::testing::Test
{
protected:
    Program() { folder.UseForProgramPaths(); }

    void MakeData()
    {
        const std::string data = folder / "data";
        ASSERT_EQ(std::system(("'" + BinaryFolder() + "/make-devdata' '" + data + "' > /dev/null").c_str()), 0);
        setenv("TARNHELVE_MACHINE_SETTINGS", (data + "/machine-settings.ini").c_str(), 1);
    }

    // Runs a program of the build (or another path) with the arguments; answers its exit code.
    int Run(const std::string& program, const std::string& arguments, const std::string& environment = "")
    {
        const std::string command = environment + "'" + program + "' " + arguments + " > '" + (folder / "stdout.txt") +
                                    "' 2> '" + (folder / "stderr.txt") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int RunGame(const std::string& arguments, const std::string& environment = "")
    {
        return Run(BinaryFolder() + "/tarnhelve", arguments, environment);
    }

    fs::path TracePath() const { return folder.Path() / "output" / (platform::GetComputerName() + "-Trace.txt"); }

    // Runs the game in a hidden window on the software rasteriser, its output in the given folder, for at most two
    // minutes; answers the exit code and the trace the run wrote.
    std::pair<int, std::string> RunOffscreen(const fs::path& output, const std::string& arguments)
    {
        const int code = RunGame("-outputdir '" + output.string() + "' " + arguments,
                                 "SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 timeout 120 ");
        return {code, ReadText(output / (platform::GetComputerName() + "-Trace.txt"))};
    }

    testsupport::TempDir folder;
};

TEST_F(Program, SecondInstanceEndsAtOnceWithoutATrace)
{
    platform::InstanceLock lock;
    ASSERT_TRUE(lock.Acquire("Kavren 3300"));
    EXPECT_EQ(RunGame("-outputdir '" + (folder / "output") + "'"), 0);
    EXPECT_FALSE(fs::exists(TracePath()));
    EXPECT_EQ(ReadText(folder.Path() / "stderr.txt"), "");
}

TEST_F(Program, AnUnusableLockFolderFailsWithItsReason)
{
    setenv("TARNHELVE_LOCK_DIR", (folder / "missing/lock").c_str(), 1);
    EXPECT_EQ(RunGame("-outputdir '" + (folder / "output") + "'"), 1);
    EXPECT_NE(ReadText(folder.Path() / "stderr.txt").find("cannot start: the lock folder"), std::string::npos);
}

TEST_F(Program, MissingDataPathTellsThePlayerToReinstall)
{
    EXPECT_EQ(RunGame(""), 0);
    EXPECT_NE(ReadText(folder.Path() / "stderr.txt").find("Game isn't properly installed."), std::string::npos);
}

TEST_F(Program, WithoutAChosenDeviceTheConfigurationToolIsStarted)
{
    MakeData();
    // A copy of the game with a stand-in configuration tool beside it that notes its arguments.
    const fs::path game = folder.Path() / "game";
    fs::create_directories(game);
    fs::copy_file(BinaryFolder() + "/tarnhelve", game / "tarnhelve");
    const fs::path noted = folder.Path() / "config-arguments.txt";
    {
        std::ofstream tool(game / "tarnhelve-config");
        // Written beside and renamed, so that the file appears with its whole text.
        tool << "#!/bin/sh\necho \"$@\" > '" << noted.string() << ".tmp' && mv '" << noted.string() << ".tmp' '"
             << noted.string() << "'\n";
    }
    fs::permissions(game / "tarnhelve-config", fs::perms::owner_all);

    EXPECT_EQ(Run((game / "tarnhelve").string(), "-benchmark"), 0);
    EXPECT_FALSE(fs::exists(noted));

    EXPECT_EQ(Run((game / "tarnhelve").string(), ""), 0);
    // The tool runs on after the game has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(noted) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(fs::exists(noted));
    EXPECT_EQ(ReadText(noted), (game / "tarnhelve").string() + "\n");
}

// A start that cannot choose a device ends non-zero with a message naming the cause, not silently with 0.
TEST_F(Program, FailedDeviceChoiceSaysWhyAndEndsNonZero)
{
    MakeData();
    // No adapter entries at all: the default device cannot be chosen either.
    fs::create_directories(folder.Path() / "config");
    std::ofstream(folder.Path() / "config" / "settings.ini")
        << "[Software\\Quillstone\\Tarnhelve\\BaseGame\\Graphics\\Enumeration]\nDirect3D = dword:0\n";
    const std::string output = "-outputdir '" + (folder / "output") + "'";
    EXPECT_EQ(RunGame(output), 1);
    EXPECT_NE(ReadText(folder.Path() / "stderr.txt")
                  .find("No graphics device can be chosen: no display was found to draw on."),
              std::string::npos)
        << ReadText(folder.Path() / "stderr.txt");
    EXPECT_NE(ReadText(TracePath()).find("The game cannot start: No graphics device can be chosen"), std::string::npos);

    // A configuration tool that is there but cannot run.
    const fs::path game = folder.Path() / "game";
    fs::create_directories(game);
    fs::copy_file(BinaryFolder() + "/tarnhelve", game / "tarnhelve");
    std::ofstream(game / "tarnhelve-config") << "#!/nonexistent/interpreter\n";
    fs::permissions(game / "tarnhelve-config", fs::perms::owner_all);
    EXPECT_EQ(Run((game / "tarnhelve").string(), output), 1);
    const std::string tool = (game / "tarnhelve-config").string();
    EXPECT_NE(ReadText(folder.Path() / "stderr.txt").find("the configuration tool " + tool + " cannot be started"),
              std::string::npos)
        << ReadText(folder.Path() / "stderr.txt");
}

TEST_F(Program, HeadlessGameRunsTicksAndQuits)
{
    MakeData();
    const fs::path scripts = folder.Path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "autoexec.con") << "Game.Empty\n+90:Game.Quit\n";

    const fs::path output = folder.Path() / "output";
    EXPECT_EQ(RunGame("-outputdir '" + output.string() + "' -addfiles '" + scripts.string() + "|*.con'"), 0);
    const std::string trace = ReadText(TracePath());
    EXPECT_NE(trace.find("CMainWnd::SetGameRate(rate = 30, gmt = 6144)\r\n"), std::string::npos) << trace;
    // The graphics start read the camera settings of the development data.
    EXPECT_NE(trace.find("Camera settings: 2 sets from Interface\\Camera.dat\r\n"), std::string::npos) << trace;

    // No configuration tool lies beside the build's game: the default device was chosen and recorded.
    const std::string settings = ReadText(folder.Path() / "config" / "settings.ini");
    EXPECT_NE(settings.find("[Software\\Quillstone\\Tarnhelve\\BaseGame\\Graphics\\Default]"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("RendererType = dword:3"), std::string::npos) << settings;
}

TEST_F(Program, HeadlessMissionTracesTheChecksumPairThatTheLevelToolGives)
{
    MakeData();
    const fs::path scripts = folder.Path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "autoexec.con")
        << "Trace.NetLogsOffline 1\nTrace.Net4 1\nGame.StartMission Demo\n+150:Game.Quit\n";
    const fs::path output = folder.Path() / "output";
    EXPECT_EQ(RunGame("-outputdir '" + output.string() + "' -addfiles '" + scripts.string() + "|*.con'"), 0);
    const std::string net = ReadText(output / (platform::GetComputerName() + "-Net4.txt"));

    const std::string info = folder / "info.txt";
    ASSERT_EQ(std::system(("'" + BinaryFolder() + "/leveltool' info --data '" + (folder / "data/WDFiles") +
                           "' 'Levels\\Demo.mis' > '" + info + "'")
                              .c_str()),
              0);
    const std::string described = ReadText(info);
    const size_t line = described.find("CW::RCRC  0x");
    ASSERT_NE(line, std::string::npos) << described;
    // The same pair; the game's line carries the tick of its load.
    const std::string pair = described.substr(line, described.find(" tick=", line) - line);
    EXPECT_NE(net.find(pair + " tick="), std::string::npos) << net << described;
}

TEST_F(Program, TheRestartSaveOfAMissionStartShowsInTheSaveTool)
{
    MakeData();
    const fs::path scripts = folder.Path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "autoexec.con") << "Game.StartMission Demo\n+60:Game.Quit\n";
    const fs::path output = folder.Path() / "output";
    EXPECT_EQ(RunGame("-outputdir '" + output.string() + "' -addfiles '" + scripts.string() + "|*.con'"), 0);
    // No profile is current (no "-player"): the save folders lie in the output folder itself.
    const fs::path save = output / "Skirmish" / "999999.sav";
    ASSERT_TRUE(fs::exists(save)) << ReadText(TracePath());

    const std::string info = folder / "info.txt";
    ASSERT_EQ(std::system(("'" + BinaryFolder() + "/savinfo' '" + save.string() + "' '" + (folder / "data/WDFiles") +
                           "' > '" + info + "'")
                              .c_str()),
              0);
    const std::string described = ReadText(info);
    for (const char* line : {"version: 60.0\n", "worlds: 1\n", "  Levels\\Demo.lnd ",
                             "players record: network 0, rpg 0, local player 0", "header code: 0\n"})
        EXPECT_NE(described.find(line), std::string::npos) << line << "\n" << described;
    // Without the data the fields show alone; a file that is no save is refused.
    EXPECT_EQ(std::system(("'" + BinaryFolder() + "/savinfo' '" + save.string() + "' > /dev/null").c_str()), 0);
    EXPECT_NE(std::system(("'" + BinaryFolder() + "/savinfo' '" + info + "' > /dev/null 2>&1").c_str()), 0);
}

TEST_F(Program, TheNamesTestFindsATranslationForEveryDemoName)
{
    MakeData();
    const fs::path scripts = folder.Path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "autoexec.con") << "Game.Empty\nTest.Names\n+90:Game.Quit\n";

    const fs::path output = folder.Path() / "output";
    EXPECT_EQ(RunGame("-outputdir '" + output.string() + "' -addfiles '" + scripts.string() + "|*.con'"), 0);
    const std::string trace = ReadText(TracePath());
    const size_t start = trace.find("Starting test names");
    ASSERT_NE(start, std::string::npos) << trace;
    const size_t end = trace.find("End of tests names", start);
    ASSERT_NE(end, std::string::npos) << trace;
    EXPECT_EQ(trace.find("Error"), std::string::npos) << trace;
}

TEST_F(Program, TheDemoScriptRunsFromTheConsoleAndTraces)
{
    MakeData();
    const fs::path scripts = folder.Path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "autoexec.con") << "Game.Empty\nScript.Run Scripts\\Demo\\hello.kco 30\n+90:Game.Quit\n";

    const fs::path output = folder.Path() / "output";
    EXPECT_EQ(RunGame("-outputdir '" + output.string() + "' -addfiles '" + scripts.string() + "|*.con'"), 0);
    const std::string trace = ReadText(TracePath());
    // Steps 1, 12 and 23 of the thirty run the state, which sleeps ten steps each time.
    int32_t lines = 0;
    for (size_t at = trace.find("hello from a script"); at != std::string::npos;
         at = trace.find("hello from a script", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3) << trace;
    EXPECT_NE(trace.find("Script.Run: Scripts\\Demo\\hello.kco: 30 steps, sleep 3, faults 0"), std::string::npos)
        << trace;
}

TEST_F(Program, OffscreenGameDrawsWithOpenGL)
{
    MakeData();
    const fs::path scripts = folder.Path() / "scripts";
    fs::create_directories(scripts);
    const fs::path output = folder.Path() / "output";
    // Screenshots by name: a PNG picture in the output folder; names that leave it are refused.
    std::ofstream(scripts / "autoexec.con") << "Game.Empty\n+60:Graph.Screenshot shot.png\n"
                                            << "+61:Graph.Screenshot ../x.png\n+62:Graph.Screenshot "
                                            << (folder.Path() / "abs.png").string() << "\n+90:Game.Quit\n";
    const auto [code, trace] = RunOffscreen(output, "-addfiles '" + scripts.string() + "|*.con'");
    if (LacksOpenGl(code, trace))
        GTEST_SKIP() << "No OpenGL 3.3 context here: " << trace;
    EXPECT_EQ(code, 0) << trace;
    EXPECT_NE(trace.find("Graphics device: llvmpipe"), std::string::npos) << trace;
    const size_t released = trace.find("Graphics device released after ");
    ASSERT_NE(released, std::string::npos) << trace;
    EXPECT_GE(std::stoul(trace.substr(released + std::string("Graphics device released after ").size())), 90u) << trace;

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(platform::PngRead((output / "shot.png").string(), width, height, pixels, error)) << error << trace;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Every game frame draws a pixel in the bottom-right corner: the picture is a finished frame, read where the
    // device can read it (the scheduled line runs on the game thread).
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint32_t pixel) { return (pixel & 0xFFFFFF) != 0; }));
    EXPECT_NE(trace.find("Screenshot written: shot.png"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Screenshot refused: ../x.png"), std::string::npos) << trace;
    EXPECT_FALSE(fs::exists(folder.Path() / "x.png"));
    EXPECT_FALSE(fs::exists(folder.Path() / "abs.png"));
}

// What a screenshot shows, in numbers: its distinct colours, the share of the commonest colour in its lower half
// (where the camera looks down at the ground), and its pixels of the demo soldiers' blue cloth.
struct PictureFacts
{
    size_t colours = 0;
    double lowerCommonest = 1.0;
    int32_t soldierBlue = 0;
};

PictureFacts FactsOf(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    PictureFacts facts;
    std::map<uint32_t, int32_t> lower;
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t pixel = pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF;
            colours.insert(pixel);
            if (y >= height / 2)
                ++lower[pixel];
            const int32_t r = static_cast<int32_t>(pixel & 0xFF);
            const int32_t g = static_cast<int32_t>(pixel >> 8 & 0xFF);
            const int32_t b = static_cast<int32_t>(pixel >> 16);
            if (b > r + 60 && b > g + 60)
                ++facts.soldierBlue;
        }
    }
    facts.colours = colours.size();
    int32_t commonest = 0;
    for (const auto& [pixel, count] : lower)
        commonest = std::max(commonest, count);
    facts.lowerCommonest = static_cast<double>(commonest) / (width * (height - height / 2));
    return facts;
}

// A running game shows its world: the demo scene (its terrain, and the soldiers, tanks, halls and trees of the mesh
// files), and a mission, which no interface has given a view yet, over the local side's start (its ground; the units
// there stand below it until they first move). With a mouse point over the window the cursor sheet's pointer is drawn
// with its tip there (its white inside just right of and below the point); without one, no cursor.
TEST_F(Program, OffscreenGameShowsItsWorld)
{
    const struct
    {
        const char* name;
        const char* lines;
        bool soldiers;
        bool pointer;
    } cases[] = {
        {"demo-scene", "Game.Empty\n+5:Game.DemoScene\n+20:Game.MousePoint 200 150\n", true, true},
        {"skirmish", "Game.StartMission Skirmish4 0 1\n", false, false},
    };
    MakeData();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path scripts = folder.Path() / c.name / "scripts";
        fs::create_directories(scripts);
        const fs::path output = folder.Path() / c.name / "output";
        // The shot is taken of the next frame drawn after its tick; the game goes on a while, so one comes.
        std::ofstream(scripts / "autoexec.con") << c.lines << "+60:Graph.Screenshot shot.png\n+90:Game.Quit\n";
        const auto [code, trace] = RunOffscreen(output, "-addfiles '" + scripts.string() + "|*.con'");
        if (LacksOpenGl(code, trace))
            GTEST_SKIP() << "No OpenGL 3.3 context here: " << trace;
        ASSERT_EQ(code, 0) << trace << ReadText(folder.Path() / "stderr.txt");

        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
        std::string error;
        ASSERT_TRUE(platform::PngRead((output / "shot.png").string(), width, height, pixels, error)) << error << trace;
        const PictureFacts facts = FactsOf(width, height, pixels);
        // Lit, textured ground: hundreds of colours, none covering a tenth of the lower half. The clear colour alone
        // (with the one white pixel of every frame) is two.
        EXPECT_GE(facts.colours, 500u) << trace;
        EXPECT_LT(facts.lowerCommonest, 0.1) << trace;
        if (c.soldiers)
        {
            EXPECT_GE(facts.soldierBlue, 100);
        }
        int32_t pointerWhite = 0;
        for (int32_t y = 150; y < 180; ++y)
        {
            for (int32_t x = 200; x < 215; ++x)
                pointerWhite += (pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
        }
        if (c.pointer)
            EXPECT_GE(pointerWhite, 40) << trace;
        else
            EXPECT_EQ(pointerWhite, 0) << trace;
    }
}

// The program opens on the front end of the development data: the main menu for a player named on the command line,
// else the player menu, where a new name and Enter lead on to the main menu. Exit asks, and Yes ends the program (the
// development data show no credits at the end). The runs are bounded: a program that does not end fails.
TEST_F(Program, TheProgramOpensOnTheMenusAndExitAsksFirst)
{
    const struct
    {
        const char* name;
        const char* arguments;
        const char* script;
    } cases[] = {
        {"main menu", "-player Player", "until-state 4\nframes 3\nclick-control 128\nframes 3\nclick-control 6\n"},
        {"player menu", "",
         "until-state 4\nframes 3\nclick-control 1241\ntext Tester\nclick-control 1\nframes 3\n"
         "click-control 128\nframes 3\nclick-control 6\n"},
    };
    MakeData();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path script = folder.Path() / (std::string(c.name) + ".txt");
        std::ofstream(script) << c.script;
        const fs::path output = folder.Path() / c.name / "output";
        const auto [code, trace] =
            RunOffscreen(output, std::string(c.arguments) + " -inputscript '" + script.string() + "'");
        if (LacksOpenGl(code, trace))
            GTEST_SKIP() << "No OpenGL 3.3 context here: " << trace;
        EXPECT_EQ(code, 0) << trace;
        EXPECT_EQ(trace.find("input script stopped"), std::string::npos) << trace;
        const size_t players = trace.find("Menu screen 0x0000");
        const size_t mainMenu = trace.find("Menu screen 0x0001");
        ASSERT_NE(mainMenu, std::string::npos) << trace;
        if (*c.arguments == 0)
        {
            ASSERT_NE(players, std::string::npos) << trace;
            EXPECT_LT(players, mainMenu) << trace;
            EXPECT_NE(ReadText(folder.Path() / "config" / "settings.ini").find("LastPlayer = sz:Tester"),
                      std::string::npos);
        }
        else
            EXPECT_EQ(players, std::string::npos) << trace;
    }
}

// The main menu's Skirmish button opens the set-up screen of the development data, and Start starts the first level
// listed with this player on side 0 and a computer player on side 1 (the start's slot lines tell); the script waits
// for the game state of a single game.
TEST_F(Program, TheSkirmishStartsFromTheMainMenu)
{
    MakeData();
    const fs::path script = folder.Path() / "skirmish.txt";
    std::ofstream(script) << "until-state 4\nframes 3\nclick-control 3\nframes 3\nclick-control 133\nuntil-state 1 600\nquit\n";
    const fs::path output = folder.Path() / "output";
    const auto [code, trace] = RunOffscreen(output, "-player Player -inputscript '" + script.string() + "'");
    if (LacksOpenGl(code, trace))
        GTEST_SKIP() << "No OpenGL 3.3 context here: " << trace;
    EXPECT_EQ(code, 0) << trace;
    EXPECT_EQ(trace.find("input script stopped"), std::string::npos) << trace;
    const size_t mainMenu = trace.find("Menu screen 0x0001");
    const size_t setup = trace.find("Menu screen 0x0003");
    ASSERT_NE(setup, std::string::npos) << trace;
    EXPECT_LT(mainMenu, setup);
    const std::string slots = ReadText(output / (platform::GetComputerName() + "-Trace2b.txt"));
    EXPECT_NE(slots.find("slot:0, typ:player(1), rasa:"), std::string::npos) << slots;
    EXPECT_NE(slots.find(", local:1, name:Player\n"), std::string::npos) << slots;
    EXPECT_NE(slots.find("slot:1, typ:AI(16), rasa:"), std::string::npos) << slots;
}

// In the demo skirmish Enter over the game view opens the console's line; the typed command runs on the next Enter
// and its lines go out (the summary writes them to the trace as well as the screen).
TEST_F(Program, EnterOverTheGameViewOpensTheConsoleLine)
{
    MakeData();
    const fs::path script = folder.Path() / "console.txt";
    std::ofstream(script) << "until-state 4\nframes 3\nclick-control 3\nframes 3\nclick-control 133\n"
                             "until-state 1 600\nframes 5\nmove 320 200\nframes 2\nkey RETURN\nframes 2\n"
                             "text Game.Summary\nkey RETURN\nframes 5\nquit\n";
    const fs::path output = folder.Path() / "output";
    const auto [code, trace] = RunOffscreen(output, "-player Player -inputscript '" + script.string() + "'");
    if (LacksOpenGl(code, trace))
        GTEST_SKIP() << "No OpenGL 3.3 context here: " << trace;
    EXPECT_EQ(code, 0) << trace;
    EXPECT_EQ(trace.find("input script stopped"), std::string::npos) << trace;
    const size_t setup = trace.find("Menu screen 0x0003");
    const size_t summary = trace.find("Side 0: units=");
    ASSERT_NE(summary, std::string::npos) << trace;
    EXPECT_LT(setup, summary);
}

} // namespace

// An input script drives the program from its first frame: "quit" ends it; a bad line stops the script with a trace
// line naming the file and line, and the program goes on (here until the empty game's console line quits it). The
// bad line comes first: the script reaches it in the first frame, however few frames a loaded machine draws before
// the console's quit.
TEST_F(Program, AnInputScriptPlaysIntoTheProgram)
{
    MakeData();
    const fs::path good = folder.Path() / "good.txt";
    std::ofstream(good) << "# a comment\nframes 3\nclick 10 10\nkey ESCAPE\ntext hi\nquit\n";
    const fs::path output = folder.Path() / "output";
    EXPECT_EQ(RunGame("-outputdir '" + output.string() + "' -inputscript '" + good.string() + "'"), 0);

    const fs::path bad = folder.Path() / "bad.txt";
    std::ofstream(bad) << "fly away\nclick 10 10\n";
    const fs::path scripts = folder.Path() / "scripts";
    fs::create_directories(scripts);
    std::ofstream(scripts / "autoexec.con") << "Game.Empty\n+30:Game.Quit\n";
    EXPECT_EQ(RunGame("-outputdir '" + output.string() + "' -addfiles '" + scripts.string() + "|*.con' -inputscript '" +
                      bad.string() + "'"),
              0);
    const std::string trace = ReadText(TracePath());
    EXPECT_NE(trace.find("bad.txt(1) : input script stopped: unknown command \"fly\""), std::string::npos) << trace;
}
