// The game program on the development data's skirmish without a window, played by an input script: the camera keys,
// the wheel and the interface's flag word from the console move or hold the camera, as the trace log shows.
#include "platform/ComputerName.h"
#include "platform/Environment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace skirmish_input_script
{

namespace fs = std::filesystem;

struct CameraLine
{
    float x = 0.0f;
    float y = 0.0f;
    float distance = 0.0f;
    float yaw = 0.0f;
};

std::string ProgramFolder()
{
    return platform::GetEnvironmentValue("TARNHELVE_BIN_DIR").value_or(".");
}

std::vector<CameraLine> CameraLines(const std::string& trace)
{
    static const std::regex pattern(R"(Camera: x=(-?[0-9.]+) y=(-?[0-9.]+) distance=(-?[0-9.]+) yaw=(-?[0-9.]+))");
    std::vector<CameraLine> lines;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
        lines.push_back({std::stof(it->str(1)), std::stof(it->str(2)), std::stof(it->str(3)), std::stof(it->str(4))});
    return lines;
}

// Runs the game program on freshly made development data with the skirmish started by its autoexec, played by the
// input script; answers the trace log, after checking that the program ended well. With an empty autoexec the
// program opens on the main menu of the player "Player" instead.
std::string RunSkirmishScript(const std::string& inputScript,
                              const std::string& autoexec = "Game.StartMission Skirmish4 0 1\n")
{
    testsupport::TempDir folder;
    folder.UseForProgramPaths();
    const std::string data = folder / "data";
    EXPECT_EQ(std::system(("'" + ProgramFolder() + "/make-devdata' '" + data + "' > /dev/null").c_str()), 0);
    setenv("TARNHELVE_MACHINE_SETTINGS", (data + "/machine-settings.ini").c_str(), 1);

    const fs::path scripts = folder.Path() / "scripts";
    const fs::path output = folder.Path() / "output";
    fs::create_directories(scripts);
    if (!autoexec.empty())
        std::ofstream(scripts / "autoexec.con") << autoexec;
    const fs::path input = folder.Path() / "input.txt";
    std::ofstream(input) << inputScript;
    const std::string command = "'" + ProgramFolder() + "/tarnhelve' " + (autoexec.empty() ? "-player Player " : "") +
                                "-outputdir '" + output.string() + "' -addfiles '" +
                                scripts.string() + "|*.con' -inputscript '" + input.string() + "' > '" +
                                (folder / "run.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::vector<unsigned char> bytes =
        testsupport::ReadFileBytes((output / (platform::GetComputerName() + "-Trace.txt")).string());
    const std::string trace(bytes.begin(), bytes.end());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << trace;
    return trace;
}

TEST(SkirmishInputScript, HeldKeysTheWheelAndTheConsoleMoveOrLockTheCamera)
{
    // The pointer rests in the middle of the view (no edge scroll); the right arrow is bound to CameraRight, Insert to
    // CameraRotateRight; with the distance free of the tilt, a notch away from the player zooms in; the initial flags
    // with bit 15 lock the camera's yaw, and Insert no longer turns it.
    const std::string trace =
        RunSkirmishScript("until-state 1 3000\nmove 320 240\nframes 10\nconsole Camera.Print\n"
                          "keydown RIGHT\nframes 30\nkeyup RIGHT\nframes 20\nconsole Camera.Print\n"
                          "console Camera.ViewAngleAuto 0\nwheel 320 240 1\nframes 20\nconsole Camera.Print\n"
                          "keydown INSERT\nframes 5\nkeyup INSERT\nframes 20\nconsole Camera.Print\n"
                          "console Interface.Flags 557057\nkeydown INSERT\nframes 5\nkeyup INSERT\nframes 20\n"
                          "console Camera.Print\nquit\n");

    const std::vector<CameraLine> lines = CameraLines(trace);
    ASSERT_EQ(lines.size(), 5u) << trace;
    const CameraLine& start = lines[0];
    const CameraLine& pushed = lines[1];
    const CameraLine& wheeled = lines[2];
    const CameraLine& turned = lines[3];
    const CameraLine& locked = lines[4];
    // How far depends on the frames' times: the camera moves by its push per elapsed frame time.
    EXPECT_GT(pushed.x, start.x + 0.05f) << trace;
    EXPECT_FLOAT_EQ(pushed.distance, start.distance) << trace;
    EXPECT_LT(wheeled.distance, pushed.distance) << trace;
    EXPECT_FLOAT_EQ(wheeled.x, pushed.x) << trace;
    EXPECT_GT(std::abs(turned.yaw - wheeled.yaw), 0.01f) << trace;
    EXPECT_NEAR(locked.yaw, 0.7854f, 0.0001f) << trace;
}

std::vector<int32_t> SideZeroDistances(const std::string& trace)
{
    static const std::regex pattern(R"(Side 0: units=[0-9]+/[0-9]+ hp=[0-9]+ dist=([0-9]+))");
    std::vector<int32_t> distances;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
        distances.push_back(std::stoi(it->str(1)));
    return distances;
}

// The command panel's line of Interface.PrintWindows: mode, portrait, selection pictures, records, cell, rows and the
// buttons with their tooltips.
const std::regex& PanelLine()
{
    static const std::regex line(R"(Interface command panel: mode=(\d) portrait=(\d) pictures=(\d) records=(\d+) )"
                                 R"(cell=(\d+x\d+) rows=(\d+) buttons:(.*))");
    return line;
}

TEST(SkirmishInputScript, ADragSelectsTheSidesUnitsAndARightClickSendsThemOff)
{
    // The demo profile swaps the buttons: the left one selects, the right one commands. A tick a frame, so the
    // distance walked does not hang on the frames' times. The pointer rests on open ground for a few frames before
    // the click, so that the cell under it is the one the click commands. The box keeps off the interface bar along
    // the top and the panels along the bottom. The frames after the drag give the command panel time to follow
    // the new selection on a slow, loaded machine.
    const std::string trace =
        RunSkirmishScript("until-state 1 3000\nconsole Game.FrameLockedTicks 1\nmove 320 240\nframes 10\n"
                          "console Game.Summary\ndrag 20 50 620 430 left 20\nframes 30\nconsole Game.Summary\n"
                          "console Interface.PrintWindows\n"
                          "move 600 80\nframes 3\nclick 600 80 right\nframes 200\nconsole Game.Summary\nquit\n");
    const std::vector<int32_t> distances = SideZeroDistances(trace);
    ASSERT_EQ(distances.size(), 3u) << trace;
    // Selecting moves nobody; the command does.
    EXPECT_EQ(distances[1], distances[0]) << trace;
    EXPECT_GT(distances[2], distances[1]) << trace;
    // The units selected together show the group's panel without a portrait, for the local player's three records
    // of a group: one row of the demo style's 32-pixel cells, a button with its tooltip for each record that shows
    // (the formation and the turning; the third record is hidden).
    std::smatch found;
    ASSERT_TRUE(std::regex_search(trace, found, PanelLine())) << trace;
    EXPECT_EQ(found.str(1), "2") << trace;
    EXPECT_EQ(found.str(2), "0") << trace;
    EXPECT_EQ(found.str(3), "0") << trace;
    EXPECT_EQ(found.str(4), "3") << trace;
    EXPECT_EQ(found.str(5), "32x32") << trace;
    EXPECT_EQ(found.str(6), "1") << trace;
    EXPECT_EQ(found.str(7), R"( 24960="Square formation" 24961="Turn the formation")") << trace;
}

TEST(SkirmishInputScript, OneSelectedUnitShowsItsPortraitWithTheSelectionPictures)
{
    // The developer console selects the local player's unit 0 alone: the panel shows one unit, its portrait and the
    // two selection pictures (the demo's units offer no commands of their own); an empty selection shows nothing.
    const std::string trace = RunSkirmishScript(
        "until-state 1 3000\nconsole Game.FrameLockedTicks 1\nmove 320 240\nframes 10\nconsole Debug.Enable\n"
        "console Debug.SelectUnit 0\nframes 10\nconsole Interface.PrintWindows\nconsole Debug.SelectUnit 999\n"
        "frames 10\nconsole Interface.PrintWindows\nquit\n");
    std::vector<std::string> modes;
    std::vector<std::string> portraits;
    std::vector<std::string> pictures;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), PanelLine()); it != std::sregex_iterator(); ++it)
    {
        modes.push_back(it->str(1));
        portraits.push_back(it->str(2));
        pictures.push_back(it->str(3));
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"1", "0"})) << trace;
    EXPECT_EQ(portraits, (std::vector<std::string>{"1", "0"})) << trace;
    EXPECT_EQ(pictures, (std::vector<std::string>{"2", "0"})) << trace;
}

