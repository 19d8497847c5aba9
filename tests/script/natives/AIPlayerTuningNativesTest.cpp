// The player natives that tune a side's computer player and set the production rules of every side: think speeds
// and army shape with their defaults and bounds, production counts and type names, count limits shared by a
// building category, the room the limits leave, recycle and build-time percentages, the experience of all units,
// and the reports of a null side or an unknown name.
#include "ai/CAIPlayer.h"
#include "app/state/CGame.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/GameObjectNativesFixture.h"
#include "tests/state/GameFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace aiplayertuningnativestest
{
namespace
{

// Passed to CreateGamePlayer as the player's kind. The tests need a side that has a computer
// player, because they use side->GetAI() without a null check.
constexpr int32_t kComputerKind = 16;

// Two building types of one category and a unit type.
constexpr const char* kTuningTypes = R"(
category type 30
record "Hall" size 20 @0 0x10111
record "GreatHall" size 20 @0 0x10111
category type 31
record "Spearman" size 20 @0 0x1300111 @13 50
)";

// Stands outside the fixture because the sink is a plain function pointer and gets no object to
// write to. The fixture's constructor empties it, so no test sees the reports of an earlier one.
std::vector<std::string> g_tuningReports;

// Copies each text into a string of its own, so the list does not depend on how long the
// reporter's buffer lives.
void CollectTuningReport(const char* text)
{
    g_tuningReports.emplace_back(text);
}

// A game with one world and one computer side, whose natives are called by name through the native
// table. Natives, types and report sink are process-wide, so the constructor sets them up before
// the side exists and the destructor resets the sink and the types.
class AIPlayerTuningNatives : public GameFixture
{
protected:
    AIPlayerTuningNatives()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        // The database is a single shared instance; emptying it first leaves only the three types
        // above, whatever an earlier test loaded.
        CParamDatabase::Instance().Empty();
        std::string error;
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(LoadParTextIntoDatabase(kTuningTypes, &error)) << error;
        g_tuningReports.clear();
        // Installed before the world and the side are made, so a report raised while they are
        // created would also show up in the tests that expect an empty list.
        SetScriptReportSink(&CollectTuningReport);
        AddWorlds(1);
        side = CreateGamePlayer(2, 2, 0, kComputerKind, 0, 0, u"Rival")->GetPlayer(0);
    }
    ~AIPlayerTuningNatives() override
    {
        // The game closes while its types are still in the database and the sink is still set;
        // both are taken away only afterwards.
        CGame::CloseGame();
        SetScriptReportSink(nullptr);
        CParamDatabase::Instance().Empty();
    }

    // Null becomes handle 0, the word by which the tests name a null side, both as an argument and
    // inside an expected report.
    static uint32_t Handle(CPlayer* player)
    {
        return player != nullptr ? CScriptHandles::Global().HandleOf(player) : 0;
    }
    // The first argument word is the side's handle, which the parameter list leaves out: "int,int"
    // goes with {h, 3, 0}, three words for two parameters.
    uint32_t Call(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        return testsupport::CallNamedNative(memory, "ScriptPlayer", name, parameters, std::move(arguments));
    }
    // Reads the result word as signed, so that 0xFFFFFFFF compares equal to the -1 many getters
    // answer with.
    int32_t Get(const char* name, const std::vector<uint32_t>& arguments, const char* parameters = "")
    {
        return static_cast<int32_t>(Call(name, parameters, arguments));
    }
    uint32_t Text(const char* text)
    {
        // The length counts the terminating zero, which the natives need to find the end: "Hall"
        // takes 5 bytes.
        const uint32_t address = memory.Allocate(static_cast<uint32_t>(std::strlen(text) + 1));
        EXPECT_TRUE(memory.Write(address, text, static_cast<uint32_t>(std::strlen(text) + 1)));
        return address;
    }
    // Makes negative arguments explicit words, -1 becoming 0xFFFFFFFF; a plain negative constant
    // inside a braced list of uint32_t would be a narrowing error.
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    // Builds the exact line a native reports, with the handle as eight hex digits. Without an
    // object the handle is zero, as in "\nError in script -> (00000000)->SetThinkSpeed(2,9)".
    std::string Report(const std::string& call, CPlayer* object = nullptr) const
    {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%08X", Handle(object));
        return "\nError in script -> (" + std::string(handle) + ")->" + call;
    }

    CGuestMemory memory{0x02000000};
    CPlayer* side = nullptr;
};

