// Runs the game program on the development data's four-side skirmish without a window: every side is ordered to the
// middle of the map, the units walk, meet and fight, and the summary tells what is left of each side.
#include "platform/ComputerName.h"
#include "tests/app/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace headless_skirmish
{

namespace fs = std::filesystem;

// Thresholds below the first passing run (tick 900: every side 37 to 50 cells from its start; tick 1800: 35 units
// lost): half-way every side has walked at least this far from its start (mean, in cells), and by the end the four
// sides together have lost at least this many units. At the end a side's few survivors may stand anywhere.
constexpr int32_t LeastMeanWalk = 20;
constexpr int32_t LeastUnitsLost = 4;

constexpr int32_t Sides = 4;
// The cast runs: the north-western Mage sets off at tick 10 towards the north-eastern block (8 ticks a cell). Sent to a
// cell six short of it, it stands there from about tick 555 and is ordered to cast at tick 570; sent to a cell two
// short, it is still on its way at tick 600 when it is ordered to cast, stops and casts. Freeze holds for the 150
// ticks of its record: the summaries look CastLooks ticks after the order (a walking Mage casts a few ticks after it)
// and again when the freeze has run out.
struct CastRun
{
    const char* name;
    int32_t x;
    int32_t castTick;
};
constexpr CastRun CastRuns[] = {{"standing", 91, 570}, {"walking", 95, 600}};
constexpr int32_t FreezeTicks = 150;
constexpr int32_t CastLooks = 10;
// Units of a side at the start: eight Swordsmen, four Bowmen, the Mason, the Engineer, two harvesters, two Catapults,
// two Gyrocopters and the Mage.
constexpr int32_t UnitsAtStart = 21;

// The state hash after 1,800 ticks of the skirmish (seed 1, the sides' rules, every side ordered to the middle at
// tick 30, side 0 in a square as group 1 and side 1 in a line, ordering an Engineer and two Swordsmen at tick 60, its
// Engineers repairing its damaged factory at ticks 300 and 600, side 0's Bombers over side 3 at tick 900; the mission
// starts at game tick 6144). A change that alters it
// changes this value in the same commit and says why in the commit message.
constexpr const char* PinnedStateHash = "StateHash tick=7944 hash=c4fe98eb9caac558";

using headless_game::ReadText;

struct SideLine
{
    std::string text;
    int32_t side = 0;
    int32_t units = 0;
    int32_t unitsAtStart = 0;
    int32_t hitPoints = 0;
    int32_t distance = 0;
    // The hit points of the side's buildings and their most.
    int32_t buildingHitPoints = 0;
    int32_t buildingMaxHitPoints = 0;
};

// The summary's lines of a trace log, in their order.
std::vector<SideLine> SideLines(const std::string& trace)
{
    static const std::regex pattern(R"(Side (\d+): units=(\d+)/(\d+) hp=(\d+) dist=(\d+) )"
                                    R"(money=\d+ towers=\d+ artefacts=\d+ buildings=\d+ bhp=(\d+)/(\d+))");
    std::vector<SideLine> lines;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        lines.push_back({m.str(0), std::stoi(m.str(1)), std::stoi(m.str(2)), std::stoi(m.str(3)), std::stoi(m.str(4)),
                         std::stoi(m.str(5)), std::stoi(m.str(6)), std::stoi(m.str(7))});
    }
    return lines;
}

class HeadlessSkirmish : public ::testing::Test, public headless_game::HeadlessGame
{
protected:

