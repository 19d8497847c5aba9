// The campaign class's natives over its mission flags and between missions: flags by mission, group and mask, the
// mission state, sides made with a race, the local controller bound to a side, side colours and values, research by
// name, statistics in a world and out of the last mission, parameter files in the front end only and the loading
// screen's pacing. Player, world and mission numbers outside their tables do nothing.
#include "app/state/CGame.h"
#include "app/state/LevelTransfer.h"
#include "core/CSWDFileSystem.h"
#include "core/TService.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CLocalPlayer.h"
#include "players/CPlayer.h"
#include "players/CPlayerStatistics.h"
#include "script/natives/CampaignState.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/state/LevelFilesFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceLogCapture.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace campaignsidetest
{
namespace
{

// Races 0 and 1 (race 2 has no entry) and two research entries.
constexpr char SideDatabase[] = R"(
category race 0 type 10
record "Humans" size 1
category race 1 type 10
record "Orcs" size 1
research grow 0
entry "Smithing" race 0
entry "Sailing" race 1
)";

// A database file whose only race is race 0's "Keep"; loaded by name, it replaces the database above.
constexpr char CampaignDatabase[] = R"(
category race 0 type 10
record "Keep" size 1
)";

// Ten types in the order of the ten words Define passes: the mission, three strings, the group,
// then five more ints. NativeIndex looks a native up by this text together with its name, so a
// changed list would ask for a different overload.
constexpr char AddMission10[] = "int,string,string,string,int,int,int,int,int,int";

// The loading screen's pacing as the shell hears it.
class PacingShell : public levelfiles::RecordingShell
{
public:
    // Both overrides write into one list, so a test can compare order and argument together: a
    // count of 3 becomes the text "count 3".
    void SetLoadingLevelCount(int32_t count) override { calls.push_back("count " + std::to_string(count)); }
    void KeepLoadingScreen() override { calls.push_back("keep"); }
};

// Fixture that calls the campaign class's natives as a script would: strings lie in guest memory,
// arguments travel as 32-bit words, and the effect is read back through other natives or through
// the game's own objects. The campaign record, the level transfer and the parameter database are
// shared by the whole process, so they have to be left empty for the next test.
class CampaignSides : public levelfiles::LevelFilesFixture
{
protected:
    // Registration comes first because Campaign finds a native by class, name and parameter list.
    // The database text provides races 0 and 1, without which CreatePlayer would refuse the sides
    // these tests need.
    CampaignSides()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        ResetCampaignState();
        std::string error;
        EXPECT_TRUE(LoadParTextIntoDatabase(SideDatabase, &error)) << error;
    }
    // This body runs before the members are destroyed, so the guest memory and the pacing shell
    // still exist while the game closes.
    ~CampaignSides() override
    {
        CGame::CloseGame();
        ResetCampaignState();
        ClearLevelTransfer(1);
        CParamDatabase::Instance().Empty();
    }

    // Returns the guest address of the copied text, which is what a string parameter takes. Tests
    // pass a plain 0 where they want a null string.
    uint32_t Text(const char* text) { return testsupport::GuestText(memory, text); }
    // The parameter list is part of the lookup because some natives share a name:
    // LoadParameterFiles is called below with one, two, three and five strings. The result word is
    // read back as signed.
    int32_t Campaign(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        const int32_t index = testsupport::NativeIndex("ScriptCampaign", name, parameters);
        return static_cast<int32_t>(testsupport::CallNativeAt(memory, index, std::move(arguments)));
    }
    // Keeps the bits of a negative number, so -1 becomes 0xFFFFFFFF. The cast also has to be
    // explicit because braces around a uint32_t vector do not accept a narrowing int32_t variable.
    static uint32_t W(int32_t value) { return static_cast<uint32_t>(value); }

    // Only the number and the group differ between missions; the last five words stay 0. The group
    // is a set of bits, so group 3 belongs to both bit 1 and bit 2.
    void Define(int32_t mission, int32_t group)
    {
        Campaign("AddMission", AddMission10,
                 {W(mission), Text("Level"), Text("Script"), Text("translateTitle"), W(group), 0, 0, 0, 0, 0});
    }
    void CreatePlayer(int32_t player, int32_t race, int32_t computer)
    {
        Campaign("CreatePlayer", "int,int,int", {W(player), W(race), W(computer)});
    }

    CGuestMemory memory{0x02000000};
    PacingShell pacing;
    // Declared after the shell it points to. Members are destroyed in reverse order, so the
    // installation goes before the shell does.
    TServiceInstall<CShellHooks> installPacing{&pacing};
};

