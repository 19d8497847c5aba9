// The native probes of the development data run headless on objects of the four-side skirmish: each writes what the
// natives it calls answer between "probe NAME begin" and "probe NAME end", and those sections must equal the files
// tests/app/probes/NAME.expected in two runs, in a run loaded from a save made before them and saved and loaded
// again after them, and on two network peers, whose state hashes must agree too. Every probe together runs in one
// skirmish and in the demo campaign's first mission, with the same sections and state hashes twice, across a save
// and a load at tick 500 and on two peers.
#include "tests/support/PeerHarness.h"
#include "tests/support/ProbeSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

using testsupport::ExpectHashesAgreeAcrossASave;
using testsupport::ExpectProbeSectionsAsFiled;
using testsupport::FirstDifferentLine;
using testsupport::Hashes;
using testsupport::ProbeRunLine;
using testsupport::ProbeSections;
using testsupport::ReadHashes;
using testsupport::UnpacedStart;

constexpr const char* Mission = "Skirmish4";
constexpr uint32_t Seed = 1234;
// The probes run at ProbeTick after the start; the first save of the third run falls before them, so they run after
// its load there, and its second save after them, so what they made must come through a save and a load unchanged.
// At RestoreTick every run restores the units the saved-units probe left in a buffer. The hashes are written every
// HashPeriod ticks until the end.
constexpr uint32_t SaveTick = 20;
constexpr uint32_t ProbeTick = 30;
constexpr uint32_t LaterSaveTick = 40;
constexpr uint32_t RestoreTick = 50;
constexpr uint32_t Length = 60;
constexpr uint32_t HashPeriod = 10;

// Each probe, with the objects it runs on in order (the expected file holds one section for each; an empty object:
// the probe runs without one). A probe whose answers tell a network game from a single game runs on no peers.
struct Probe
{
    const char* name;
    std::vector<const char*> objects;
    bool onPeers = true;
};

const std::vector<Probe>& Probes()
{
    static const std::vector<Probe> probes = {
        {"Echo", {"unit 0 0"}},
        {"Class7", {"unit 0 0"}},
        {"GameObject", {"unit 0 0", "building 0 0"}},
        {"PlayerAI", {"player 0", "player 1"}},
        {"Global", {""}, false},
        {"Platoon", {"platoon 0", "platoon 1"}},
        {"Units", {"player 0"}},
        {"AITuning", {"player 0"}},
        {"SavedUnits", {"player 0"}},
    };
    return probes;
}

std::string ProbeLines(bool peers)
{
    std::string lines;
    for (const Probe& probe : Probes())
    {
        if (peers && !probe.onPeers)
            continue;
        for (const char* object : probe.objects)
            lines += ProbeRunLine(ProbeTick, probe.name, object);
    }
    return lines;
}

// The saved-units probe leaves three Bowmen of side 0 in buffer 9: a run on this machine restores them.
std::string Ending(bool peers = false)
{
    const std::string restore =
        peers ? std::string() : "Game.AtTick +" + std::to_string(RestoreTick) + " Game.RestoreUnits 0 9 40 40\n";
    return "Game.HashEvery " + std::to_string(HashPeriod) + "\n" + ProbeLines(peers) + restore + "Game.AtTick +" +
           std::to_string(Length) + " Game.Quit\n";
}

// A save at `tick` that is loaded at once, after a save and load of its own before it. One load waits for its save
// at a time, so the later one is asked for once the game runs on past the earlier one.
std::string SaveAndLoadTwice(uint32_t first, uint32_t second)
{
    const std::string after = "Game.AtTick +" + std::to_string(first + 1) + " ";
    return "Game.SaveAt +" + std::to_string(first) + " probes\nGame.LoadAndGo probes\n" + after + "Game.SaveAt +" +
           std::to_string(second - first - 1) + " later\n" + after + "Game.LoadAndGo later\n";
}

// Each probe's sections of a run's trace against its expected file.
void ExpectProbeSections(const std::string& trace, const std::string& run, bool peers = false)
{
    for (const Probe& probe : Probes())
    {
        if (peers && !probe.onPeers)
            continue;
        ExpectProbeSectionsAsFiled(trace, probe.name, run);
    }
}

