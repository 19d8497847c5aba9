// Every native that reports a call on no object does so under its own name.
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/GameObjectNativesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gonbtest
{

namespace
{

std::vector<std::string> g_nameReports;

void CollectNameReport(const char* text)
{
    g_nameReports.emplace_back(text != nullptr ? text : "");
}

// The name a report gives: "...->NAME(...)", "...->NAME - bad object name(...)" and the spellings "NAME-badID",
// "NAME-bad ID", "NAME - bad ID" and "NAME - bad unit ID" of a few, or the array natives' "... in call 'NAME'". Empty
// when the report has none of the forms.
std::string ReportedName(std::string_view report)
{
    constexpr std::string_view InCall = "in call '";
    if (const size_t at = report.find(InCall); at != std::string_view::npos)
    {
        const size_t from = at + InCall.size();
        const size_t end = report.find('\'', from);
        return end != std::string_view::npos ? std::string(report.substr(from, end - from)) : std::string();
    }
    const size_t arrow = report.find(")->");
    if (arrow == std::string_view::npos)
        return {};
    std::string_view name = report.substr(arrow + 3);
    name = name.substr(0, name.find('('));
    // The reason some add to the name: " - bad object name", " - bad unit ID", "-bad ID", "-badID" and the like.
    size_t reason = name.find(" - bad ");
    if (reason == std::string_view::npos)
        reason = name.find("-bad");
    return std::string(name.substr(0, reason));
}

// The one native that reports under another's name: moving saved units tells of an unknown type as the copy does.
std::string NameInReports(const std::string& name)
{
    return name == "MoveSavedUnitsBuffer" ? "CopySavedUnitsBuffer" : name;
}

// The type operations at the head of the classes' lists take a value, not an object.
bool IsTypeOperation(const CNativeEntry& entry)
{
    return entry.name == "Release" || entry.name == "Retain" || entry.name == "SerializeRef" ||
           entry.name == "SerializePlayerRef";
}

} // namespace

TEST(NativeReportNames, TheNameIsReadFromEveryReportForm)
{
    struct Case
    {
        const char* report;
        const char* name;
    };
    for (const Case& c :
         {Case{"\nError in script -> (00000000)->SetHP(5,0)", "SetHP"},
          Case{"\nError in script -> (00000000)->CreateUnit - bad object name('(null)')", "CreateUnit"},
          Case{"\nError in script -> (00000000)->CopySavedUnitsBuffer - bad unit ID(3)", "CopySavedUnitsBuffer"},
          Case{"\nError in script -> (00000000)->CreateDepot-badID(7)", "CreateDepot"},
          Case{"\nError in script -> (00000000)->OrderUnit-bad ID('X')", "OrderUnit"},
          Case{"\nError in script -> (00000000)->ResearchUpdate - bad ID(1)", "ResearchUpdate"},
          Case{"\nError in script -> (00000000)->SetMaxCountLimitForObject-bad object ID('X')",
               "SetMaxCountLimitForObject"},
          Case{"\nError in script -> (00000000)->SetMaxUnitsCountInBuilding - bad building ID('X')",
               "SetMaxUnitsCountInBuilding"},
          Case{"\nError in script -> NULL array in call 'Sort'", "Sort"}, Case{"\nsomething else", ""}})
        EXPECT_EQ(ReportedName(c.report), c.name) << c.report;
}

// Each native of an object called on no object, with zeros for its parameters: whatever it reports names itself.
// The two registrations of AIEnableFeatures share the one name.
TEST_F(UnitNativesGame, ANativeCalledOnNoObjectReportsUnderItsOwnName)
{
    CNativeTable& table = CNativeTable::Instance();
    CGuestMemory memory(0x02000000);
    SetScriptReportSink(&CollectNameReport);
    bool reported = false;
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry& entry = *table.Get(index);
        if (entry.callKind != 0 || IsTypeOperation(entry))
            continue;
        std::vector<uint32_t> words(static_cast<size_t>(entry.arity), 0u);
        g_nameReports.clear();
        table.Call({index, words.data(), static_cast<int32_t>(words.size()), &memory, nullptr});
        for (const std::string& report : g_nameReports)
        {
            reported = true;
            EXPECT_EQ(ReportedName(report), entry.name) << index << " " << entry.Describe() << " reported " << report;
        }
    }
    SetScriptReportSink(nullptr);
    EXPECT_TRUE(reported);
    EXPECT_EQ(table.Get(1666)->name, "AIEnableFeatures");
    EXPECT_EQ(table.Get(1667)->name, "AIEnableFeatures");
}

// The player's natives on a live side, with a type name no record has: those that look the name up report it under
// their own names, in the spellings that add "bad ID" or "bad unit ID".
TEST_F(UnitNativesGame, APlayerNativeGivenAnUnknownTypeReportsUnderItsOwnName)
{
    CNativeTable& table = CNativeTable::Instance();
    CGuestMemory memory(0x02000000);
    const char unknown[] = "NoSuchType";
    const uint32_t text = memory.Allocate(sizeof(unknown));
    ASSERT_NE(text, 0u);
    memory.Write(text, unknown, sizeof(unknown));
    const uint32_t side = CScriptHandles::Global().HandleOf(m_red);
    SetScriptReportSink(&CollectNameReport);
    std::vector<std::string> badIdNames;
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry& entry = *table.Get(index);
        if (entry.className != "ScriptPlayer" || entry.callKind != 0 || IsTypeOperation(entry) ||
            entry.parameters.find("string") == std::string::npos)
            continue;
        std::vector<uint32_t> words = {side};
        for (size_t at = 0; at < entry.parameters.size();)
        {
            const size_t end = std::min(entry.parameters.find(',', at), entry.parameters.size());
            words.push_back(entry.parameters.compare(at, end - at, "string") == 0 ? text : 0u);
            at = end + 1;
        }
        words.resize(static_cast<size_t>(entry.arity), 0u);
        g_nameReports.clear();
        table.Call({index, words.data(), static_cast<int32_t>(words.size()), &memory, nullptr});
        for (const std::string& report : g_nameReports)
        {
            EXPECT_EQ(ReportedName(report), NameInReports(entry.name))
                << index << " " << entry.Describe() << " reported " << report;
            if (report.find("bad ID") != std::string::npos || report.find("badID") != std::string::npos ||
                report.find("bad unit ID") != std::string::npos)
                badIdNames.push_back(entry.name);
        }
    }
    SetScriptReportSink(nullptr);
    EXPECT_FALSE(badIdNames.empty());
}

} // namespace gonbtest
