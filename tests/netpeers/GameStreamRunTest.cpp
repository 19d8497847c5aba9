// Game processes playing one network game in lock-step over real sessions on 127.0.0.1, with a tenth of the received
// datagrams lost: every peer executes the same turns and keeps the same state.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

using testsupport::PeerHarness;
using testsupport::TraceLinesAfter;

constexpr const char* StreamMission = "Skirmish4";
constexpr uint32_t StreamSeed = 4321;
// Game ticks played; the game runs at five times the usual rate, so a turn still lasts a sixth of a second.
constexpr uint32_t StreamTicks = 1000;
constexpr uint32_t StreamRate = 150;
constexpr uint32_t StreamHashPeriod = 100;
constexpr uint32_t StreamDeadlineSeconds = 120;
constexpr const char* LossySettings = "[Software\\Quillstone\\Tarnhelve\\BaseGame\\Network\\Session]\n"
                                      "ReceiveDropPerMille = dword:100\n";

class GameStreamRuns : public testing::Test, protected PeerHarness
{
protected:
    void SetUp() override { MakeData(); }

    // Every peer orders its own side somewhere else at a few ticks.
    static std::string Script(size_t index, uint32_t ticks = StreamTicks)
    {
        std::string script = "Game.HashEvery " + std::to_string(StreamHashPeriod) + "\n";
        for (const uint32_t tick : {50u, 300u, 650u})
            script += "Game.AtTick +" + std::to_string(tick + 10 * index) + " Game.LocalOrder 13 " +
                      std::to_string(40 + 10 * index) + " " + std::to_string(30 + tick / 20) + " 0\n";
        return script + "Game.AtTick +" + std::to_string(ticks) + " Game.Quit\n";
    }

    std::string InputLog(size_t index) const
    {
        return testsupport::ReadText(Output(PeerName(index)) / (PeerName(index) + " - server input log.txt"));
    }
    std::string CrcTraceOf(size_t index) const
    {
        return testsupport::ReadText(Output(PeerName(index)) / (PeerName(index) + "-TraceCRC.txt"));
    }
    SNetworkGame Game(size_t count) const
    {
        SNetworkGame game;
        game.count = count;
        game.mission = StreamMission;
        game.seed = StreamSeed;
        game.startLines = "Game.AtTick +2 Game.Rate " + std::to_string(StreamRate) + "\n";
        game.settings = LossySettings;
        game.deadlineSeconds = StreamDeadlineSeconds;
        return game;
    }
};

// The checkpoint keys of a checksum trace's lines that begin with the text, with their values ("" for lines
// without one).
std::map<int32_t, std::string> CrcLines(const std::string& trace, const std::string& text)
{
    std::map<int32_t, std::string> lines;
    for (const std::string& line : TraceLinesAfter(trace, text))
    {
        const size_t comma = line.find(',');
        std::string value = comma == std::string::npos ? "" : line.substr(comma + 1);
        value.erase(0, value.find_first_not_of(' '));
        value = value.substr(0, value.find(')'));
        lines.emplace(std::stoi(line), value);
    }
    return lines;
}