// The sections of every probe in the trace, in the order they were written.
std::string ProbeSectionsOfAll(const std::string& trace)
{
    std::istringstream lines(trace);
    std::string sections;
    bool inside = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("probe ") && line.ends_with(" begin"))
            inside = true;
        if (inside)
            sections += line + "\n";
        if (line.starts_with("probe ") && line.ends_with(" end"))
            inside = false;
    }
    return sections;
}

// Every probe of the whole run wrote its sections, and no probe's step met a fault.
void ExpectEveryProbeRanCleanly(const std::string& trace, const std::string& run)
{
    for (const char* name : {"Echo", "Class7", "GameObject", "PlayerAI", "Global", "Platoon", "Units", "AITuning",
                             "SavedUnits", "Interface", "PlayerTexts", "Shop", "PlayerMisc"})
        EXPECT_NE(ProbeSections(trace, name), "") << "run " << run << ": probe " << name << " wrote nothing";
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.starts_with("Script.Run: ") && line.find(", faults ") != std::string::npos)
        {
            EXPECT_NE(line.find(", faults 0"), std::string::npos) << "run " << run << ": " << line;
        }
    }
}

class NativeProbes : public ::testing::Test, protected testsupport::PeerHarness
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(NativeProbes, SectionsEqualTheirFilesTwiceAndAcrossASaveAndALoad)
{
    const std::string start = UnpacedStart(Mission, Seed);
    ASSERT_TRUE(RunAll({{"a", start + Ending(), ""},
                        {"b", start + Ending(), ""},
                        {"c", start + SaveAndLoadTwice(SaveTick, LaterSaveTick) + Ending(), ""}}));

    for (const char* run : {"a", "b", "c"})
        ExpectProbeSections(Trace(run), run);
    // Each load gives the hash the game had when it was saved: units the probes made stand where they stood.
    ExpectHashesAgreeAcrossASave(Trace("a"), Trace("b"), Trace("c"), Length / HashPeriod - 1, 2);
    // The buffers the saved-units probe filled came through the later save.
    for (const char* run : {"a", "c"})
        EXPECT_NE(Trace(run).find("Game.RestoreUnits: side 0 restored 3 units of buffer 9"), std::string::npos)
            << Trace(run);

    // The runner hands the module side 0's first unit: what the module reads of its object is where the unit stands.
    const std::string trace = Trace("a");
    const std::string named = "Script.Run: Scripts\\Probes\\Echo.kco runs on unit 0 0 0 at ";
    const size_t at = trace.find(named);
    ASSERT_NE(at, std::string::npos) << trace;
    int32_t x = -1;
    int32_t y = -1;
    int32_t level = -1;
    ASSERT_EQ(std::sscanf(trace.c_str() + at + named.size(), "%d,%d,%d", &x, &y, &level), 3);
    EXPECT_EQ(ProbeSections(trace, "Echo"), "probe Echo begin\nGetObjectX " + std::to_string(x) + "\nGetObjectY " +
                                                std::to_string(y) + "\nGetObjectZ " + std::to_string(level) +
                                                "\nprobe Echo end\n");
}

TEST_F(NativeProbes, TwoPeersInLockStepWriteTheSameSections)
{
    const auto peer = [](size_t /*side*/)
    {
        return Ending(true);
    };
    SNetworkGame game;
    game.mission = Mission;
    game.seed = Seed;
    game.startLines = "Game.AtTick +2 Game.Rate 150\n";
    if (!PlayPeersOrSkip(game, peer))
        return;
    ExpectProbeSections(PeerTrace(0), "peer0", true);
    ExpectProbeSections(PeerTrace(1), "peer1", true);
}