TEST_F(CampaignSides, FlagsFollowMissionsGroupsAndMasks)
{
    // Groups 1, 3 and 4 are 001, 011 and 100 in binary. Missions 0 and 1 share the lowest bit and
    // mission 2 shares none with them, so a group query can pick out one mission or two.
    Define(0, 1);
    Define(1, 3);
    Define(2, 4);
    // The arguments are mask, wanted value and on or off: a mission matches when its group ANDed
    // with the mask equals the value. 1 & 1 and 3 & 1 give 1, 4 & 1 gives 0, so flag A goes to
    // missions 0 and 1.
    Campaign("SetMissionGroupFlagA", "int,int,int", {1, 1, 1});
    // Mask 4 reaches mission 2 alone, so after this flag A and flag B sit on different missions
    // and a mix-up of the two shows.
    Campaign("SetMissionMaskFlagB", "int,int", {4, 1});
    struct Query
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        int32_t expected;
    };
    // A group query answers 1 as soon as one matching mission has the flag. Mask 2 with value 0
    // matches missions 0 and 2 (1 & 2 and 4 & 2 are both 0), and flag B on mission 2 is enough
    // although mission 0 lacks it.
    const Query afterSetting[] = {
        // The flag's own bit answers, not 1.
        {"GetMissionFlagA", "int", {0}, 16},
        {"GetMissionFlagA", "int", {1}, 16},
        {"GetMissionFlagA", "int", {2}, 0},
        {"GetMissionFlagB", "int", {2}, 32},
        {"GetMissionFlagB", "int", {0}, 0},
        {"IsMissionMaskFlagA", "int", {2}, 1},
        {"IsMissionMaskFlagA", "int", {4}, 0},
        {"IsMissionMaskFlagB", "int", {5}, 1},
        {"IsMissionGroupFlagA", "int,int", {3, 3}, 1},
        {"IsMissionGroupFlagA", "int,int", {3, 1}, 1},
        {"IsMissionGroupFlagA", "int,int", {4, 4}, 0},
        {"IsMissionGroupFlagB", "int,int", {4, 4}, 1},
        {"IsMissionGroupFlagB", "int,int", {2, 0}, 1},
        {"IsMissionGroupFlagB", "int,int", {1, 1}, 0},
        // Outside the table.
        {"GetMissionFlagA", "int", {3}, 0},
        {"GetMissionFlagA", "int", {W(-1)}, 0},
    };
    for (const Query& q : afterSetting)
        EXPECT_EQ(Campaign(q.name, q.parameters, q.arguments), q.expected) << q.name << " " << q.arguments[0];

    // Clearing by group leaves the other flag; single missions are set and cleared by index.
    Campaign("SetMissionGroupFlagA", "int,int,int", {2, 2, 0});
    // Mask 2 with value 2 matches group 3 but not group 1 (1 & 2 is 0), so mission 0 keeps its
    // flag while mission 1 loses it.
    EXPECT_EQ(Campaign("GetMissionFlagA", "int", {0}), 16);
    EXPECT_EQ(Campaign("GetMissionFlagA", "int", {1}), 0);
    // A mask of -1 has all bits set, so this clears flag A everywhere; flag B on mission 2 must
    // survive it.
    Campaign("SetMissionMaskFlagA", "int,int", {W(-1), 0});
    EXPECT_EQ(Campaign("IsMissionMaskFlagA", "int", {W(-1)}), 0);
    EXPECT_EQ(Campaign("GetMissionFlagB", "int", {2}), 32);
    // Any nonzero value switches the flag on: 7 is not stored as such, and the flag still reads
    // back as 32.
    Campaign("SetMissionFlagB", "int,int", {0, 7});
    Campaign("SetMissionFlagB", "int,int", {2, 0});
    // Missions 3 and -1 lie outside the table of three. Setting a flag there must not add entries,
    // which the size check below confirms.
    Campaign("SetMissionFlagA", "int,int", {3, 1});
    Campaign("SetMissionFlagA", "int,int", {W(-1), 1});
    EXPECT_EQ(Campaign("GetMissionFlagB", "int", {0}), 32);
    EXPECT_EQ(Campaign("GetMissionFlagB", "int", {2}), 0);
    ASSERT_EQ(GetCampaignState().missions.GetSize(), 3);
    // The flags share a word with the mission state, so none of the writes above may have touched
    // the state's bits.
    for (int32_t mission = 0; mission < 3; ++mission)
        EXPECT_EQ(GetCampaignState().missions[mission].flags & CCampaignMission::StateMask, 0u);
}