    // The skirmish as ./setup.sh runs it without a display (the sides' rules, the march to the middle at tick 30 with
    // side 0 in a square and side 1 in a line, side 0's march made group 1 and recalled, its Bombers' strike at tick
    // 900, side 2's decks across the river at tick 50, an Engineer and two Swordsmen ordered by each side at tick 60,
    // the factories damaged at ticks 290 and 590 and the Engineers ordered to repair them at ticks 300 and 600), but
    // for the screenshot and with the state hash after 1,800 ticks; the output folder of the run.
    fs::path RunSkirmish(const std::string& name, int& exitCode)
    {
        std::ostringstream autoexec;
        autoexec
            << "Game.Unpaced 1\nTrace.NetLogsOffline 1\nTrace.Net4 1\nTrace.Net5 1\nGame.StartMission Skirmish4 0 1\n"
            << "Game.AtTick +1800 Game.HashEvery 1\n";
        // Each factory houses the twenty units its side starts with and the three the side orders from it.
        for (int32_t side = 0; side < Sides; ++side)
        {
            autoexec << "Game.SideRule " << side << " money 200\nGame.SideRule " << side << " room 24 DevFactory\n"
                     << "Game.SideRule " << side << " limit 20 Swordsman\nGame.OrderSide " << side
                     << " 355 1 0 0 21 Bowman\n";
            if (side == 0)
                autoexec << "+30:Game.LocalOrder 7 64 64 0 2\n";
            else if (side == 1)
                autoexec << "+30:Game.OrderSide 1 7 64 64 0 3\n";
            else
                autoexec << "+30:Game.OrderSide " << side << " 7 64 64 0\n";
            autoexec << "+40:Game.ManTower " << side << " Bowman\n";
            autoexec << "+60:Game.OrderSide " << side << " 348 64 64 0 0 Engineer\n";
            for (int32_t order = 0; order < 2; ++order)
                autoexec << "+60:Game.OrderSide " << side << " 348 64 64 0 0 Swordsman\n";
            for (const int32_t tick : {300, 600})
                autoexec << "+" << tick - 10 << ":Game.DamageSide " << side << " 300 DevFactory\n+" << tick
                         << ":Game.OrderSide " << side << " 100 64 64 0 nearest DevFactory Engineer\n";
        }
        // The south-western side lays ferry decks across the river on its way to the middle.
        autoexec << "+50:Game.OrderSide 2 345 50 76 0 to 55 76 0\n";
        // Side 0's march becomes group 1, recalled at once; its two Bombers strike side 3's start at tick 900.
        autoexec << "+31:Game.InterfaceCommand 237\n+32:Game.InterfaceCommand 247\n"
                 << "+900:Game.Bomb 0 100 100 GyroBomb 6 2 0 Bomber\n";
        autoexec << "+900:Game.Summary\n+1800:Game.Summary\n+1801:Game.Quit\n";
        return RunProgram(name, autoexec.str(), exitCode);
    }
};

