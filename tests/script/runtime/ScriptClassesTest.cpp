/*
 * Pins the contents and order of the native table and of the class descriptors that registration
 * builds. Native indices, places in a class's list and the numbers of commands and events are
 * written here as literals, so a change in registration order shows up as a failed check. The
 * tests share process-wide state: the fixture registers the classes before each test, and the last
 * test releases them and registers them again. The table outlives that release while the
 * descriptors do not, and a hash of the table ties the two registrations together.
 */
#include "script/runtime/ScriptClasses.h"

#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptClass.h"
#include "script/runtime/CScriptDeclaration.h"
#include "script/runtime/CScriptNative.h"
#include "script/runtime/ScriptNativeCount.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class ScriptClassesTest : public ::testing::Test
{
protected:
    // The call may repeat, because registering while the classes are registered does nothing.
    // Making it before each test keeps the tests independent of their order, even next to the one
    // that releases the classes.
    void SetUp() override { RegisterScriptClasses(); }

    // The pointer is dereferenced unchecked, so the index must lie inside the table; the test that
    // uses this asserts the table's size first.
    static const CNativeEntry& Entry(int32_t index) { return *CNativeTable::Instance().Get(index); }

    // FNV-1a over one line per native: index, class, name, parameters, result, call kind and argument words.
    static uint64_t TableHash()
    {
        const CNativeTable& table = CNativeTable::Instance();
        std::string text;
        for (int32_t i = 0; i < table.GetCount(); ++i)
        {
            const CNativeEntry& entry = *table.Get(i);
            // With the index in the line, a native inserted early also changes the lines of those
            // after it. The separators keep neighbouring numbers apart: without them 1 then 23
            // would read the same as 12 then 3. keepsResult, variableFlag and tagFlag are not in
            // the line, so the hash does not cover them.
            text += std::to_string(i) + " " + entry.Describe() + " " + entry.result + " " +
                    std::to_string(entry.callKind) + " " + std::to_string(entry.arity) + "\n";
        }
        uint64_t hash = 0xCBF29CE484222325ULL;
        // The unsigned type matters: a negative char would be sign-extended to 64 bits and flip
        // the upper bytes of the hash. The product wraps modulo 2^64, as FNV-1a expects.
        for (unsigned char c : text)
            hash = (hash ^ c) * 0x100000001B3ULL;
        return hash;
    }
};

} // namespace

TEST_F(ScriptClassesTest, TheNativeTableHoldsEveryNativeInItsFixedOrder)
{
    const CNativeTable& table = CNativeTable::Instance();
    // An assertion rather than an expectation: with a wrong size the test must stop before the
    // indices below are looked up.
    ASSERT_EQ(table.GetCount(), kScriptNativeCount);
    // A pinned hash of the whole order: a native moved, renamed or retyped changes it.
    EXPECT_EQ(TableHash(), 0xC959EFF47CD95595ULL);

    struct Case
    {
        int32_t index;
        const char* native;
        // Argument words, which can exceed the parameters in the text by one.
        // CommandMove(int,int,int) takes 4 and GetAttackCellLevel() takes 1, while
        // FormatString(int,string,string,int) takes just its 4, so the number cannot be derived
        // from the description alone.
        int32_t arity;
    };
    // Readable samples beside the hash, which can tell that something changed but not where.
    // Several rows sit on block borders, such as 1717 and 1718, where ScriptPlayer ends and
    // ScriptMission begins; the first failing row narrows down where the order shifted.
    const Case cases[] = {
        {0, "ScriptRoot.IsRPGGame()", 0},
        {12, "ScriptRoot.NoOp()", 0},
        {15, "ScriptRoot.Ignore(Class7)", 1},
        {18, "ScriptRoot.Ignore(ScriptUnit)", 1},
        {21, "ScriptRoot.Ignore(ScriptGameObject)", 1},
        {24, "ScriptRoot.Ignore(int)", 1},
        {27, "ScriptRoot.Ignore(string)", 1},
        {31, "ScriptCommandTarget.Release(ScriptGameObject)", 1},
        {32, "ScriptGameObject.GetAttackCellLevel()", 1},
        {582, "ScriptUnit.CommandMove(int,int,int)", 4},
        {822, "Class7.CommandMove(int,int,int)", 4},
        {1014, "ScriptPlatoon.CommandMove(int,int,int)", 4},
        {1189, "ScriptGlobal.FormatString(int,string,string,int)", 4},
        {1193, "ScriptGlobal.FormatString(int,string,int)", 3},
        {1265, "ScriptPlayer.SetConsoleText2(string,string,string,string,string,string,string)", 8},
        {1390, "ScriptPlayer.SetConsoleText2(string,int)", 3},
        {1516, "ScriptPlayer.RegisterGoal(int,string,int)", 4},
        {1533, "ScriptPlayer.RegisterGoal(int,string)", 3},
        {1714, "ScriptPlayer.PlayerCommand(int)", 2},
        {1716, "ScriptPlayer.Retain(ScriptPlayer)", 1},
        {1717, "ScriptPlayer.Release(ScriptPlayer)", 1},
        {1718, "ScriptMission.SetConsoleText2(string,string,string,string,string,string,string)", 8},
        {2095, "ScriptMission.RegisterGoal(int,string,int)", 4},
        {2109, "ScriptMission.CastToUnit(ScriptGameObject)", 1},
        {2211, "ScriptMission.Release(ScriptMission)", 1},
        {2215, "ScriptCampaign.ShowBriefing(string,int,string,int,string,string,string,int,int,int,int,int,int,int)",
         14},
        {2340, "ScriptCampaign.ShowBriefing(string,int,string,int,string,string,string,string)", 8},
        {2387, "ScriptCampaign.Release(ScriptCampaign)", 1},
        {2388, "int[].SortWithKeys(int[],int,int)", 4},
        {2401, "int[].Create(int)", 2},
        {2405, "int[].GetAt(int[],int)", 2},
        {2460, "ScriptPlatoon[].SortWithKeys(int[],int,int)", 4},
        {2478, "ScriptMission.IsAllowDynamicConnection()", 1},
        {2479, "ScriptGameObject.UsePassiveObject(ScriptGameObject)", 2},
        {2482, "ScriptGameObject.StoreItemsInObject(ScriptGameObject,int,int)", 4},
        {2483, "ScriptPlayer.CreateDepot(ScriptUnit,string,int,int,int,int)", 7},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Entry(c.index).Describe(), c.native) << c.index;
        EXPECT_EQ(Entry(c.index).arity, c.arity) << c.index;
    }
    // These flags are outside the hashed text, so they need checks of their own.
    EXPECT_TRUE(Entry(12).keepsResult);
    EXPECT_EQ(Entry(2401).variableFlag, 1);
    int32_t tags = 0;
    for (int32_t i = 0; i < table.GetCount(); ++i)
        tags += table.Get(i)->tagFlag;
    EXPECT_EQ(tags, 1295);
}

