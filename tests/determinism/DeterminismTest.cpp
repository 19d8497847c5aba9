// Plays the headless game several ways and compares the state hashes it writes: the same run twice, a run across a
// save and a load, and two network peers in lock-step over a session on 127.0.0.1. The first differing hash fails the test with its tick.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using testsupport::FirstDifference;
using testsupport::FirstDifferentLine;
using testsupport::GameRun;
using testsupport::Hashes;
using testsupport::ReadHashes;
using testsupport::ReadText;
using testsupport::ReceivedCommandLines;

// What is played: the four-side skirmish of make-devdata, in every way: twice, across a save and a load, and as two
// peers (each plays one of its first two sides; the other two are computer sides on both).
constexpr const char* Mission = "Skirmish4";
constexpr uint32_t Seed = 1234;
// Ticks played after the start, and the tick of the save of the second way: the sides' units are then on their way
// to the middle, each with a planned path through the map's regions and tags on the cells ahead.
constexpr uint32_t Length = 2000;
constexpr uint32_t SaveTick = 300;
// The area scene's play saves after its scene has ended.
constexpr uint32_t SceneSaveTick = 1000;
constexpr uint32_t HashPeriod = 100;
constexpr uint32_t PlantTick = 500;
// Side 3's factory starts researching an update here; it takes 1,000 ticks, so it runs across SaveTick.
constexpr uint32_t UpdateTick = 200;

// A console line and the tick after the start at which it runs.
struct TimedLine
{
    uint32_t tick;
    std::string line;
};

// The lines that start the game; they run one after another at the start. The seed of the start line alone makes
// two runs the same, the draws of the start included.
std::string StartLines()
{
    std::ostringstream lines;
    lines << "Game.StartMission " << Mission << " 0 " << Seed << "\nGame.Unpaced 1\nDebug.Enable\n";
    return lines.str();
}

// The mission as a network game of two peers (peer0 hosts and plays side 0); unless asked for the usual rate, the
// game runs at five times it, which keeps a turn a sixth of a second long.
testsupport::PeerHarness::SNetworkGame TwoPeers(bool usualRate = false)
{
    testsupport::PeerHarness::SNetworkGame game;
    game.mission = Mission;
    game.seed = Seed;
    if (!usualRate)
        game.startLines = "Game.AtTick +2 Game.Rate 150\n";
    return game;
}

// The orders of the play, the same in every run. Besides the march and the fight, side 2's Engineer repairs its
// damaged factory, side 1's Engineer captures side 0's factory through its door, side 1's factory makes a Swordsman
// and side 0's army marches to side 1's corner, where its Engineers (the one it starts with and one its factory
// makes) convert that Swordsman; later its Mage casts Freeze there and lays a fire wall facing yaw 64. Sides 2 and 3
// are allies from tick 20 (discovering for each other), and spy on side 0 from tick 100 for 1,000 ticks, across the
// save of the second way. Side 3's factory researches the steel pike of the Blade's update line from tick 200 for
// 1,000 ticks, across that save too; when it ends side 3's Blades become steel pikes.
std::vector<TimedLine> Orders()
{
    return {{10, "Game.LocalOrder 13 60 60 0"},
            {20, "Game.OrderSide 2 352 2 3 0"},
            {30, "Game.OrderSide 1 7 64 64 0"},
            {30, "Game.OrderSide 2 7 64 64 0"},
            {30, "Game.OrderSide 3 7 64 64 0"},
            {40, "Game.SideRule 2 money 200"},
            {40, "Game.SideRule 0 money 200"},
            {40, "Game.SideRule 0 room 24 DevFactory"},
            {40, "Game.SideRule 1 money 200"},
            {40, "Game.SideRule 1 room 24 DevFactory"},
            {40, "Game.SideRule 3 money 200"},
            {50, "Game.OrderSide 2 345 50 76 0 to 55 76 0"},
            {60, "Game.OrderSide 1 102 20 25 0 object Engineer"},
            {60, "Game.OrderSide 1 348 64 64 0 0 Swordsman"},
            {60, "Game.OrderSide 0 348 64 64 0 0 Engineer"},
            {100, "Game.SpySide 2 0 1000"},
            {UpdateTick, "Game.OrderSide 3 338 100 100 0 0 DevSteelPike by DevFactory"},
            {320, "Game.DamageSide 2 300 DevFactory"},
            {330, "Game.OrderSide 2 100 64 64 0 nearest DevFactory Engineer"},
            {400, "Game.OrderSide 0 7 98 23 0"},
            {700, "Game.LocalOrder 13 30 30 0"},
            {1050, "Game.OrderSide 0 101 104 25 0 foe Swordsman Engineer"},
            {1400, "Game.LocalOrder 13 50 40 0"},
            {1700, "Game.OrderSide 0 51 98 23 0 nearest Mage Mage"},
            {1710, "Game.OrderSide 0 74 100 25 0 to 64 25 0 Mage"}};
}