TEST_F(AIPlayerTuningNatives, AFreshComputerPlayerReadsItsDefaultsAndTheSettersKeepTheirBounds)
{
    const uint32_t h = Handle(side);
    // The position in the list is the index given to GetThinkSpeed, so the 14 values cover the
    // valid indexes 0 to 13.
    const int32_t speeds[] = {50, 40, 60, 100, 100, 100, 2400, 3600, 8400, 2400, 3000, 6000, 6000, 4800};
    for (int32_t i = 0; i < 14; ++i)
        EXPECT_EQ(Get("GetThinkSpeed", {h, Word(i)}, "int"), speeds[i]) << i;
    // One step past either end of the range reads 1 instead of failing, and the check at the end
    // of the test shows that it does so without a report.
    EXPECT_EQ(Get("GetThinkSpeed", {h, 14}, "int"), 1);
    EXPECT_EQ(Get("GetThinkSpeed", {h, Word(-1)}, "int"), 1);
    struct Default
    {
        const char* getter;
        int32_t value;
    };
    const Default defaults[] = {{"GetMinHarvesters", 5},
                                {"GetMinBuilders", 4},
                                {"GetUnitsInPlatoon", 10},
                                {"GetUnitsInBuildersPlatoon", 3},
                                {"GetOffensivePlatoonProportion", 2},
                                {"GetDefensivePlatoonProportion", 1},
                                {"GetStartAttacksTime", 6000},
                                {"GetMaxBuildBaseRange", 36},
                                {"GetUnitsRecyclePercent", 50},
                                {"GetBuildingsRecyclePercent", 50}};
    for (const Default& d : defaults)
        EXPECT_EQ(Get(d.getter, {h}), d.value) << d.getter;

    // A period below 1 is 1; an index outside 0..13 is ignored without a report.
    Call("SetThinkSpeed", "int,int", {h, 3, 0});
    Call("SetThinkSpeed", "int,int", {h, 14, 7});
    EXPECT_EQ(Get("GetThinkSpeed", {h, 3}, "int"), 1);
    // The start time has the same lower bound as a think period: -5 is stored as 1.
    Call("SetStartAttacksTime", "int", {h, Word(-5)});
    EXPECT_EQ(Get("GetStartAttacksTime", {h}), 1);
    // The proportions have no such bound; the negative second value must come back as -2 and not
    // as 0 or 1.
    Call("SetPlatoonsProportions", "int,int", {h, 5, Word(-2)});
    EXPECT_EQ(Get("GetOffensivePlatoonProportion", {h}), 5);
    EXPECT_EQ(Get("GetDefensivePlatoonProportion", {h}), -2);
    // No upper bound applies to the range, so a value close to the largest int32_t is kept whole.
    Call("SetMaxBuildBaseRange", "int", {h, 2000000000});
    EXPECT_EQ(Get("GetMaxBuildBaseRange", {h}), 2000000000);
    // A percentage above 100 is kept as well; 250 is not cut down.
    Call("SetUnitsRecyclePercent", "int", {h, 250});
    EXPECT_EQ(Get("GetUnitsRecyclePercent", {h}), 250);

    // The build time is never negative.
    Call("SetUnitsBuildTimePercent", "int", {h, 50});
    EXPECT_EQ(side->m_buildTimePercent, 50);
    Call("SetUnitsBuildTimePercent", "int", {h, Word(-10)});
    EXPECT_EQ(side->m_buildTimePercent, 0);
    // The member keeps the number itself: 3 stays 3 and is not reduced to 1 as a truth value would
    // be.
    Call("SetCalcMinMoneyInUnitsCounts", "int", {h, 3});
    EXPECT_EQ(side->m_bMinMoneyInUnits, 3);

    // The mission time is the world's tick count.
    side->GetWorld()->m_tickCount = 1234;
    EXPECT_EQ(Get("GetMissionTime", {h}), 1234);
    // Covers every call above, so the out-of-range indexes and the corrected values must all have
    // passed silently.
    EXPECT_TRUE(g_tuningReports.empty());
}

