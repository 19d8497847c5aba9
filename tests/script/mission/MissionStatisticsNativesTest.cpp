// The statistics natives of the mission: the tabs and columns a mission builds for its end, the sort order, the
// user data and the statistics window's delay and picture; and the table's checks of every index it is given.
#include "app/state/GameFlowValues.h"
#include "app/state/LevelTransfer.h"
#include "app/state/StatisticsWindowSettings.h"
#include "tests/script/mission/MissionNativesFixture.h"
#include "ui/services/CStatisticsTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace missiontest
{
namespace
{

// The natives write to the table inside LevelTransfer(), which outlives a single test. The fixture
// therefore clears it before and after, so that the tab indexes a test expects start at 0.
class MissionStatistics : public MissionNatives
{
protected:
    MissionStatistics() { LevelTransfer().table.Clear(); }
    ~MissionStatistics() override { LevelTransfer().table.Clear(); }

    // Reads the object the natives write to, so a test checks what was stored and not only what a
    // native answered.
    static const CStatisticsTable& Table() { return LevelTransfer().table; }
    // The native answers an unsigned word. The cast turns a refusal, Word(-1), back into -1, so
    // callers can compare it with an index. A key of 0 is a null text.
    int32_t AddTab(uint32_t key, int32_t kind, int32_t value = 0)
    {
        return static_cast<int32_t>(
            Call("StatisticAddTab", "string,int,int", {hostHandle, key, Word(kind), Word(value)}));
    }
    int32_t AddValueColumn(int32_t tab, uint32_t key, int32_t value)
    {
        return static_cast<int32_t>(
            Call("StatisticAddColumn_1", "int,string,int", {hostHandle, Word(tab), key, Word(value)}));
    }
};

TEST_F(MissionStatistics, TabsAndTheThreeColumnFormsStoreWhatTheScriptGives)
{
    ASSERT_NE(host, nullptr);
    Call("StatisticReset", "", {hostHandle});
    // After a reset there is no tab 0.
    EXPECT_EQ(AddValueColumn(0, Text("translateGold"), 5), -1);

    // Kind 0 with a null key takes the summary's title; an own key wins; kinds past 4 have no default title.
    EXPECT_EQ(AddTab(0, 0, 7), 0);
    // The order of these four adds matters: the index answered is the number of tabs before the
    // add, and tab 1 receives the columns further down.
    EXPECT_EQ(AddTab(Text("translateMyTab"), 1), 1);
    EXPECT_EQ(AddTab(0, 5), 2);
    // Kind 4 is the last kind with a default title and kind 5, added just before, is the first
    // without one, so the pair checks both sides of the limit.
    EXPECT_EQ(AddTab(0, 4), 3);
    ASSERT_EQ(Table().GetTabCount(), 4);
    EXPECT_TRUE(Table().GetTab(0)->title == u"translateStatisticsTabSummary");
    EXPECT_EQ(Table().GetTab(0)->value, 7);
    // No argument of the native sets the world index; a new tab has 0 here.
    EXPECT_EQ(Table().GetTab(0)->worldIndex, 0);
    EXPECT_TRUE(Table().GetTab(1)->title == u"translateMyTab");
    EXPECT_TRUE(Table().GetTab(2)->title.IsEmpty());
    EXPECT_TRUE(Table().GetTab(3)->title == u"translateStatisticsTabBuildings");

    // One call per row with the column it must leave behind. A form without a title or value is
    // expected to store an empty text or 0.
    struct Column
    {
        const char* what;
        uint32_t result;
        int32_t kind;
        std::u16string title;
        // Number slots a form does not fill hold -1. The value form is the exception, with 0 in
        // the third slot. The titled forms start at the second slot, so 6 and 7 are stored as {-1,
        // 6, 7, -1}.
        std::array<int32_t, 4> numbers;
        int32_t value;
    };
    // The natives run while this array is being built. Braced initialisers are evaluated from left
    // to right, so row i creates column i of tab 1; moving a row changes the results expected
    // after it.
    const Column columns[] = {
        {"value",
         Call("StatisticAddColumn_1", "int,string,int", {hostHandle, 1, Text("translateGold"), 40}),
         0,
         u"translateGold",
         {-1, -1, 0, -1},
         40},
        {"three numbers",
         Call("StatisticAddColumn_2", "int,int,int,int", {hostHandle, 1, 2, 3, 4}),
         1,
         u"",
         {2, 3, 4, -1},
         0},
        {"four numbers",
         Call("StatisticAddColumn_3", "int,int,int,int,int", {hostHandle, 1, 2, 3, 4, 5}),
         1,
         u"",
         {2, 3, 4, 5},
         0},
        {"titled",
         Call("StatisticAddColumn_4", "int,string,int,int", {hostHandle, 1, Text("translateWood"), 6, 7}),
         1,
         u"translateWood",
         {-1, 6, 7, -1},
         0},
        {"titled, null key",
         Call("StatisticAddColumn_5", "int,string,int,int,int", {hostHandle, 1, 0, 6, 7, 8}),
         1,
         u"",
         {-1, 6, 7, 8},
         0},
    };
    for (size_t i = 0; i < std::size(columns); ++i)
    {
        const Column& c = columns[i];
        EXPECT_EQ(c.result, i) << c.what;
        // The pointer must be asserted, not just expected, because the checks below read through
        // it.
        const CStatisticsTabColumn* column = Table().GetColumn(1, static_cast<int32_t>(i));
        ASSERT_NE(column, nullptr) << c.what;
        EXPECT_EQ(column->kind, c.kind) << c.what;
        EXPECT_TRUE(column->title == CWStr(c.title.c_str())) << c.what;
        EXPECT_EQ(column->numbers, c.numbers) << c.what;
        EXPECT_EQ(column->value, c.value) << c.what;
    }
    // Every form refuses a tab outside the tabs and adds nothing.
    for (const int32_t tab : {-1, 4, 0x7FFFFFFF})
    {
        // Four tabs exist, so 4 is the first index past the end. The other two values try a
        // negative index and the largest signed one.
        EXPECT_EQ(AddValueColumn(tab, 0, 1), -1) << tab;
        EXPECT_EQ(Call("StatisticAddColumn_3", "int,int,int,int,int", {hostHandle, Word(tab), 1, 2, 3, 4}), Word(-1));
        EXPECT_EQ(Call("StatisticAddColumn_4", "int,string,int,int", {hostHandle, Word(tab), 0, 1, 2}), Word(-1));
    }
    // Five rows made five columns, so the refused calls did not fall back to tab 1.
    EXPECT_EQ(Table().GetTab(1)->columns.size(), 5u);
    // A bad tab is answered with -1 only; it does not produce a script error report.
    EXPECT_TRUE(NativeReports().empty());

    Call("StatisticReset", "", {hostHandle});
    EXPECT_EQ(Table().GetTabCount(), 0);
    EXPECT_EQ(AddTab(0, 2), 0);
    // Two tabs may have the same kind and the same default title; the second add makes a new tab
    // and does not find the first.
    EXPECT_EQ(AddTab(0, 2), 1);
}

TEST_F(MissionStatistics, SortOrderAndUserDataTakeOnlyIndexesOfTheTable)
{
    ASSERT_EQ(AddTab(0, 0), 0);
    ASSERT_EQ(AddValueColumn(0, 0, 1), 0);
    ASSERT_EQ(AddValueColumn(0, 0, 2), 1);
    auto sort = [&](int32_t tab, int32_t column, int32_t order)
    {
        Call("StatisticSetSortOrder", "int,int,int", {hostHandle, Word(tab), Word(column), Word(order)});
    };
    sort(0, 1, 0);
    EXPECT_EQ(Table().GetSortTab(), 0);
    EXPECT_EQ(Table().GetSortColumn(), 1);
    // A valid order stores the flag it was given, here 0, while the cleared state below has flag
    // 1. That difference shows a cleared order apart from a stored one.
    EXPECT_EQ(Table().GetSortFlag(), 0);
    // A bad column or tab clears an earlier valid order.
    for (const auto& [tab, column] : {std::pair{0, 2}, std::pair{0, -1}, std::pair{1, 0}, std::pair{-1, 0}})
    {
        // Sets a valid order again before each bad one. Otherwise the pairs after the first would
        // start from an already cleared order and prove nothing.
        sort(0, 1, 0);
        sort(tab, column, 0);
        EXPECT_EQ(Table().GetSortTab(), -1) << tab << "," << column;
        EXPECT_EQ(Table().GetSortColumn(), -1) << tab << "," << column;
        EXPECT_EQ(Table().GetSortFlag(), 1) << tab << "," << column;
    }

    struct Case
    {
        int32_t tab;
        int32_t column;
        int32_t slot;
        bool stored;
    };
    // Tab 0 has columns 0 and 1, and a column has user data slots 0 to 15. The refused rows lie
    // one step outside these ranges.
    const Case cases[] = {{0, 1, 15, true}, {0, 0, 0, true},   {1, 0, 0, false},  {-1, 0, 0, false},
                          {0, 2, 0, false}, {0, -1, 0, false}, {0, 0, 16, false}, {0, 0, -1, false}};
    int32_t value = 100;
    for (const Case& c : cases)
    {
        // The values run from 101 to 108, a different one per case, so finding the value in either
        // column can only mean that this very call stored it.
        ++value;
        Call("StatisticSetUserData", "int,int,int,int",
             {hostHandle, Word(c.tab), Word(c.column), Word(c.slot), Word(value)});
        bool found = false;
        for (int32_t column = 0; column < 2; ++column)
        {
            // Searches both columns in full and not just the slot named, so a refused index that
            // was clamped or wrapped to another slot would be noticed too.
            for (int32_t slot : Table().GetColumn(0, column)->userData)
                found = found || slot == value;
        }
        EXPECT_EQ(found, c.stored) << c.tab << "," << c.column << "," << c.slot;
    }
    // 101 belongs to the first case. It is still in place after the refused calls.
    EXPECT_EQ(Table().GetColumn(0, 1)->userData[15], 101);
}

TEST_F(MissionStatistics, TabsAndColumnsStopAtTheirCap)
{
    // Kind 9 has no default title, so the loop tests nothing but the count.
    for (int32_t i = 0; i < CStatisticsTable::MaxTabs; ++i)
        ASSERT_EQ(AddTab(0, 9), i);
    EXPECT_EQ(AddTab(0, 9), -1);
    EXPECT_EQ(Table().GetTabCount(), CStatisticsTable::MaxTabs);
    // Tab 255 exists only because the loop above filled the table; the column cap is tried on that
    // high index.
    for (int32_t i = 0; i < CStatisticsTable::MaxColumnsPerTab; ++i)
        ASSERT_EQ(AddValueColumn(255, 0, i), i);
    EXPECT_EQ(AddValueColumn(255, 0, 1), -1);
    // The cap counts columns of whatever form: a tab filled by the value form refuses the
    // three-number form as well.
    EXPECT_EQ(Call("StatisticAddColumn_2", "int,int,int,int", {hostHandle, 255, 1, 2, 3}), Word(-1));
    EXPECT_EQ(Table().GetTab(255)->columns.size(), static_cast<size_t>(CStatisticsTable::MaxColumnsPerTab));
}

TEST_F(MissionStatistics, TheWindowSettingsHoldUntilTheNextGameStarts)
{
    Call("SetStatisticShowDelay", "int", {hostHandle, 90});
    Call("SetStatisticBitmap", "string", {hostHandle, Text("Statistics\\Victory.tga")});
    EXPECT_EQ(GetStatisticsWindowSettings().showDelay, 90);
    EXPECT_STREQ(GetStatisticsWindowSettings().bitmapName.c_str(), "Statistics\\Victory.tga");
    // A null name clears the picture.
    Call("SetStatisticBitmap", "string", {hostHandle, 0});
    EXPECT_TRUE(GetStatisticsWindowSettings().bitmapName.IsEmpty());
    // The null name has just emptied the picture, so a new one is set to give the reset something
    // to clear. The delay is still 90 from above.
    Call("SetStatisticBitmap", "string", {hostHandle, Text("Other")});
    ResetGameFlowValues();
    EXPECT_EQ(GetStatisticsWindowSettings().showDelay, 0);
    EXPECT_TRUE(GetStatisticsWindowSettings().bitmapName.IsEmpty());
}

TEST_F(MissionStatistics, WithoutAHostEachReportsItsNameAndAnswersMinusOne)
{
    // Tab 0 is made while a host is given. The column calls below name that tab, so their -1 comes
    // from the missing host and not from a bad index.
    ASSERT_EQ(AddTab(0, 0), 0);
    struct Case
    {
        const char* name;
        const char* parameters;
        // The first word is the host's handle, 0 for none; the rest follow the parameter line.
        std::vector<uint32_t> arguments;
        // Natives that answer an index give -1 without a host, the others 0.
        uint32_t result;
    };
    const Case cases[] = {
        {"StatisticReset", "", {0}, 0},
        {"StatisticAddTab", "string,int,int", {0, 0, 0, 0}, Word(-1)},
        {"StatisticAddColumn_1", "int,string,int", {0, 0, 0, 0}, Word(-1)},
        {"StatisticAddColumn_2", "int,int,int,int", {0, 0, 0, 0, 0}, Word(-1)},
        {"StatisticAddColumn_3", "int,int,int,int,int", {0, 0, 0, 0, 0, 0}, Word(-1)},
        {"StatisticAddColumn_4", "int,string,int,int", {0, 0, 0, 0, 0}, Word(-1)},
        {"StatisticAddColumn_5", "int,string,int,int,int", {0, 0, 0, 0, 0, 0}, Word(-1)},
        {"StatisticSetUserData", "int,int,int,int", {0, 0, 0, 0, 0}, 0},
        {"StatisticSetSortOrder", "int,int,int", {0, 0, 0, 0}, 0},
        {"SetStatisticShowDelay", "int", {0, 5}, 0},
        {"SetStatisticBitmap", "string", {0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        NativeReports().clear();
        EXPECT_EQ(Call(c.name, c.parameters, c.arguments), c.result) << c.name;
        ASSERT_EQ(NativeReports().size(), 1u) << c.name;
        // The missing host appears in the report as a handle of eight zeros.
        EXPECT_EQ(NativeReports()[0], std::string("\nError in script -> (00000000)->") + c.name + "()");
    }
    // The table kept its tab and nothing else.
    EXPECT_EQ(Table().GetTabCount(), 1);
    EXPECT_TRUE(Table().GetTab(0)->columns.empty());
    // The row for the delay passed 5, so 0 shows that the call without a host stored nothing.
    EXPECT_EQ(GetStatisticsWindowSettings().showDelay, 0);
}

} // namespace
} // namespace missiontest
