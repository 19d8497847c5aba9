// The outpost of the development data played headless: side 1 is the computer player of Scripts\AIPlayers\Outpost.kco,
// side 0 a player who does nothing. Within the first ticks the computer player mans its empty watchtower and orders a
// second one beside its base, raids side 0 (its Engineers convert the harvester, its Sappers capture the factory),
// has its Mage strike side 0's factory with a storm before the platoon attack forced at +600 and has its factory
// research the first version of the Blade's update line. The same play twice gives the same state hashes and
// command traces, and a save at +1500 loaded at once goes on as the play without it.
#include "objects/CParamDatabase.h"
#include "tests/support/DevelopmentTypes.h"
#include "tests/support/GameRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using testsupport::FirstDifference;
using testsupport::FirstDifferentLine;
using testsupport::Hashes;
using testsupport::ReadHashes;

constexpr uint32_t OutpostLength = 3000;
constexpr uint32_t OutpostSaveTick = 1500;
constexpr uint32_t OutpostAttackTick = 600;
// The first summary: side 1's watchtower is manned by then.
constexpr uint32_t OutpostTowerTick = 300;
// Side 0's factory stands at this cell of the mission.
constexpr const char* OutpostFactoryCell = "pos1=(0x2e, 0x2a, 0x0)";

// The play: the traces, side 1 a computer with the outpost's script, the start with seed 1, a hash every 100 ticks,
// the forced platoon attack, the summaries and the computer player's state at the end; `extra` lines after the start.
std::string OutpostLines(const std::string& extra = "")
{
    std::ostringstream lines;
    lines << "Trace.NetLogsOffline 1\nTrace.Net4 1\nTrace.Net5 1\nTrace.NetRand 1\nGame.Slot 1 computer 1 Outpost\n"
          << "Game.StartMission AIOutpost 0 1\nGame.Unpaced 1\nGame.HashEvery 100\n"
          << extra << "Game.AtTick +" << OutpostTowerTick << " Game.Summary\nGame.AtTick +" << OutpostAttackTick
          << " AI.ForcePlatoonAttack 1\nGame.AtTick +" << OutpostLength << " Game.Summary\nGame.AtTick +"
          << OutpostLength << " AI.Status 1\nGame.AtTick +" << OutpostLength + 1 << " Game.Quit\n";
    return lines.str();
}

// The lines of a log that hold every one of the texts.
std::vector<std::string> LinesWithAll(const std::string& log, std::initializer_list<std::string> texts)
{
    std::vector<std::string> found;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        bool all = true;
        for (const std::string& text : texts)
            all = all && line.find(text) != std::string::npos;
        if (all)
            found.push_back(line);
    }
    return found;
}

// The summary lines of side 1 and the computer player's state lines of a trace, in order.
std::string SummaryAndStatus(const std::string& trace)
{
    std::string lines;
    for (const std::string& line : LinesWithAll(trace, {"Side "}))
        lines += line + "\n";
    for (const std::string& line : LinesWithAll(trace, {"AI.Status 1:"}))
        lines += line + "\n";
    return lines;
}

class OutpostPlay : public ::testing::Test, protected testsupport::GameRuns
{
protected:
    void SetUp() override
    {
        MakeData();
        ASSERT_NO_FATAL_FAILURE(testsupport::LoadDevelopmentTypes());
    }
    void TearDown() override { CParamDatabase::Instance().Empty(); }

    // "0x..." of the type id of the development data's record, as the command traces write it.
    static std::string TypeOf(const char* name)
    {
        const int32_t id = FindRecordByName(name);
        EXPECT_NE(id, -1) << name;
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", static_cast<uint32_t>(id));
        return text;
    }
};

TEST_F(OutpostPlay, TheComputerPlayerMansRaidsStrikesAndResearchesAlikeTwiceAndAcrossASave)
{
    const std::string saveAndLoad = "Game.SaveAt +" + std::to_string(OutpostSaveTick) + " half\nGame.LoadAndGo half\n";
    ASSERT_TRUE(
        RunAll({{"a", OutpostLines(), ""}, {"b", OutpostLines(), ""}, {"saved", OutpostLines(saveAndLoad), ""}}));
    const std::string trace = Trace("a");
    const std::string commands = NetLog("a", "Net4");

    // By the first summary side 1 has a unit on its watchtower, and it has placed the site of the tower it ordered.
    const std::regex sideOne(R"(Side 1: units=\d+/\d+ hp=\d+ dist=\d+ money=\d+ towers=(\d+))");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(trace, first, sideOne)) << trace;
    EXPECT_EQ(first.str(1), "1") << first.str(0);
    const std::vector<std::string> sites = LinesWithAll(
        trace, {"CPlayer::SetPlayerCommand1: nCom=341,", "dwObjID=" + TypeOf("Watchtower") + ",", "iff=1,"});
    EXPECT_EQ(sites.size(), 1u) << trace;
    EXPECT_LT(trace.find("nCom=341,"), static_cast<size_t>(first.position(0))) << "the site before the first summary";

    // The raids: an Engineer goes for the harvester, a Sapper for the factory, which side 1 then holds.
    EXPECT_FALSE(
        LinesWithAll(commands, {"objID=" + TypeOf("Engineer") + ", nCom=101,", "rObjID=" + TypeOf("Harvester") + ","})
            .empty())
        << commands;
    EXPECT_FALSE(
        LinesWithAll(commands, {"objID=" + TypeOf("Sapper") + ", nCom=102,", "rObjID=" + TypeOf("DevFactory") + ","})
            .empty())
        << commands;
    EXPECT_NE(trace.find("CBuilding::CaptureBy: type=" + TypeOf("DevFactory") + ", from=0, to=1,"), std::string::npos)
        << trace;
    // The Mage's storm at side 0's factory: it walks up to the storm's range, and the storm's lightning strikes (the
    // only lightning of the play). Then the research of the Blade in side 1's factory.
    EXPECT_FALSE(LinesWithAll(commands, {"objID=" + TypeOf("Mage") + ", nCom=53,", OutpostFactoryCell}).empty())
        << commands;
    EXPECT_NE(NetLog("a", "Net5").find("CMissile::Create: type=" + TypeOf("DevLightning") + ","), std::string::npos)
        << NetLog("a", "Net5");
    EXPECT_FALSE(
        LinesWithAll(commands, {"CBuilding::SetCommand: nCom=338,", "dwObjID=" + TypeOf("Blade") + ",", "iff=1,"})
            .empty())
        << commands;

    // Twice alike: hashes, commands and random draws.
    const Hashes a = ReadHashes(trace);
    ASSERT_GE(a.regular.size(), OutpostLength / 100 - 1) << trace;
    EXPECT_EQ(FirstDifference(a, ReadHashes(Trace("b"))), "");
    for (const char* log : {"Net4", "Net5", "NetRand"})
        EXPECT_EQ(FirstDifferentLine(NetLog("a", log), NetLog("b", log)), "") << log;

    // Across the save and the load: the state at the save comes back, and the play goes on as without them.
    const std::string saved = Trace("saved");
    const Hashes s = ReadHashes(saved);
    ASSERT_EQ(s.beforeSave.size(), 1u) << saved;
    ASSERT_EQ(s.afterLoad.size(), 1u) << saved;
    EXPECT_EQ(s.afterLoad[0], s.beforeSave[0]);
    EXPECT_EQ(FirstDifference(a, s), "");
    EXPECT_EQ(FirstDifferentLine(SummaryAndStatus(trace), SummaryAndStatus(saved)), "");
    EXPECT_EQ(FirstDifferentLine(commands, NetLog("saved", "Net4")), "");
}

} // namespace