// The state and the two flags are kept apart by their bits: the state has the lowest four, flag A
// is 16 and flag B is 32.
TEST_F(CampaignSides, TheMissionStateKeepsToFourBitsAndADefinitionClearsIt)
{
    Define(0, 1);
    Campaign("SetMissionFlagA", "int,int", {0, 1});
    Campaign("SetMissionFlagB", "int,int", {0, 1});
    // 16 needs a fifth bit and has none of the lower four set, so the state still reads 0.
    Campaign("SetMissionState", "int,int", {0, 16});
    EXPECT_EQ(Campaign("GetMissionState", "int", {0}), 0);
    // 15 fills all four state bits, the largest value that fits, and must leave 16 and 32
    // standing.
    Campaign("SetMissionState", "int,int", {0, 15});
    EXPECT_EQ(Campaign("GetMissionState", "int", {0}), 15);
    EXPECT_EQ(Campaign("GetMissionFlagA", "int", {0}), 16);
    EXPECT_EQ(Campaign("GetMissionFlagB", "int", {0}), 32);
    EXPECT_EQ(Campaign("GetMissionState", "int", {1}), 0);
    EXPECT_EQ(Campaign("GetMissionState", "int", {W(-1)}), 0);
    // State and flags are all set at this point, so the zeros that follow can only come from
    // defining the mission a second time.
    Define(0, 1);
    EXPECT_EQ(Campaign("GetMissionState", "int", {0}), 0);
    EXPECT_EQ(Campaign("GetMissionFlagA", "int", {0}), 0);
    EXPECT_EQ(Campaign("GetMissionFlagB", "int", {0}), 0);
}

TEST_F(CampaignSides, CreatePlayerMakesASideOfAKnownRaceInSlotsUpToFourteen)
{
    // The third argument chooses the control: nonzero makes a computer side, 0 a human one.
    CreatePlayer(2, 1, 1);
    CreatePlayer(3, 0, 0);
    // Refused: slot 15 and numbers outside, a race without entry, a negative race.
    CreatePlayer(15, 0, 0);
    CreatePlayer(-1, 0, 0);
    CreatePlayer(16, 0, 0);
    CreatePlayer(4, 2, 0);
    CreatePlayer(5, -1, 0);
    // Looks at the whole table rather than at the refused numbers alone, so a refused call that
    // landed in some other slot would show as well.
    for (int32_t slot = 0; slot < CGame::MaxPlayers; ++slot)
        EXPECT_EQ(CGame::GetPlayer(slot) != nullptr, slot == 2 || slot == 3) << slot;

    const CGamePlayer* computer = CGame::GetPlayer(2);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(computer->m_control, CGamePlayer::ControlComputer);
    EXPECT_EQ(computer->m_race, 1);
    // The input mark follows the control: 0 for the computer side, 1 for the human side further
    // down.
    EXPECT_EQ(computer->m_input, 0);
    EXPECT_EQ(computer->m_keep, 1);
    const CGamePlayer* human = CGame::GetPlayer(3);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(human->m_control, CGamePlayer::ControlHuman);
    EXPECT_EQ(human->m_input, 1);
    // Nobody has set a side yet, so this is the starting value: a new player's side equals its
    // slot number.
    EXPECT_EQ(Campaign("GetPlayerSide", "int", {2}), 2);
    EXPECT_EQ(Campaign("GetPlayerSide", "int", {3}), 3);
}