TEST_F(AIPlayerTuningNatives, ANullSideReportsChangesNothingAndAnswersTheNeutralResult)
{
    // One native called with handle 0 as its first word, the result it must give, and the part of
    // its report that follows "->".
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        int32_t result;
        std::string report;
    };
    const uint32_t spearman = Text("Spearman");
    // The report texts are not uniform and are compared exactly: SetThinkSpeed repeats its
    // arguments, while SetUnitsInPlatoon gets 7 and prints empty parentheses. The neutral result
    // differs too, being -1 for GetUnitProdCount, IsUnitProduced and GetMaxCountLimitForObject and
    // 0 for the others.
    const Case cases[] = {
        {"SetThinkSpeed", "int,int", {0, 2, 9}, 0, "SetThinkSpeed(2,9)"},
        {"GetThinkSpeed", "int", {0, 4}, 0, "GetThinkSpeed(4)"},
        {"SetMinHarvesters", "int", {0, 7}, 0, "SetMinHarvesters(7)"},
        {"GetMinBuilders", "", {0}, 0, "GetMinBuilders()"},
        {"SetUnitsInPlatoon", "int", {0, 7}, 0, "SetUnitsInPlatoon()"},
        {"SetStartAttacksTime", "int", {0, 7}, 0, "SetStartAttacksTime(7)"},
        {"GetMissionTime", "", {0}, 0, "GetMissionTime()"},
        {"SetUnitProdCount", "string,int", {0, spearman, 3}, 0, "SetUnitProdCount('Spearman',3)"},
        {"GetUnitProdCount", "string", {0, spearman}, -1, "GetUnitProdCount()"},
        {"OrderUnit", "string,int", {0, spearman, 1}, 0, "OrderUnit()"},
        {"IsUnitProduced", "string", {0, spearman}, -1, "IsUnitProduced()"},
        {"CreatePlatoon", "", {0}, 0, "CreatePlatoon()"},
        {"GetMaxCountLimitForObject", "string", {0, spearman}, -1, "GetMaxCountLimitForObject('Spearman')"},
        {"CountMaxUnitsAvailableToBuild", "string", {0, spearman}, 0, "CountMaxUnitsAvailableToBuild('Spearman')"},
        {"SetUnitsBuildTimePercent", "int", {0, 20}, 0, "SetUnitsBuildTimePercent(20)"},
        {"SetUnitsExperienceLevel", "int", {0, 3}, 0, "SetUnitsExperienceLevel(3)"},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so the comparison below also proves that the call reported
        // exactly once.
        g_tuningReports.clear();
        EXPECT_EQ(static_cast<int32_t>(Call(c.name, c.parameters, c.arguments)), c.result) << c.name;
        EXPECT_EQ(g_tuningReports, std::vector<std::string>{Report(c.report)}) << c.name;
    }
    // The existing side must not stand in for the null one: the cases passed 7 harvesters and 20
    // percent, yet its defaults of 5 and 100 remain.
    EXPECT_EQ(side->GetAI()->GetMinHarvesters(), 5);
    EXPECT_EQ(side->m_buildTimePercent, 100);
}