// The trace switches every run sets.
std::string TraceLines()
{
    return "Trace.NetLogsOffline 1\nTrace.Net3 1\nTrace.Net4 1\nTrace.Net5 1\nTrace.Net6 1\nTrace.NetRand 1\n";
}

// "Game.AtTick +N LINE" for the lines at or after `from`, counted from there.
std::string AtTickLines(const std::vector<TimedLine>& lines, uint32_t from = 0)
{
    std::ostringstream out;
    for (const TimedLine& timed : lines)
    {
        if (timed.tick > from)
            out << "Game.AtTick +" << timed.tick - from << " " << timed.line << "\n";
    }
    return out.str();
}

// The update lines of a side under research and researched, as each summary of a trace gives them, in order.
std::vector<std::pair<int32_t, int32_t>> SideUpdates(const std::string& trace, int32_t side)
{
    const std::regex pattern("Side " + std::to_string(side) + ": [^\n]* updates=(\\d+)/(\\d+)");
    std::vector<std::pair<int32_t, int32_t>> updates;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), pattern); it != std::sregex_iterator(); ++it)
        updates.emplace_back(std::stoi(it->str(1)), std::stoi(it->str(2)));
    return updates;
}

// The first object whose line differs in two state dumps: its line's head (identity, class, depth, references) and
// where its bytes begin to differ; "" when the dumps are equal.
std::string FirstDifferentObject(const std::string& a, const std::string& b)
{
    std::istringstream la(a);
    std::istringstream lb(b);
    std::string lineA;
    std::string lineB;
    while (true)
    {
        const bool moreA = static_cast<bool>(std::getline(la, lineA));
        const bool moreB = static_cast<bool>(std::getline(lb, lineB));
        if (!moreA && !moreB)
            return "";
        if (moreA != moreB)
            return "one dump has more lines";
        if (lineA == lineB)
            continue;
        size_t at = 0;
        while (at < lineA.size() && at < lineB.size() && lineA[at] == lineB[at])
            ++at;
        const size_t head = std::min(lineA.find(' ', lineA.find(" refs ") + 6), at);
        const size_t from = at > 16 ? at - 16 : 0;
        return "\"" + lineA.substr(0, head) + "\" differs at character " + std::to_string(at) + ": ..." +
               lineA.substr(from, 48) + " / ..." + lineB.substr(from, 48);
    }
}

class Determinism : public ::testing::Test, protected testsupport::PeerHarness
{
protected:
    void SetUp() override { MakeData(); }

    // A play of the mission from its start: traces, the start, the hash, the orders and the end.
    static std::string Play(const std::string& extra = "")
    {
        return TraceLines() + StartLines() + "Game.HashEvery " + std::to_string(HashPeriod) + "\n" +
               AtTickLines(Orders()) + extra + "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
    }

    // Plays the peers alike; `played` is false when they did not play through (a failure, or a skip where the
    // machine cannot run them).
    void PlayPeers(const SNetworkGame& game, const std::function<std::string(size_t)>& script, bool& played,
                   Hashes* shared = nullptr)
    {
        std::string skip;
        played = PlayPeersAlike(game, script, skip, shared);
        if (!played && !skip.empty())
            GTEST_SKIP() << skip;
    }
};

TEST_F(Determinism, AnEmptyGameHashesTheSameForOneSeedAndApartForTwo)
{
    const auto script = [](uint32_t seed)
    {
        return "Game.Empty\nGame.Seed " + std::to_string(seed) + "\nGame.HashEvery 10\nGame.AtTick +60 Game.Quit\n";
    };
    ASSERT_TRUE(RunAll({{"a", script(7), ""}, {"b", script(7), ""}, {"c", script(8), ""}}));
    const Hashes a = ReadHashes(Trace("a"));
    const Hashes b = ReadHashes(Trace("b"));
    const Hashes c = ReadHashes(Trace("c"));
    ASSERT_GE(a.regular.size(), 5u) << Trace("a");
    EXPECT_EQ(FirstDifference(a, b), "");
    ASSERT_EQ(a.regular.size(), c.regular.size());
    for (const auto& [tick, hash] : a.regular)
        EXPECT_NE(hash, c.regular.at(tick)) << tick;
}