TEST(SkirmishInputScript, TheSelectedFactoryOffersItsSaleAssemblyPointAndResearch)
{
    // The side's factory selected alone: its buttons with their tooltips in the order of their places (showing the
    // assembly point works by its key only, so it has no button).
    const std::string trace = RunSkirmishScript(
        "until-state 1 3000\nconsole Game.FrameLockedTicks 1\nmove 320 240\nframes 10\nconsole Debug.Enable\n"
        "console Debug.SelectBuilding 0\nframes 10\nconsole Interface.PrintWindows\nquit\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(trace, found, PanelLine())) << trace;
    static const std::regex tooltip(R"re(="([^"]*)")re");
    const std::string buttons = found.str(7);
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(buttons.begin(), buttons.end(), tooltip); it != std::sregex_iterator(); ++it)
        texts.push_back(it->str(1));
    EXPECT_EQ(texts, (std::vector<std::string>{"Set the assembly point", "Sell the building", "Research"})) << trace;
}

TEST(SkirmishInputScript, TheBarStandsAlongTheTopConsoleOutputShowsAsMessagesAndThePanelButtonSwitches)
{
    const std::string trace = RunSkirmishScript("until-state 1 3000\nframes 10\nconsole Game.Summary\nframes 2\n"
                                                "console Interface.PrintWindows\nclick-control 8449\nframes 3\n"
                                                "console Interface.PrintWindows\nquit\n");
    EXPECT_EQ(trace.find("input script stopped"), std::string::npos) << trace;

    static const std::regex windows(
        R"(Interface windows: flags=0x([0-9a-f]+) bar=([-0-9,]+|none) status=([-0-9,]+|none) panel=([-0-9,]+|none))");
    static const std::regex panel(R"(Interface bar buttons: 8492@[-0-9,]+ 8449(\+?)@)");
    std::vector<uint32_t> flags;
    std::vector<std::string> bars;
    std::vector<std::string> statuses;
    std::vector<std::string> panels;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), windows); it != std::sregex_iterator(); ++it)
    {
        flags.push_back(static_cast<uint32_t>(std::stoul(it->str(1), nullptr, 16)));
        bars.push_back(it->str(2));
        statuses.push_back(it->str(3));
        panels.push_back(it->str(4));
    }
    std::vector<std::string> checks;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), panel); it != std::sregex_iterator(); ++it)
        checks.push_back(it->str(1));
    ASSERT_EQ(flags.size(), 2u) << trace;
    ASSERT_EQ(checks.size(), 2u) << trace;
    // Along the top, as wide as the screen and as high as the demo bar layout.
    EXPECT_EQ(bars[0], "0,0,640,40") << trace;
    // As made, the panels stand on the screen's bottom edge while shown and one panel height lower while hidden.
    EXPECT_EQ(panels[0], (flags[0] & 0x10u) != 0 ? "128,444,472,476" : "128,484,472,516") << trace;
    EXPECT_EQ(statuses[0], (flags[0] & 0x40u) != 0 ? "4,444,124,476" : "4,484,124,516") << trace;
    // The Panel button flips the panels' flag, and its check follows.
    EXPECT_NE(flags[0] & 0x10u, flags[1] & 0x10u) << trace;
    EXPECT_EQ(checks[0] == "+", (flags[0] & 0x10u) != 0) << trace;
    EXPECT_EQ(checks[1] == "+", (flags[1] & 0x10u) != 0) << trace;
    // The console's output came as on-screen message lines: the summary's lines wrap, and the last side's end shows.
    EXPECT_TRUE(std::regex_search(trace, std::regex("Interface message line: [^\n]*kills=-"))) << trace;
}