TEST_F(ScriptClassesTest, EveryClassListsItsNativesFromItsHighestIndexDown)
{
    struct Range
    {
        const char* className;
        int32_t first;
        int32_t count; // made by the class's builder
        // Length of the class's whole list. It exceeds count where natives from outside the
        // class's block are attached too: ScriptGameObject lists 305, which is its 301 plus the
        // four at 2479 to 2482.
        int32_t listed;
    };
    // A class without natives still has a row: Class12 has count 0, so its first index is not used
    // for any lookup and may equal that of int[].
    const Range ranges[] = {
        {"ScriptRoot", 0, 28, 28},
        {"ScriptCommandTarget", 28, 4, 4},
        {"ScriptGameObject", 32, 301, 305},
        {"Class1", 333, 3, 3},
        {"Class2", 336, 3, 3},
        {"Class3", 339, 28, 28},
        {"Class4", 367, 22, 22},
        {"Class5", 389, 19, 19},
        {"ScriptUnit", 408, 240, 240},
        {"Class7", 648, 192, 192},
        {"ScriptPlatoon", 840, 228, 228},
        {"ScriptGlobal", 1068, 197, 197},
        {"ScriptPlayer", 1265, 453, 454},
        {"ScriptMission", 1718, 494, 495},
        {"ScriptCampaign", 2212, 176, 176},
        {"Class12", 2388, 0, 0},
        {"int[]", 2388, 18, 18},
        {"ScriptPlatoon[]", 2460, 18, 18},
    };
    for (const Range& range : ranges)
    {
        const CScriptClass* type = FindScriptClass(range.className);
        ASSERT_NE(type, nullptr) << range.className;
        ASSERT_EQ(type->GetNativeCount(), range.listed) << range.className;
        // The list runs backwards through the block. ScriptCommandTarget starts at 28 with 4
        // natives, so position 0 holds 28 + 4 - 1 - 0 = 31 and position 3 holds 28. Extra natives
        // beyond count are not compared here.
        for (int32_t position = 0; position < range.count; ++position)
            EXPECT_EQ(type->GetNative(position)->GetIndex(), range.first + range.count - 1 - position)
                << range.className << " " << position;
    }
    const CScriptClass* gameObject = FindScriptClass("ScriptGameObject");
    // The four attached natives follow the class's own 301 and descend as well: position 301 gives
    // 2783 - 301 = 2482 and position 304 gives 2479.
    for (int32_t position = 301; position <= 304; ++position)
        EXPECT_EQ(gameObject->GetNative(position)->GetIndex(), 2783 - position);
    // The releases of object references stand first in each object class's list.
    for (const char* name : {"ScriptCommandTarget", "ScriptGameObject", "Class1", "Class2", "Class3", "Class4",
                             "Class5", "ScriptUnit", "Class7", "ScriptPlatoon"})
    {
        // Position 0 is the highest index of a block, so Release has to be the last native in it,
        // as index 31 is for ScriptCommandTarget.
        EXPECT_STREQ(FindScriptClass(name)->GetNative(0)->GetName().c_str(), "Release") << name;
    }
    EXPECT_EQ(GetScriptClassCount(), 18);
    EXPECT_STREQ(GetScriptClass(0)->GetName().c_str(), "int[]");
    // A position in the class list is not a class id: position 5 holds id 0 and position 17 holds
    // id 12.
    EXPECT_EQ(GetScriptClass(5)->GetClassId(), 0);
    EXPECT_EQ(GetScriptClass(17)->GetClassId(), 12);
}