TEST_F(Determinism, TheSamePlayTwiceGivesTheSameHashesAndTracesAndAPlantedDifferenceIsNamed)
{
    // The third run changes one unit's hit points; the first hash after it must differ, and be named.
    const std::string plant = "Game.AtTick +" + std::to_string(PlantTick) + " Game.SetHitPoints 0 0 1\n";
    ASSERT_TRUE(RunAll({{"a", Play(), ""}, {"b", Play(), ""}, {"planted", Play(plant), ""}}));
    const Hashes a = ReadHashes(Trace("a"));
    const Hashes b = ReadHashes(Trace("b"));
    ASSERT_GE(a.regular.size(), Length / HashPeriod) << Trace("a");
    EXPECT_EQ(FirstDifference(a, b), "");
    // Missiles, hits, effects and every random draw, line by line.
    for (const char* log : {"Net4", "Net5", "Net6", "NetRand"})
        EXPECT_EQ(FirstDifferentLine(NetLog("a", log), NetLog("b", log)), "") << log;

    // The play carries a capture through a door and a conversion, whose roll is drawn from the second stream.
    const std::string traceA = Trace("a");
    EXPECT_NE(traceA.find("CBuilding::CaptureBy: type="), std::string::npos) << traceA;
    EXPECT_NE(traceA.find("CBuilder::TryConversion: type="), std::string::npos) << traceA;
    EXPECT_NE(NetLog("a", "NetRand").find("2:l=452, r="), std::string::npos);

    const std::string planted = Trace("planted");
    const size_t at = planted.find("Game.SetHitPoints: side 0 unit 0 has 1 hit points at tick ");
    if (at == std::string::npos)
        GTEST_SKIP() << "side 0 of the mission " << Mission << " has no unit whose hit points could change";
    const uint32_t plantedAt = static_cast<uint32_t>(std::stoul(planted.substr(planted.find(" at tick ", at) + 9)));
    const uint32_t firstAfter = (plantedAt / HashPeriod + 1) * HashPeriod;
    EXPECT_EQ(FirstDifference(a, ReadHashes(planted)), "the runs differ first at tick " + std::to_string(firstAfter));
}

TEST_F(Determinism, ALoadedGameGoesOnAsTheGameThatSavedIt)
{
    // A saves, loads its own save at once and goes on; B starts from A's save; U plays the same without a save, so
    // whatever a save drops or a load rebuilds otherwise shows as a difference between A and U.
    // Both also dump their state object by object one tick after the save, so that a difference names its object.
    // The summaries just before the save and near the end show side 3's update running across the save and done.
    const std::string summaries = "Game.AtTick +" + std::to_string(SaveTick - 1) + " Game.Summary\nGame.AtTick +" +
                                  std::to_string(Length - 1) + " Game.Summary\n";
    const std::string dump = "Game.AtTick +" + std::to_string(SaveTick + 1) + " Game.DumpState after\n" + summaries;
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(SaveTick) + " half\nGame.LoadAndGo half\n" + dump;
    ASSERT_TRUE(RunAll({{"a", Play(saveAndLoad), ""}, {"u", Play(dump), ""}}));
    const fs::path save = SaveFolder("a") / "half.sav";
    ASSERT_TRUE(fs::exists(save)) << Trace("a");
    fs::create_directories(SaveFolder("b"));
    fs::copy_file(save, SaveFolder("b") / "half.sav");
    const std::string fromSave = TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) +
                                 "\nGame.Unpaced 1\nGame.LoadAndGo half\n" + AtTickLines(Orders(), SaveTick) +
                                 "Game.AtTick +1 Game.Summary\nGame.AtTick +" + std::to_string(Length - SaveTick - 1) +
                                 " Game.Summary\nGame.AtTick +" + std::to_string(Length - SaveTick) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"b", fromSave, ""}}));

    // The update runs at the save (one line, nothing researched yet) and is done by the end, with and without the
    // load, and in the game started from the save.
    const std::vector<std::pair<int32_t, int32_t>> runningThenDone = {{1, 0}, {0, 1}};
    for (const char* run : {"a", "u", "b"})
        EXPECT_EQ(SideUpdates(Trace(run), 3), runningThenDone) << run << "\n" << Trace(run);

    const Hashes a = ReadHashes(Trace("a"));
    const Hashes b = ReadHashes(Trace("b"));
    ASSERT_EQ(a.beforeSave.size(), 1u) << Trace("a");
    ASSERT_EQ(a.afterLoad.size(), 1u) << Trace("a");
    ASSERT_EQ(b.afterLoad.size(), 1u) << Trace("b");
    const uint32_t saved = a.beforeSave[0].first;
    EXPECT_EQ(a.afterLoad[0], a.beforeSave[0]);
    EXPECT_EQ(b.afterLoad[0], a.beforeSave[0]);
    ASSERT_GE(b.regular.size(), (Length - SaveTick) / HashPeriod - 1) << Trace("b");
    EXPECT_EQ(FirstDifference(a, b, saved), "");
    const Hashes u = ReadHashes(Trace("u"));
    ASSERT_EQ(u.regular.size(), a.regular.size()) << Trace("u");
    EXPECT_EQ(FirstDifference(u, a), "");
    const std::string dumpU = ReadText(SaveFolder("u") / "after-state.txt");
    EXPECT_NE(dumpU.find("\nobject 1 class "), std::string::npos) << dumpU.substr(0, 200);
    EXPECT_EQ(FirstDifferentObject(dumpU, ReadText(SaveFolder("a") / "after-state.txt")), "");
}