// Every probe of the development data in one skirmish, one after the other: the ones above at ProbeTick, then the
// interface, console-text, merchant and side probes at the ticks their own tests give them. The game goes on to
// WholeLength with a hash every WholeHashPeriod ticks; the third run saves at WholeSaveTick and loads at once.
constexpr uint32_t WholeSaveTick = 500;
constexpr uint32_t WholeLength = 700;
constexpr uint32_t WholeHashPeriod = 50;
constexpr uint32_t ShopReadTick = 50;
constexpr uint32_t StrikeTick = ProbeTick + 60;

// The probes beyond those of Probes() that the whole run adds, by tick and object.
struct ProbeRun
{
    uint32_t tick;
    const char* name;
    const char* object;
};

const std::vector<ProbeRun>& FurtherProbes()
{
    static const std::vector<ProbeRun> runs = {
        {ProbeTick, "Interface", "player 0"},   {ProbeTick, "PlayerTexts", "player 0"},
        {ProbeTick, "PlayerTexts", "player 1"}, {ProbeTick, "Shop", "player 0"},
        {ProbeTick, "PlayerMisc", "player 1"},  {ProbeTick + 1, "PlayerMisc", "player 0"},
        {ShopReadTick, "Shop", "player 0"},     {StrikeTick, "PlayerMisc", "player 1"},
    };
    return runs;
}

std::string WholeRun(bool peers)
{
    std::string lines = "Game.HashEvery " + std::to_string(WholeHashPeriod) + "\n" + ProbeLines(peers);
    for (const ProbeRun& run : FurtherProbes())
        lines += ProbeRunLine(run.tick, run.name, run.object);
    if (!peers)
        lines += "Game.AtTick +" + std::to_string(RestoreTick) + " Game.RestoreUnits 0 9 40 40\n";
    return lines + "Game.AtTick +" + std::to_string(WholeLength) + " Game.Quit\n";
}

TEST_F(NativeProbes, EveryProbeInOneSkirmishGivesTheSameHashesTwiceAndAcrossASave)
{
    const std::string start = UnpacedStart(Mission, Seed);
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(WholeSaveTick) + " whole\nGame.LoadAndGo whole\n";
    ASSERT_TRUE(RunAll({{"a", start + WholeRun(false), ""},
                        {"b", start + WholeRun(false), ""},
                        {"c", start + saveAndLoad + WholeRun(false), ""}}));
    for (const char* run : {"a", "b", "c"})
        ExpectEveryProbeRanCleanly(Trace(run), run);
    // Each probe answers as when it runs alone, but the side probe, whose statistics count the units the others
    // made; its sections agree between the runs below like everything else.
    for (const char* name : {"Echo", "Class7", "GameObject", "PlayerAI", "Global", "Platoon", "Units", "AITuning",
                             "SavedUnits", "Interface", "PlayerTexts", "Shop"})
        ExpectProbeSectionsAsFiled(Trace("a"), name, "a");
    EXPECT_EQ(FirstDifferentLine(ProbeSectionsOfAll(Trace("a")), ProbeSectionsOfAll(Trace("b"))), "");
    EXPECT_EQ(FirstDifferentLine(ProbeSectionsOfAll(Trace("a")), ProbeSectionsOfAll(Trace("c"))), "");
    ExpectHashesAgreeAcrossASave(Trace("a"), Trace("b"), Trace("c"), WholeLength / WholeHashPeriod - 1);
}

TEST_F(NativeProbes, EveryProbeInOneSkirmishOnTwoPeersGivesTheSameHashes)
{
    SNetworkGame game;
    game.mission = Mission;
    game.seed = Seed;
    game.startLines = "Game.AtTick +2 Game.Rate 150\n";
    game.deadlineSeconds = 300;
    if (!PlayPeersOrSkip(game, [](size_t) { return WholeRun(true); }))
        return;
    // The interface and console-text probes answer what the local player's screen shows, which only the peer that
    // plays their side shows; the game's state stays the same on both, as the hashes say.
    for (const char* name : {"Echo", "Class7", "GameObject", "PlayerAI", "Platoon", "Units", "AITuning", "SavedUnits",
                             "Shop", "PlayerMisc"})
        EXPECT_EQ(FirstDifferentLine(ProbeSections(PeerTrace(0), name), ProbeSections(PeerTrace(1), name)), "") << name;
}

