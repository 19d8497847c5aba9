// The mission natives that start weather and act on the objects and the discovery of an area: what they check and
// report, what they hand to the world, and the unit search near a point.
#include "objects/CActive.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"
#include "tests/players/AreaFixture.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The report sink is a plain function pointer without a context, so the reports go to a global. It
// is cleared in SetUp and between checks, because tests compare the whole list and thereby the
// number of reports too.
std::vector<std::string> g_areaReports;

// Copies the text, so the report can be read after the native has returned and its buffer is gone.
void CollectAreaReport(const char* text)
{
    g_areaReports.emplace_back(text);
}

// A short-lived effect: the class that searches for units leave out.
class CEffectProbe : public CActive
{
public:
    // Linked and active like an ordinary object, so that its class id is what keeps it out of the
    // unit search.
    CEffectProbe() { m_flags |= FlagLinked | FlagActive; }
    uint32_t GetClassId() const override { return ClassIds::C40111; }
};

// Calls the ScriptMission natives through the native table, as a script would, and checks the
// world they changed and the reports they made. The base fixture supplies the world and the
// objects; this one adds the sink for reports and the handle of the world's script, which every
// native takes as its host. A host of 0 stands for a missing one.
class MissionAreaNatives : public AreaFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because the handle below is taken from the script of the world it
        // builds.
        AreaFixture::SetUp();
        BindScriptNatives();
        g_areaReports.clear();
        SetScriptReportSink(&CollectAreaReport);
        host = CScriptHandles::Global().HandleOf(world->m_script);
    }
    void TearDown() override
    {
        // Detached before the world is torn down, so nothing reported meanwhile lands in the list.
        SetScriptReportSink(nullptr);
        AreaFixture::TearDown();
    }

    // Looks the native up by name and parameter list together, since ShowArea and DamageArea exist
    // with more than one list. The host goes first in the arguments but is not part of the list: a
    // native with five parameters gets six values here.
    static uint32_t Mission(const char* name, const char* parameters, std::vector<uint32_t> arguments)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptMission", name, parameters);
        EXPECT_GE(index, 0) << name;
        EXPECT_NE(table.Get(index)->thunk, nullptr) << name << "(" << parameters << ")";
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), nullptr});
    }
    static uint32_t U(int32_t value) { return static_cast<uint32_t>(value); }
    // The host as reports print it, eight upper-case hexadecimal digits.
    std::string HostText() const
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", host);
        return text;
    }

    uint32_t host = 0;
};

// Parameter lists have to match the table's text exactly, so they are written without spaces.
constexpr const char* Five = "int,int,int,int,int";
constexpr const char* Six = "int,int,int,int,int,int";
constexpr const char* Eight = "int,int,int,int,int,int,int,int";

} // namespace

// Each case has a single value just outside its range, so the report can be traced to it. 65536 is
// one above the 16-bit player mask, 64 one past the last cell, 2 no valid level, and 101 and -1
// lie outside the percentages.
TEST_F(MissionAreaNatives, AreaNativesCheckTheirArgumentsInOrderAndReportThem)
{
    auto* tower = Place("Tower", own, 10, 10);
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<int32_t> arguments;
        // The values as the report shows them, without the host. ShowArea with six parameters
        // prints five: the 7 is left out.
        const char* printed;
    };
    // The world is cells 0..63 each way.
    const Case cases[] = {
        {"KillArea", Five, {65536, 10, 10, 0, 4}, "KillArea(65536,10,10,0,4)"},
        {"ClearArea", Five, {1, 64, 10, 0, 4}, "ClearArea(1,64,10,0,4)"},
        {"ShowArea", Five, {1, 64, 10, 0, 4}, "ShowArea(1,64,10,0,4)"},
        {"ShowArea", Six, {1, 10, -1, 0, 4, 7}, "ShowArea(1,10,-1,0,4)"},
        {"HideArea", Five, {1, 10, 10, 2, 4}, "HideArea(1,10,10,2,4)"},
        {"DamageArea", Six, {1, 10, 10, 0, 4, 101}, "DamageArea(1,10,10,0,4,101)"},
        {"DamageArea", Six, {1, 10, 10, 0, 4, -1}, "DamageArea(1,10,10,0,4,-1)"},
        {"DamageArea", Eight, {1, 10, 10, 0, 4, 0, 50, 101}, "DamageArea(1,10,10,0,4,0,50,101)"},
        {"KillArea", Five, {-1, 10, 10, 0, 4}, "KillArea(-1,10,10,0,4)"},
    };
    for (const Case& c : cases)
    {
        g_areaReports.clear();
        std::vector<uint32_t> arguments{host};
        // Negative values travel as unsigned words; -1 goes in as 0xFFFFFFFF and is still printed
        // as -1.
        for (int32_t value : c.arguments)
            arguments.push_back(U(value));
        Mission(c.name, c.parameters, arguments);
        EXPECT_EQ(g_areaReports, std::vector<std::string>{"\nError in script -> (" + HostText() + ")->" + c.printed})
            << c.printed;
    }
    // The tower stands at 10, 10, the centre of most of the cases, so a native that reported and
    // acted all the same would have hit it.
    EXPECT_TRUE(tower->IsActive());
    EXPECT_EQ(tower->GetHitPoints(), 80);

    // A missing host is printed as 0.
    g_areaReports.clear();
    Mission("KillArea", Five, {0, 1, 10, 10, 0, 4});
    EXPECT_EQ(g_areaReports, std::vector<std::string>{"\nError in script -> (00000000)->KillArea(1,10,10,0,4)"});
    EXPECT_TRUE(tower->IsActive());
}