// Side 3's Bowmen play the compiled unit script of the development data (its natives search for a target another
// unit of the side fights, measure distances and look for an attack cell): the play goes on alike after a save and a
// load, in the same process and in a new one, whose searches start from nothing left over.
TEST_F(Determinism, CompiledUnitScriptsPlayAlikeAcrossASaveAndALoad)
{
    const std::string attach = "Game.AtTick +15 Game.AttachScript 3 Bowman Bowman\n";
    const std::string dump = "Game.AtTick +" + std::to_string(SaveTick + 1) + " Game.DumpState after\n";
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(SaveTick) + " half\nGame.LoadAndGo half\n" + dump;
    ASSERT_TRUE(RunAll({{"a", Play(attach + saveAndLoad), ""}, {"u", Play(attach + dump), ""}}));
    const std::string traceU = Trace("u");
    EXPECT_NE(traceU.find("Game.AttachScript: side 3, 4 units of Bowman take Scripts\\Units\\Bowman.kco"),
              std::string::npos)
        << traceU.substr(0, 2000);
    const fs::path save = SaveFolder("a") / "half.sav";
    ASSERT_TRUE(fs::exists(save)) << Trace("a");
    fs::create_directories(SaveFolder("b"));
    fs::copy_file(save, SaveFolder("b") / "half.sav");
    const std::string fromSave = TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) +
                                 "\nGame.Unpaced 1\nGame.LoadAndGo half\n" + AtTickLines(Orders(), SaveTick) +
                                 "Game.AtTick +" + std::to_string(Length - SaveTick) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"b", fromSave, ""}}));

    const Hashes a = ReadHashes(Trace("a"));
    const Hashes b = ReadHashes(Trace("b"));
    const Hashes u = ReadHashes(traceU);
    ASSERT_EQ(a.beforeSave.size(), 1u) << Trace("a");
    ASSERT_EQ(a.afterLoad.size(), 1u) << Trace("a");
    EXPECT_EQ(a.afterLoad[0], a.beforeSave[0]);
    ASSERT_EQ(u.regular.size(), a.regular.size()) << traceU;
    EXPECT_EQ(FirstDifference(u, a), "");
    EXPECT_EQ(FirstDifferentObject(ReadText(SaveFolder("u") / "after-state.txt"),
                                   ReadText(SaveFolder("a") / "after-state.txt")),
              "");
    ASSERT_GE(b.regular.size(), (Length - SaveTick) / HashPeriod - 1) << Trace("b");
    EXPECT_EQ(FirstDifference(a, b, a.beforeSave[0].first), "");
}

