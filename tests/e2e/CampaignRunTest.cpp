// The demo campaign of the development data played by the game program itself, headless: started from the console,
// it makes its sides and asks for its briefing, which opens once the campaign's game runs; it loads its first
// mission, binds the local player there, hears the mission end (events 1 and 2), flags the mission done, reads what
// side 0 carried out of it and queues its second mission, which loads in turn; a run that saves and loads in between
// goes on with the same lines and state hashes as one that does not.
#include "tests/support/GameRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using testsupport::FirstDifference;
using testsupport::Hashes;
using testsupport::ReadHashes;

constexpr uint32_t EndTick = 300;
constexpr uint32_t SaveTick = 500;
constexpr uint32_t Length = 700;
constexpr uint32_t HashPeriod = 50;

// The lines the campaign and its missions' script wrote, in order, without the timer's.
std::vector<std::string> CampaignLines(const std::string& trace)
{
    std::istringstream lines(trace);
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if ((line.starts_with("Demo campaign: ") && !line.starts_with("Demo campaign: timer")) ||
            line == "Demo game type: the mission starts" || line == "Demo game type: the level is read" ||
            line.starts_with("Mission briefing "))
            found.push_back(line);
    }
    return found;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class CampaignRun : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override { MakeData(); }
};

TEST_F(CampaignRun, TheDemoCampaignPlaysBothMissionsInOrderAndAcrossASaveAndALoad)
{
    // One tick a frame: the missions load on the same ticks in every run; the seed makes the runs draw alike.
    const std::string start = "Game.Unpaced 1\nGame.FrameLockedTicks 1\nGame.StartCampaign Demo\nGame.Seed 1234\n"
                              "Game.HashEvery " +
                              std::to_string(HashPeriod) + "\nGame.AtTick +" + std::to_string(EndTick) +
                              " Campaign.EndWorldMission 0 1\n";
    const std::string end = "Game.AtTick +" + std::to_string(Length) + " Game.Quit\n";
    const std::string saveAndLoad =
        "Game.SaveAt +" + std::to_string(SaveTick) + " campaign\nGame.LoadAndGo campaign\n";
    ASSERT_TRUE(RunAll({{"a", start + end, ""}, {"b", start + saveAndLoad + end, ""}}));

    // The briefing asked for in the start command opens after the campaign's first step, once; a loaded game does
    // not show it again.
    const std::vector<std::string> expected = {
        "Demo campaign: sides 0 and 1 made, the briefing of mission 0 waits",
        "Demo campaign: missions 0 and 1 defined, mission 0 queued for world 0",
        "Mission briefing \"DemoBriefing.jpg\" shown",
        "Mission briefing text: Mission 0: hold the ford until the second mission calls",
        "Demo game type: the mission starts",
        "Demo game type: the level is read",
        "Demo campaign: local player on side 0 in mission 0",
        "Demo campaign: event 1, mission 0, result 1",
        "Demo campaign: event 2, mission 0, result 1",
        "Demo campaign: mission 0 done, flag A 16",
        "Demo campaign: side 0 carried out units created 0",
        "Demo campaign: mission 1 queued for world 0",
        "Demo game type: the mission starts",
        "Demo game type: the level is read",
        "Demo campaign: local player on side 0 in mission 1",
    };
    const std::string a = Trace("a");
    EXPECT_EQ(Joined(CampaignLines(a)), Joined(expected)) << a;
    EXPECT_NE(a.find("Demo campaign: timer 0 at tick "), std::string::npos) << a;
    EXPECT_EQ(Joined(CampaignLines(Trace("b"))), Joined(expected)) << Trace("b");

    const Hashes hashesA = ReadHashes(a);
    ASSERT_GE(hashesA.regular.size(), Length / HashPeriod - 1) << a;
    const Hashes hashesB = ReadHashes(Trace("b"));
    ASSERT_EQ(hashesB.beforeSave.size(), 1u) << Trace("b");
    ASSERT_EQ(hashesB.afterLoad.size(), 1u) << Trace("b");
    EXPECT_EQ(hashesB.afterLoad[0], hashesB.beforeSave[0]);
    EXPECT_EQ(FirstDifference(hashesA, hashesB), "");
}

} // namespace