TEST_F(MissionAreaNatives, AreaNativesActOnTheHostsWorld)
{
    auto* damaged = Place("Tower", own, 10, 10);
    auto* resistant = Place("Shield", own, 30, 30);
    auto* killed = Place("Tower", other, 50, 50);
    Mission("DamageArea", Six, {host, 1, 10, 10, 0, 2, 100});
    EXPECT_FALSE(damaged->IsActive()) << "100 percent of its hit points";
    // The three percentages at the end are one for each kind of damage. The full 100 of kind 0
    // would have destroyed the target if it had counted.
    Mission("DamageArea", Eight, {host, 1, 30, 30, 0, 2, 100, 50, 0});
    EXPECT_EQ(resistant->GetHitPoints(), 40) << "nothing of kind 0, half of kind 1";
    // 0xFFFF names all 16 players and is the largest mask accepted. Radius 0 still covers the
    // centre cell itself.
    Mission("KillArea", Five, {host, 0xFFFF, 50, 50, 0, 0});
    EXPECT_FALSE(killed->IsActive());
    auto* cleared = Place("Tower", own, 20, 20);
    Mission("ClearArea", Five, {host, 1, 20, 20, 0, 1});
    // Clearing takes the object off the map, so this looks at IsPlaced where killing is checked
    // with IsActive.
    EXPECT_FALSE(cleared->IsPlaced());

    // Starts with everything hidden from all 16 players, so a bit that changes can only come from
    // the calls below.
    for (auto& level : CellLayers().hiddenMask)
        std::fill(std::begin(level), std::end(level), uint16_t{0xFFFF});
    Mission("ShowArea", Five, {host, 0x3, 32, 32, 1, 4});
    // Mask 0x3 clears bits 0 and 1, which turns 0xFFFF into 0xFFFC; hiding for 0x1 then sets bit 0
    // again and gives 0xFFFD. Cell 32, 32 lies in block 8, 8, at four cells a block.
    EXPECT_EQ(CellLayers().hiddenMask[1][BlockIndex(8, 8)], 0xFFFC);
    Mission("HideArea", Five, {host, 0x1, 32, 32, 1, 4});
    EXPECT_EQ(CellLayers().hiddenMask[1][BlockIndex(8, 8)], 0xFFFD);
    EXPECT_TRUE(g_areaReports.empty());
}