// The summary lines of the trace by side: "units=..." and what follows.
std::map<int32_t, std::string> SummaryBySide(const std::string& trace)
{
    static const std::regex pattern(R"(Side ([0-9]+): (units=[^\r\n]*))");
    std::map<int32_t, std::string> sides;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
        sides[std::stoi(it->str(1))] = it->str(2);
    return sides;
}

TEST(SkirmishInputScript, StartOnTheSetUpScreenPlaysTheLevelWithItsSidesUnits)
{
    // Skirmish on the main menu, the four-side level (line 6 of the list) and Start, as a first visit leaves the
    // screen (start positions as the level has them): side 0 is the player's and side 1 a computer player's, sides 2
    // and 3 nobody's. The level's objects of the two seated sides stand as the console's start of the same level
    // places them.
    const std::string fromSetup =
        RunSkirmishScript("until-state 4 3000\nmove 320 240\nframes 5\nclick-control 3\nframes 10\n"
                          "click-control 1297 5\nframes 5\nclick-control 133\n"
                          "until-state 1 3000\nframes 5\nconsole Game.Summary\nquit\n",
                          "");
    const std::string fromConsole =
        RunSkirmishScript("until-state 1 3000\nframes 5\nconsole Game.Summary\nquit\n");
    const std::map<int32_t, std::string> started = SummaryBySide(fromSetup);
    const std::map<int32_t, std::string> placed = SummaryBySide(fromConsole);
    ASSERT_EQ(started.size(), 2u) << fromSetup;
    ASSERT_EQ(placed.size(), 4u) << fromConsole;
    // The console's start plays the demo game type, whose first step gives every side 150 of money; the set-up
    // screen's game type gives none. What a side has discovered grows with the ticks the game ran before the summary,
    // which the frames of the two runs do not fix.
    const auto withoutMoney = [](const std::string& summary)
    {
        return std::regex_replace(std::regex_replace(summary, std::regex(" money=[-0-9]+ "), " "),
                                  std::regex(" seen=[0-9]+ "), " ");
    };
    for (const int32_t side : {0, 1})
    {
        ASSERT_EQ(started.count(side), 1u) << fromSetup;
        EXPECT_NE(placed.at(side).find(" money=150 "), std::string::npos) << placed.at(side);
        EXPECT_EQ(withoutMoney(started.at(side)), withoutMoney(placed.at(side))) << "side " << side << "\n"
                                                                                 << fromSetup;
        EXPECT_EQ(started.at(side).rfind("units=0/", 0), std::string::npos) << fromSetup;
    }
    // The computer player's seat took its script.
    EXPECT_EQ(fromSetup.find("no side takes the script"), std::string::npos) << fromSetup;
}

