// The computer players' battle of the development data (Levels\AIBattle.mis, as ./setup.sh plays it without a
// display): three computer players build, train, gather and fight each other for 10,000 ticks under the mission
// script while side 0, the player's, raids side 1's base. The same script twice gives the same state hashes every 100
// ticks and the same traces; a computer player forced to attack in one run only is named at the first hash after it;
// and a game saved at tick 5,000 goes on alike in the process that saved it, in a new one and in the battle never
// saved.
#include "tests/support/GameRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using testsupport::FirstDifference;
using testsupport::FirstDifferentLine;
using testsupport::GameRun;
using testsupport::Hashes;
using testsupport::ReadHashes;

constexpr uint32_t Length = 10000;
constexpr uint32_t HashPeriod = 100;
constexpr uint32_t SaveTick = 5000;
// Side 0's raid: its units gather west of side 1's base, then its fighters attack side 1's headquarters there.
constexpr uint32_t GatherTick = 2600;
constexpr uint32_t RaidTick = 3000;
constexpr int32_t RaidX = 90;
constexpr int32_t RaidY = 28;
// The end of the battle: the summaries and the computer players' states before the mission's end (mission time 9900).
constexpr uint32_t SummaryTick = 9890;
constexpr uint32_t QuitTick = 10100;
// The run that differs: side 1's computer player is forced to attack here.
constexpr uint32_t ForcedAttackTick = 4000;
constexpr int32_t ComputerSides[] = {1, 2, 3};
// What the mission places for each side: its headquarters, and two workers and six fighters.
constexpr int32_t BuildingsAtStart = 1;
constexpr int32_t UnitsAtStart = 8;
constexpr int32_t Raiders = 6;
// The platoons' fight command.
constexpr int32_t FightCommand = 122;

// Thresholds at or below a passing run, whose summaries at tick 9,890 gave for sides 1, 2 and 3: buildings built
// beyond the headquarters 4, 6 and 6; units created beyond the mission's 8: 9, 31 and 27; harvested money 497, 1,448
// and 1,131; units of other computer sides destroyed 1, 20 and 9. Sides 2 and 3 take side 0 for neutral; side 1, the
// raided one, fought side 0's raid (side 0 lost 6 of its units) and was put out of the game. Each computer side built
// and created at least this many more than the mission placed, and side 1's defence answered the raid within
// DefenceTicks with a platoon ordered within DefenceCells of the raided spot.
constexpr int32_t LeastBuilt = 2;
constexpr int32_t LeastCreated = 8;
constexpr uint32_t DefenceTicks = 300;
constexpr int32_t DefenceCells = 8;

// A console line and the tick after the start at which it runs.
struct TimedLine
{
    uint32_t tick;
    std::string line;
};

std::vector<TimedLine> BattleOrders()
{
    std::vector<TimedLine> orders = {{GatherTick, "Game.OrderSide 0 7 74 26 0"}};
    for (const char* fighter : {"Swordsman", "Bowman"})
        orders.push_back({RaidTick, "Game.OrderSide 0 9 " + std::to_string(RaidX) + " " + std::to_string(RaidY) +
                                        " 0 foe DevHeadquarters " + fighter});
    orders.push_back({SummaryTick, "Game.Summary"});
    for (const int32_t side : ComputerSides)
        orders.push_back({SummaryTick, "AI.Status " + std::to_string(side)});
    return orders;
}

// The lines as the console queues them: "+N:LINE" runs N ticks after the mission starts, as ./setup.sh gives them.
std::string QueuedLines(const std::vector<TimedLine>& lines)
{
    std::ostringstream out;
    for (const TimedLine& timed : lines)
        out << "+" << timed.tick << ":" << timed.line << "\n";
    return out.str();
}

// The switches of every run: unpaced, the game's messages in boxes that do not hold it, the network traces.
std::string CommonLines()
{
    return "Game.Unpaced 1\nInterface.NonModalMessages 1\nTrace.NetLogsOffline 1\nTrace.Net4 1\nTrace.Net5 1\n"
           "Trace.NetRand 1\nGame.HashEvery " +
           std::to_string(HashPeriod) + "\n";
}

// The battle from its start as ./setup.sh plays it: sides 1 and 3 play the aggressive computer player, side 2 the
// builder, side 0 is the player's.
std::string Battle(const std::string& extra = "")
{
    std::vector<TimedLine> orders = BattleOrders();
    orders.push_back({QuitTick, "Game.Quit"});
    return CommonLines() +
           "Game.Slot 1 computer -1 Aggressive\nGame.Slot 2 computer -1 Builder\nGame.Slot 3 computer -1 Aggressive\n"
           "Game.StartMission AIBattle 0 1\n" +
           extra + QueuedLines(orders);
}

// The statistics of a side's summary line.
struct SideRecord
{
    std::string text;
    int32_t built = 0;
    int32_t created = 0;
    int32_t unitsLost = 0;
    int32_t harvested = 0;
    // Units of other sides it destroyed, by their side.
    std::map<int32_t, int32_t> kills;
};

