// The whole native table as the game builds it: every native bound to its function, the listing of order and
// arities checked in beside this test, and the natives that share one function.
#include "platform/Environment.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeListing.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptNativeCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The table as the game's start-up leaves it: the classes registered, then the natives bound.
const CNativeTable& ShippedTable()
{
    if (GetScriptClassCount() == 0)
        RegisterScriptClasses();
    BindScriptNatives();
    return CNativeTable::Instance();
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string ListingPath()
{
    return platform::GetEnvironmentValue("TARNHELVE_SOURCE_DIR").value_or(".") + "/tests/script/natives/natives.list";
}

// A table registered from copies of the shipped entries, every function cleared.
void FillClearedCopy(const CNativeTable& shipped, CNativeTable& copy)
{
    copy.BeginRegistration();
    for (int32_t i = 0; i < shipped.GetCount(); ++i)
    {
        CNativeEntry entry = *shipped.Get(i);
        entry.thunk = nullptr;
        ASSERT_EQ(copy.Register(entry), i);
    }
}

} // namespace

// Every native of the table the game builds answers through its own function, and the table's order and arities
// are those of the checked-in listing (TARNHELVE_UPDATE_NATIVES_LIST=1 rewrites it after a deliberate change).
TEST(script_natives, all_bound)
{
    const CNativeTable& table = ShippedTable();
    EXPECT_EQ(table.GetCount(), kScriptNativeCount);
    EXPECT_EQ(table.GetBoundCount(), kScriptNativeCount);
    const std::vector<std::string> unbound = ListUnboundNatives(table);
    EXPECT_TRUE(unbound.empty()) << Joined(unbound);

    const std::string listing = Joined(DescribeNativeTable(table));
    if (platform::GetEnvironmentValue("TARNHELVE_UPDATE_NATIVES_LIST").value_or("") == "1")
        std::ofstream(ListingPath(), std::ios::binary) << listing;
    std::ifstream file(ListingPath(), std::ios::binary);
    ASSERT_TRUE(file.is_open()) << ListingPath();
    std::stringstream filed;
    filed << file.rdbuf();
    std::istringstream want(filed.str());
    std::istringstream have(listing);
    std::string wanted;
    std::string had;
    int32_t line = 0;
    int32_t differences = 0;
    while (std::getline(want, wanted) && std::getline(have, had))
    {
        ++line;
        if (wanted != had && ++differences <= 20)
            ADD_FAILURE() << "listing line " << line << ": checked in \"" << wanted << "\", built \"" << had << "\"";
    }
    EXPECT_EQ(listing.size(), filed.str().size()) << "the listing has another number of lines";
}

// The check fails when it should: a copy with every function cleared lists all natives, and the same copy with all
// but one restored names exactly that one.
TEST(NativeTableCheck, AClearedCopyListsEveryNativeAndOneLeftOutIsNamed)
{
    const CNativeTable& shipped = ShippedTable();
    CNativeTable copy;
    FillClearedCopy(shipped, copy);
    const std::vector<std::string> all = ListUnboundNatives(copy);
    ASSERT_EQ(all.size(), static_cast<size_t>(kScriptNativeCount));
    EXPECT_EQ(all.front(), "0 ScriptRoot.IsRPGGame(): stub");
    EXPECT_EQ(all.back(), "2483 ScriptPlayer.CreateDepot(ScriptUnit,string,int,int,int,int): stub");

    for (const int32_t leftOut : {0, 1717, 2483})
    {
        CNativeTable restored;
        FillClearedCopy(shipped, restored);
        for (int32_t i = 0; i < shipped.GetCount(); ++i)
        {
            if (i != leftOut)
            {
                ASSERT_TRUE(restored.Bind(i, shipped.Get(i)->thunk, shipped.Get(i)->arity)) << i;
            }
        }
        EXPECT_EQ(restored.GetBoundCount(), kScriptNativeCount - 1);
        const std::vector<std::string> named = ListUnboundNatives(restored);
        ASSERT_EQ(named.size(), 1u) << Joined(named);
        EXPECT_EQ(named[0], std::to_string(leftOut) + " " + shipped.Get(leftOut)->Describe() + ": stub");
    }
}

