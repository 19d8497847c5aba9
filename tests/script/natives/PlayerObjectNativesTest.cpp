// The natives of a script's player that count, pick, hand over and create its units and buildings, called through
// the native table as a compiled script calls them, with names in guest memory.
#include "ai/CAIPlayer.h"
#include "app/state/StubCalls.h"
#include "core/CRefPtr.h"
#include "objects/CGeneric.h"
#include "objects/ExperienceTable.h"
#include "objects/ObjectCreation.h"
#include "objects/ObjectLines.h"
#include "objects/buildings/CBuilding.h"
#include "objects/units/CMoveable.h"
#include "objects/units/CRPGUnit.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/PlayerObjectNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "tests/support/PlayerNativesFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Soldiers and archers (one category) take a helmet in slot 0 but no ring (slot 1); the hero is a role-playing unit.
// Buildings: a hall (kind 0), barracks (kind 1) and a second hall type in one category, a wall segment (kind 6), a
// construction site (kind 7), and a tower (kind 5) in a category of its own.
constexpr const char* kTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "M1" @23 100 @51 1 @99 1 1 1 1 1 1 @109 "Poses"
record "Archer" size 135 @0 0x300111 @1 "M1" @23 100 @51 1 @99 1 1 1 1 1 1 @109 "Poses"
record "Hero" size 181 @0 0x4300111 @1 "M1" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1
record "Helmet" size 64 @0 0x21 @1 "M2" @24 0 @25 1
record "Cap" size 64 @0 0x21 @1 "M2" @24 0 @25 1
record "Ring" size 64 @0 0x21 @1 "M2" @24 1 @25 1
category type 6
record "Hall" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 0 @94 0x4010
record "Barracks" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 1 @94 0x4010
record "Manor" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 0 @94 0x4010
record "Wall" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 6 @94 0x4010
record "Site" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 7 @94 0x4010
category type 7
record "Tower" size 125 @0 0x10111 @1 "Hall3" @23 100 @92 5 @94 0x4010
)";

// Gives a test the object's flag word, to make an object dying while it stays linked.
struct FlagAccess : CGeneric
{
    static void Kill(CGeneric& object)
    {
        uint32_t CLinkObject::*flags = &FlagAccess::m_flags;
        object.*flags &= ~CGeneric::FlagActive;
    }
};

// How many sites a player lists each time its computer player hears of a building it gained.
struct SSitesSeen
{
    CPlayer* player = nullptr;
    std::vector<int32_t> sitesAtEachBuilding;

    static void Receive(const char* line, void* user)
    {
        auto& seen = *static_cast<SSitesSeen*>(user);
        if (std::string(line).rfind("CAIPlayer::OnBuildingCreated", 0) != 0)
            return;
        CPlayerUnitList* sites = *seen.player->GetBuildingsOfKind7();
        seen.sitesAtEachBuilding.push_back(sites != nullptr ? sites->GetSize() : 0);
    }
};

class PlayerObjectNatives : public testsupport::PlayerNativesFixture
{
protected:
    void SetUp() override
    {
        ObjectFixture::SetUp();
        std::string text = kTypes;
        for (int32_t row = 0; row < ExperienceRows; ++row)
            text += "record \"Level" + std::to_string(row) + "\" size 12 @0 0 @1 0 @2 0\n";
        SetUpNatives(text);
        LoadExperienceTable(FindRecordByName("Level0"));
        // Computer sides build anywhere on the map; the inner rectangle is 16 .. 48.
        m_red = AddPlayer(0, CGamePlayer::ControlComputer, 0);
        m_blue = AddPlayer(1, CGamePlayer::ControlComputer, 0);
    }

