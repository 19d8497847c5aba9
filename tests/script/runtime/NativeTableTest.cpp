/*
 * Checks how a native table finds entries by their description, answers for an entry that has no
 * function, and binds C++ functions to entries. Each test fills a table of its own, so an index is
 * the order of registration counted from 0. The callbacks leave what they were given in globals,
 * which the tests read after the calls.
 */
#include "script/runtime/CNativeTable.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_reports;

void CollectReport(const char* text)
{
    g_reports.push_back(text);
}

CNativeEntry Native(const char* className, const char* name, const char* parameters, int32_t arity)
{
    CNativeEntry entry;
    entry.className = className;
    entry.name = name;
    entry.parameters = parameters;
    entry.arity = arity;
    return entry;
}

int32_t Subtract(int32_t a, uint32_t b)
{
    return a - static_cast<int32_t>(b);
}

int32_t g_last = 0;
void Remember(int32_t value)
{
    g_last = value;
}

} // namespace

TEST(NativeTable, FindsNativesByClassNameParametersAndOccurrence)
{
    CNativeTable table;
    for (int i = 0; i < 5; ++i)
        table.Register(Native("ScriptPlayer", "PlayerCommand", "int", 2));
    table.Register(Native("ScriptPlayer", "AddMoney", "int", 2));
    // Occurrences count from 0, so the five equal entries answer to 0 through 4 and 5 finds
    // nothing.
    EXPECT_EQ(table.Find("ScriptPlayer", "PlayerCommand", "int", 3), 3);
    EXPECT_EQ(table.Find("scriptplayer", "addmoney", "INT"), 5);
    EXPECT_EQ(table.Find("ScriptPlayer", "PlayerCommand", "int", 5), -1);
    EXPECT_EQ(table.Find("ScriptPlayer", "AddMoney", ""), -1);
    EXPECT_EQ(table.Find("ScriptUnit", "AddMoney", "int"), -1);

    // Registering again from the start meets the same entries; a different one is refused.
    table.BeginRegistration();
    EXPECT_EQ(table.Register(Native("ScriptPlayer", "PlayerCommand", "int", 2)), 0);
    // The Register before this one met entry 0, so this one is compared with entry 1, another
    // PlayerCommand, and adds nothing.
    EXPECT_EQ(table.Register(Native("ScriptPlayer", "GetMoney", "", 1)), -1);
    EXPECT_EQ(table.GetCount(), 6);
}

TEST(NativeTable, AStubAnswersZeroAndSaysSoOnce)
{
    CNativeTable table;
    table.Register(Native("ScriptRoot", "Sqrt", "int", 1));
    table.Register(Native("ScriptPlayer", "PlayerCommand", "int", 2));
    g_reports.clear();
    SetScriptReportSink(&CollectReport);
    const uint32_t arguments[] = {7, 8};
    EXPECT_EQ(table.Call({1, arguments, 2, nullptr}), 0u);
    EXPECT_EQ(table.Call({1, arguments, 2, nullptr}), 0u);
    // The sink goes before the ASSERT, which leaves the test at once when it fails and would keep
    // the sink installed.
    SetScriptReportSink(nullptr);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "\nnative 1 (ScriptPlayer.PlayerCommand) is not built yet");
}

TEST(NativeTable, BindingChecksTheArgumentWordsAndHappensOnce)
{
    CNativeTable table;
    table.Register(Native("ScriptRoot", "Subtract", "int,int", 2));
    table.Register(Native("ScriptRoot", "Remember", "int", 1));
    EXPECT_FALSE(BindNative<&Remember>(table, 0)); // one word where the native takes two
    EXPECT_TRUE(BindNative<&Subtract>(table, 0));
    EXPECT_FALSE(BindNative<&Subtract>(table, 0));
    EXPECT_TRUE(BindNative<&Remember>(table, "ScriptRoot", "Remember", "int"));
    EXPECT_EQ(table.GetBoundCount(), 2);

    const uint32_t arguments[] = {10, 3};
    EXPECT_EQ(table.Call({0, arguments, 2, nullptr}), 7u);
    // -5 travels as the word 0xFFFFFFFB and must reach the native signed again; a void native
    // answers 0.
    const uint32_t negative[] = {static_cast<uint32_t>(-5)};
    EXPECT_EQ(table.Call({1, negative, 1, nullptr}), 0u);
    EXPECT_EQ(g_last, -5);
}
