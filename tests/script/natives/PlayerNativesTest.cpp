/*
 * Exercises the AddResearch native of ScriptPlayer the way a script reaches it: looked up in the
 * native table by class, name and parameter list, then called with a handle and a string address
 * in guest memory. The fixture ties a script player to a side, so a call on the player's handle
 * shows up in that side's research store. Script errors arrive through the report sink in a list
 * shared by the tests, which the constructor clears.
 */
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

namespace
{

std::vector<std::string> g_playerReports;

void CollectPlayerReport(const char* text)
{
    g_playerReports.emplace_back(text);
}

// Research "Plough" (race 0, for everyone), then "Mill" that needs it; a side of race 1 played through a script's
// player, and names written into guest memory.
class PlayerNatives : public ::testing::Test
{
protected:
    PlayerNatives()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        g_playerReports.clear();
        SetScriptReportSink(&CollectPlayerReport);
        LoadParTextIntoDatabase(R"(
research grow 0
entry "Plough" race 0
entry "Mill" race 0 prereq "Plough"
)");
        side.m_race = 1;
        side.GetResearchStore().Init(&side, 1);
        player.SetGamePlayer(&side);
    }
    ~PlayerNatives() override
    {
        // The sink and the database are global and outlive the fixture, so both are reset for the
        // next test.
        SetScriptReportSink(nullptr);
        CParamDatabase::Instance().Empty();
    }

    uint32_t Text(const char* text)
    {
        // The extra byte holds the terminating zero: "Plough" takes 7 bytes.
        const uint32_t address = memory.Allocate(static_cast<uint32_t>(std::strlen(text) + 1));
        EXPECT_TRUE(memory.Write(address, text, static_cast<uint32_t>(std::strlen(text) + 1)));
        return address;
    }
    void AddResearch(uint32_t handle, const char* name)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptPlayer", "AddResearch", "string");
        ASSERT_GE(index, 0);
        ASSERT_NE(table.Get(index)->thunk, nullptr);
        // The player's handle goes first although the signature names only the string, hence two
        // arguments; a null name becomes address 0.
        const uint32_t arguments[] = {handle, name != nullptr ? Text(name) : 0};
        table.Call({index, arguments, 2, &memory});
    }

    CGuestMemory memory{0x02000000};
    CGamePlayer side;
    CPlayer player;
};

TEST_F(PlayerNatives, AddResearchCompletesTheNamedEntryForThePlayersSide)
{
    const uint32_t handle = CScriptHandles::Global().HandleOf(&player);
    AddResearch(handle, "Plough");
    AddResearch(handle, "Unknown"); // no such entry: nothing
    const CSortedIntArray& completed = side.GetResearchStore().GetCompleted();
    ASSERT_EQ(completed.GetSize(), 1);
    EXPECT_EQ(completed[0], FindResearchByName("Plough"));
    // Completing "Plough" meets the only prerequisite of "Mill", so a found index (0 or more) is
    // expected.
    EXPECT_GE(side.GetResearchStore().GetAvailable().Find(FindResearchByName("Mill")), 0);
    EXPECT_TRUE(g_playerReports.empty());
}

TEST_F(PlayerNatives, AddResearchWithoutAPlayerOrSideIsAScriptError)
{
    CPlayer sideless;
    AddResearch(0, "Plough");
    AddResearch(CScriptHandles::Global().HandleOf(&sideless), "Plough");
    EXPECT_EQ(side.GetResearchStore().GetCompleted().GetSize(), 0);
    ASSERT_EQ(g_playerReports.size(), 2u);
    EXPECT_EQ(g_playerReports[0], "\nError in script -> (00000000)->AddResearch('Plough')");
    // The second handle is assigned at run time, so only the text after it is compared.
    EXPECT_NE(g_playerReports[1].find("->AddResearch('Plough')"), std::string::npos);
}

} // namespace