    static CGeneric* Object(uint32_t handle)
    {
        return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
    }
    // An object of the type for the player, put on the map at the cell; the map holds it.
    CGeneric* Put(const char* type, CPlayer* owner, int32_t x, int32_t y)
    {
        auto made = CRefPtr<CGeneric>::Adopted(CreateGameObject(FindRecordByName(type), owner, 1, 0));
        EXPECT_NE(made.Get(), nullptr) << type;
        if (made.Get() == nullptr)
            return nullptr;
        EXPECT_TRUE(PlaceObjectAtCell(*made.Get(), x, y, 0, 0, 0, 1)) << type << " at " << x << "," << y;
        return made.Get();
    }
    int32_t Count(const char* name, const char* parameters, CPlayer* player, std::vector<uint32_t> more = {})
    {
        std::vector<uint32_t> arguments{Handle(player)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return static_cast<int32_t>(Call(name, parameters, arguments));
    }
    uint32_t CreateUnit(CPlayer* player, int32_t x, int32_t y, const char* type, std::vector<const char*> items = {})
    {
        std::vector<uint32_t> arguments{Handle(player), static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0, 64,
                                        Text(type)};
        if (items.empty())
            return Call("CreateUnit", "int,int,int,int,string", arguments);
        if (items.size() == 1)
        {
            arguments.push_back(Text(items[0]));
            return Call("CreateUnit", "int,int,int,int,string,string", arguments);
        }
        items.resize(CreatedUnitEquipment, nullptr);
        for (const char* item : items)
            arguments.push_back(Text(item));
        return Call("CreateUnit", "int,int,int,int,string,string,string,string,string,string,string,string,string",
                    arguments);
    }
    uint32_t CreateBuilding(CPlayer* player, int32_t x, int32_t y, int32_t angle, const char* type)
    {
        return Call("CreateBuilding", "int,int,int,int,string",
                    {Handle(player), static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0,
                     static_cast<uint32_t>(angle), Text(type)});
    }
    static int32_t ListSize(CPlayerUnitList** holder) { return *holder != nullptr ? (*holder)->GetSize() : 0; }

    CPlayer* m_red = nullptr;
    CPlayer* m_blue = nullptr;
};

TEST_F(PlayerObjectNatives, CountBuildingsByKindTypeCategoryAndArea)
{
    Put("Hall", m_red, 20, 20);
    CGeneric* dying = Put("Barracks", m_red, 24, 20);
    Put("Manor", m_red, 28, 20);
    Put("Wall", m_red, 32, 20);
    Put("Site", m_red, 36, 20);
    Put("Tower", m_red, 40, 20);
    Put("Tower", m_red, 40, 40);
    Put("Hall", m_blue, 20, 24);
    ASSERT_NE(dying, nullptr);
    FlagAccess::Kill(*dying);
    ASSERT_EQ(ListSize(m_red->GetBuildingsOfKind7()), 1);

    const struct
    {
        const char* parameters;
        std::vector<uint32_t> arguments;
        int32_t expected;
    } cases[] = {
        // Every building but the wall (the site is in a list of its own), the dying barracks among them.
        {"", {}, 5},
        {"int", {0}, 2},
        {"int", {1}, 1},
        {"int", {6}, 1},
        {"int", {7}, 0},
        {"int", {5}, 2},
        // The whole category of the named type.
        {"string", {Text("Manor")}, 4},
        {"string", {Text("Tower")}, 2},
        // Within 10 cells of (26, 20): hall, barracks and manor; the wall and the site are skipped, the tower is 14
        // cells away.
        {"int,int,int,int", {26, 20, 0, 10}, 3},
        {"int,int,int,int", {40, 30, 0, 10}, 2},
        {"int,int,int,int", {26, 20, 1, 30}, 0},
        {"int,int,int,int", {26, 20, 0, static_cast<uint32_t>(-1)}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Count("GetNumberOfBuildings", c.parameters, m_red, c.arguments), c.expected) << c.parameters;
    EXPECT_EQ(Count("GetNumberOfBuildings", "", m_blue), 1);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayerObjectNatives, CountAndPickLivingUnits)
{
    CGeneric* first = Put("Soldier", m_red, 20, 20);
    CGeneric* second = Put("Archer", m_red, 21, 20);
    CGeneric* third = Put("Soldier", m_red, 22, 20);
    CGeneric* fourth = Put("Soldier", m_red, 30, 30);
    Put("Soldier", m_blue, 23, 20);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    FlagAccess::Kill(*first);

    EXPECT_EQ(Count("GetNumberOfUnits", "", m_red), 3);
    EXPECT_EQ(Count("GetNumberOfUnits", "string", m_red, {Text("Soldier")}), 2);
    EXPECT_EQ(Count("GetNumberOfUnits", "string", m_red, {Text("Archer")}), 1);
    EXPECT_EQ(Count("GetNumberOfUnits", "string", m_red, {Text("Hero")}), 0);
    // The area takes moveable units on the map, living or not.
    EXPECT_EQ(Count("GetNumberOfUnits", "int,int,int,int", m_red, {20, 20, 0, 2}), 3);
    EXPECT_EQ(Count("GetNumberOfUnits", "int,int,int,int", m_red, {20, 20, 0, 0}), 1);
    EXPECT_EQ(Count("GetNumberOfUnits", "int,int,int,int", m_blue, {20, 20, 0, 5}), 1);

    // The dead unit at the front is skipped; past the living ones there is none.
    const struct
    {
        int32_t index;
        CGeneric* unit;
    } picks[] = {{0, second}, {1, third}, {2, fourth}, {3, nullptr}, {-1, nullptr}, {100, nullptr}};
    for (const auto& pick : picks)
        EXPECT_EQ(Object(Count("GetUnit", "int", m_red, {static_cast<uint32_t>(pick.index)})), pick.unit)
            << pick.index;
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayerObjectNatives, CountingAndPickingReportWhatTheyCannotUse)
{
    const std::string red = Hex(m_red);
    const struct
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        std::string report;
    } cases[] = {
        {"GetNumberOfBuildings", "", {0}, "(00000000)->GetNumberOfBuildings()"},
        {"GetNumberOfBuildings", "int", {0, 3}, "(00000000)->GetNumberOfBuildings(3)"},
        {"GetNumberOfBuildings", "string", {0, Text("Hall")}, "(00000000)->GetNumberOfBuildings('Hall')"},
        {"GetNumberOfBuildings", "string", {Handle(m_red), 0}, "(" + red + ")->GetNumberOfBuildings('(null)')"},
        {"GetNumberOfBuildings", "string", {Handle(m_red), Text("Castle")},
         "(" + red + ")->GetNumberOfBuildings-bad ID('Castle')"},
        {"GetNumberOfBuildings", "int,int,int,int", {0, 1, 2, 0, 4}, "(00000000)->GetNumberOfBuildings(1,2,0,4)"},
        {"GetNumberOfUnits", "", {0}, "(00000000)->GetNumberOfUnits()"},
        {"GetNumberOfUnits", "string", {Handle(m_red), 0}, "(" + red + ")->GetNumberOfUnits()"},
        {"GetNumberOfUnits", "string", {Handle(m_red), Text("Dragon")},
         "(" + red + ")->GetNumberOfUnits-bad ID('Dragon')"},
        {"GetNumberOfUnits", "int,int,int,int", {0, 5, 6, 1, 2}, "(00000000)->GetNumberOfUnits(5,6,1,2)"},
        {"GetUnit", "int", {0, 7}, "(00000000)->GetUnit(7)"},
    };
    for (const auto& c : cases)
    {
        Reports().clear();
        EXPECT_EQ(Call(c.name, c.parameters, c.arguments), 0u) << c.report;
        ASSERT_EQ(Reports().size(), 1u) << c.report;
        EXPECT_EQ(Reports()[0], "\nError in script -> " + c.report);
    }
}

TEST_F(PlayerObjectNatives, HandingOverMovesUnitsAndBuildingsToTheOtherPlayer)
{
    CGeneric* near = Put("Soldier", m_red, 20, 20);
    CGeneric* far = Put("Soldier", m_red, 40, 40);
    CGeneric* hall = Put("Hall", m_red, 24, 24);
    CGeneric* wall = Put("Wall", m_red, 28, 24);
    CGeneric* site = Put("Site", m_red, 40, 24);
    CGeneric* tower = Put("Tower", m_red, 20, 40);

    // In an area: only the units near (20, 20), then only the buildings near (24, 24), whatever their kind.
    Call("GiveAllUnitsTo", "ScriptPlayer,int,int,int,int", {Handle(m_red), Handle(m_blue), 20, 20, 0, 3});
    EXPECT_EQ(near->GetPlayer(), m_blue);
    EXPECT_EQ(far->GetPlayer(), m_red);
    Call("GiveAllBuildingsTo", "ScriptPlayer,int,int,int,int", {Handle(m_red), Handle(m_blue), 26, 24, 0, 3});
    EXPECT_EQ(hall->GetPlayer(), m_blue);
    EXPECT_EQ(wall->GetPlayer(), m_blue);
    EXPECT_EQ(tower->GetPlayer(), m_red);
    EXPECT_EQ(site->GetPlayer(), m_red);

    // The whole lists: blue gives every unit and building back, the construction site among them.
    Call("GiveAllUnitsTo", "ScriptPlayer", {Handle(m_blue), Handle(m_red)});
    // Each building but the site that blue's computer player hears of comes while blue has no site yet.
    SSitesSeen seen{m_blue, {}};
    SetStubCallSink(&SSitesSeen::Receive, &seen);
    Call("GiveAllBuildingsTo", "ScriptPlayer", {Handle(m_red), Handle(m_blue)});
    SetStubCallSink(nullptr, nullptr);
    EXPECT_EQ(seen.sitesAtEachBuilding, std::vector<int32_t>{0});
    EXPECT_EQ(near->GetPlayer(), m_red);
    EXPECT_EQ(ListSize(m_blue->GetUnits()), 0);
    EXPECT_EQ(ListSize(m_red->GetUnits()), 2);
    for (CGeneric* building : {hall, wall, site, tower})
        EXPECT_EQ(building->GetPlayer(), m_blue);
    EXPECT_EQ(ListSize(m_red->GetBuildings()), 0);
    EXPECT_EQ(ListSize(m_red->GetBuildingsOfKind7()), 0);
    EXPECT_EQ(ListSize(m_blue->GetBuildings()), 3);
    ASSERT_EQ(ListSize(m_blue->GetBuildingsOfKind7()), 1);
    EXPECT_EQ((**m_blue->GetBuildingsOfKind7())[0], site);

    // One object: only an active one.
    Call("GiveTo", "ScriptPlayer,ScriptUnit", {Handle(m_red), Handle(m_blue), Handle(far)});
    EXPECT_EQ(far->GetPlayer(), m_blue);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayerObjectNatives, HandingOverReportsAMissingPlayerOrObjectAndHandsNothing)
{
    CGeneric* unit = Put("Soldier", m_red, 20, 20);
    CGeneric plain;
    const std::string red = Hex(m_red);
    const std::string blue = Hex(m_blue);
    const std::string item = Hex(&plain);
    const struct
    {
        const char* name;
        const char* parameters;
        std::vector<uint32_t> arguments;
        std::string report;
    } cases[] = {
        {"GiveAllUnitsTo", "ScriptPlayer", {Handle(m_red), 0}, "(" + red + ")->GiveAllUnitsTo(00000000)"},
        {"GiveAllUnitsTo", "ScriptPlayer", {0, Handle(m_blue)}, "(00000000)->GiveAllUnitsTo(" + blue + ")"},
        {"GiveAllUnitsTo", "ScriptPlayer,int,int,int,int", {Handle(m_red), 0, 20, 20, 0, 5},
         "(" + red + ")->GiveAllUnitsTo(00000000)"},
        {"GiveAllBuildingsTo", "ScriptPlayer", {0, Handle(m_blue)}, "(00000000)->GiveAllBuildingsTo(" + blue + ")"},
        {"GiveAllBuildingsTo", "ScriptPlayer,int,int,int,int", {Handle(m_red), 0, 20, 20, 0, 5},
         "(" + red + ")->GiveAllBuildingsTo(00000000)"},
        {"GiveTo", "ScriptPlayer,ScriptUnit", {Handle(m_red), 0, Handle(unit)},
         "(" + red + ")->GiveTo(00000000," + Hex(unit) + ")"},
        {"GiveTo", "ScriptPlayer,ScriptUnit", {Handle(m_red), Handle(m_blue), 0},
         "(" + red + ")->GiveTo(" + blue + ",00000000)"},
        {"GiveTo", "ScriptPlayer,ScriptUnit", {Handle(m_red), Handle(m_blue), Handle(&plain)},
         "(" + red + ")->GiveTo(" + blue + "," + item + ")"},
    };
    for (const auto& c : cases)
    {
        Reports().clear();
        Call(c.name, c.parameters, c.arguments);
        ASSERT_EQ(Reports().size(), 1u) << c.report;
        EXPECT_EQ(Reports()[0], "\nError in script -> " + c.report);
    }
    EXPECT_EQ(unit->GetPlayer(), m_red);
}

TEST_F(PlayerObjectNatives, CreateUnitPlacesItWithItsEquipmentAtTheNearestFreeCell)
{
    const uint32_t handle = CreateUnit(m_red, 30, 30, "Soldier", {"Helmet"});
    auto* unit = dynamic_cast<CActive*>(Object(handle));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->IsPlaced());
    EXPECT_EQ(unit->GetPlayer(), m_red);
    EXPECT_EQ(unit->GetPosition().GetCellX(), 30);
    EXPECT_EQ(unit->GetPosition().GetCellY(), 30);
    EXPECT_GE(unit->FindEquipmentByType(FindRecordByName("Helmet")), 0);
    // The map holds it: the script got no reference of its own.
    EXPECT_EQ(CScriptHandles::Global().LedgerCount(handle), 0);
    EXPECT_EQ(Count("GetNumberOfUnits", "", m_red), 1);