// The controller's lines of Game.Controller: pause, record mode, selection, group 1's members, markers, the markers
// stored, and the last command a key sent.
struct ControllerLine
{
    int32_t paused = 0;
    int32_t record = 0;
    int32_t selected = 0;
    int32_t group1 = 0;
    int32_t markers = 0;
    int32_t used = 0;
    int32_t lastCommand = 0;
};

std::vector<ControllerLine> ControllerLines(const std::string& trace)
{
    static const std::regex pattern(R"(Controller: paused=(\d) record=(\d) selected=(\d+) groups=(\d+),\S* )"
                                    R"(markers=(\d+) used=0x([0-9A-F]+) angle=\d+ formation=\d+ lastcommand=(\d+))");
    std::vector<ControllerLine> lines;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
        lines.push_back({std::stoi(it->str(1)), std::stoi(it->str(2)), std::stoi(it->str(3)), std::stoi(it->str(4)),
                         std::stoi(it->str(5)), std::stoi(it->str(6), nullptr, 16), std::stoi(it->str(7))});
    return lines;
}

TEST(SkirmishInputScript, GroupRotateMarkerRecordAndPauseKeysReachTheController)
{
    // The side's units are selected by a drag (the demo profile selects with the left button); then Ctrl+1 makes
    // them group 1, the numeric Enter turns their formation, right Ctrl with 3 and 0 stores camera markers 3 and
    // 10, Caps Lock held records a quick list, and Pause pauses and resumes. After each step the controller's line.
    const std::string trace = RunSkirmishScript(
        "until-state 1 3000\nconsole Game.FrameLockedTicks 1\nmove 320 240\nframes 10\n"
        "drag 20 50 620 430 left 20\nframes 30\nconsole Game.Controller\n"
        "keydown LCONTROL\nkey 1\nkeyup LCONTROL\nframes 5\nconsole Game.Controller\n"
        "key NUMPADENTER\nframes 5\nconsole Game.Controller\n"
        "keydown RCONTROL\nkey 3\nkeyup RCONTROL\nkeydown RCONTROL\nkey 0\nkeyup RCONTROL\nframes 5\n"
        "console Game.Controller\n"
        "keydown CAPITAL\nframes 3\nconsole Game.Controller\nkeyup CAPITAL\nframes 3\nconsole Game.Controller\n"
        "key PAUSE\nframes 3\nconsole Game.Controller\nkey PAUSE\nframes 3\nconsole Game.Controller\nquit\n");
    const std::vector<ControllerLine> lines = ControllerLines(trace);
    ASSERT_EQ(lines.size(), 8u) << trace;
    const int32_t units = lines[0].selected;
    ASSERT_GE(units, 2) << trace;
    // paused, record, selected, group 1, markers, stored markers, last command of a key.
    const std::vector<std::vector<int32_t>> expected = {
        {0, 0, units, 0, 0, 0x000, 0},         // the drag selected the units
        {0, 0, units, units, 0, 0x000, 0},     // Ctrl+1: group 1
        {0, 0, units, units, 0, 0x000, 191},   // the formation turns
        {0, 0, units, units, 10, 0x204, 191},  // markers 3 and 10; the list grew to ten
        {0, 2, units, units, 10, 0x204, 329},  // quick recording while the key is held
        {0, 0, units, units, 10, 0x204, 330},  // and its end when it goes up
        {1, 0, units, units, 10, 0x204, 330},  // paused
        {0, 0, units, units, 10, 0x204, 330},  // running again
    };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const ControllerLine& l = lines[i];
        EXPECT_EQ((std::vector<int32_t>{l.paused, l.record, l.selected, l.group1, l.markers, l.used, l.lastCommand}),
                  expected[i])
            << "line " << i << "\n"
            << trace;
    }
}

