// The console commands of the headless skirmish: starting a mission as a side, ordering a whole side, the sides'
// summary and the unpaced switch, with the lines they refuse.
#include "app/SideCommands.h"

#include "app/ShellState.h"
#include "core/ConsoleNames.h"
#include "objects/CCommand.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "players/CPlayerStatistics.h"
#include "tests/app/DeveloperConsoleFixture.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class SideCommands : public developer_console_test::DeveloperConsole
{
protected:
    SideCommands()
    {
        RegisterSideCommands();
        console.SetOutput([this](const char16_t* text) { printed.emplace_back(text); });
    }
    ~SideCommands() override
    {
        WriteSwitch(Shell().unpaced, 0);
        WriteSwitch(Shell().fixedFrameTime, 0);
        WriteSwitch(Shell().frameLockedTicks, 0);
    }

    CPlayer* SideZero() { return CGame::GetPlayer(0)->GetPlayer(0); }
    // The command's answer; its errors reach the console's output as they do when typed.
    static int32_t Order(const std::string& arguments) { return ConsoleOrderSide(arguments.c_str()); }

    std::vector<std::u16string> printed;
};

TEST_F(SideCommands, OrderSideQueuesOneCommandForTheSidesUnitsWithoutTheDebuggingSwitch)
{
    StartGameWithController();
    ASSERT_NE(SideZero(), nullptr);
    EXPECT_EQ(Run(std::string(ConsoleNames::GameOrderSide) + " 0 7 10 20 0"), 1);
    EXPECT_EQ(Order("0 9 63 0 1 5"), 1);
    EXPECT_EQ(Order("0 345 10 20 0 to 15 21 1"), 1);
    const auto& queue = SideZero()->m_aQueue;
    ASSERT_EQ(queue.GetSize(), 3);
    const CCommand* move = queue[0].command;
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->m_nCom, 7);
    EXPECT_EQ(move->m_pos1.x, 10);
    EXPECT_EQ(move->m_pos1.y, 20);
    EXPECT_EQ(move->m_pos1.z, 0);
    EXPECT_EQ(move->m_dwParam, 0u);
    const CCommand* second = queue[1].command;
    EXPECT_EQ(second->m_nCom, 9);
    EXPECT_EQ(second->m_pos1.x, 63);
    EXPECT_EQ(second->m_pos1.z, 1);
    EXPECT_EQ(second->m_dwParam, 5u);
    EXPECT_EQ(second->m_pos2.x, 0);
    // A command between two cells carries the second one.
    const CCommand* line = queue[2].command;
    EXPECT_EQ(line->m_nCom, 345);
    EXPECT_EQ(line->m_pos1.x, 10);
    EXPECT_EQ(line->m_pos2.x, 15);
    EXPECT_EQ(line->m_pos2.y, 21);
    EXPECT_EQ(line->m_pos2.z, 1);
    EXPECT_EQ(line->m_dwParam, 0u);
}

TEST_F(SideCommands, OrderSideRefusesBadLinesWithAnErrorAndQueuesNothing)
{
    StartGameWithController();
    // The world is 64 x 64 cells; only side 0 plays.
    const char* const refused[] = {
        "9 7 64 64 0",  // no side 9 in the game
        "9 7 10 10 0",  // no side 9, inside the world
        "0 7 300 64 0", // outside the world
        "0 7 64 10 0",  // one past the last column
        "0 7 10 -1 0",  // above the first row
        "0 7 10 10 2",  // no level 2
        "16 7 10 10 0", // sides are 0 to 15
        "-1 7 10 10 0",
        "0 65536 10 10 0", // commands are 16-bit
        "0 7 10 10",       // too few
        "0 7 10 10 0 1 2", // too many
        "0 7 1x 10 0",     // not a number
        "0 7 10 10 0 -1",  // a negative parameter
        "0 7 99999999999999999999 10 0",
        "0 345 10 10 0 to 64 10 0", // the second cell outside the world
        "0 345 10 10 0 to 10 10 2", // no second level 2
        "0 345 10 10 0 at 10 10 0", // the second cell follows "to"
        "0 345 10 10 0 to 10 10",   // too few for a second cell
        "",
    };
    for (const char* line : refused)
    {
        printed.clear();
        EXPECT_EQ(Order(line), 0) << line;
        EXPECT_FALSE(printed.empty()) << line;
        EXPECT_EQ(SideZero()->m_aQueue.GetSize(), 0) << line;
    }
}