// The probes run in the demo campaign's first mission too, on its sides and their first objects: the sections and
// the hashes are the same twice and across a save and a load at tick 500 made after the probes.
constexpr uint32_t CampaignProbeTick = 100;
constexpr uint32_t CampaignObjectTick = CampaignProbeTick + 70;

std::string CampaignRunLines()
{
    std::string lines = "Game.Unpaced 1\nGame.FrameLockedTicks 1\nGame.StartCampaign Demo\nGame.Seed 1234\n"
                        "Game.HashEvery " +
                        std::to_string(WholeHashPeriod) + "\n";
    for (const Probe& probe : Probes())
    {
        for (const char* object : probe.objects)
        {
            if (std::string(object).starts_with("player") || std::string(object).starts_with("platoon") || !*object)
                lines += ProbeRunLine(CampaignProbeTick, probe.name, object);
        }
    }
    for (const ProbeRun& run : FurtherProbes())
        lines += ProbeRunLine(CampaignProbeTick + (run.tick - ProbeTick), run.name, run.object);
    // The mission starts its sides without objects: the object probes run on a unit the unit probe made and on the
    // factory the side probe put up.
    for (const auto& [name, object] : std::vector<std::pair<const char*, const char*>>{
             {"Echo", "unit 0 0"}, {"Class7", "unit 0 0"}, {"GameObject", "unit 0 0"}, {"GameObject", "building 1 0"}})
        lines += ProbeRunLine(CampaignObjectTick, name, object);
    return lines;
}

TEST_F(NativeProbes, EveryProbeInTheDemoCampaignGivesTheSameHashesTwiceAndAcrossASave)
{
    const std::string end = "Game.AtTick +" + std::to_string(WholeLength) + " Game.Quit\n";
    const std::string saveAndLoad =
        "Game.SaveAt +" + std::to_string(WholeSaveTick) + " campaign\nGame.LoadAndGo campaign\n";
    ASSERT_TRUE(RunAll({{"a", CampaignRunLines() + end, ""},
                        {"b", CampaignRunLines() + end, ""},
                        {"c", CampaignRunLines() + saveAndLoad + end, ""}}));
    for (const char* run : {"a", "b", "c"})
        ExpectEveryProbeRanCleanly(Trace(run), run);
    const std::string a = ProbeSectionsOfAll(Trace("a"));
    EXPECT_EQ(FirstDifferentLine(a, ProbeSectionsOfAll(Trace("b"))), "");
    EXPECT_EQ(FirstDifferentLine(a, ProbeSectionsOfAll(Trace("c"))), "");
    ExpectHashesAgreeAcrossASave(Trace("a"), Trace("b"), Trace("c"), WholeLength / WholeHashPeriod - 1);
}

TEST_F(NativeProbes, AProbeThatSetsTheExitCodeEndsTheProgramWithIt)
{
    // The probe runs at tick 5; the quit at tick 2000 only ends a program that failed to end by itself.
    const std::string script = "Game.StartMission " + std::string(Mission) + " 0 " + std::to_string(Seed) +
                               "\nGame.Unpaced 1\nGame.HashEvery 1\nGame.AtTick +5 Script.Run "
                               "Scripts\\Probes\\ExitCode.kco 1\nGame.AtTick +2000 Game.Quit\n";
    const pid_t child = Start({"exit", script, ""});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string trace = Trace("exit");
    ASSERT_TRUE(WIFEXITED(status)) << trace;
    EXPECT_EQ(WEXITSTATUS(status), 42) << trace;
    EXPECT_NE(trace.find("probe ExitCode"), std::string::npos) << trace;
    // Hashes every tick from the start: the last one falls soon after the probe, long before the fallback quit.
    const Hashes hashes = ReadHashes(trace);
    ASSERT_FALSE(hashes.regular.empty()) << trace;
    EXPECT_LT(hashes.regular.rbegin()->first - hashes.regular.begin()->first, 100u)
        << "the game went on after the exit code was set";
}

} // namespace
