#pragma once

#include "app/state/GameFlowValues.h"
#include "core/NetTraceLog.h"
#include "objects/CGeneric.h"
#include "script/mission/CAIW.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptReports.h"
#include "tests/script/natives/ScriptInstanceFixture.h"
#include "tests/state/GameFixture.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace missiontest
{

using Log = std::vector<int32_t>;

// Entry numbers a probe module logs for what is not an event.
inline constexpr int32_t StepEntry = 99;
inline constexpr int32_t CommandEntryBase = 200;

// One handler of the probe module: appends its number and each of its arguments to the log in the data area and
// answers `result`.
inline std::string ProbeHandler(const std::string& label, int32_t logged, int32_t arguments, int32_t result)
{
    std::string text = label + ": mov eax, [esp+4]\n    mov ecx, [eax+8]\n";
    text += "    mov dword [eax+ecx*4+12], " + std::to_string(logged) + "\n    inc ecx\n";
    for (int32_t i = 0; i < arguments; ++i)
    {
        text += "    mov edx, [esp+" + std::to_string(8 + 4 * i) + "]\n";
        text += "    mov [eax+ecx*4+12], edx\n    inc ecx\n";
    }
    text += "    mov [eax+8], ecx\n    mov eax, " + std::to_string(result) + "\n";
    text += "    ret " + std::to_string(4 * (arguments + 1)) + "\n";
    return text;
}

// A mission module that logs every event it hears with its arguments (word 2 of the data area counts the log's
// words, the log starts at word 3), logs 99 for each step of state 0 and 200 + n for commands 2 and 8. Event n
// answers 100 + n. Command 1 saves the count and the first log word.
inline std::string ProbeModuleText()
{
    struct Event
    {
        int32_t number;
        int32_t arguments;
    };
    const Event events[] = {{0, 0},  {1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},
                            {13, 3}, {14, 1}, {15, 1}, {16, 1}, {17, 1}, {18, 2}, {19, 0}, {20, 0},
                            {21, 1}, {22, 2}, {23, 0}, {24, 0}, {25, 1}, {27, 1}, {28, 2}, {29, 4},
                            {30, 4}, {31, 4}, {32, 4}, {33, 4}, {34, 4}, {35, 4}, {36, 4}, {37, 4},
                            {38, 2}};
    std::string text = "datasize 4112\ncode\n    nop\n";
    text += ProbeHandler("s0", StepEntry, 0, 0);
    text += ProbeHandler("c2", CommandEntryBase + 2, 0, 0);
    text += ProbeHandler("c8", CommandEntryBase + 8, 0, 0);
    text += "c1: mov eax, [esp+4]\n    lea ecx, [eax+8]\n    push ecx\n"
            "    call native ScriptRoot.SerializeInt(int)\n"
            "    mov eax, [esp+4]\n    lea ecx, [eax+12]\n    push ecx\n"
            "    call native ScriptRoot.SerializeInt(int)\n    ret 4\n";
    for (const Event& event : events)
        text += ProbeHandler("e" + std::to_string(event.number), event.number, event.arguments, 100 + event.number);
    text += "state 0 s0\ncommand 1 c1\ncommand 2 c2\ncommand 8 c8\n";
    for (const Event& event : events)
        text += "event " + std::to_string(event.number) + " e" + std::to_string(event.number) + "\n";
    return text;
}

// The words the probe module logged.
inline std::vector<int32_t> ProbeLog(const CScriptInstance* script)
{
    std::vector<int32_t> words;
    if (script == nullptr)
        return words;
    const uint8_t* data = script->GetHostData();
    int32_t count = 0;
    std::memcpy(&count, data + 8, 4);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t word = 0;
        std::memcpy(&word, data + 12 + 4 * i, 4);
        words.push_back(word);
    }
    return words;
}

inline void ClearProbeLog(CScriptInstance* script)
{
    std::memset(script->GetHostData() + 8, 0, 4);
}

// Calls a native of a script class by name and parameter list; the object's handle (or 0) comes first among the
// arguments.
inline uint32_t CallNative(const char* className, const char* name, const char* parameters,
                           std::vector<uint32_t> arguments)
{
    CNativeTable& table = CNativeTable::Instance();
    const int32_t index = table.Find(className, name, parameters);
    EXPECT_GE(index, 0) << name << "(" << parameters << ")";
    return table.Call({index, arguments.data(), static_cast<int32_t>(arguments.size()), nullptr});
}

// Collects the natives' script error reports while it lives.
class ScriptReportCollector
{
public:
    ScriptReportCollector()
    {
        Reports().clear();
        SetScriptReportSink(&Collect);
    }
    ~ScriptReportCollector()
    {
        SetScriptReportSink(nullptr);
        Reports().clear();
    }
    ScriptReportCollector(const ScriptReportCollector&) = delete;
    ScriptReportCollector& operator=(const ScriptReportCollector&) = delete;

    // The reports so far, emptied.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(Reports());
        return taken;
    }

private:
    static std::vector<std::string>& Reports()
    {
        static std::vector<std::string> reports;
        return reports;
    }
    static void Collect(const char* text) { Reports().emplace_back(text); }
};

// A plain game object at a map position.
class CPlaced : public CGeneric
{
public:
    CPlaced(int16_t x, int16_t y, int16_t z) { m_ptLoc = CShort3(x, y, z); }
};

inline int32_t Handle(CScriptHandleTarget* object)
{
    return static_cast<int32_t>(CScriptHandles::Global().HandleOf(object));
}

// The game module with one world (slot 0, "W0"), the probe module built, network trace channel 5 written offline
// and captured, and the game tick at 0.
class MissionHost : public GameFixture
{
protected:
    MissionHost()
    {
        AddWorlds(1);
        world = CGame::GetWorld(0);
        module = scripttest::BuildModule(ProbeModuleText());
        SetNetTraceSwitch(5, 1);
        SetNetTraceOffline(1);
        g_nGameTick = 0;
    }
    ~MissionHost() override
    {
        SetNetTraceOffline(0);
        SetNetTraceSwitch(5, 0);
        g_nGameTick = 0;
        g_bTalkReplay = 0;
        CCompiledScript::Release(module);
    }

    // A host of the world with a fresh probe instance; its creation event is already logged.
    CAIW* NewHost()
    {
        CScriptInstance* script = CScriptInstance::Create(module, nullptr);
        EXPECT_NE(script, nullptr);
        return new CAIW(world, script);
    }
    std::vector<std::string> Lines() const { return trace.Channel(5); }
    // The world gets a probe host in place of its own.
    CAIW* GiveProbeHost(CW* target)
    {
        CAIW* previous = target->m_script;
        CScriptInstance* script = CScriptInstance::Create(module, nullptr);
        target->m_script = new CAIW(target, script);
        if (previous != nullptr)
            previous->Release();
        return target->m_script;
    }

    CW* world = nullptr;
    CCompiledScript* module = nullptr;
    testsupport::TraceCapture trace;
};

} // namespace missiontest