TEST_F(Determinism, AnAreaSceneAtFixedTicksPlaysTheSameTwiceAndAcrossASaveAndALoad)
{
    // An area scene over the middle of the map, where the sides meet, from tick 300 to 400: the scene world of slot
    // 3 plays copies of the area's objects, then the map gets its cells, its objects and its tick back. A and B play
    // the same; C also saves at tick 1000 and loads its save at once, and D starts from C's save. Every state hash is
    // compared in order, those of the scene included.
    const std::string scene = AtTickLines({{300, "Game.AreaScene 40 40 88 88"}, {400, "Game.AreaScene end"}});
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(SceneSaveTick) + " half\nGame.LoadAndGo half\n";
    ASSERT_TRUE(RunAll({{"a", Play(scene), ""}, {"b", Play(scene), ""}, {"c", Play(scene + saveAndLoad), ""}}));
    const fs::path save = SaveFolder("c") / "half.sav";
    ASSERT_TRUE(fs::exists(save)) << Trace("c");
    fs::create_directories(SaveFolder("d"));
    fs::copy_file(save, SaveFolder("d") / "half.sav");
    const std::string fromSave = TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) +
                                 "\nGame.Unpaced 1\nGame.LoadAndGo half\n" + AtTickLines(Orders(), SceneSaveTick) +
                                 "Game.AtTick +" + std::to_string(Length - SceneSaveTick) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"d", fromSave, ""}}));

    const std::string traceA = Trace("a");
    const std::string started = "Game.AreaScene: 32 32 96 96 from tick ";
    const size_t at = traceA.find(started);
    ASSERT_NE(at, std::string::npos) << traceA;
    const uint32_t from = static_cast<uint32_t>(std::stoul(traceA.substr(at + started.size())));
    EXPECT_NE(traceA.find("Game.AreaScene: ends at tick " + std::to_string(from + 100)), std::string::npos) << traceA;
    const auto hashLines = [](const std::string& trace, const std::string& until)
    {
        std::string lines;
        std::istringstream in(trace);
        for (std::string line; std::getline(in, line) && line.find(until) == std::string::npos;)
        {
            if (line.rfind("StateHash tick=", 0) == 0)
                lines += line + "\n";
        }
        return lines;
    };
    const std::string linesA = hashLines(traceA, "Game.Quit");
    // The scene's ticks are hashed, and again after the end has put the tick back.
    const std::string inScene = "StateHash tick=" + std::to_string((from / HashPeriod + 1) * HashPeriod) + " ";
    ASSERT_NE(linesA.find(inScene), std::string::npos) << linesA;
    EXPECT_NE(linesA.find(inScene), linesA.rfind(inScene)) << linesA;
    EXPECT_EQ(linesA.find("hash=0000000000000000"), std::string::npos) << linesA;
    EXPECT_EQ(FirstDifferentLine(linesA, hashLines(Trace("b"), "Game.Quit")), "");

    // Up to the save C plays as A; its load gives the state it saved, and D, loading the same save, goes on as C.
    const Hashes c = ReadHashes(Trace("c"));
    ASSERT_EQ(c.beforeSave.size(), 1u) << Trace("c");
    ASSERT_EQ(c.afterLoad.size(), 1u) << Trace("c");
    EXPECT_EQ(c.afterLoad[0], c.beforeSave[0]);
    const std::string beforeSave = "Before save StateHash";
    EXPECT_EQ(FirstDifferentLine(hashLines(traceA, beforeSave).substr(0, hashLines(Trace("c"), beforeSave).size()),
                                 hashLines(Trace("c"), beforeSave)),
              "");
    const Hashes d = ReadHashes(Trace("d"));
    ASSERT_EQ(d.afterLoad.size(), 1u) << Trace("d");
    EXPECT_EQ(d.afterLoad[0], c.beforeSave[0]);
    ASSERT_GE(d.regular.size(), (Length - SceneSaveTick) / HashPeriod - 1) << Trace("d");
    EXPECT_EQ(FirstDifference(c, d, c.beforeSave[0].first), "");
    // C goes on after its load as A goes on without one.
    EXPECT_EQ(FirstDifferentLine(linesA, hashLines(Trace("c"), "Game.Quit")), "");
}

// The role-playing level of make-devdata: the three raiders walk up to the hero, who kills them, earns 300
// experience and rises to level 2; every kill writes the hero's record back to its side. The save falls in the
// fight, while the hero's damage log holds a raider and the merchant keeps its wares.
constexpr const char* Quest = "Quest1";
constexpr uint32_t QuestLength = 1000;
constexpr uint32_t QuestSaveTick = 300;

std::vector<TimedLine> QuestOrders()
{
    return {{10, "Game.OrderSide 1 7 23 25 0"},
            {500, "Game.OrderSide 1 7 22 25 0"},
            {700, "Game.OrderSide 1 7 21 24 0"},
            {QuestLength - 1, "Game.Summary"}};
}