// The keyboard rows the options page writes to the trace while its trace switch is on: command and key, in their
// order, each time the page fills its lists.
std::vector<std::pair<std::string, std::string>> KeyRows(const std::string& trace)
{
    static const std::regex row(R"(([A-Za-z][^\t\r\n]*)\t\t([^\t\r\n]*))");
    std::vector<std::pair<std::string, std::string>> rows;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), row); it != std::sregex_iterator(); ++it)
        rows.emplace_back(it->str(1), it->str(2));
    return rows;
}

TEST(SkirmishInputScript, TheKeyboardPageRebindsARowAndOkReturnsToTheSettingsMenu)
{
    // Options on the main menu, Keyboard, the camera-left row chosen and Enter to edit it, J, OK; then the page
    // again (it shows the settings in force) and Back.
    const std::string trace = RunSkirmishScript(
        "until-state 4 3000\nmove 320 240\nframes 5\nconsole Interface.KeyListTrace 1\nclick-control 22\nframes 10\n"
        "click-control 1479\nframes 10\nclick-control 1335 0\nframes 3\nkey RETURN\nframes 3\nkey J\nframes 3\n"
        "click-control 1\nframes 10\nclick-control 1479\nframes 10\nclick-control 2\nframes 10\nquit\n",
        "");
    EXPECT_EQ(trace.find("input script stopped"), std::string::npos) << trace;
    static const std::regex screen(R"(Menu screen 0x([0-9a-f]{4}))");
    std::vector<int32_t> screens;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), screen); it != std::sregex_iterator(); ++it)
        screens.push_back(static_cast<int32_t>(std::stoul(it->str(1), nullptr, 16)));
    ASSERT_GE(screens.size(), 5u) << trace;
    // The last five: the menu, the page, the menu after OK, the page, the menu after Back.
    EXPECT_EQ(std::vector<int32_t>(screens.end() - 5, screens.end()), (std::vector<int32_t>{22, 24, 22, 24, 22}))
        << trace;

    const std::vector<std::pair<std::string, std::string>> rows = KeyRows(trace);
    ASSERT_FALSE(rows.empty()) << trace;
    ASSERT_EQ(rows.size() % 2, 0u) << trace;
    const size_t count = rows.size() / 2;
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Camera left", "Left"})) << trace;
    EXPECT_EQ(rows[count], (std::pair<std::string, std::string>{"Camera left", "J"})) << trace;
    // Nothing else moved.
    for (size_t k = 1; k < count; ++k)
        EXPECT_EQ(rows[k], rows[count + k]) << "row " << k;
}

} // namespace skirmish_input_script