// A side that plays in a world keeps its game player (its objects would lose their side); between missions, with
// no world holding it, a second CreatePlayer replaces it.
TEST_F(CampaignSides, CreatePlayerReplacesASideOnlyWhileNoWorldHoldsIt)
{
    // The two calls differ in race and control, and the test compares those instead of the two
    // pointers, since a new object may be given the address of the one it replaced. The first
    // pointer is not read after the replacement.
    CreatePlayer(1, 0, 0);
    CGamePlayer* first = CGame::GetPlayer(1);
    ASSERT_NE(first, nullptr);
    CreatePlayer(1, 1, 1);
    CGamePlayer* second = CGame::GetPlayer(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_race, 1);
    EXPECT_EQ(second->m_control, CGamePlayer::ControlComputer);

    // Adding a world gives the existing side a player in world 0. That player is what makes the
    // next CreatePlayer leave the side alone.
    AddWorlds(1);
    ASSERT_NE(second->GetPlayer(0), nullptr);
    // Capturing starts just before the refused call, so setup lines are not searched for the
    // message.
    testsupport::TraceLogCapture trace;
    CreatePlayer(1, 0, 0);
    // The same pointer shows the side was not replaced, and the unchanged race shows it was not
    // rewritten in place either.
    EXPECT_EQ(CGame::GetPlayer(1), second);
    EXPECT_EQ(second->m_race, 1);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line)
                            { return line.find("CreatePlayer(1, 0, 0) leaves the side") != std::string::npos; }));
}

TEST_F(CampaignSides, SidesAndValuesKeepToTheirRanges)
{
    CreatePlayer(2, 0, 0);
    Campaign("SetPlayerSide", "int,int", {2, 7});
    EXPECT_EQ(Campaign("GetPlayerSide", "int", {2}), 7);
    // 16 and -1 are the nearest numbers outside 0 to 15. Both are ignored and not clamped, so the
    // side stays 7.
    Campaign("SetPlayerSide", "int,int", {2, 16});
    Campaign("SetPlayerSide", "int,int", {2, W(-1)});
    EXPECT_EQ(Campaign("GetPlayerSide", "int", {2}), 7);
    // The colour in use follows the side that was set, not the player's slot number 2.
    EXPECT_EQ(IsColourInUse(7), 1);

    Campaign("SetPlayerValue", "int,int,int", {2, 5, 42});
    // Index -1 is refused. The neighbours 4 and 6 of the value that was written are read below to
    // show that nothing spilled over.
    Campaign("SetPlayerValue", "int,int,int", {2, W(-1), 9});
    EXPECT_EQ(Campaign("GetPlayerValue", "int,int", {2, 5}), 42);
    EXPECT_EQ(Campaign("GetPlayerValue", "int,int", {2, 4}), 0);
    EXPECT_EQ(Campaign("GetPlayerValue", "int,int", {2, 6}), 0);
    EXPECT_EQ(Campaign("GetPlayerValue", "int,int", {2, W(-1)}), 0);

    // Numbers outside 0..15 and empty slots do nothing and answer 0.
    for (const int32_t player : {-1, 16, 3, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)})
    {
        // -1 and 16 lie just outside the table, 3 is a valid but empty slot, and the other two are
        // the ends of the 32-bit range, where arithmetic on the number before the range check
        // could overflow.
        Campaign("SetPlayerSide", "int,int", {W(player), 4});
        Campaign("SetPlayerValue", "int,int,int", {W(player), 0, 1});
        Campaign("AddPlayerResearch", "int,string", {W(player), Text("Smithing")});
        EXPECT_EQ(Campaign("GetPlayerSide", "int", {W(player)}), 0) << player;
        EXPECT_EQ(Campaign("GetPlayerValue", "int,int", {W(player), 0}), 0) << player;
        EXPECT_EQ(Campaign("GetPlayerStatistic", "int,int,int", {W(player), 0, 8}), 0) << player;
    }
    // Setting something on an empty slot must not create a player there.
    EXPECT_EQ(CGame::GetPlayer(3), nullptr);
}

TEST_F(CampaignSides, ResearchIsGrantedByItsName)
{
    CreatePlayer(2, 0, 0);
    CGamePlayer* side = CGame::GetPlayer(2);
    ASSERT_NE(side, nullptr);
    // The test asks for the research's index instead of assuming one, so it does not depend on how
    // the database numbers its entries.
    const int32_t smithing = FindResearchByName("Smithing");
    ASSERT_GE(smithing, 0);
    // An unknown name and a null name both leave the completed list empty.
    Campaign("AddPlayerResearch", "int,string", {2, Text("Unknown")});
    Campaign("AddPlayerResearch", "int,string", {2, 0});
    EXPECT_EQ(side->GetResearchStore().GetCompleted().GetSize(), 0);
    Campaign("AddPlayerResearch", "int,string", {2, Text("Smithing")});
    ASSERT_EQ(side->GetResearchStore().GetCompleted().GetSize(), 1);
    EXPECT_EQ(side->GetResearchStore().GetCompleted()[0], smithing);
}