TEST_F(Determinism, AQuestPlaysTheSameTwiceAndAcrossASaveAndALoad)
{
    // A and B play the same; C saves in the fight and loads its save at once; D starts from C's save.
    const std::string start = TraceLines() + "Game.StartQuest " + Quest + " " + std::to_string(Seed) +
                              "\nGame.Unpaced 1\nGame.HashEvery " + std::to_string(HashPeriod) + "\n";
    const std::string end = "Game.AtTick +" + std::to_string(QuestLength) + " Game.Quit\n";
    const std::string play = start + AtTickLines(QuestOrders()) + end;
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(QuestSaveTick) + " quest\nGame.LoadAndGo quest\n";
    ASSERT_TRUE(
        RunAll({{"a", play, ""}, {"b", play, ""}, {"c", start + saveAndLoad + AtTickLines(QuestOrders()) + end, ""}}));
    // A role-playing game saves in a folder of its own, where a program with no game running yet finds it too.
    const fs::path save = SaveFolder("c").parent_path() / "RPG" / "quest.sav";
    ASSERT_TRUE(fs::exists(save)) << Trace("c");
    const fs::path rpgFolder = SaveFolder("d").parent_path() / "RPG";
    fs::create_directories(rpgFolder);
    fs::copy_file(save, rpgFolder / "quest.sav");
    const std::string fromSave = TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) +
                                 "\nGame.Unpaced 1\nGame.LoadAndGo quest\n" +
                                 AtTickLines(QuestOrders(), QuestSaveTick) + "Game.AtTick +" +
                                 std::to_string(QuestLength - QuestSaveTick) + " Game.Quit\n";
    ASSERT_TRUE(RunAll({{"d", fromSave, ""}}));

    // The fight happened: the hero's side wrote level 2 back, and no raider is left.
    const std::string traceA = Trace("a");
    EXPECT_NE(traceA.find("level=2 exp=300"), std::string::npos) << traceA;
    EXPECT_NE(traceA.find("Side 1: units=0/3"), std::string::npos) << traceA;
    const Hashes a = ReadHashes(traceA);
    ASSERT_GE(a.regular.size(), QuestLength / HashPeriod) << traceA;
    EXPECT_EQ(FirstDifference(a, ReadHashes(Trace("b"))), "");
    for (const char* log : {"Net4", "Net5", "NetRand"})
        EXPECT_EQ(FirstDifferentLine(NetLog("a", log), NetLog("b", log)), "") << log;

    const Hashes c = ReadHashes(Trace("c"));
    ASSERT_EQ(c.beforeSave.size(), 1u) << Trace("c");
    ASSERT_EQ(c.afterLoad.size(), 1u) << Trace("c");
    EXPECT_EQ(c.afterLoad[0], c.beforeSave[0]);
    // C goes on after its load as A goes on without one, and D as C.
    EXPECT_EQ(FirstDifference(a, c), "");
    const Hashes d = ReadHashes(Trace("d"));
    ASSERT_EQ(d.afterLoad.size(), 1u) << Trace("d");
    EXPECT_EQ(d.afterLoad[0], c.beforeSave[0]);
    ASSERT_GE(d.regular.size(), (QuestLength - QuestSaveTick) / HashPeriod - 1) << Trace("d");
    EXPECT_EQ(FirstDifference(c, d, c.beforeSave[0].first), "");
    EXPECT_NE(Trace("d").find("level=2 exp=300"), std::string::npos) << Trace("d");
}

// The quest with the hero's deals on the way: it learns an aura skill, walks over gold, a longsword lesson and a gem,
// buys a potion and drinks it, stores the gem before the save and takes it back and sells it after, hires the
// mercenary of the neutral side and learns a fight skill once the fight has raised its level. Each deal goes
// through the role-playing screens' commands.
std::vector<TimedLine> QuestDealOrders()
{
    std::vector<TimedLine> orders = {{5, "Game.HeroCommand 34 1 1 1"},
                                     {12, "Game.OrderSide 0 7 18 24 0 one DevHero"},
                                     {90, "Game.OrderSide 0 7 18 26 0 one DevHero"},
                                     {170, "Game.OrderSide 0 7 18 28 0 one DevHero"},
                                     {240, "Game.HeroCommand 41 1 with DevShopUnit item DevHealingPotion"},
                                     {260, "Game.HeroCommand 188 1 with DevDepot item DevGem"},
                                     {290, "Game.HeroCommand 36 item DevHealingPotion"},
                                     {320, "Game.HeroCommand 190 1 with DevDepot item DevGem"},
                                     {330, "Game.HeroCommand 39 1 with DevShopUnit item DevGem"},
                                     {650, "Game.HeroCommand 42 with DevMercenary"},
                                     {800, "Game.HeroCommand 34 1 1 2"}};
    for (const TimedLine& order : QuestOrders())
        orders.push_back(order);
    std::stable_sort(orders.begin(), orders.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.tick < b.tick; });
    return orders;
}

