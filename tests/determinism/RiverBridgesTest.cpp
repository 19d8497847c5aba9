// The river mission of the development data, played headless: its computer side lays a bridge across the river to
// reach the other side and lays again a piece the debugging command takes away; the play is the same twice and across
// a save and a load.
#include "tests/support/GameRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace
{

namespace river
{

constexpr uint32_t HashPeriod = 100;
// Ticks after the start: the bridge stands by BridgeBy, a middle piece is destroyed at LossTick, the play is saved at
// SaveTick and ends at Length.
constexpr uint32_t BridgeBy = 1500;
constexpr uint32_t LossTick = 1600;
constexpr uint32_t SaveTick = 2000;
constexpr uint32_t Length = 3000;
// The river's deep water lies in columns 30 to 34, between the banks in columns 29 and 35.
constexpr int32_t WestBank = 29;
constexpr int32_t EastBank = 35;
// The middle piece of the crossing the computer side lays (the first test checks it lies there).
constexpr int32_t MiddleX = 32;
constexpr int32_t MiddleY = 31;

// A side-level command 347 of the trace: its cell and the piece kind byte.
struct PlacedPiece
{
    int32_t x;
    int32_t y;
    int32_t kind;
    bool operator==(const PlacedPiece&) const = default;
};

std::string AtTick(uint32_t tick, const std::string& line)
{
    return "Game.AtTick +" + std::to_string(tick) + " " + line + "\n";
}

// Side 1 is the computer player of the bridges' script; its status is traced at the start, once the bridge should
// stand, just after the loss and before the end.
std::string Play(const std::string& extra = "")
{
    return "Game.Slot 1 computer 1 Bridges\nGame.StartMission AIRiver 0 1\nGame.Unpaced 1\nDebug.Enable\n"
           "Game.HashEvery " +
           std::to_string(HashPeriod) + "\n" + AtTick(10, "AI.Status 1") + AtTick(BridgeBy, "AI.Status 1") +
           AtTick(LossTick, "Game.DestroyAt " + std::to_string(MiddleX) + " " + std::to_string(MiddleY)) +
           AtTick(LossTick + 10, "AI.Status 1") + AtTick(Length - 10, "AI.Status 1") + extra +
           AtTick(Length, "Game.Quit");
}

std::vector<PlacedPiece> PlacedPieces(const std::string& trace)
{
    const std::regex pattern("nCom=347, pos1=\\(0x([0-9A-Fa-f]+), 0x([0-9A-Fa-f]+), 0x0\\), pos2=\\(0x0, 0x0, "
                             "0x([0-9A-Fa-f]+)\\)");
    std::vector<PlacedPiece> pieces;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
        pieces.push_back({std::stoi(it->str(1), nullptr, 16), std::stoi(it->str(2), nullptr, 16),
                          std::stoi(it->str(3), nullptr, 16)});
    return pieces;
}

// The trace cut at the bridge lines of side 1's status: the part before each and the line itself.
struct StatusPart
{
    std::string before;
    std::string bridges;
};

std::vector<StatusPart> StatusParts(const std::string& trace)
{
    const std::string head = "AI.Status 1: bridges:";
    std::vector<StatusPart> parts;
    size_t from = 0;
    for (size_t at = trace.find(head); at != std::string::npos; at = trace.find(head, from))
    {
        const size_t end = trace.find('\n', at);
        parts.push_back({trace.substr(from, at - from), trace.substr(at, end - at)});
        from = end == std::string::npos ? trace.size() : end + 1;
    }
    return parts;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace river

class RiverBridges : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(RiverBridges, TheComputerSideBridgesTheRiverAndLaysALostPieceAgainAlikeInEveryRun)
{
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(river::SaveTick) + " half\nGame.LoadAndGo half\n";
    ASSERT_TRUE(RunAll({{"a", river::Play(), ""}, {"b", river::Play(), ""}, {"saved", river::Play(saveAndLoad), ""}}));
    const std::string trace = Trace("a");
    const std::vector<river::StatusPart> parts = river::StatusParts(trace);
    ASSERT_EQ(parts.size(), 4u) << trace;

    // At the start the water parts the sides.
    EXPECT_TRUE(river::Has(parts[0].bridges, "main enemy reachable 0")) << parts[0].bridges;
    EXPECT_TRUE(river::PlacedPieces(parts[0].before).empty());

    // One bridge order of water-bridge pieces, laid in a row from bank to bank, every cell once; the Masons go to
    // the bank where it starts.
    const std::vector<river::PlacedPiece> bridge = river::PlacedPieces(parts[1].before);
    ASSERT_FALSE(bridge.empty()) << parts[1].before;
    std::vector<river::PlacedPiece> row;
    for (int32_t x = river::WestBank; x <= river::EastBank; ++x)
        row.push_back({x, river::MiddleY, 2});
    EXPECT_EQ(bridge, row) << parts[1].before;
    const std::regex sent("Computer player 1: Mason sent to the bridge's bank at (\\d+),(\\d+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(parts[1].before, match, sent)) << parts[1].before;
    EXPECT_LE(std::abs(std::stoi(match.str(1)) - river::WestBank), 3) << match.str(0);
    EXPECT_LE(std::abs(std::stoi(match.str(2)) - river::MiddleY), 3) << match.str(0);
    EXPECT_TRUE(river::Has(parts[1].bridges, "main enemy reachable 1")) << parts[1].bridges;

    // The lost middle piece is remembered and the way is cut; it is laid again, and only it.
    EXPECT_TRUE(river::Has(parts[2].before, "Game.DestroyAt: DevPontoon at " + std::to_string(river::MiddleX) + ", " +
                                                std::to_string(river::MiddleY)))
        << parts[2].before;
    EXPECT_TRUE(river::Has(parts[2].bridges, "sites missing 0/1")) << parts[2].bridges;
    EXPECT_TRUE(river::Has(parts[2].bridges, "main enemy reachable 0")) << parts[2].bridges;
    EXPECT_EQ(river::PlacedPieces(parts[3].before),
              (std::vector<river::PlacedPiece>{{river::MiddleX, river::MiddleY, 2}}))
        << parts[3].before;
    EXPECT_TRUE(river::Has(parts[3].bridges, "sites missing 0/0")) << parts[3].bridges;
    EXPECT_TRUE(river::Has(parts[3].bridges, "main enemy reachable 1")) << parts[3].bridges;

    const testsupport::Hashes a = testsupport::ReadHashes(trace);
    ASSERT_GE(a.regular.size(), river::Length / river::HashPeriod) << trace;
    EXPECT_EQ(testsupport::FirstDifference(a, testsupport::ReadHashes(Trace("b"))), "");
    const testsupport::Hashes saved = testsupport::ReadHashes(Trace("saved"));
    ASSERT_EQ(saved.beforeSave.size(), 1u) << Trace("saved");
    ASSERT_EQ(saved.afterLoad.size(), 1u) << Trace("saved");
    EXPECT_EQ(saved.afterLoad[0], saved.beforeSave[0]);
    EXPECT_EQ(saved.regular.size(), a.regular.size());
    EXPECT_EQ(testsupport::FirstDifference(a, saved), "");
}

} // namespace