TEST_F(CampaignSides, SetLocalPlayerBindsOneControllerToTheSideInTheWorldOrFallsBackToSlotZeroInWorldZero)
{
    // The worlds come before the sides here, the other way round from the replacement test.
    // CreatePlayer gives the new side a player in the worlds that already exist, which the checks
    // below rely on.
    AddWorlds(2);
    CreatePlayer(0, 0, 0);
    CreatePlayer(1, 0, 1);
    CGamePlayer* zero = CGame::GetPlayer(0);
    CGamePlayer* one = CGame::GetPlayer(1);
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(zero->GetPlayer(0), nullptr);
    ASSERT_NE(one->GetPlayer(1), nullptr);

    // Slot 3 is empty: slot 0's side in world 0.
    Campaign("SetLocalPlayer", "int,int", {3, 1});
    CLocalPlayer* controller = CGame::GetLocalController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetPlayer(), zero->GetPlayer(0));

    // The same controller moves to side 1 in world 1.
    Campaign("SetLocalPlayer", "int,int", {1, 1});
    // Comparing pointers shows the controller was rebound and not made anew, so code that holds on
    // to it keeps a valid one.
    EXPECT_EQ(CGame::GetLocalController(), controller);
    EXPECT_EQ(controller->GetPlayer(), one->GetPlayer(1));

    // A world that does not exist: the side in world 0.
    Campaign("SetLocalPlayer", "int,int", {1, 3});
    EXPECT_EQ(controller->GetPlayer(), one->GetPlayer(0));
    // With both numbers negative the two fallbacks combine: slot 0 for the player and world 0 for
    // the world.
    Campaign("SetLocalPlayer", "int,int", {W(-5), W(-1)});
    EXPECT_EQ(controller->GetPlayer(), zero->GetPlayer(0));
}

TEST_F(CampaignSides, SetLocalPlayerWithoutSidesDoesNothing)
{
    AddWorlds(1);
    // Slot 3 is empty and so is slot 0, so the fallback has no side to bind and no controller is
    // made.
    Campaign("SetLocalPlayer", "int,int", {3, 0});
    Campaign("SetLocalPlayer", "int,int", {0, 0});
    EXPECT_EQ(CGame::GetLocalController(), nullptr);
}

TEST_F(CampaignSides, StatisticsAreReadInAWorldAndOutOfTheLastMission)
{
    AddWorlds(1);
    CreatePlayer(2, 0, 0);
    CPlayer* player = CGame::GetPlayer(2)->GetPlayer(0);
    ASSERT_NE(player, nullptr);
    // The values are written straight into the player's statistics in world 0, all different, so a
    // read of the wrong counter gives a wrong number.
    player->m_statistics.m_buildingsBuilt = 4;
    player->m_statistics.m_unitsDestroyed[3] = 6;
    player->m_statistics.m_unitsByLevel[0] = 2;

    CPlayerStatisticsArray& records = LevelTransfer().statistics;
    for (const int32_t number : {5, 2, 2})
    {
        CPlayerStatistics record;
        record.m_playerNumber = number;
        // The number of records so far makes the two records of player 2 differ: 10 * 5 + 0 = 50,
        // 10 * 2 + 1 = 21, then 10 * 2 + 2 = 22. An answer of 21 therefore proves that the first
        // match was taken.
        record.m_unitsDestroyed[1] = 10 * number + records.GetSize();
        records.Add(record);
    }

    constexpr int32_t Built = CPlayerStatistics::TypeBuildingsBuilt;
    constexpr int32_t Destroyed = CPlayerStatistics::TypeUnitsDestroyed;
    constexpr int32_t ByLevel = CPlayerStatistics::TypeUnitsByLevel;
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<int32_t> arguments;
        int32_t expected;
    };
    // Most rows step outside one range at a time: a world that was not added, a world below 0 or
    // past the last, an unknown type, an element just below or above the array, an empty slot, or
    // a number without a record. They all answer 0.
    const Case cases[] = {
        {"GetPlayerStatistic", "int,int,int", {2, 0, Built}, 4},
        {"GetPlayerStatistic", "int,int,int", {2, 1, Built}, 0},
        {"GetPlayerStatistic", "int,int,int", {2, -1, Built}, 0},
        {"GetPlayerStatistic", "int,int,int", {2, 4, Built}, 0},
        {"GetPlayerStatistic", "int,int,int", {2, 0, -1}, 0},
        {"GetPlayerStatistic", "int,int,int", {2, 0, static_cast<int32_t>(0x80000000)}, 0},
        {"GetPlayerStatistic", "int,int,int", {2, 0, 999}, 0},
        {"GetPlayerStatisticElement", "int,int,int,int", {2, 0, Destroyed, 3}, 6},
        {"GetPlayerStatisticElement", "int,int,int,int", {2, 0, ByLevel, 0}, 2},
        {"GetPlayerStatisticElement", "int,int,int,int", {2, 0, Destroyed, -1}, 0},
        {"GetPlayerStatisticElement", "int,int,int,int", {2, 0, Destroyed, 16}, 0},
        {"GetPlayerStatisticElement", "int,int,int,int", {2, 0, -3, 3}, 0},
        {"GetPlayerStatisticElement", "int,int,int,int", {4, 0, Destroyed, 3}, 0},
        // The first record of the number.
        {"GetTransferredStatisticElement", "int,int,int", {2, Destroyed, 1}, 21},
        {"GetTransferredStatisticElement", "int,int,int", {5, Destroyed, 1}, 50},
        {"GetTransferredStatisticElement", "int,int,int", {5, Destroyed, -1}, 0},
        {"GetTransferredStatisticElement", "int,int,int", {5, -1, 1}, 0},
        {"GetTransferredStatisticElement", "int,int,int", {7, Destroyed, 1}, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> words;
        for (const int32_t argument : c.arguments)
            words.push_back(W(argument));
        // The message reads three arguments without checking, so a new row needs at least three.
        EXPECT_EQ(Campaign(c.name, c.parameters, words), c.expected)
            << c.name << " " << c.arguments[0] << ", " << c.arguments[1] << ", " << c.arguments[2];
    }
}