TEST_F(Determinism, AQuestsTradeSkillsAndHiringPlayTheSameTwiceAndAcrossASaveAndALoad)
{
    const std::string start = TraceLines() + "Game.StartQuest " + Quest + " " + std::to_string(Seed) +
                              "\nGame.Unpaced 1\nGame.HashEvery " + std::to_string(HashPeriod) + "\n";
    const std::string end = "Game.AtTick +" + std::to_string(QuestLength) + " Game.Quit\n";
    const std::string play = start + AtTickLines(QuestDealOrders()) + end;
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(QuestSaveTick) + " deals\nGame.LoadAndGo deals\n";
    ASSERT_TRUE(RunAll(
        {{"a", play, ""}, {"b", play, ""}, {"c", start + saveAndLoad + AtTickLines(QuestDealOrders()) + end, ""}}));

    // The deals happened: the hero learnt two skills, holds what it bought and sold and took back from the depot,
    // and the hired mercenary fights on its side.
    const std::string traceA = Trace("a");
    EXPECT_NE(traceA.find("Side 0: units=3/2"), std::string::npos) << traceA;
    EXPECT_NE(traceA.find("Side 13: units=0/1"), std::string::npos) << traceA;
    // 150 gold picked up, a potion bought for 40, the gem sold for 50 and the mercenary hired for 50 and a tenth of
    // what it wears (115).
    EXPECT_NE(traceA.find("level=2 exp=300 gold=99 items=0 stored=0"), std::string::npos) << traceA;
    EXPECT_NE(traceA.find("skills=0,1,1,0,0,0,0,0,0,0"), std::string::npos) << traceA;
    const Hashes a = ReadHashes(traceA);
    ASSERT_GE(a.regular.size(), QuestLength / HashPeriod) << traceA;
    EXPECT_EQ(FirstDifference(a, ReadHashes(Trace("b"))), "");
    for (const char* log : {"Net4", "Net5", "NetRand"})
        EXPECT_EQ(FirstDifferentLine(NetLog("a", log), NetLog("b", log)), "") << log;
    const Hashes c = ReadHashes(Trace("c"));
    ASSERT_EQ(c.beforeSave.size(), 1u) << Trace("c");
    ASSERT_EQ(c.afterLoad.size(), 1u) << Trace("c");
    EXPECT_EQ(c.afterLoad[0], c.beforeSave[0]);
    EXPECT_EQ(FirstDifference(a, c), "");
}

TEST_F(Determinism, TwoPeersInLockStepAgree)
{
    // A hosts, B joins; each plays its own side and orders it through the network path. A holds a building placement
    // (its ghost, previews and cell marks are its own) from the first ticks to the end.
    const auto peer = [](size_t side)
    {
        const std::string placing = side == 0 ? "Game.AtTick +2 Game.BeginPlacement DevFactory\n" : "";
        return TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) + "\n" + placing + AtTickLines(Orders()) + "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
    };
    Hashes mine;
    bool played = false;
    PlayPeers(TwoPeers(), peer, played, &mine);
    if (!played)
        return;
    const std::string traceA = PeerTrace(0);
    EXPECT_NE(traceA.find("Game.BeginPlacement: DevFactory placing"), std::string::npos) << traceA;
    const Hashes a = ReadHashes(traceA);
    ASSERT_GE(a.regular.size(), Length / HashPeriod - 1) << traceA;
    EXPECT_GE(mine.regular.rbegin()->first, a.regular.begin()->first + Length - 2 * HashPeriod);
    // The computer's sides take the script's orders on both peers; the other peer's side refuses them on both.
    for (const std::string& trace : {traceA, PeerTrace(1)})
    {
        EXPECT_EQ(trace.find("Game.OrderSide: not in a network game"), std::string::npos);
        EXPECT_EQ(trace.find("Game.OrderSide: side 2"), std::string::npos);
        EXPECT_NE(trace.find("Game.OrderSide: side 1 is played by a person"), std::string::npos);
    }
    const std::string receivedA = ReceivedCommandLines(PeerNetLog(0, "Net3"));
    EXPECT_NE(receivedA, "");
    EXPECT_EQ(FirstDifferentLine(receivedA, ReceivedCommandLines(PeerNetLog(1, "Net3"))), "");
}

// A talk played on one peer at the usual rate (the spoken line lasts its time): its spoken line starts when its talk
// command (25) comes back through the exchange, and both peers' speakers get it and the stop (26) at the same tick, so
// the states stay equal.
TEST_F(Determinism, TwoPeersPlayATalkLineAlike)
{
    constexpr uint32_t TalkStart = 100;
    constexpr uint32_t TalkLength = 1000;
    const auto peer = [](size_t side)
    {
        const std::string talk = side == 0 ? "Game.AtTick +" + std::to_string(TalkStart) + " Game.PlayTalk Demo\n" : "";
        return TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) + "\n" + talk +
               "Game.AtTick +" + std::to_string(TalkLength) + " Game.Quit\n";
    };
    bool played = false;
    PlayPeers(TwoPeers(true), peer, played);
    if (!played)
        return;
    EXPECT_EQ(PeerTrace(0).find("Game.PlayTalk:"), std::string::npos) << "the talk did not start";
    const std::string commandsA = ReceivedCommandLines(PeerNetLog(0, "Net3"), {25, 26});
    EXPECT_NE(commandsA.find("num=25,"), std::string::npos) << "the spoken line's command came back";
    EXPECT_NE(commandsA.find("num=26,"), std::string::npos) << "the speaker was told to stop";
    EXPECT_EQ(FirstDifferentLine(commandsA, ReceivedCommandLines(PeerNetLog(1, "Net3"), {25, 26})), "");
}

