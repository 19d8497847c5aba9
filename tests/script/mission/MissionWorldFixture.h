#pragma once

#include "app/state/GameFlowValues.h"
#include "objects/CGeneric.h"
#include "objects/ClassIds.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CGuestMemory.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/ScriptReports.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/support/GuestNativeCalls.h"
#include "tests/support/TraceCapture.h"
#include "world/CW.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace missiontest
{

inline std::vector<std::string>& WorldReports()
{
    static std::vector<std::string> reports;
    return reports;
}

inline void CollectWorldReport(const char* text)
{
    WorldReports().emplace_back(text);
}

// A world of 64 x 64 cells (slot 0, made current) on the default terrain, with the types of a database text, whose
// mission host the script natives are called on: their reports and network trace channel 5 are kept, texts go into
// guest memory.
class MissionWorld : public ObjectFixture
{
protected:
    explicit MissionWorld(const char* types) : m_types(types) {}

    void SetUp() override
    {
        ObjectFixture::SetUp();
        partest::LoadText(m_types);
        BindScriptNatives();
        WorldReports().clear();
        SetScriptReportSink(&CollectWorldReport);
        world = AddWorld(0);
        host = CScriptHandles::Global().HandleOf(world->m_script);
        g_nGameTick = 0;
    }
    void TearDown() override
    {
        SetScriptReportSink(nullptr);
        WorldReports().clear();
        ObjectFixture::TearDown();
    }

    // The guest address of a text (0 for null).
    uint32_t Text(const char* text) { return testsupport::GuestText(memory, text); }
    // Calls an occurrence of a mission native by name and parameter list with its argument words, the host first.
    uint32_t Mission(const char* name, const char* parameters, std::vector<uint32_t> arguments, int32_t occurrence = 0)
    {
        const int32_t index = testsupport::NativeIndex("ScriptMission", name, parameters, occurrence);
        EXPECT_NE(CNativeTable::Instance().Get(index)->thunk, nullptr) << name;
        return testsupport::CallNativeAt(memory, index, std::move(arguments));
    }
    // A report line as the natives write it, with the host's handle.
    std::string Report(const std::string& call) const
    {
        char handle[16];
        std::snprintf(handle, sizeof handle, "%08X", host);
        return "\nError in script -> (" + std::string(handle) + ")->" + call;
    }
    static std::vector<std::string>& Reports() { return WorldReports(); }
    static uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
    static CGeneric* Object(uint32_t handle)
    {
        return CScriptHandles::Global().ResolveAs<CGeneric>(handle, ClassIds::Generic);
    }

    CW* world = nullptr;
    uint32_t host = 0;
    CGuestMemory memory{0x02000000};
    testsupport::TraceChannelOn channel{5};
    testsupport::TraceCapture trace;

private:
    const char* m_types;
};

} // namespace missiontest