TEST_F(SideCommands, SideRulesAndOrdersOfATypeAreSetAsAMissionSetsThem)
{
    EXPECT_EQ(ConsoleSideRule("0 money 300"), 0) << "no game yet";
    // The game's start reads its own database: the mission's types come after it.
    StartGameWithController();
    ASSERT_TRUE(LoadParTextIntoDatabase(R"(
category type 5
record "Yard" size 125 @0 0x10111 @92 1 @93 4 @100 2
category type 1
record "Pike" size 135 @0 0x300111 @13 50 @94 "Yard"
)"));
    const int32_t yard = FindRecordByName("Yard");
    const int32_t pike = FindRecordByName("Pike");
    CPlayer* side = SideZero();
    EXPECT_EQ(Run(std::string(ConsoleNames::GameSideRule) + " 0 money 300"), 1);
    EXPECT_EQ(side->m_money, 300.0f);
    EXPECT_EQ(side->m_moneyMaximum, 300.0f);
    EXPECT_EQ(ConsoleSideRule("0 limit 20 Pike"), 1);
    EXPECT_EQ(side->GetMaxCountLimitForObject(pike), 20);
    EXPECT_EQ(ConsoleSideRule("0 room 16 Yard"), 1);
    EXPECT_EQ(side->GetMaxUnitsCountInBuilding(yard), 16);
    EXPECT_EQ(ConsoleSideRule("0 limit -1 Pike"), 1);
    EXPECT_EQ(side->GetMaxCountLimitForObject(pike), -1);

    const char* const refused[] = {
        "0 money",    "0 money 5 Pike", "0 limit 5", "0 limit 5 Nobody", "0 room -1 Yard",
        "0 money -1", "0 speed 1 Pike", "9 money 5", "0 limit x Pike",   "0 money 2147483648",
        "",
    };
    for (const char* line : refused)
    {
        printed.clear();
        EXPECT_EQ(ConsoleSideRule(line), 0) << line;
        EXPECT_FALSE(printed.empty()) << line;
    }
    EXPECT_EQ(side->m_money, 300.0f);
    EXPECT_EQ(side->GetMaxUnitsCountInBuilding(yard), 16);

    // An order names its type last; an unknown type queues nothing.
    EXPECT_EQ(Order("0 348 10 10 0 0 Pike"), 1);
    ASSERT_EQ(side->m_aQueue.GetSize(), 1);
    EXPECT_EQ(side->m_aQueue[0].command->m_nCom, 348);
    EXPECT_EQ(side->m_aQueue[0].command->m_dwObjID, pike);
    EXPECT_EQ(Order("0 348 10 10 0 0 Nobody"), 0);
    EXPECT_EQ(side->m_aQueue.GetSize(), 1);
    CParamDatabase::Instance().Empty();
}

TEST_F(SideCommands, OrderSideAndSummaryNeedARunningGame)
{
    EXPECT_EQ(Order("0 7 10 10 0"), 0);
    EXPECT_EQ(ConsoleSummary(), 0);
    printed.clear();
    EXPECT_EQ(ConsoleNextMission("Demo"), 0);
    EXPECT_EQ(printed, std::vector<std::u16string>{u"Game.NextMission: no game is running"});
}

TEST_F(SideCommands, SummaryCountsTheLiveUnitsOfEachSideInPlay)
{
    StartGameWithController();
    EXPECT_EQ(SideSummaryLine(worlds[0], 0),
              "Side 0: units=0/0 hp=0 dist=0 money=0 towers=0 artefacts=0 buildings=0 bhp=0/0 frozen=0 score=0 "
              "allies=0x0000 seen=0 updates=0/0 built=0 created=0 lost=0/0 destroyed=0/0 harvested=0 kills=-");
    EXPECT_EQ(SideSummaryLine(worlds[0], 1), "");
    EXPECT_EQ(SideSummaryLine(worlds[0], 16), "");
    printed.clear();
    EXPECT_EQ(Run(ConsoleNames::GameSummary), 1);
    EXPECT_EQ(printed, std::vector<std::u16string>({u"Side 0: units=0/0 hp=0 dist=0 money=0 towers=0 artefacts=0 "
                                                    u"buildings=0 bhp=0/0 frozen=0 score=0 allies=0x0000 seen=0 "
                                                    u"updates=0/0 built=0 created=0 lost=0/0 destroyed=0/0 "
                                                    u"harvested=0 kills=-"}));
    // The score counts the kills of this moment; the side's record keeps its totals.
    SideZero()->m_statistics.m_unitsDestroyed[3] = 2;
    EXPECT_NE(SideSummaryLine(worlds[0], 0).find("frozen=0 score=12"), std::string::npos);
    EXPECT_EQ(SideZero()->m_statistics.m_unitsDestroyedTotal, 0);
    // The record's counts: what the side built, made and lost, what it destroyed of other sides (its own units and
    // buildings apart), its harvested money apart from money it was given, and whose units it destroyed.
    CPlayerStatistics& record = SideZero()->m_statistics;
    record.m_buildingsBuilt = 3;
    record.m_unitsCreated = 9;
    record.m_unitsLostByDeath = 4;
    record.m_buildingsLost = 1;
    record.m_unitsDestroyed[0] = 5;
    record.m_unitsDestroyed[12] = 1;
    record.m_buildingsDestroyed[0] = 2;
    record.m_buildingsDestroyed[2] = 1;
    record.m_moneyAccrued = 140.75f;
    record.m_moneyEarnedOtherwise = 600.0f;
    EXPECT_NE(
        SideSummaryLine(worlds[0], 0).find(" built=3 created=9 lost=4/1 destroyed=3/1 harvested=140 kills=3:2,12:1"),
        std::string::npos)
        << SideSummaryLine(worlds[0], 0);
}

TEST_F(SideCommands, SaveAndRestoreUnitsCarryASidesUnitsThroughABuffer)
{
    EXPECT_EQ(ConsoleSaveUnits("0 1"), 0);
    StartGameWithController();
    struct Case
    {
        int32_t (*command)(const char*);
        const char* arguments;
        const char16_t* refusal;
    } const cases[] = {
        {ConsoleSaveUnits, "0", u"Game.SaveUnits: give SIDE BUFFER"},
        {ConsoleSaveUnits, "16 1", u"Game.SaveUnits: the side must be 0 to 15"},
        {ConsoleSaveUnits, "0 x", u"Game.SaveUnits: the buffer must be a whole number"},
        {ConsoleRestoreUnits, "0 1 5", u"Game.RestoreUnits: give SIDE BUFFER X Y"},
        {ConsoleRestoreUnits, "0 1 5 5", u"Game.RestoreUnits: side 0 has no buffer 1"},
        {ConsoleRestoreUnits, "0 1 64 5", u"Game.RestoreUnits: the cell must lie inside the world (0..63, 0..63)"},
        {ConsoleNextMission, "", u"Game.NextMission: give NAME"},
        {ConsoleNextMission, "Demo Demo", u"Game.NextMission: give NAME"},
        {ConsoleNextMission, "Nobody", u"Game.NextMission: no mission \"Nobody\""},
    };
    for (const Case& c : cases)
    {
        printed.clear();
        EXPECT_EQ(c.command(c.arguments), 0) << c.arguments;
        EXPECT_EQ(printed, std::vector<std::u16string>{c.refusal}) << c.arguments;
    }
    // A side without units empties the buffer; a record whose type the database lacks makes nothing.
    CGamePlayer* side = CGame::GetPlayer(0);
    SSavedUnitsBuffer buffer;
    buffer.id = 1;
    buffer.records.Add(SSavedUnitRecord{});
    side->m_aSavedUnits.Add(buffer);
    printed.clear();
    EXPECT_EQ(Run(std::string(GameRestoreUnits) + " 0 1 5 5"), 1);
    EXPECT_EQ(Run(std::string(GameSaveUnits) + " 0 1"), 1);
    EXPECT_EQ(printed, (std::vector<std::u16string>{u"Game.RestoreUnits: side 0 restored 0 units of buffer 1",
                                                    u"Game.SaveUnits: side 0 saved 0 units into buffer 1"}));
    EXPECT_EQ(side->FindSavedUnitsBuffer(1), nullptr);
}

TEST_F(SideCommands, StartMissionRefusesBadArgumentsAndStartsNothing)
{
    const std::string longName(65, 'a');
    for (const std::string& arguments :
         {std::string(), std::string("Demo 16"), std::string("Demo -1"), std::string("Demo x"),
          std::string("Demo 0 -1"), std::string("Demo 0 4294967296"), std::string("Demo 0 1 2"), longName})
    {
        printed.clear();
        EXPECT_EQ(ConsoleStartMission(arguments.c_str()), 0) << arguments;
        EXPECT_FALSE(printed.empty()) << arguments;
        EXPECT_EQ(CGame::GetState(), CGame::StateStartUp) << arguments;
    }
}

TEST_F(SideCommands, UnpacedIsASwitchOfZeroOrOne)
{
    Run(std::string(ConsoleNames::GameUnpaced) + " 1");
    EXPECT_EQ(ReadSwitch(Shell().unpaced), 1);
    Run(std::string(ConsoleNames::GameUnpaced) + " 2");
    EXPECT_EQ(ReadSwitch(Shell().unpaced), 1);
    Run(std::string(ConsoleNames::GameUnpaced) + " 0");
    EXPECT_EQ(ReadSwitch(Shell().unpaced), 0);
}

TEST_F(SideCommands, RepeatableTimeSwitchesKeepToTheirRanges)
{
    // A value out of range is refused and the switch keeps its value.
    struct Case
    {
        const char* name;
        int32_t& word;
        const char* value;
        int32_t expected;
    };
    for (const Case& c :
         {Case{ConsoleNames::GameFixedFrameTime, Shell().fixedFrameTime, "33", 33},
          Case{ConsoleNames::GameFixedFrameTime, Shell().fixedFrameTime, "5000", 33},
          Case{ConsoleNames::GameFixedFrameTime, Shell().fixedFrameTime, "1000", MaxFixedFrameTimeMs},
          Case{ConsoleNames::GameFixedFrameTime, Shell().fixedFrameTime, "0", 0},
          Case{ConsoleNames::GameFrameLockedTicks, Shell().frameLockedTicks, "2", 2},
          Case{ConsoleNames::GameFrameLockedTicks, Shell().frameLockedTicks, "999", 2},
          Case{ConsoleNames::GameFrameLockedTicks, Shell().frameLockedTicks, "100", MaxFrameLockedTicks},
          Case{ConsoleNames::GameFrameLockedTicks, Shell().frameLockedTicks, "0", 0}})
    {
        Run(std::string(c.name) + " " + c.value);
        EXPECT_EQ(ReadSwitch(c.word), c.expected) << c.name << " " << c.value;
    }
}

} // namespace