TEST_F(CampaignSides, ParameterFilesLoadOnlyInTheFrontEnd)
{
    CParFile file;
    std::string error;
    ASSERT_TRUE(ParseParText(CampaignDatabase, file, error)) << error;
    // The parsed text carries no id, so one is set by hand before the file is built.
    file.hasGuid = true;
    file.guid = levelfiles::TestGuid(70);
    const std::vector<uint8_t> content = BuildParFile(file);
    std::filesystem::create_directories(m_dir.Path() / "data" / "Parameters");
    testsupport::WriteFileBytes((m_dir.Path() / "data" / "Parameters" / "Campaign.par").string(),
                                std::vector<unsigned char>(content.begin(), content.end()));
    // The file system is told the name with a backslash, the same spelling the script's string
    // uses, while the file on disk is written through a portable path.
    m_fs.AddFile((m_dir.Path() / "data").string().c_str(), "Parameters\\Campaign.par");
    const uint32_t name = Text("Parameters\\Campaign.par");

    // Race 1 serves as the marker. The starting database has it and the file does not, so finding
    // it means that no load took place.
    for (const int32_t state : {CGame::StateCampaign, CGame::StateSingle, CGame::StateStartUp})
    {
        CGame::WriteState(state);
        Campaign("LoadParameterFiles", "string", {name});
        Campaign("LoadParameterFiles", "string,string,string,string,string", {name, name, name, name, name});
        EXPECT_NE(CParamDatabase::Instance().GetRaceRecord(1), nullptr) << state;
    }
    // Null names alone load nothing.
    CGame::WriteState(CGame::StateFrontEnd);
    Campaign("LoadParameterFiles", "string,string", {0, 0});
    EXPECT_NE(CParamDatabase::Instance().GetRaceRecord(1), nullptr);
    // A null name is skipped and does not end the list: the file in the middle is still loaded.
    Campaign("LoadParameterFiles", "string,string,string", {0, name, 0});
    EXPECT_EQ(CParamDatabase::Instance().GetRaceRecord(1), nullptr);
    const CParRecord* keep = CParamDatabase::Instance().GetRaceRecord(0);
    ASSERT_NE(keep, nullptr);
    EXPECT_STREQ(keep->GetName(), "Keep");
}

TEST_F(CampaignSides, TheLoadingScreenIsPacedThroughTheShell)
{
    Campaign("SetLoadingLevelCount", "int", {3});
    Campaign("KeepLoadingScreen", "", {});
    const std::vector<std::string> expected = {"count 3", "keep"};
    // Comparing the whole list also rules out extra calls to the shell.
    EXPECT_EQ(pacing.calls, expected);
}

} // namespace
} // namespace campaignsidetest
