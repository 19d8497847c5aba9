#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/support/DefaultTerrain.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_worldReports;

void CollectWorldReport(const char* text)
{
    g_worldReports.emplace_back(text);
}

// The game's native table with its natives bound, reports collected, and a world whose mission host scripts reach
// by its handle.
class WorldNatives : public ::testing::Test
{
protected:
    WorldNatives()
    {
        ResetCellLayersForTests();
        RegisterScriptClasses();
        BindScriptNatives();
        g_worldReports.clear();
        SetScriptReportSink(&CollectWorldReport);
        testsupport::CreateEmptyWorld(world, 64, 64, 0, 0);
        host = CScriptHandles::Global().HandleOf(world.m_script);
    }
    ~WorldNatives() override
    {
        SetScriptReportSink(nullptr);
        ResetCellLayersForTests();
    }

    // Calls a native of a class by name and parameter list with the object first.
    static uint32_t Call(const char* className, const char* name, const char* parameters,
                         std::vector<uint32_t> arguments)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find(className, name, parameters);
        EXPECT_GE(index, 0) << name;
        EXPECT_NE(table.Get(index)->thunk, nullptr) << name;
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), nullptr});
    }
    static uint32_t Mission(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        return Call("ScriptMission", name, parameters, std::move(arguments));
    }

    CW world;
    uint32_t host = 0;
};

TEST_F(WorldNatives, TheMissionHostSetsTheResourceValuesOfItsWorld)
{
    Mission("SetMaxResourcesPerGrid", "int", {host, 300});
    EXPECT_EQ(Mission("GetMaxResourcesPerGrid", "", {host}), 127u);
    Mission("SetResourceGrowSpeed", "int", {host, 70});
    EXPECT_EQ(world.m_anSRGS[6], 70);
    EXPECT_EQ(Mission("GetResourceGrowSpeed", "", {host}), 70u);
    // The money value is kept as a float of hundredths times 0.01; 0.01 lies just below and reads back as 0.
    struct Money
    {
        int32_t set;
        uint32_t got;
    };
    for (const Money& m : {Money{1, 0}, Money{7, 7}, Money{250, 250}, Money{40, 40}})
    {
        Mission("SetMoneyPerResource", "int", {host, static_cast<uint32_t>(m.set)});
        EXPECT_EQ(Mission("GetMoneyPerResource", "", {host}), m.got) << m.set;
    }
    EXPECT_TRUE(g_worldReports.empty());
}

TEST_F(WorldNatives, ScriptSignsAreRemovedButNeverThoseOfObjects)
{
    world.AddMapSign(5, 6, 0, 2, -1, 1); // an object's own sign at the same place
    Mission("AddWorldMapSign", "int,int,int,int,int", {host, 5, 6, 0, 3, 100});
    Mission("AddWorldMapSign", "int,int,int,int,int", {host, 5, 6, 0, 3, 100});
    Mission("RemoveWorldMapSign", "int,int,int", {host, 5, 6, 0});
    ASSERT_EQ(world.m_aMapSigns.GetSize(), 2);
    EXPECT_EQ(world.m_aMapSigns[0].origin, 1);
    EXPECT_EQ(world.m_aMapSigns[1].lifetime, 100);
    EXPECT_EQ(world.m_aMapSigns[1].origin, 0);
}

TEST_F(WorldNatives, ANullOrDestroyedHostIsReportedAndNothingChanges)
{
    uint32_t gone = 0;
    {
        CAIW other(&world);
        gone = CScriptHandles::Global().HandleOf(&other);
    }
    for (uint32_t dead : {0u, gone})
    {
        Mission("SetMaxResourcesPerGrid", "int", {dead, 5});
        EXPECT_EQ(Mission("GetMaxResourcesPerGrid", "", {dead}), 0u);
        Mission("SetMoneyPerResource", "int", {dead, 7});
        Mission("AddWorldMapSign", "int,int,int,int,int", {dead, 1, 2, 0, 3, 4});
    }
    EXPECT_EQ(world.GetMaxResourcesPerGrid(), 10);
    EXPECT_FLOAT_EQ(world.GetMoneyPerResource(), 0.4f);
    EXPECT_EQ(world.m_aMapSigns.GetSize(), 0);
    const std::vector<std::string> once = {
        "\nError in script -> (00000000)->SetMaxResourcesPerGrid(5)",
        "\nError in script -> (00000000)->GetMaxResourcesPerGrid()",
        "\nError in script -> (00000000)->SetMoneyPerResource(7)",
        "\nError in script -> (00000000)->AddWorldMapSign()",
    };
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(g_worldReports, twice);

    // A handle of another class is no host either.
    CPlayer player;
    Mission("GetResourceGrowSpeed", "", {CScriptHandles::Global().HandleOf(&player)});
    EXPECT_EQ(g_worldReports.back(), "\nError in script -> (00000000)->GetResourceGrowSpeed()");
}

// Signs are world state: a player not played on this machine (this one has no side at all) changes its world as
// well, so every peer of a network game keeps the same signs.
TEST_F(WorldNatives, APlayersSignsChangeItsWorldWhereverItIsPlayed)
{
    CPlayer player;
    player.SetWorld(&world);
    world.AddMapSign(1, 2, 0, 9, -1, 1); // an object's own sign at the same place
    const uint32_t handle = CScriptHandles::Global().HandleOf(&player);
    Call("ScriptPlayer", "AddWorldMapSign", "int,int,int,int,int", {handle, 1, 2, 0, 3, 4});
    Call("ScriptPlayer", "AddWorldMapSign", "int,int,int,int,int", {handle, 1, 2, 0, 5, 6});
    Call("ScriptPlayer", "RemoveWorldMapSign", "int,int,int", {handle, 1, 2, 0});
    Call("ScriptPlayer", "RemoveWorldMapSign", "int,int,int", {handle, 1, 2, 1}); // another level: nothing
    ASSERT_EQ(world.m_aMapSigns.GetSize(), 2);
    EXPECT_EQ(world.m_aMapSigns[0].origin, 1);
    EXPECT_EQ(world.m_aMapSigns[1].origin, 0);
    EXPECT_EQ(world.m_aMapSigns[1].lifetime, 6);
    EXPECT_TRUE(g_worldReports.empty());
    Call("ScriptPlayer", "AddWorldMapSign", "int,int,int,int,int", {0, 1, 2, 0, 3, 4});
    Call("ScriptPlayer", "RemoveWorldMapSign", "int,int,int", {0, 1, 2, 0});
    EXPECT_EQ(world.m_aMapSigns.GetSize(), 2);
    EXPECT_EQ(g_worldReports, (std::vector<std::string>{"\nError in script -> (00000000)->AddWorldMapSign()",
                                                        "\nError in script -> (00000000)->RemoveWorldMapSign()"}));
}

} // namespace
