// Runs the game program on the development data's four-side skirmish without a window with sides 0 and 1 allied at
// tick 10 and 11 (side 1 offers, side 0 accepts), then both marched to the middle of the map: the two sides stay
// allies, discover the map for each other and meet there without a fight. The same march without the alliance is a
// fight.
#include "tests/app/HeadlessGame.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace headless_allies
{

using headless_game::SummaryLine;

constexpr int32_t Sides = 4;
// The summaries: at the start, half-way and at the end of the march; the two sides meet in the middle well before
// its end.
constexpr int32_t Looks[] = {1, 450, 900};

// The skirmish with sides 0 and 1 marched to the middle at tick 30 (the others stay at home), allied first when
// `allied`; the summary lines of the run, by look and side.
std::vector<SummaryLine> PlayMarch(const headless_game::HeadlessGame& game, bool allied, std::string& trace)
{
    std::ostringstream lines;
    lines << "Game.Unpaced 1\nGame.StartMission Skirmish4 0 1\n";
    if (allied)
        lines << "+10:Game.OrderSide 1 352 1 0 0\n+11:Game.OrderSide 0 353 1 0 0 to 1 0 0\n";
    lines << "+30:Game.OrderSide 0 7 64 64 0\n+30:Game.OrderSide 1 7 64 64 0\n";
    for (const int32_t tick : Looks)
        lines << "+" << tick << ":Game.Summary\n";
    lines << "+" << Looks[2] + 1 << ":Game.Quit\n";
    int exitCode = -1;
    trace = game.Run(allied ? "allied" : "apart", lines.str(), exitCode);
    EXPECT_EQ(exitCode, 0) << trace;
    EXPECT_EQ(trace.find("Game.OrderSide: "), std::string::npos) << trace;
    return headless_game::SummaryLines(trace);
}

TEST(HeadlessAllies, TwoAlliedSidesShareTheirDiscoveryAndMeetWithoutAFight)
{
    const headless_game::HeadlessGame game;
    ASSERT_TRUE(game.made);
    std::string alliedTrace;
    const std::vector<SummaryLine> allied = PlayMarch(game, true, alliedTrace);
    std::string apartTrace;
    const std::vector<SummaryLine> apart = PlayMarch(game, false, apartTrace);
    constexpr size_t Count = std::size(Looks) * Sides;
    ASSERT_EQ(allied.size(), Count) << alliedTrace;
    ASSERT_EQ(apart.size(), Count) << apartTrace;
    const auto at = [](const std::vector<SummaryLine>& lines, size_t look, int32_t side) -> const SummaryLine&
    {
        return lines[look * Sides + static_cast<size_t>(side)];
    };

    // The offer was answered: from then on each is the other's only ally, to the end.
    EXPECT_NE(alliedTrace.find("nCom=353, pos1=(0x1, 0x0, 0x0), pos2=(0x1, 0x0, 0x0)"), std::string::npos);
    for (size_t look = 1; look < std::size(Looks); ++look)
    {
        EXPECT_EQ(at(allied, look, 0).allies, 0x2u) << at(allied, look, 0).text;
        EXPECT_EQ(at(allied, look, 1).allies, 0x1u) << at(allied, look, 1).text;
        EXPECT_EQ(at(apart, look, 0).allies, 0u) << at(apart, look, 0).text;
        // Each discovers what the other's units see: the same blocks, and more than either finds alone.
        EXPECT_EQ(at(allied, look, 0).seen, at(allied, look, 1).seen) << at(allied, look, 1).text;
        for (const int32_t side : {0, 1})
            EXPECT_GT(at(allied, look, side).seen, at(apart, look, side).seen) << at(apart, look, side).text;
    }
    // They met in the middle: apart they fought there, allied nobody was hurt.
    const size_t end = std::size(Looks) - 1;
    int32_t apartLost = 0;
    for (const int32_t side : {0, 1})
    {
        const SummaryLine& start = at(allied, 0, side);
        EXPECT_EQ(at(allied, end, side).units, start.units) << at(allied, end, side).text;
        EXPECT_EQ(at(allied, end, side).hitPoints, start.hitPoints) << at(allied, end, side).text;
        apartLost += at(apart, 0, side).hitPoints - at(apart, end, side).hitPoints;
    }
    EXPECT_GT(apartLost, 0) << apartTrace;
}

} // namespace headless_allies