TEST_F(AIPlayerTuningNatives, ProductionCountsGoByTypeNameAndUnknownNamesReportWithTheSide)
{
    const uint32_t h = Handle(side);
    const uint32_t spearman = Text("Spearman");
    const uint32_t unknown = Text("NoSuchUnit");
    // -1 for a type without entry changes nothing; the getter then reads -1.
    Call("SetUnitProdCount", "string,int", {h, spearman, Word(-1)});
    EXPECT_EQ(side->GetAI()->m_aProdCounts.GetSize(), 0);
    EXPECT_EQ(Get("GetUnitProdCount", {h, spearman}, "string"), -1);
    Call("SetUnitProdCount", "string,int", {h, spearman, 6});
    EXPECT_EQ(Get("GetUnitProdCount", {h, spearman}, "string"), 6);
    // For a type that has an entry, -1 removes it: the count of 6 is gone, and the size check
    // further down finds the list empty again.
    Call("SetUnitProdCount", "string,int", {h, spearman, Word(-1)});
    EXPECT_EQ(Get("GetUnitProdCount", {h, spearman}, "string"), -1);
    EXPECT_TRUE(g_tuningReports.empty());

    Call("SetUnitProdCount", "string,int", {h, unknown, 2});
    // Address 0 is a null name. This native reports it without "-bad ID", unlike the unknown name
    // before it, whereas OrderBuilding below uses "-bad ID" for null too.
    Call("SetUnitProdCount", "string,int", {h, 0, 2});
    EXPECT_EQ(Get("GetUnitProdCount", {h, unknown}, "string"), -1);
    EXPECT_EQ(Get("IsUnitProduced", {h, unknown}, "string"), -1);
    Call("OrderBuilding", "string,int", {h, 0, 1});
    EXPECT_EQ(g_tuningReports, (std::vector<std::string>{Report("SetUnitProdCount-bad ID('NoSuchUnit',2)", side),
                                                         Report("SetUnitProdCount('(null)',2)", side),
                                                         Report("GetUnitProdCount-bad ID('NoSuchUnit')", side),
                                                         Report("IsUnitProduced-bad ID('NoSuchUnit')", side),
                                                         Report("OrderBuilding-bad ID('(null)')", side)}));
    EXPECT_EQ(side->GetAI()->m_aProdCounts.GetSize(), 0);

    // A type only on the order list counts as produced.
    EXPECT_EQ(Get("IsUnitProduced", {h, spearman}, "string"), 0);
    CAIOrder order;
    order.kind = CAIOrder::KindUnit;
    order.type = FindRecordByName("Spearman");
    // Goes straight into the computer player's order list while the production counts are still
    // empty, so the change from 0 to 1 can only come from the order.
    side->GetAI()->m_aOrders.InsertSorted(order);
    EXPECT_EQ(Get("IsUnitProduced", {h, spearman}, "string"), 1);
}