TEST_F(ScriptClassesTest, CommandsAndEventsAreNumberedThroughTheAncestors)
{
    const CScriptClass* root = FindScriptClass("ScriptRoot");
    const CScriptClass* target = FindScriptClass("ScriptCommandTarget");
    const CScriptClass* unit = FindScriptClass("ScriptUnit");
    const CScriptClass* player = FindScriptClass("ScriptPlayer");
    const CScriptClass* mission = FindScriptClass("ScriptMission");
    struct Counts
    {
        const char* className;
        int32_t commands;
        int32_t events;
    };
    // The counts include inherited entries. ScriptPlayer's 10 commands are the 2 from ScriptRoot
    // plus its own 8.
    const Counts counts[] = {{"ScriptRoot", 2, 0}, {"ScriptGlobal", 2, 0},  {"ScriptPlatoon", 197, 1},
                             {"Class5", 197, 21},  {"ScriptPlayer", 10, 2}, {"ScriptMission", 9, 39},
                             {"Class12", 6, 20}};
    for (const Counts& c : counts)
    {
        EXPECT_EQ(FindScriptClass(c.className)->GetCommandCount(), c.commands) << c.className;
        EXPECT_EQ(FindScriptClass(c.className)->GetEventCount(), c.events) << c.className;
    }
    // Pointers are compared, so an inherited command must be the ancestor's descriptor itself and
    // not an equal copy.
    EXPECT_EQ(player->GetCommand(0), root->GetCommand(0));
    // Both classes continue from the root's commands 0 and 1, so number 2 means a different
    // command in each branch. A command number identifies a command only together with its class.
    EXPECT_NE(player->GetCommand(2), target->GetCommand(2)); // the player's own first command
    EXPECT_EQ(player->GetOwnCommandCount(), 8);
    EXPECT_EQ(unit->GetCommand(2), target->GetCommand(2));
    // Numbers run from 0 to 196 for ScriptUnit; the first one past the end answers null.
    EXPECT_EQ(unit->GetCommand(197), nullptr);

    const CScriptCommandDecl* command114 = unit->GetCommand(114);
    ASSERT_EQ(command114->GetParameterCount(), 1);
    EXPECT_STREQ(command114->GetParameter(0)->GetName().c_str(), "Class7");
    // The neighbour without parameters makes a shift by one visible, which command 114 alone might
    // not.
    EXPECT_EQ(unit->GetCommand(113)->GetParameterCount(), 0);
    EXPECT_STREQ(unit->GetCommand(196)->GetParameter(0)->GetName().c_str(), "int");

    const CScriptEventDecl* event37 = mission->GetEvent(37);
    // The last of the mission's 39 events. It and event 37 differ in parameter count, so swapping
    // them would fail.
    const CScriptEventDecl* event38 = mission->GetEvent(38);
    EXPECT_STREQ(event37->GetResult()->GetName().c_str(), "void");
    EXPECT_EQ(event37->GetParameterCount(), 1);
    EXPECT_EQ(event38->GetParameterCount(), 2);
    EXPECT_EQ(mission->GetEvent(13)->GetParameterCount(), 3);
}

TEST_F(ScriptClassesTest, ReleaseFreesEveryDescriptorAndRegisteringAgainFindsTheSameTable)
{
    // Without live natives at the start, the zero count after the release would prove nothing.
    ASSERT_GT(CScriptNative::GetLiveCount(), 0);
    const uint64_t hash = TableHash();
    RegisterScriptClasses(); // registered already: nothing happens
    EXPECT_EQ(GetScriptClassCount(), 18);
    EXPECT_EQ(CNativeTable::Instance().GetCount(), kScriptNativeCount);

    // Descriptors go, table entries stay. Registration must therefore find the existing entries
    // again; appending would double the count and move the indices.
    ReleaseScriptClasses();
    EXPECT_EQ(GetScriptClassCount(), 0);
    EXPECT_EQ(FindScriptClass("ScriptPlayer"), nullptr);
    EXPECT_EQ(CScriptNative::GetLiveCount(), 0);
    EXPECT_EQ(CScriptDeclaration::GetLiveCount(), 0);
    EXPECT_EQ(CNativeTable::Instance().GetCount(), kScriptNativeCount);

    RegisterScriptClasses();
    EXPECT_EQ(CNativeTable::Instance().GetCount(), kScriptNativeCount);
    EXPECT_EQ(TableHash(), hash);
    // Position 3 of ScriptPlayer's list is 1265 + 453 - 1 - 3 = 1714, so the rebuilt descriptors
    // point at the same indices as before.
    EXPECT_EQ(FindScriptClass("ScriptPlayer")->GetNative(3)->GetIndex(), 1714);
}
