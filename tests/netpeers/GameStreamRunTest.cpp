// Game processes playing one network game in lock-step over real sessions on 127.0.0.1, with a tenth of the received
// datagrams lost: every peer executes the same turns and keeps the same state.
#include "tests/support/PeerHarness.h"

#include <gtest/gtest.h>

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
    static std::string Script(size_t count, size_t index)
    {
        (void)count;
        std::string script = "Game.HashEvery " + std::to_string(StreamHashPeriod) + "\n";
        for (const uint32_t tick : {50u, 300u, 650u})
            script += "Game.AtTick +" + std::to_string(tick + 10 * index) + " Game.LocalOrder 13 " +
                      std::to_string(40 + 10 * index) + " " + std::to_string(30 + tick / 20) + " 0\n";
        return script + "Game.AtTick +" + std::to_string(StreamTicks) + " Game.Quit\n";
    }

    std::string InputLog(size_t index) const
    {
        return testsupport::ReadText(Output(PeerName(index)) / (PeerName(index) + " - server input log.txt"));
    }
};

TEST_F(GameStreamRuns, PeersOverALossySessionExecuteTheSameTurns)
{
    for (const size_t count : {size_t{2}, size_t{3}})
    {
        SCOPED_TRACE(count);
        std::string skip;
        testsupport::Hashes shared;
        SNetworkGame game;
        game.count = count;
        game.mission = StreamMission;
        game.seed = StreamSeed;
        game.startLines = "Game.AtTick +2 Game.Rate " + std::to_string(StreamRate) + "\n";
        game.settings = LossySettings;
        game.deadlineSeconds = StreamDeadlineSeconds;
        const bool played =
            PlayPeersAlike(game, [count](size_t index) { return Script(count, index); }, skip, &shared);
        if (!skip.empty())
            GTEST_SKIP() << skip;
        ASSERT_TRUE(played);
        ASSERT_GE(shared.regular.size(), StreamTicks / StreamHashPeriod - 1) << PeerTrace(0);
        const std::string hostLog = InputLog(0);
        for (size_t i = 0; i < count; ++i)
        {
            SCOPED_TRACE(PeerName(i));
            const std::string trace = PeerTrace(i);
            EXPECT_NE(trace.find("Network game: "), std::string::npos) << trace;
            EXPECT_EQ(trace.find("Check sync failed"), std::string::npos);
            EXPECT_EQ(trace.find("ReceivedNetworkPacket: refused"), std::string::npos);
            // Every peer executed the same items at the same game times: the others' logs begin the host's.
            const std::string log = InputLog(i);
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(hostLog.compare(0, log.size(), log), 0) << testsupport::FirstDifferentLine(hostLog, log);
        }
        // The local orders came through the turns: every peer's side left its corner the same way.
        EXPECT_NE(InputLog(1).find("Sender"), std::string::npos);
    }
}

} // namespace
