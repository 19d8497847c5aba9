// Runs the natives of the mission class, and those of a script's player that count, hand over and create objects or
// keep its money, diplomacy, identity and script data, from an assembled module: the input chooses each native (two
// bytes, little-endian: below 0xF000 over the mission class's 495 rows, from 0xF000 over the player natives found by
// name that are bound) and each of its argument words (one byte for the kind, then what the kind needs): an
// integer, a pointer into the module's data area (valid), any address (wild), the world's host, the handle of a host
// that is gone (stale), the handle of a side (foreign) or null. A player native's object is the side's player unless
// its first byte says otherwise. The input's first bytes fill the data area, so texts are whatever they hold; the
// database names a unit "U", a role-playing unit "H" (the side's character), buildings "B" and "S" (a construction
// site) and items "E". Every call must answer or do nothing, never crash or hang.
#include "app/state/CGame.h"
#include "app/state/LevelTransfer.h"
#include "app/state/LogicClasses.h"
#include "app/state/StatisticsWindowSettings.h"
#include "core/TraceLog.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/FuzzByteReader.h"
#include "tests/fuzz/FuzzGameWorld.h"
#include "tests/support/FakeMeshes.h"
#include "tests/support/ModuleFromText.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
// Row words from here on choose a player native.
constexpr int32_t kFirstPlayerWord = 0xF000;

constexpr const char* kTypes = R"(
category type 5
record "U" size 135 @0 0x300111 @1 "Long" @23 100 @51 1 @99 1 1 1 1 1 1 @109 "Poses"
record "H" size 181 @0 0x4300111 @1 "Long" @23 100 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1
record "E" size 64 @0 0x21 @1 "Long" @24 0 @25 1
category type 6
record "B" size 125 @0 0x10111 @1 "Long" @23 100 @92 1 @94 0x4010
record "S" size 125 @0 0x10111 @1 "Long" @23 100 @92 7 @94 0x4010
)";

// The player natives by name: the registrations of every native of these names that is bound (a name not bound yet
// is left out).
constexpr std::string_view kPlayerNativeNames[] = {
    // Counting, handing over and creating objects.
    "GetNumberOfBuildings", "GetNumberOfUnits", "GetUnit", "GiveAllUnitsTo", "GiveAllBuildingsTo", "GiveTo",
    "CreateUnit", "CreateRPGCharacter", "CreateBuilding",
    // Money, diplomacy, identity and script data.
    "AddMoney", "SetMoney", "GetMoney", "SetMaxMoney", "GetMaxMoney", "SetEnemy", "SetNeutral", "SetAlly", "IsEnemy",
    "IsNeutral", "IsAlly", "GetIFF", "GetAllianceIFF", "GetAllyIFF", "GetEnemyIFF", "GetNeutralIFF", "GetNumber",
    "GetName", "SetName", "GetRace", "GetSideColor", "SetSideColor", "IsComputerPlayer", "IsHumanPlayer",
    "CopyResearch", "IsResearchInvented", "EnableCommand", "IsCommandEnabled", "IsCommandDisabled",
    "AddToIgnoreNotifyAttackUnit", "EnableGiveMoney", "EnableGiveUnits", "IsGiveMoneyEnabled",
    "IsGiveUnitsEnabled", "EnableStatistics", "IsEnabledStatistics", "SetStatisticBitmap",
    "GetBuildRange", "SetBuildRange", "SetScriptData", "GetScriptData", "SetScriptUnit", "GetScriptUnit",
};

std::vector<int32_t>& PlayerNatives()
{
    static std::vector<int32_t> indices;
    return indices;
}

testsupport::FakeMeshes* g_meshes = nullptr;

void SetUp()
{
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    RegisterDefaultUnitScripts();
    BindScriptNatives();
    LoadParTextIntoDatabase(kTypes);
    g_meshes = new testsupport::FakeMeshes();
    CMeshInfo mesh;
    mesh.m_name = "Long";
    mesh.m_animLengths[0] = 40;
    for (int32_t channel = 1; channel < 4; ++channel)
        mesh.m_animLengths[channel] = 1;
    g_meshes->Register(mesh);
    const CNativeTable& table = CNativeTable::Instance();
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        if (entry->className != "ScriptPlayer" || entry->thunk == nullptr)
            continue;
        for (std::string_view name : kPlayerNativeNames)
        {
            if (entry->name == name)
                PlayerNatives().push_back(index);
        }
    }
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
        const int32_t choice = low | reader.Byte() << 8;
        const std::vector<int32_t>& players = PlayerNatives();
        const bool player = choice >= kFirstPlayerWord && !players.empty();
        const int32_t index = player ? players[static_cast<size_t>(choice - kFirstPlayerWord) % players.size()]
                                     : IndexOfRow(choice % kRows);
        const CNativeEntry* entry = table.Get(index);
        if (entry == nullptr || entry->className != (player ? "ScriptPlayer" : "ScriptMission"))
            continue;
        // Pushed last first, so the native finds them in order.
        std::vector<std::string> words;
        for (int32_t i = 0; i < entry->arity; ++i)
        {
            if (player && i == 0 && reader.Byte() % 4 != 0)
                words.push_back("    push " + std::to_string(handles.foreign) + "\n");
            else
                words.push_back(PushArgument(reader, handles));
        }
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
    side->m_rpgData.InitFromType(FindRecordByName("H"));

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
