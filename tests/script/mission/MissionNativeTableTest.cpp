// Every native of the mission class answers through its own function: none is left to the stub.
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace missiontest
{
namespace
{

// A native whose table entry has no thunk counts as a stub; all of them are gathered first, so one
// failure names each.
TEST(MissionNativeTable, NoStubAmongTheNativesOfTheMissionClass)
{
    RegisterScriptClasses();
    BindScriptNatives();
    const CNativeTable& table = CNativeTable::Instance();
    int32_t rows = 0;
    std::vector<std::string> stubs;
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        // An index may have no entry, so the pointer is tested before the class name is read.
        if (entry == nullptr || entry->className != "ScriptMission")
            continue;
        ++rows;
        if (entry->thunk == nullptr)
            stubs.push_back(std::to_string(index) + " " + entry->name + "(" + entry->parameters + ")");
    }
    // The exact count keeps the test from passing emptily: if no entry matched the class name, the
    // stub list would be empty too.
    EXPECT_EQ(rows, 495);
    std::string list;
    for (const std::string& stub : stubs)
        list += "\n  " + stub;
    EXPECT_TRUE(stubs.empty()) << stubs.size() << " stubs:" << list;
}

} // namespace
} // namespace missiontest