TEST_F(GameStreamRuns, PeersOverALossySessionExecuteTheSameTurns)
{
    for (const size_t count : {size_t{2}, size_t{3}})
    {
        SCOPED_TRACE(count);
        testsupport::Hashes shared;
        const bool played = PlayPeersOrSkip(
            Game(count), [](size_t index) { return Script(index); }, &shared);
        const std::string hostLog = InputLog(0);
        if (!played)
        {
            // Where the peers parted: the first item a peer executed otherwise than the host did.
            for (size_t i = 1; i < count && !IsSkipped() && hostPort != 0; ++i)
                ADD_FAILURE() << PeerName(i) << "'s executed items against the host's: "
                              << testsupport::FirstDifferentLine(hostLog, InputLog(i));
            return;
        }
        ASSERT_GE(shared.regular.size(), StreamTicks / StreamHashPeriod - 1) << PeerTrace(0);
        size_t compared = 0;
        for (size_t i = 0; i < count; ++i)
        {
            SCOPED_TRACE(PeerName(i));
            const std::string trace = PeerTrace(i);
            EXPECT_NE(trace.find("Network game: "), std::string::npos) << trace;
            // The peers compared their checksums and found them equal (a checkpoint whose host value was lost is
            // not compared).
            const std::string crcTrace = CrcTraceOf(i);
            EXPECT_EQ(crcTrace.find("Check sync failed"), std::string::npos) << crcTrace;
            compared += TraceLinesAfter(crcTrace, "Check sync OK at turn : ").size();
            EXPECT_EQ(trace.find("ReceivedNetworkPacket: refused"), std::string::npos);
            // Every peer executed the same items at the same game times: the others' logs begin the host's.
            const std::string log = InputLog(i);
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(hostLog.compare(0, log.size(), log), 0) << testsupport::FirstDifferentLine(hostLog, log);
        }
        EXPECT_GT(compared, 0u);
        // What a command took from its queue to its execution, next to the session's round trip (for the log).
        for (size_t i = 0; i < count; ++i)
        {
            const std::vector<std::string> latency = TraceLinesAfter(PeerTrace(i), "Command latency ");
            ASSERT_EQ(latency.size(), 1u) << PeerTrace(i);
            std::printf("%zu peers, %s: command latency %s\n", count, PeerName(i).c_str(), latency[0].c_str());
        }
        // The turns carried the peers' commands.
        EXPECT_NE(InputLog(1).find("Sender"), std::string::npos);
    }
}

// A height changed on the client alone: its checksums part from the host's at the first checkpoint after the change,
// and the client finds it one checkpoint later (the end of turn C + 32, C that checkpoint's turn), and only then.
TEST_F(GameStreamRuns, AHeightChangedOnOnePeerIsFoundOneCheckpointLate)
{
    constexpr uint32_t PerturbTick = 400;
    // Long enough for two checkpoints after the change (a turn lasts 25 ticks at this rate).
    constexpr uint32_t PerturbRunTicks = 2400;
    SNetworkGame game = Game(2);
    game.sameHashes = false;
    // Without losses every checkpoint's host value arrives and is compared.
    game.settings.clear();
    const bool played = PlayPeersOrSkip(game,
                                        [](size_t index)
                                        {
                                            std::string script = Script(index, PerturbRunTicks);
                                            if (index == 1)
                                                script += "Game.AtTick +" + std::to_string(PerturbTick) +
                                                          " Game.Perturb height 20 20\n";
                                            return script;
                                        });
    if (!played)
        return;
    EXPECT_NE(PeerTrace(1).find("Game.Perturb"), std::string::npos) << PeerTrace(1);
    const std::string client = CrcTraceOf(1);
    const std::map<int32_t, std::string> own = CrcLines(client, "ClientCRC Update(");
    const std::map<int32_t, std::string> host = CrcLines(client, "ServerCRC Update(");
    // The first key under which the client's checksum differs from the host's: the state before turn C, C = key - 16.
    int32_t parted = -1;
    for (const auto& [key, value] : own)
    {
        const auto other = host.find(key);
        if (other != host.end() && other->second != value)
        {
            parted = key;
            break;
        }
    }
    ASSERT_GT(parted, 0) << client;
    const std::map<int32_t, std::string> failed = CrcLines(client, "Check sync failed at turn : ");
    ASSERT_FALSE(failed.empty()) << client;
    EXPECT_EQ(failed.begin()->first, parted) << client;
    const std::map<int32_t, std::string> good = CrcLines(client, "Check sync OK at turn : ");
    ASSERT_FALSE(good.empty()) << client;
    EXPECT_EQ(good.rbegin()->first, parted - 16) << client;
    // The host's own checksums never part from what it sent.
    EXPECT_EQ(CrcTraceOf(0).find("Check sync failed"), std::string::npos);
}

} // namespace
