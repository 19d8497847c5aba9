// Runs the natives of the mission class from an assembled module: the input chooses each native (two bytes,
// little-endian, over the class's 495 rows) and each of its argument words (one byte for the kind, then what the
// kind needs): an integer, a pointer into the module's data area (valid), any address (wild), the world's host,
// the handle of a host that is gone (stale), the handle of a side (foreign) or null. The input's first bytes fill
// the data area, so texts are whatever they hold. Every call must answer or do nothing, never crash or hang.
#include "app/state/CGame.h"
#include "app/state/LevelTransfer.h"
#include "app/state/LogicClasses.h"
#include "app/state/StatisticsWindowSettings.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/FuzzByteReader.h"
#include "tests/fuzz/FuzzGameWorld.h"
#include "tests/support/ModuleFromText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int32_t kRows = 495;
constexpr int32_t kLastBuilderRow = 493;
constexpr int32_t kFirstIndex = 2211;
constexpr int32_t kLastRowIndex = 2478;
constexpr int32_t kMaxCalls = 48;
constexpr int32_t kDataSize = 512;
constexpr int32_t kDataWords = 16;

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    BindScriptNatives();
}

int32_t IndexOfRow(int32_t row)
{
    return row <= kLastBuilderRow ? kFirstIndex - row : kLastRowIndex;
}

using CReader = fuzzsupport::CByteReader;

struct SHandles
{
    uint32_t host = 0;
    uint32_t stale = 0;
    uint32_t foreign = 0;
};

// One argument word as the module pushes it; ebx holds the data area.
std::string PushArgument(CReader& reader, const SHandles& handles)
{
    switch (reader.Byte() % 7)
    {
        case 0:
            return "    push " + std::to_string(reader.Word()) + "\n";
        case 1:
            return "    lea eax, [ebx+" + std::to_string(reader.Byte() % kDataSize) + "]\n    push eax\n";
        case 2:
            return "    push " + std::to_string(reader.Word()) + "\n";
        case 3:
            return "    push " + std::to_string(handles.host) + "\n";
        case 4:
            return "    push " + std::to_string(handles.stale) + "\n";
        case 5:
            return "    push " + std::to_string(handles.foreign) + "\n";
        default:
            return "    push 0\n";
    }
}

// The module's command 3: the data area filled from the input, then the calls.
std::string ModuleText(CReader& reader, const SHandles& handles)
{
    std::string text =
        "datasize " + std::to_string(kDataSize) + "\ncode\n    nop\nrun: push ebx\n    mov ebx, [esp+8]\n";
    for (int32_t i = 0; i < kDataWords; ++i)
        text += "    mov dword [ebx+" + std::to_string(4 * i) + "], " + std::to_string(reader.Word()) + "\n";
    CNativeTable& table = CNativeTable::Instance();
    for (int32_t call = 0; call < kMaxCalls && !reader.AtEnd(); ++call)
    {
        const int32_t low = reader.Byte();
        const int32_t row = (low | reader.Byte() << 8) % kRows;
        const int32_t index = IndexOfRow(row);
        const CNativeEntry* entry = table.Get(index);
        if (entry == nullptr || entry->className != "ScriptMission")
            continue;
        // Pushed last first, so the native finds them in order.
        std::vector<std::string> words;
        for (int32_t i = 0; i < entry->arity; ++i)
            words.push_back(PushArgument(reader, handles));
        for (auto word = words.rbegin(); word != words.rend(); ++word)
            text += *word;
        text += "    call native " + std::to_string(index) + "\n";
    }
    text += "    pop ebx\n    mov eax, 0\n    ret 4\ncommand 3 run\n";
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 12))
        return 0;
    static bool ready = (SetUp(), true);
    (void)ready;
    ResetCellLayersForTests();
    CW* world = fuzzsupport::AddEmptyCurrentWorld();
    CGamePlayer* side = fuzzsupport::AddHumanSide();

    SHandles handles;
    CScriptHandles& table = CScriptHandles::Global();
    if (world->m_script == nullptr)
        world->m_script = new CAIW(world);
    handles.host = table.HandleOf(world->m_script);
    handles.foreign = table.HandleOf(side->GetPlayer(0));
    {
        CAIW* gone = new CAIW(world);
        handles.stale = table.HandleOf(gone);
        gone->Release();
    }

    CReader reader(data, size);
    const std::string text = ModuleText(reader, handles);
    if (CCompiledScript* module = testsupport::ModuleFromText(text))
    {
        if (CScriptInstance* instance = CScriptInstance::Create(module, world->m_script))
        {
            instance->CallCommand0(3);
            CScriptInstance::Destroy(instance);
        }
        CCompiledScript::Release(module);
    }

    // What the natives leave in the process for the statistics window goes with the input.
    LevelTransfer().table.Clear();
    ResetStatisticsWindowSettings();
    DestroyWorlds(nullptr, 0);
    RemoveGamePlayers(nullptr);
    ResetCellLayersForTests();
    return 0;
}