std::map<int32_t, SideRecord> SideRecords(const std::string& trace)
{
    static const std::regex pattern(R"(Side (\d+): [^\n]* built=(\d+) created=(\d+) lost=(\d+)/\d+ )"
                                    R"(destroyed=\d+/\d+ harvested=(-?\d+) kills=([-0-9:,]+))");
    std::map<int32_t, SideRecord> records;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        SideRecord& record = records[std::stoi(m.str(1))];
        record = {m.str(0), std::stoi(m.str(2)), std::stoi(m.str(3)), std::stoi(m.str(4)), std::stoi(m.str(5)), {}};
        std::istringstream kills(m.str(6));
        for (std::string entry; std::getline(kills, entry, ',');)
        {
            const size_t colon = entry.find(':');
            if (colon != std::string::npos)
                record.kills[std::stoi(entry.substr(0, colon))] = std::stoi(entry.substr(colon + 1));
        }
    }
    return records;
}

// A command a platoon was given, from the network trace of channel 4.
struct PlatoonOrder
{
    int32_t command = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t side = 0;
    uint32_t tick = 0;
};

std::vector<PlatoonOrder> PlatoonOrders(const std::string& log)
{
    static const std::regex pattern(R"(CAIPlatoon::SetCommand(?:NoQueue)?: nCom=(\d+), pos1=\(0x([0-9a-f]+), )"
                                    R"(0x([0-9a-f]+), 0x[0-9a-f]+\)[^\n]* iff=(\d+), tick=(\d+))");
    std::vector<PlatoonOrder> orders;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        orders.push_back({std::stoi(m.str(1)), std::stoi(m.str(2), nullptr, 16), std::stoi(m.str(3), nullptr, 16),
                          std::stoi(m.str(4)), static_cast<uint32_t>(std::stoul(m.str(5)))});
    }
    return orders;
}

// The game tick of the raid: side 0's fighters take the raid's command 9 on the raided headquarters' cell.
uint32_t RaidGameTick(const std::string& log)
{
    std::ostringstream key;
    key << "nCom=9, pos1=(0x" << std::hex << RaidX << ", 0x" << RaidY << ", 0x0)";
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        const size_t tick = line.find("tick=");
        if (line.rfind("CScriptedActive::SetCommand: ", 0) == 0 && line.find(key.str()) != std::string::npos &&
            tick != std::string::npos)
            return static_cast<uint32_t>(std::stoul(line.substr(tick + 5)));
    }
    return 0;
}