TEST_F(AIPlayerTuningNatives, BuildingTypesOfOneCategoryShareOneCountLimit)
{
    const uint32_t h = Handle(side);
    const uint32_t hall = Text("Hall");
    const uint32_t greatHall = Text("GreatHall");
    const uint32_t spearman = Text("Spearman");
    // Without a limit both the maximum and the current count read -1, and the room left is
    // INT32_MAX.
    EXPECT_EQ(Get("GetMaxCountLimitForObject", {h, hall}, "string"), -1);
    EXPECT_EQ(Get("GetCurrCountLimitForObject", {h, hall}, "string"), -1);
    EXPECT_EQ(Get("CountMaxUnitsAvailableToBuild", {h, spearman}, "string"), INT32_MAX);

    Call("SetMaxCountLimitForObject", "string,int", {h, greatHall, 3});
    // The limit was set through GreatHall but is read through Hall. Once it exists the current
    // count turns from -1 to 0, which leaves room for 3 - 0 = 3.
    EXPECT_EQ(Get("GetMaxCountLimitForObject", {h, hall}, "string"), 3);
    EXPECT_EQ(Get("GetCurrCountLimitForObject", {h, hall}, "string"), 0);
    EXPECT_EQ(Get("CountMaxUnitsAvailableToBuild", {h, hall}, "string"), 3);
    // Works in the other direction as well: the new value replaces the shared 3 instead of adding
    // a second limit.
    Call("SetMaxCountLimitForObject", "string,int", {h, hall, 1});
    EXPECT_EQ(Get("GetMaxCountLimitForObject", {h, greatHall}, "string"), 1);

    Call("SetMaxCountLimitForObject", "string,int", {h, spearman, 4});
    EXPECT_EQ(Get("CountMaxUnitsAvailableToBuild", {h, spearman}, "string"), 4);
    // -1 lifts the limit, so the room goes from 4 back to INT32_MAX.
    Call("SetMaxCountLimitForObject", "string,int", {h, spearman, Word(-1)});
    EXPECT_EQ(Get("GetMaxCountLimitForObject", {h, spearman}, "string"), -1);
    EXPECT_EQ(Get("CountMaxUnitsAvailableToBuild", {h, spearman}, "string"), INT32_MAX);
    EXPECT_TRUE(g_tuningReports.empty());

    Call("SetMaxCountLimitForObject", "string,int", {h, Text("Nowhere"), 2});
    // Here the building is the unknown name, but the expected report quotes the unit, 'Spearman'.
    Call("SetUnitProductionBuilding", "string,string", {h, spearman, Text("Nowhere")});
    Call("SetMaxUnitsCountInBuilding", "string,int", {h, Text("Nowhere"), 2});
    EXPECT_EQ(g_tuningReports,
              (std::vector<std::string>{Report("SetMaxCountLimitForObject-bad object ID('Nowhere')", side),
                                        Report("SetUnitProductionBuilding-bad ID('Spearman')", side),
                                        Report("SetMaxUnitsCountInBuilding - bad building ID('Nowhere')", side)}));
}

// Every living unit of the side takes the level; a level outside the experience table changes no unit, and other
// sides' units stay as they are.
class AIPlayerExperienceNatives : public gonbtest::UnitNativesGame
{
protected:
    static void SetLevel(CPlayer* player, int32_t level)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptPlayer", "SetUnitsExperienceLevel", "int", 0);
        // A fatal assertion only leaves this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_GE(index, 0);
        uint32_t words[] = {player != nullptr ? CScriptHandles::Global().HandleOf(player) : 0,
                            static_cast<uint32_t>(level)};
        // The call passes no guest memory, which is enough because the arguments are a handle and
        // a number and no text has to be read.
        table.Call({index, words, 2, nullptr, nullptr});
    }
};

TEST_F(AIPlayerExperienceNatives, EveryUnitOfTheSideTakesALevelOfTheTableAndNoneAnother)
{
    CMoveable* first = PlaceUnit("Soldier", m_red, 10, 10, false);
    CMoveable* second = PlaceUnit("Archer", m_red, 12, 10, false);
    // Same type as the first unit but on the other side, so a change applied by type instead of by
    // side would show here.
    CMoveable* foreign = PlaceUnit("Soldier", m_blue, 14, 10, false);
    ASSERT_TRUE(first != nullptr && second != nullptr && foreign != nullptr);
    // 13 lies outside the experience table, so both units stay at level 0.
    SetLevel(m_red, 13);
    EXPECT_EQ(first->GetExperienceLevel(), 0);
    EXPECT_EQ(second->GetExperienceLevel(), 0);
    SetLevel(m_red, 2);
    EXPECT_EQ(first->GetExperienceLevel(), 2);
    EXPECT_EQ(second->GetExperienceLevel(), 2);
    EXPECT_EQ(foreign->GetExperienceLevel(), 0);
    // A negative level is refused in the same way: the unit keeps the 2 it has and does not fall
    // back to 0.
    SetLevel(m_red, -1);
    EXPECT_EQ(first->GetExperienceLevel(), 2);
}

} // namespace
} // namespace aiplayertuningnativestest
