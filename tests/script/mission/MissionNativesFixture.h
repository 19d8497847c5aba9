#pragma once

#include "core/CStr.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/mission/MissionHostFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace missiontest
{

// The script error lines of the running test.
inline std::vector<std::string>& NativeReports()
{
    static std::vector<std::string> reports;
    return reports;
}

inline void CollectNativeReport(const char* text)
{
    NativeReports().emplace_back(text);
}

// The mission host fixture with every native bound, the script error lines collected and a guest memory for text
// arguments and answers. The world's own host is the host the natives are called on.
class MissionNatives : public MissionHost
{
protected:
    MissionNatives()
    {
        RegisterScriptClasses();
        BindScriptNatives();
        NativeReports().clear();
        SetScriptReportSink(&CollectNativeReport);
        host = world->m_script;
        hostHandle = static_cast<uint32_t>(Handle(host));
    }
    ~MissionNatives() override
    {
        SetScriptReportSink(nullptr);
        NativeReports().clear();
    }

    // Calls occurrence `occurrence` of a ScriptMission native with the argument words (the host first).
    uint32_t Call(const char* name, const char* parameters, std::vector<uint32_t> arguments, int32_t occurrence = 0)
    {
        CNativeTable& table = CNativeTable::Instance();
        const int32_t index = table.Find("ScriptMission", name, parameters, occurrence);
        EXPECT_GE(index, 0) << name << "(" << parameters << ")";
        if (index < 0)
            return 0;
        return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), &memory});
    }
    // A zero-terminated narrow text in guest memory.
    uint32_t Text(const std::string& text)
    {
        const uint32_t address = memory.Allocate(static_cast<uint32_t>(text.size() + 1));
        EXPECT_NE(address, 0u);
        EXPECT_TRUE(memory.Write(address, text.c_str(), static_cast<uint32_t>(text.size() + 1)));
        return address;
    }
    std::string GuestText(uint32_t address) const
    {
        const std::optional<CStr> text = memory.ReadNarrow(address);
        return text ? std::string(text->c_str()) : std::string("<null>");
    }
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

    CGuestMemory memory{0x02000000};
    CAIW* host = nullptr;
    uint32_t hostHandle = 0;
};

} // namespace missiontest