// The positions the listing gives are those of the classes' lists.
TEST(NativeTableCheck, TheListingGivesEachNativesPositionInItsClass)
{
    const std::vector<std::string> lines = DescribeNativeTable(ShippedTable());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kScriptNativeCount));
    for (const auto& [index, line] : std::vector<std::pair<int32_t, std::string>>{
             {0, "0\tScriptRoot\t27\tIsRPGGame() -> int\tkind 1\tarity 0\tbound"},
             {32, "32\tScriptGameObject\t300\tGetAttackCellLevel() -> int\tkind 0\tarity 1\tbound"},
             {332, "332\tScriptGameObject\t0\tRelease(ScriptGameObject) -> void\tkind 0\tarity 1\tbound"},
             {2479, "2479\tScriptGameObject\t304\t"},
             {2483, "2483\tScriptPlayer\t453\tCreateDepot(ScriptUnit,string,int,int,int,int) -> ScriptUnit\tkind 0"}})
        EXPECT_EQ(lines[static_cast<size_t>(index)].compare(0, line.size(), line), 0)
            << lines[static_cast<size_t>(index)];
}

namespace
{

struct SharedGroup
{
    const char* what;
    std::vector<int32_t> indexes;
};

std::vector<SharedGroup> SharedGroups(const CNativeTable& table)
{
    std::vector<SharedGroup> groups = {
        {"Release", {31, 332, 335, 338, 366, 388, 407, 647, 839, 1067}},
        {"Retain", {30, 331, 334, 337, 365, 387, 406, 646, 838, 1066}},
        {"the empty one-word operation", {15, 18, 21, 24, 27, 1716, 1717, 2211, 2387}},
        {"GetObjectTypeId", {3, 1215}},
        {"GetGameTick", {1, 2386}},
        {"EndCommand", {311, 585, 825, 1064}},
        {"CastToUnit", {1023, 2109}},
    };
    // Class1 and Class2 are filled by one routine.
    for (int32_t i = 0; i < 3; ++i)
        groups.push_back({"Class1 and Class2", {333 + i, 336 + i}});
    // The command and record block of units, class-7 objects and platoons, by the unit's position u.
    for (int32_t u = 63; u <= 239; ++u)
        groups.push_back({"the command block", {647 - u, 887 - u, 1079 - u}});
    for (int32_t u = 15; u <= 20; ++u)
        groups.push_back({"the record block", {647 - u, 851 - u, 1037 - u}});
    // The platoon's twelve natives at positions 4 to 15 are the game-object natives of the same name and types.
    for (int32_t position = 4; position <= 15; ++position)
    {
        const CNativeEntry* platoon = table.Get(1067 - position);
        groups.push_back({"the platoon's game-object natives",
                          {1067 - position, table.Find("ScriptGameObject", platoon->name, platoon->parameters)}});
    }
    // IsExecutingCommand of the game object, the unit and the class-7 object.
    SharedGroup executing{"IsExecutingCommand", {}};
    for (int32_t i = 0; i < table.GetCount(); ++i)
    {
        if (table.Get(i)->name == "IsExecutingCommand")
            executing.indexes.push_back(i);
    }
    EXPECT_EQ(executing.indexes.size(), 3u);
    groups.push_back(executing);
    return groups;
}

} // namespace

// Where the registrations name one function several times, every index of the group calls that function.
TEST(NativeTableCheck, EachGroupOfSharedNativesBindsOneFunction)
{
    const CNativeTable& table = ShippedTable();
    for (const SharedGroup& group : SharedGroups(table))
    {
        ASSERT_GE(group.indexes.size(), 2u) << group.what;
        const CNativeEntry* first = table.Get(group.indexes[0]);
        ASSERT_NE(first, nullptr) << group.what;
        for (const int32_t index : group.indexes)
        {
            const CNativeEntry* entry = table.Get(index);
            ASSERT_NE(entry, nullptr) << group.what << " " << index;
            EXPECT_NE(entry->thunk, nullptr) << entry->Describe();
            EXPECT_EQ(entry->thunk, first->thunk) << group.what << ": " << index << " " << entry->Describe()
                                                  << " differs from " << group.indexes[0] << " " << first->Describe();
        }
    }
}