// The lines of a trace that begin with one of the prefixes, in order.
std::string LinesBeginning(const std::string& trace, const std::vector<std::string>& prefixes)
{
    std::string lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
    {
        for (const std::string& prefix : prefixes)
        {
            if (line.rfind(prefix, 0) == 0)
            {
                lines += line + "\n";
                break;
            }
        }
    }
    return lines;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class AIBattle : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(AIBattle, ThreeComputerPlayersFightTheSameBattleTwiceAndAForcedAttackIsNamed)
{
    const std::string forced = "+" + std::to_string(ForcedAttackTick) + ":AI.ForcePlatoonAttack 1\n";
    ASSERT_TRUE(RunAll({{"a", Battle(), ""}, {"b", Battle(), ""}, {"forced", Battle(forced), ""}}));
    const std::string trace = Trace("a");
    const std::string net4 = NetLog("a", "Net4");

    // The computer sides built, trained, gathered and fought each other.
    const std::map<int32_t, SideRecord> records = SideRecords(trace);
    ASSERT_EQ(records.size(), 4u) << trace;
    const std::vector<PlatoonOrder> orders = PlatoonOrders(net4);
    for (const int32_t side : ComputerSides)
    {
        const SideRecord& record = records.at(side);
        EXPECT_GE(record.built - BuildingsAtStart, LeastBuilt) << record.text;
        EXPECT_GE(record.created - UnitsAtStart, LeastCreated) << record.text;
        EXPECT_GT(record.harvested, 0) << record.text;
        int32_t computerKills = 0;
        for (const auto& [owner, count] : record.kills)
            computerKills += owner != side && owner >= 1 && owner <= 3 ? count : 0;
        EXPECT_GE(computerKills, 1) << record.text;
        bool fought = false;
        for (const PlatoonOrder& order : orders)
            fought = fought || (order.side == side && order.command == FightCommand);
        EXPECT_TRUE(fought) << "side " << side << " sent no platoon to fight";
    }

    // Side 1 answered the raid near the raided spot, and the raiders lost at least half their number.
    const uint32_t raid = RaidGameTick(net4);
    ASSERT_NE(raid, 0u) << "the raid was not ordered";
    bool defended = false;
    for (const PlatoonOrder& order : orders)
    {
        defended = defended || (order.side == 1 && order.tick >= raid && order.tick <= raid + DefenceTicks &&
                                std::abs(order.x - RaidX) <= DefenceCells && std::abs(order.y - RaidY) <= DefenceCells);
    }
    EXPECT_TRUE(defended) << "no platoon of side 1 was sent to the raided spot within " << DefenceTicks << " ticks";
    EXPECT_GE(records.at(0).unitsLost * 2, Raiders) << records.at(0).text;

    // The mission script's briefing, goals and end.
    EXPECT_NE(trace.find("UI console text: Three computer players fight over the valley."), std::string::npos) << trace;
    for (const char* goal : {"UI goal 0: ", "UI goal 1: "})
        EXPECT_NE(trace.find(goal), std::string::npos) << goal;
    EXPECT_EQ(Count(trace, "UI game end: "), 1u) << trace;
    const bool won = trace.find("UI game end: You are victorious!") != std::string::npos;
    EXPECT_NE(trace.find(std::string("Mission ended: world 0, mission -1, result ") + (won ? "1" : "0")),
              std::string::npos)
        << trace;

    // The same script gives the same state every 100 ticks to the end and the same traces.
    const Hashes a = ReadHashes(trace);
    const Hashes b = ReadHashes(Trace("b"));
    ASSERT_GE(a.regular.size(), Length / HashPeriod) << trace;
    EXPECT_GE(a.regular.rbegin()->first, raid - RaidTick + Length);
    EXPECT_EQ(FirstDifference(a, b), "");
    for (const char* log : {"Net4", "Net5", "NetRand"})
        EXPECT_EQ(FirstDifferentLine(NetLog("a", log), NetLog("b", log)), "") << log;
    EXPECT_NE(NetLog("a", "NetRand").find("7:l="), std::string::npos) << "the computer players drew nothing";
    const std::vector<std::string> kept = {"Side ", "AI"};
    EXPECT_EQ(FirstDifferentLine(LinesBeginning(trace, kept), LinesBeginning(Trace("b"), kept)), "");

    // A computer player that attacks in one run only parts the runs at the first hash after it.
    const uint32_t firstAfter = (raid - RaidTick + ForcedAttackTick) / HashPeriod * HashPeriod + HashPeriod;
    EXPECT_EQ(FirstDifference(a, ReadHashes(Trace("forced"))),
              "the runs differ first at tick " + std::to_string(firstAfter));
}

TEST_F(AIBattle, ABattleSavedHalfWayGoesOnAlikeAfterItsLoadAndInANewProcessAsIfNeverSaved)
{
    // A saves at tick 5,000 and at once loads its own save; B starts from A's save; the whole battle is played
    // beside A without a save.
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(SaveTick) + " half\nGame.LoadAndGo half\n";
    ASSERT_TRUE(RunAll({{"a", Battle(saveAndLoad), ""}, {"whole", Battle(), ""}}));
    const fs::path save = SaveFolder("a") / "half.sav";
    ASSERT_TRUE(fs::exists(save)) << Trace("a");
    fs::create_directories(SaveFolder("b"));
    fs::copy_file(save, SaveFolder("b") / "half.sav");
    const std::string fromSave =
        CommonLines() + "Game.LoadAndGo half\nGame.AtTick +" + std::to_string(QuitTick - SaveTick) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"b", fromSave, ""}}));

    const Hashes a = ReadHashes(Trace("a"));
    const Hashes b = ReadHashes(Trace("b"));
    ASSERT_EQ(a.beforeSave.size(), 1u) << Trace("a");
    ASSERT_EQ(a.afterLoad.size(), 1u) << Trace("a");
    ASSERT_EQ(b.afterLoad.size(), 1u) << Trace("b");
    const uint32_t saved = a.beforeSave[0].first;
    EXPECT_EQ(a.afterLoad[0], a.beforeSave[0]);
    EXPECT_EQ(b.afterLoad[0], a.beforeSave[0]);
    ASSERT_GE(b.regular.size(), (Length - SaveTick) / HashPeriod) << Trace("b");
    EXPECT_EQ(FirstDifference(a, b, saved), "");
    // The loaded game goes on as the one never saved: its regions, their travel costs and the units' region paths
    // are those the battle had.
    const Hashes whole = ReadHashes(Trace("whole"));
    ASSERT_GE(whole.regular.size(), Length / HashPeriod) << Trace("whole");
    EXPECT_EQ(FirstDifference(whole, a, saved), "");
    // All end the mission alike.
    const std::vector<std::string> ending = {"Mission ended"};
    EXPECT_NE(LinesBeginning(Trace("a"), ending), "") << Trace("a");
    EXPECT_EQ(LinesBeginning(Trace("a"), ending), LinesBeginning(Trace("b"), ending));
    EXPECT_EQ(LinesBeginning(Trace("a"), ending), LinesBeginning(Trace("whole"), ending));
}

} // namespace