// Side 1's player stops playing at +1,500 and watches: its command 354 goes through the exchange like any other,
// every peer's side 1 becomes an observer at the same tick, and the states stay equal.
TEST_F(Determinism, TwoPeersAgreeWhenOnePlayerBecomesAnObserver)
{
    constexpr uint32_t ObserverTick = 1500;
    const auto peer = [](size_t side)
    {
        const std::string watch =
            side == 1 ? "Game.AtTick +" + std::to_string(ObserverTick) + " Game.BecomeObserver\n" : "";
        return TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) + "\n" + watch +
               AtTickLines(Orders()) + "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
    };
    Hashes mine;
    bool played = false;
    PlayPeers(TwoPeers(), peer, played, &mine);
    if (!played)
        return;
    EXPECT_NE(PeerTrace(1).find("Game.BecomeObserver: side 1 watches"), std::string::npos) << PeerTrace(1);
    EXPECT_GE(mine.regular.rbegin()->first, mine.regular.begin()->first + ObserverTick);
    const std::string commandsA = ReceivedCommandLines(PeerNetLog(0, "Net3"), {354});
    EXPECT_NE(commandsA, "") << "the observer's command came back";
    EXPECT_EQ(FirstDifferentLine(commandsA, ReceivedCommandLines(PeerNetLog(1, "Net3"), {354})), "");
}

// Each peer hears the play from its own camera: A looks at the north-west corner and mixes its sound on the offline
// output, one tick of sound a game tick; B looks at the south-east corner with the silent output. What their game
// sound takes from the objects it hears differs, and the states still agree at every hash.
TEST_F(Determinism, TwoPeersHearingOppositeCornersAgree)
{
    const auto peer = [](size_t side)
    {
        const std::string listen = side == 0 ? "Sound.GameTime 1\nGame.AtTick +1 Camera.Set 24,24,30,24,29\n"
                                             : "Game.AtTick +1 Camera.Set 104,104,30,24,29\n";
        return TraceLines() + "Game.HashEvery " + std::to_string(HashPeriod) + "\n" + listen + AtTickLines(Orders()) +
               "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
    };
    testsupport::PeerHarness::SNetworkGame game = TwoPeers();
    game.environment = [](size_t side)
    {
        return std::string("TARNHELVE_SOUND_OUTPUT=") + (side == 0 ? "offline" : "null");
    };
    Hashes mine;
    bool played = false;
    PlayPeers(game, peer, played, &mine);
    if (!played)
        return;
    EXPECT_GE(mine.regular.size(), Length / HashPeriod - 2);
}

// Both peers run the scene probe on side 0, which only A plays: A's controller defines and plays the talk and its
// mission host writes the talk down, B's natives end silently. The texts written down stay with each machine, so the
// state hashes agree.
TEST_F(Determinism, TwoPeersAgreeWhenOnlyOnePlaysTheTalkingSide)
{
    constexpr uint32_t SceneTick = 20;
    constexpr uint32_t SceneLength = 100;
    constexpr uint32_t ScenePeriod = 10;
    const auto peer = [](size_t)
    {
        return "Game.HashEvery " + std::to_string(ScenePeriod) + "\nGame.AtTick +" + std::to_string(SceneTick) +
               " Script.Run Scripts\\Probes\\Interface.kco 1 player 0\nGame.AtTick +" + std::to_string(SceneLength) +
               " Game.Quit\n";
    };
    Hashes mine;
    bool played = false;
    PlayPeers(TwoPeers(), peer, played, &mine);
    if (!played)
        return;
    for (size_t index : {0u, 1u})
        EXPECT_NE(PeerTrace(index).find("probe Interface end"), std::string::npos) << PeerTrace(index);
    ASSERT_FALSE(mine.regular.empty());
    EXPECT_GE(mine.regular.rbegin()->first, mine.regular.begin()->first + SceneTick);
    // Only A's side follows its speaker.
    EXPECT_NE(PeerTrace(0).find("CameraFollowObject(speaker) 1"), std::string::npos) << PeerTrace(0);
    EXPECT_NE(PeerTrace(1).find("CameraFollowObject(speaker) 0"), std::string::npos) << PeerTrace(1);
}

} // namespace