// Checks the request as the world receives it, before any clamping: the radius 500 of Rain is
// passed on unchanged. Storm and MeteorRain have fewer parameters than their requests have values,
// and the rest is filled with -1, one for Storm and three for MeteorRain.
TEST_F(MissionAreaNatives, WeatherNativesPassTheirValuesToTheWorld)
{
    struct Case
    {
        const char* name;
        const char* parameters;
        std::vector<int32_t> arguments;
        int32_t kind;
        std::vector<int32_t> passed;
    };
    const Case cases[] = {
        {"Rain",
         "int,int,int,int,int,int,int",
         {20, 21, 500, 0, 5, 6, 11},
         SWeatherRequest::Rain,
         {20, 21, 500, 0, 5, 6, 11}},
        {"Snow", "int,int,int,int,int,int,int", {1, 2, 3, 4, 5, 6, 7}, SWeatherRequest::Snow, {1, 2, 3, 4, 5, 6, 7}},
        {"Storm",
         "int,int,int,int,int,int,int,int,int",
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         SWeatherRequest::Storm,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, -1}},
        {"MeteorRain",
         Eight,
         {1, 2, 3, 4, 5, 6, 7, 8},
         SWeatherRequest::MeteorRain,
         {1, 2, 3, 4, 5, 6, 7, 8, -1, -1, -1}},
        {"Wind", Five, {1, 2, 3, 4, 300}, SWeatherRequest::Wind, {1, 2, 3, 4, 300}},
        {"Meteor", "int,int,int", {10, 11, 5}, SWeatherRequest::Meteor, {10, 11, 5}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> arguments{host};
        for (int32_t value : c.arguments)
            arguments.push_back(U(value));
        // Counted before the call, because a native that made no request would leave the one of
        // the case before as the last.
        const int32_t before = world->m_weather.GetRequestCount();
        Mission(c.name, c.parameters, arguments);
        const SWeatherRequest& request = world->m_weather.GetLastRequest();
        EXPECT_EQ(world->m_weather.GetRequestCount(), before + 1) << c.name;
        EXPECT_EQ(request.kind, c.kind) << c.name;
        EXPECT_EQ(std::vector<int32_t>(request.values, request.values + request.count), c.passed) << c.name;
        EXPECT_EQ(request.object, nullptr) << c.name;
    }
    EXPECT_EQ(world->m_weather.HasRain(), 1) << "the world clamped the radius and rains";
    // These two are only checked for making no report when the host is valid.
    Mission("Lighting", "int,int,int", {host, 10, 11, 5});
    Mission("RemoveCloud", "int,int", {host, 20, 21});
    EXPECT_TRUE(g_areaReports.empty());

    // Without a host each reports all its values.
    Mission("Rain", "int,int,int,int,int,int,int", {0, 1, 2, 500, 4, 5, 6, 7});
    Mission("Storm", "int,int,int,int,int,int,int,int,int", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    Mission("MeteorRain", Eight, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    Mission("Wind", Five, {0, 1, 2, 3, 4, 5});
    Mission("RemoveCloud", "int,int", {0, 1, 2});
    Mission("Lighting", "int,int,int", {0, 1, 2, 3});
    Mission("Meteor", "int,int,int", {0, 1, 2, 3});
    const std::string head = "\nError in script -> (00000000)->";
    EXPECT_EQ(g_areaReports,
              (std::vector<std::string>{head + "Rain(1,2,500,4,5,6,7)", head + "Storm(1,2,3,4,5,6,7,8,9)",
                                        head + "MeteorRain(1,2,3,4,5,6,7,8)", head + "Wind(1,2,3,4,5)",
                                        head + "RemoveCloud(1,2)", head + "Lighting(1,2,3)", head + "Meteor(1,2,3)"}));
}

// The search counts units in a circle of cells on one level, for the players in the mask. Unlike
// the area natives it does not report odd values but finds nothing, so the cases go up to the
// limits of int32_t.
TEST_F(MissionAreaNatives, UnitsNearAPointLeaveEffectsOutAndKeepToTheWorld)
{
    const char* near = "IsUnitNearPoint";
    auto* effect = new CEffectProbe();
    effect->SetPlayer(own);
    CShort3 cell;
    cell.SetU(CellCentre(10), CellCentre(10), 0);
    effect->SetPosition(cell, CByte3(0, 0, 0), CMapObject::PositionEnter);
    // Without this the zero that follows could simply mean that the effect never reached the map.
    ASSERT_TRUE(effect->IsPlaced());
    // Only an effect there: no unit.
    EXPECT_EQ(Mission(near, Five, {host, 10, 10, 0, 3, 0x1}), 0u);
    Place("Tower", own, 12, 10);
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t level;
        int32_t radius;
        uint32_t players;
        uint32_t found;
    };
    // The tower is at 12, 10, two cells from 10, 10: radius 3 finds it and radius 1 does not. Mask
    // 0x10001 still finds it, so the bit above the 16 players is ignored here. The smallest
    // integer is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {10, 10, 0, 3, 0x1, 1},
        {10, 10, 0, 1, 0x1, 0},
        {10, 10, 0, 3, 0x2, 0},
        {10, 10, 1, 3, 0x1, 0},
        {10, 10, 0, -5, 0x1, 0},
        {12, 10, 0, 0, 0x10001, 1},
        {-100000, 10, 0, 255, 0x1, 0},
        {12, 2147483647, 0, 255, 0x1, 0},
        {12, 10, 7, 2147483647, 0xFFFF, 0},
        {-2147483647 - 1, 10, 0, 2147483647, 0x1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mission(near, Five, {host, U(c.x), U(c.y), U(c.level), U(c.radius), c.players}), c.found)
            << c.x << " " << c.y << " " << c.level << " " << c.radius << " " << c.players;
    }
    EXPECT_TRUE(g_areaReports.empty());
    EXPECT_EQ(Mission(near, Five, {0, 1, 2, 3, 4, 5}), 0u);
    // Without a host the result is 0, and the report names just the first three of the five
    // values.
    EXPECT_EQ(g_areaReports, std::vector<std::string>{"\nError in script -> (00000000)->IsUnitNearPoint(1,2,3)"});
    // The test created the effect, so it takes it off the map first and then gives up its
    // reference.
    effect->SetPosition(effect->GetPosition(), effect->GetDirection(), CMapObject::PositionLeave);
    effect->Release();
}