    // The wanted cell taken and its neighbours free: the cell to the right.
    auto* second = Object(CreateUnit(m_red, 30, 30, "Archer"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPosition().GetCellX(), 31);
    EXPECT_EQ(second->GetPosition().GetCellY(), 30);

    // Of two items for one slot the later one stays.
    auto* third = dynamic_cast<CActive*>(Object(CreateUnit(m_red, 20, 20, "Soldier", {"Helmet", nullptr, "Cap"})));
    ASSERT_NE(third, nullptr);
    EXPECT_GE(third->FindEquipmentByType(FindRecordByName("Cap")), 0);
    EXPECT_LT(third->FindEquipmentByType(FindRecordByName("Helmet")), 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayerObjectNatives, CreateUnitReportsABadNameOrPlaceAndCreatesNothing)
{
    const std::string red = Hex(m_red);
    const struct
    {
        CPlayer* player;
        int32_t x, y;
        const char* type;
        std::vector<const char*> items;
        std::string report;
    } cases[] = {
        {m_red, 30, 30, "Dragon", {}, "(" + red + ")->CreateUnit - bad object name('Dragon')"},
        {m_red, 30, 30, nullptr, {}, "(" + red + ")->CreateUnit - bad object name('(null)')"},
        {nullptr, 30, 30, "Soldier", {}, "(00000000)->CreateUnit - bad object name('Soldier')"},
        // An unknown item and one the unit may not take are reported with the unit's type.
        {m_red, 30, 30, "Soldier", {"Sword"}, "(" + red + ")->CreateUnit - bad object name('Soldier')"},
        {m_red, 30, 30, "Soldier", {"Helmet", "Ring"}, "(" + red + ")->CreateUnit - bad object name('Soldier')"},
        {m_red, 64, 30, "Soldier", {}, "(" + red + ")->CreateUnit - bad place('Soldier')"},
        {m_red, 30, -1, "Soldier", {}, "(" + red + ")->CreateUnit - bad place('Soldier')"},
    };
    const int32_t objects = CGeneric::GetInstanceCount();
    for (const auto& c : cases)
    {
        Reports().clear();
        EXPECT_EQ(CreateUnit(c.player, c.x, c.y, c.type, c.items), 0u) << c.report;
        ASSERT_EQ(Reports().size(), 1u) << c.report;
        EXPECT_EQ(Reports()[0], "\nError in script -> " + c.report);
    }
    EXPECT_EQ(CGeneric::GetInstanceCount(), objects);
    EXPECT_EQ(Count("GetNumberOfUnits", "", m_red), 0);
}

TEST_F(PlayerObjectNatives, CreateUnitFindsNoPlaceOnAFullLevel)
{
    // Level 1 exists nowhere: no unit can stand on it.
    Reports().clear();
    EXPECT_EQ(Call("CreateUnit", "int,int,int,int,string", {Handle(m_red), 30, 30, 1, 0, Text("Soldier")}), 0u);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "\nError in script -> (" + Hex(m_red) + ")->CreateUnit - bad place('Soldier')");
}

TEST_F(PlayerObjectNatives, CreateBuildingStandsExactlyWhereAskedOrNowhere)
{
    const uint32_t handle = CreateBuilding(m_red, 30, 30, 0x50, "Hall");
    auto* hall = dynamic_cast<CBuilding*>(Object(handle));
    ASSERT_NE(hall, nullptr);
    EXPECT_TRUE(hall->IsPlaced());
    EXPECT_EQ(hall->GetPosition().GetCellX(), 30);
    EXPECT_EQ(hall->GetPosition().GetCellY(), 30);
    EXPECT_EQ(hall->GetDirection().x, 0x40);
    EXPECT_EQ(hall->GetPlayer(), m_red);
    EXPECT_EQ(Count("GetNumberOfBuildings", "", m_red), 1);

    const int32_t objects = CGeneric::GetInstanceCount();
    const struct
    {
        CPlayer* player;
        int32_t x, y;
        const char* type;
    } refused[] = {
        {m_red, 30, 30, "Manor"},   // the cell is taken: no search for another
        {m_red, 5, 30, "Manor"},    // in the border
        {m_red, 30, 30, "Site"},    // construction sites are not made this way
        {m_red, 34, 34, "Soldier"}, // no building type
        {m_red, 34, 34, "Castle"},  // no such type
        {m_red, 34, 34, nullptr},
        {nullptr, 34, 34, "Manor"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(CreateBuilding(c.player, c.x, c.y, 0, c.type), 0u) << (c.type != nullptr ? c.type : "null");
    EXPECT_EQ(CGeneric::GetInstanceCount(), objects);
    EXPECT_EQ(Count("GetNumberOfBuildings", "", m_red), 1);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayerObjectNatives, CreateRPGCharacterMakesThePlayersOwnCharacterWhileItPlays)
{
    const std::string red = Hex(m_red);
    const std::vector<uint32_t> at{Handle(m_red), 30, 31, 0, 0};
    // Without a character type there is none.
    EXPECT_EQ(Call("CreateRPGCharacter", "int,int,int,int", at), 0u);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "\nError in script -> (" + red + ")->CreateRPGCharacter - failed()");

    m_red->GetGamePlayer()->m_rpgData.InitFromType(FindRecordByName("Hero"));
    auto* hero = dynamic_cast<CRPGUnit*>(Object(Call("CreateRPGCharacter", "int,int,int,int", at)));
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->IsPlaced());
    EXPECT_EQ(hero->IsPlayerCharacter(), 1);
    EXPECT_EQ(hero->GetPlayer(), m_red);
    EXPECT_EQ(hero->GetPosition().GetCellX(), 30);
    EXPECT_EQ(hero->GetPosition().GetCellY(), 31);

    // No room on the level, then a player out of the game.
    Reports().clear();
    EXPECT_EQ(Call("CreateRPGCharacter", "int,int,int,int", {Handle(m_red), 30, 31, 1, 0}), 0u);
    m_red->GetAI()->m_dwState &= ~CAIPlayer::StateInGame;
    EXPECT_EQ(Call("CreateRPGCharacter", "int,int,int,int", {Handle(m_red), 30, 31, 0, 0}), 0u);
    EXPECT_EQ(Call("CreateRPGCharacter", "int,int,int,int", {0, 1, 2, 0, 0}), 0u);
    const std::vector<std::string> expected{
        "\nError in script -> (" + red + ")->CreateRPGCharacter - bad place()",
        "\nError in script -> (" + red + ")->CreateRPGCharacter(30,31,0)",
        "\nError in script -> (00000000)->CreateRPGCharacter(1,2,0)",
    };
    EXPECT_EQ(Reports(), expected);
}

} // namespace
