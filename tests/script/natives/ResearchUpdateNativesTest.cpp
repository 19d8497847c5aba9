// The player natives of research updates: granting a version, disabling and enabling a line, and their reports.
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tools/partext/ParText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace researchupdatenativestest
{
namespace
{

// The report sink is a free function with no user data, so the collected texts live here, outside
// the fixture, and have to be cleared before each run.
std::vector<std::string> g_reports;

void CollectReport(const char* text)
{
    g_reports.emplace_back(text);
}

class ResearchUpdateNatives : public ::testing::Test
{
protected:
    ResearchUpdateNatives()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        g_reports.clear();
        SetScriptReportSink(&CollectReport);
        // Two records of one category and one of another: "Barn" is there to give a name that
        // resolves but belongs to the wrong class, as opposed to a name that is not found.
        LoadParTextIntoDatabase(R"(
category type 2
record "Pike0" size 64 @0 0x21 @13 10 @14 5
record "Pike1" size 64 @0 0x21 @13 10 @14 5
category type 5
record "Barn" size 125 @0 0x10111
)");
        player.SetGamePlayer(&side);
    }
    // The report sink and the parameter database are shared by the whole process, so both are put
    // back here; otherwise later tests would see this fixture's records.
    ~ResearchUpdateNatives() override
    {
        SetScriptReportSink(nullptr);
        CParamDatabase::Instance().Empty();
    }

    // Resolves the native by name and argument shape, copies the name into guest memory and passes
    // its address as the second word. With {handle, 0} the native receives {handle, address, 0}.
    // The list must already hold the player word, since the insertion point is one past its start.
    // A failed assertion leaves only this helper, and the calling test goes on.
    void Call(const char* native, const char* shape, std::vector<uint32_t> arguments, const char* name)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptPlayer", native, shape);
        ASSERT_GE(index, 0) << native;
        ASSERT_NE(table.Get(index)->thunk, nullptr) << native;
        const uint32_t address = memory.Allocate(static_cast<uint32_t>(std::strlen(name) + 1));
        ASSERT_TRUE(memory.Write(address, name, static_cast<uint32_t>(std::strlen(name) + 1)));
        arguments.insert(arguments.begin() + 1, address);
        table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
    }
    uint32_t Handle() { return CScriptHandles::Global().HandleOf(&player); }

    CGuestMemory memory{0x02000000};
    CGamePlayer side;
    CPlayer player;
};

} // namespace

TEST_F(ResearchUpdateNatives, GrantAndDisableReachTheSidesStores)
{
    Call("ResearchUpdate", "string", {Handle()}, "Pike1");
    ASSERT_EQ(side.m_aUpdates.GetSize(), 1);
    EXPECT_EQ(side.m_aUpdates[0].researched, FindRecordByName("Pike1"));
    Call("EnableResearchUpdate", "string,int", {Handle(), 0}, "Pike0");
    ASSERT_EQ(side.m_aDisabledUpdates.GetSize(), 1);
    EXPECT_EQ(side.m_aDisabledUpdates[0].researched, FindRecordByName("Pike0"));
    // The line was disabled through "Pike0" and is enabled through "Pike1", yet the list becomes
    // empty, so the entry is not matched by the exact record name.
    Call("EnableResearchUpdate", "string,int", {Handle(), 1}, "Pike1");
    EXPECT_EQ(side.m_aDisabledUpdates.GetSize(), 0);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(ResearchUpdateNatives, AMissingPlayerAnUnknownNameOrANonEquipmentRecordIsReported)
{
    struct Case
    {
        bool withPlayer;
        const char* name;
        const char* report;
    } const cases[] = {
        {false, "Pike0", "(00000000)->ResearchUpdate()"},
        {true, "Nothing", "->ResearchUpdate - bad ID('Nothing')"},
        {true, "Barn", "->ResearchUpdate - bad ID class('Barn')"},
    };
    for (const Case& c : cases)
    {
        g_reports.clear();
        Call("ResearchUpdate", "string", {c.withPlayer ? Handle() : 0u}, c.name);
        ASSERT_EQ(g_reports.size(), 1u) << c.name;
        EXPECT_NE(g_reports[0].find(c.report), std::string::npos) << g_reports[0];
    }
    // A null name: the native's name alone, with the player.
    g_reports.clear();
    // The table is called directly because the helper always supplies an address, while this case
    // needs zero as the name word.
    CNativeTable& table = CNativeTable::Instance();
    std::vector<uint32_t> words{Handle(), 0};
    table.Call({table.Find("ScriptPlayer", "ResearchUpdate", "string"), words.data(), 2, &memory});
    ASSERT_EQ(g_reports.size(), 1u);
    // Position plus length equals the report's size only when the text ends the report, so nothing
    // may follow the empty brackets.
    EXPECT_EQ(g_reports[0].find("->ResearchUpdate()") + std::strlen("->ResearchUpdate()"), g_reports[0].size())
        << g_reports[0];
    EXPECT_EQ(g_reports[0].find("(00000000)"), std::string::npos) << g_reports[0];
    g_reports.clear();
    Call("EnableResearchUpdate", "string,int", {Handle(), 0}, "Barn");
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("->EnableResearchUpdate - bad ID class('Barn')"), std::string::npos);
    // Rejected calls must leave both stores as they were, not merely report.
    EXPECT_EQ(side.m_aUpdates.GetSize(), 0);
    EXPECT_EQ(side.m_aDisabledUpdates.GetSize(), 0);
}

} // namespace researchupdatenativestest