TEST_F(HeadlessSkirmish, FourSidesWalkMeetFightAndRepeat)
{
    ASSERT_TRUE(made);
    int exitCode = -1;
    const fs::path output = RunSkirmish("first", exitCode);
    const std::string trace = ReadText(output / (platform::GetComputerName() + "-Trace.txt"));
    EXPECT_EQ(exitCode, 0) << trace;
    const std::vector<SideLine> lines = SideLines(trace);
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * Sides)) << trace;
    int32_t lost = 0;
    for (int32_t side = 0; side < Sides; ++side)
    {
        const SideLine& halfway = lines[static_cast<size_t>(side)];
        const SideLine& end = lines[static_cast<size_t>(Sides + side)];
        for (const SideLine* line : {&halfway, &end})
        {
            EXPECT_EQ(line->side, side) << line->text;
            EXPECT_EQ(line->unitsAtStart, UnitsAtStart) << line->text;
        }
        EXPECT_GE(halfway.distance, LeastMeanWalk) << halfway.text;
        EXPECT_LE(end.units, halfway.units) << end.text;
        // The Engineers sent back to the factory damaged at ticks 290 and 590 have repaired it to full.
        EXPECT_GT(end.buildingMaxHitPoints, 0) << end.text;
        EXPECT_EQ(end.buildingHitPoints, end.buildingMaxHitPoints) << end.text;
        lost += end.unitsAtStart - end.units;
    }
    EXPECT_GE(lost, LeastUnitsLost) << trace;
    EXPECT_NE(trace.find(PinnedStateHash), std::string::npos) << trace;
    // The squares the game sound walks around the camera always lie inside the world.
    EXPECT_EQ(trace.find("GameSound418"), std::string::npos) << trace;
    // Every side had a factory to damage and an Engineer to send to it.
    EXPECT_EQ(trace.find("Game.DamageSide: "), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Game.OrderSide: "), std::string::npos) << trace;
    // The skirmish's game-type script heard its mission start and its level read, and wrote its lines; its host's
    // lines went to the network trace of channel 5.
    EXPECT_NE(trace.find("Demo game type: the mission starts"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Demo game type: the level is read"), std::string::npos) << trace;
    // Its first step enabled the human player's two goals, which a run without an interface traces.
    EXPECT_NE(trace.find("UI goal 0: state 0, enabled 1"), std::string::npos) << trace;
    EXPECT_NE(trace.find("UI goal 1: state 0, enabled 1"), std::string::npos) << trace;
    const std::string mission = ReadText(output / (platform::GetComputerName() + "-Net5.txt"));
    EXPECT_NE(mission.find("AIW::SCIL: d="), std::string::npos) << mission;
    // The script found the level's named point in the middle of the map when its mission started.
    EXPECT_NE(mission.find("AIW::KC_GPX: Centre, 0 - 64 t="), std::string::npos) << mission;

    // The mission's checksum pair, as the level tool gives it, went to the network trace of channel 4.
    const std::string net = ReadText(output / (platform::GetComputerName() + "-Net4.txt"));
    const std::string info = folder / "info.txt";
    ASSERT_EQ(std::system(("'" + BinaryFolder() + "/leveltool' info --data '" + (folder / "data/WDFiles") +
                           "' 'Levels\\Skirmish4.mis' > '" + info + "'")
                              .c_str()),
              0);
    const std::string described = ReadText(info);
    const size_t pairAt = described.find("CW::RCRC  0x");
    ASSERT_NE(pairAt, std::string::npos) << described;
    const std::string pair = described.substr(pairAt, described.find(" tick=", pairAt) - pairAt);
    EXPECT_NE(net.find(pair + " tick="), std::string::npos) << net << described;

    // The same seed and orders give the same summary.
    const fs::path again = RunSkirmish("second", exitCode);
    EXPECT_EQ(exitCode, 0);
    const std::string repeatedTrace = ReadText(again / (platform::GetComputerName() + "-Trace.txt"));
    EXPECT_NE(repeatedTrace.find(PinnedStateHash), std::string::npos) << repeatedTrace;
    const std::vector<SideLine> repeated = SideLines(repeatedTrace);
    ASSERT_EQ(repeated.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(repeated[i].text, lines[i].text);
}

// A Mage of the north-western side walks up to the north-eastern side's block and casts Freeze (command 51, the
// built-in unit script turning it into the cast; a walking Mage stops first): the enemies within its radius are held,
// its own side is spared, and they are let go when the freeze's ticks have run.
TEST_F(HeadlessSkirmish, AMageWalksUpToTheEnemyAndFreezesItsUnits)
{
    ASSERT_TRUE(made);
    for (const CastRun& run : CastRuns)
    {
        SCOPED_TRACE(run.name);
        const int32_t tick = run.castTick;
        std::ostringstream lines;
        lines << "Game.Unpaced 1\nGame.StartMission Skirmish4 0 1\n+10:Game.OrderSide 0 7 " << run.x
              << " 25 0 nearest Mage Mage\n+" << tick << ":Game.OrderSide 0 51 91 25 0 nearest Mage Mage\n+"
              << tick + CastLooks << ":Game.Summary\n+" << tick + CastLooks + FreezeTicks << ":Game.Summary\n+"
              << tick + CastLooks + FreezeTicks + 1 << ":Game.Quit\n";
        int exitCode = -1;
        const fs::path output = RunProgram(std::string("cast-") + run.name, lines.str(), exitCode);
        const std::string trace = ReadText(output / (platform::GetComputerName() + "-Trace.txt"));
        EXPECT_EQ(exitCode, 0) << trace;
        EXPECT_EQ(trace.find("Game.OrderSide: "), std::string::npos) << trace;
        static const std::regex pattern(R"(Side (\d+): units=.* frozen=(\d+))");
        std::vector<std::pair<int32_t, int32_t>> frozen;
        for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
            frozen.emplace_back(std::stoi(it->str(1)), std::stoi(it->str(2)));
        ASSERT_EQ(frozen.size(), static_cast<size_t>(2 * Sides)) << trace;
        for (int32_t side = 0; side < Sides; ++side)
        {
            const auto& [number, held] = frozen[static_cast<size_t>(side)];
            EXPECT_EQ(number, side);
            if (side == 1)
                EXPECT_GT(held, 0) << "the enemies around the Mage are held\n" << trace;
            else
                EXPECT_EQ(held, 0) << side << "\n" << trace;
            EXPECT_EQ(frozen[static_cast<size_t>(Sides + side)].second, 0) << side << " let go\n" << trace;
        }
    }
}

} // namespace headless_skirmish
