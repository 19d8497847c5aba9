// Runs the game program on the development data's four-side skirmish without a window, then carries side 0's
// survivors into a second mission as a campaign does: they are saved into a buffer, the demo level is played in place
// of the skirmish (the sides keep their records), and the buffer's units are made again at a point of the new map.
#include "tests/app/HeadlessGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace headless_carry_units
{

// Side 0 marches to the middle and fights side 1 there; its Bowmen lose some hit points before the save, made at the
// tick of the summary before it.
constexpr int32_t SaveTick = 600;
constexpr int32_t Buffer = 7;
// The point of the demo level (96 x 96 cells, side 0 starting at 24 24) where the units come back, and how far from it
// (octagonal cells) the search for free cells may put them.
constexpr int32_t RestoreX = 30;
constexpr int32_t RestoreY = 30;
constexpr int32_t MostCellsAway = 6;

struct CarriedUnit
{
    std::string type;
    int32_t hitPoints = 0;
    int32_t maxHitPoints = 0;
    int32_t x = 0;
    int32_t y = 0;

    bool operator<(const CarriedUnit& other) const
    {
        return std::tie(type, hitPoints, maxHitPoints) < std::tie(other.type, other.hitPoints, other.maxHitPoints);
    }
};

// The units a trace's save or restore lines name ("saved" or "restored"), in their order.
std::vector<CarriedUnit> CarriedUnits(const std::string& trace, const std::string& verb)
{
    const std::regex pattern("Game\\.\\w+Units: " + verb + R"( (\w+) (\d+)/(\d+)(?: at (\d+) (\d+))?)");
    std::vector<CarriedUnit> units;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        units.push_back({m.str(1), std::stoi(m.str(2)), std::stoi(m.str(3)), m[4].matched ? std::stoi(m.str(4)) : -1,
                         m[5].matched ? std::stoi(m.str(5)) : -1});
    }
    return units;
}

TEST(HeadlessCarryUnits, SurvivorsSavedInOneMissionComeBackInTheNextWithTheirTypesAndHitPoints)
{
    const headless_game::HeadlessGame game;
    ASSERT_TRUE(game.made);
    std::ostringstream lines;
    lines << "Game.Unpaced 1\nGame.StartMission Skirmish4 0 1\n+30:Game.OrderSide 0 7 64 64 0\n"
          << "+30:Game.OrderSide 1 7 64 64 0\n+" << SaveTick - 10 << ":Game.DamageSide 0 30 Bowman\n+" << SaveTick
          << ":Game.Summary\n+" << SaveTick << ":Game.SaveUnits 0 " << Buffer << "\n+" << SaveTick + 1
          << ":Game.NextMission Demo\n+" << SaveTick + 2 << ":Game.Summary\n+" << SaveTick + 3
          << ":Game.RestoreUnits 0 " << Buffer << " " << RestoreX << " " << RestoreY << "\n+" << SaveTick + 3
          << ":Game.Summary\n+" << SaveTick + 4 << ":Game.Quit\n";
    int exitCode = -1;
    const std::string trace = game.Run("carry", lines.str(), exitCode);
    EXPECT_EQ(exitCode, 0) << trace;
    for (const char* done : {"Game.SaveUnits: side 0 saved", "Game.NextMission: Demo, the sides kept",
                             "Game.RestoreUnits: side 0 restored"})
        ASSERT_NE(trace.find(done), std::string::npos) << done << "\n" << trace;

    // The skirmish's four sides, then the demo's two: side 0 starts the new mission without units and has its
    // survivors back after the restore.
    const std::vector<headless_game::SummaryLine> summaries = headless_game::SummaryLines(trace);
    ASSERT_EQ(summaries.size(), 4u + 2u + 2u) << trace;
    const headless_game::SummaryLine& beforeSave = summaries[0];
    const headless_game::SummaryLine& newMission = summaries[4];
    const headless_game::SummaryLine& restoredLine = summaries[6];
    EXPECT_EQ(newMission.side, 0);
    EXPECT_EQ(newMission.units, 0) << newMission.text;
    EXPECT_EQ(restoredLine.side, 0);
    EXPECT_EQ(restoredLine.units, beforeSave.units) << restoredLine.text;
    EXPECT_EQ(restoredLine.hitPoints, beforeSave.hitPoints) << restoredLine.text;

    // Every survivor came back once, with its type and its hit points, near the point.
    std::vector<CarriedUnit> saved = CarriedUnits(trace, "saved");
    std::vector<CarriedUnit> restored = CarriedUnits(trace, "restored");
    ASSERT_EQ(static_cast<int32_t>(saved.size()), beforeSave.units) << trace;
    ASSERT_EQ(restored.size(), saved.size()) << trace;
    for (const CarriedUnit& unit : restored)
    {
        const int32_t dx = std::abs(unit.x - RestoreX);
        const int32_t dy = std::abs(unit.y - RestoreY);
        EXPECT_LE(std::max(dx, dy) + std::min(dx, dy) / 2, MostCellsAway)
            << unit.type << " at " << unit.x << " " << unit.y;
    }
    std::sort(saved.begin(), saved.end());
    std::sort(restored.begin(), restored.end());
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ(restored[i].type, saved[i].type) << i;
        EXPECT_EQ(restored[i].hitPoints, saved[i].hitPoints) << restored[i].type;
        EXPECT_EQ(restored[i].maxHitPoints, saved[i].maxHitPoints) << restored[i].type;
    }
    // The damaged Bowmen came back damaged.
    EXPECT_TRUE(std::any_of(restored.begin(), restored.end(),
                            [](const CarriedUnit& unit)
                            { return unit.type == "Bowman" && unit.hitPoints < unit.maxHitPoints; }))
        << trace;
}

} // namespace headless_carry_units
