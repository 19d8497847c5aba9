// The round trip of the game-object native that looks for a target to help with (FindTargetOfNearbyUnits): a script
// command calls it on a unit of a small game, against the native called from C++ and the unit's search called
// directly, in the same run. Three units of one side fight one enemy; every unit's script names that enemy.
#include "app/state/CGame.h"
#include "app/state/LogicClasses.h"
#include "core/CGuid.h"
#include "objects/CClassRegistry.h"
#include "objects/CParamDatabase.h"
#include "objects/ObjectCreation.h"
#include "objects/units/CMoveable.h"
#include "players/CGamePlayer.h"
#include "players/CPlayer.h"
#include "script/natives/DefaultUnitScript.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/support/DefaultTerrain.h"
#include "tests/support/FakeMeshes.h"
#include "tests/support/ModuleFromText.h"
#include "tools/partext/ParText.h"
#include "world/CW.h"
#include "world/CellLayers.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace
{

using AssistClock = std::chrono::steady_clock;

// The records refer to each other by name, "Soldier" to "Poses" and "Bow" to "Arrow", and "Long"
// must stay equal to the name of the mesh registered in MeasureAssistNative. PlaceSoldier looks up
// "Soldier" and "Bow" by these spellings.
constexpr const char* kAssistTypes = R"(
category type 5
record "Soldier" size 135 @0 0x300111 @1 "Long" @23 100 @40 10 @60 10 @93 2 @99 1 1 1 1 1 1 @109 "Poses"
record "Poses" size 260 @19 1 @20 1
record "Bow" size 64 @0 0x121 @1 "Long" @38 6 @48 40 @52 "Arrow" @56 2 @57 1 @58 10
record "Arrow" size 59 @0 0x10411 @1 "Long" @33 3 @34 64 @38 20
)";

// Command 2 asks the unit it is given for a target to help with (any type, any weapon, in view, 20 cells).
const char* const kAssistModule = R"(datasize 12
code
           ret 4
assist:    push 20
           push 0
           push 0
           push 0
           mov eax, [esp+24]
           push eax
           call native ScriptGameObject.FindTargetOfNearbyUnits(int,int,int,int)
           ret 8
command 2 assist
)";

// One id ties three places together: the script is registered under it, each soldier attaches its
// script by it, and the teardown unregisters it. The bytes not listed are zero.
const uint8_t kAssistScriptId[16] = {0x41, 0x53, 0x53, 0x54};

// Every unit's answer to event 9: the enemy.
class CEnemyScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return 1; }
    bool HasCommand(int32_t) const override { return false; }
    bool HasEvent(int32_t event) const override { return event == 9; }
    // The event number is not checked here, since HasEvent accepts 9 alone. One instance answers
    // for all four soldiers, so they all name the same enemy.
    int32_t RunEvent(CScriptInstance&, int32_t, const int32_t*, int32_t) override { return enemy; }
    // A script handle, not a pointer. It stays 0 until MeasureAssistNative stores the placed
    // enemy's handle, which must happen before the first timed call.
    int32_t enemy = 0;
};

// Puts one armed soldier on the map at cell (x, y). The caller owns the returned reference and
// must give it up with Release; null means that no CMoveable came out of the "Soldier" record. A
// bow that cannot be created is skipped, and the soldier is returned without it.
CMoveable* PlaceSoldier(CPlayer* owner, int32_t x, int32_t y)
{
    auto* unit = dynamic_cast<CMoveable*>(CreateGameObject(FindRecordByName("Soldier"), owner, 1, 0));
    if (unit == nullptr)
        return nullptr;
    unit->CreatePos(x, y, 0, 0, 0, 0);
    unit->SetSeenMask(0xFFFF);
    // Goes by id to the script that MeasureAssistNative registers before it places any unit.
    unit->AttachScriptById(CGuid::FromBytes(kAssistScriptId));
    if (CGeneric* bow = CreateObjectOfType(FindRecordByName("Bow")))
    {
        unit->AddEquipment(bow, 0);
        // Gives up the reference held since creation; from here on the bow belongs to the unit's
        // equipment.
        bow->Release();
    }
    return unit;
}

// Registers a human side whose mask is the single bit of its number (side 0 gets 1, side 1 gets 2)
// and returns its first player. The side is not deleted here; RemoveGamePlayers clears the sides
// at the end of the measurement.
CPlayer* AddSide(int32_t number)
{
    auto* side = new CGamePlayer();
    side->Init(1u << number, number, 0, CGamePlayer::ControlHuman, 0, 0, nullptr);
    AddGamePlayer(side);
    return side->GetPlayer(0);
}

// Times 20 runs of the given number of calls and returns the fastest run's average per call.
// Interruptions only lengthen a run, so the minimum is the steadiest figure. A run of 5,000 calls
// that takes 1 ms counts as 200 ns. The work is executed calls * 20 times in total, which matters
// to any counter inside it.
template <class Work>
[[gnu::noinline]] double AssistNanoseconds(int32_t calls, Work work)
{
    double best = 1e30;
    for (int run = 0; run < 20; ++run)
    {
        const AssistClock::time_point start = AssistClock::now();
        for (int32_t i = 0; i < calls; ++i)
            work(i);
        best = std::min(best, std::chrono::duration<double, std::nano>(AssistClock::now() - start).count() / calls);
    }
    return best;
}

} // namespace

void MeasureAssistNative()
{
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    BindScriptNatives();
    RegisterDefaultUnitScripts();
    if (!LoadParTextIntoDatabase(kAssistTypes))
    {
        std::printf("bench_script: the unit types of the assist measurement do not load\n");
        return;
    }
    // Declared before the units are made, so it outlives them: they are released further down, and
    // this goes when the function returns.
    testsupport::FakeMeshes meshes;
    CMeshInfo mesh;
    mesh.m_name = "Long";
    mesh.m_animLengths[0] = 40;
    mesh.m_animLengths[1] = mesh.m_animLengths[2] = mesh.m_animLengths[3] = 1;
    meshes.Register(mesh);
    // Static, because its address is handed to the script registry, so the object must not vanish
    // with a stack frame.
    static CEnemyScript script;
    NativeScripts::Register(CGuid::FromBytes(kAssistScriptId), &script);
    ResetCellLayersForTests();
    auto* world = new CW();
    testsupport::CreateEmptyWorld(*world, 64, 64, 0, 0);
    AddWorld(world, 0);
    CGame::SetCurrentWorld(world);
    CPlayer* red = AddSide(0);
    CPlayer* blue = AddSide(1);
    // The order matters below: index 0 is the asker, 1 and 2 are its helpers, and 3 is the enemy.
    // The enemy stands 4 cells across and 1 down from the asker, well within the 20 cells
    // searched.
    std::vector<CMoveable*> units = {PlaceSoldier(red, 10, 10), PlaceSoldier(red, 12, 10), PlaceSoldier(red, 10, 12),
                                     PlaceSoldier(blue, 14, 11)};
    CCompiledScript* module = testsupport::ModuleFromText(kAssistModule);
    if (module != nullptr && std::all_of(units.begin(), units.end(), [](CMoveable* u) { return u != nullptr; }))
    {
        CMoveable* asker = units[0];
        CMoveable* enemy = units[3];
        enemy->SetHitPoints(100);
        // Scripts pass objects as 32-bit handles, so both units are turned into handles once,
        // outside the timed loops.
        script.enemy = static_cast<int32_t>(CScriptHandles::Global().HandleOf(enemy));
        const auto handle = static_cast<int32_t>(CScriptHandles::Global().HandleOf(asker));
        CScriptInstance* instance = CScriptInstance::Create(module, nullptr);
        constexpr int32_t Calls = 5000;
        int32_t found = 0;
        // Counts the calls that return a target. With 20 runs of 5,000 calls the count can reach
        // 100,000, the total printed beside it; a lower number shows that some searches came back
        // empty.
        const double roundTrip =
            AssistNanoseconds(Calls, [&](int32_t) { found += instance->CallCommand1(2, handle) != 0 ? 1 : 0; });
        // Looked up once beforehand, so the native's timing covers the call and not the search by
        // name and signature.
        const int32_t index =
            CNativeTable::Instance().Find("ScriptGameObject", "FindTargetOfNearbyUnits", "int,int,int,int");
        const double native = AssistNanoseconds(Calls,
                                                [&](int32_t)
                                                {
                                                    // The same five words that the script pushes, in
                                                    // reverse order of pushing: the handle goes last
                                                    // onto the stack and so comes first here.
                                                    uint32_t words[5] = {static_cast<uint32_t>(handle), 0, 0, 0, 20};
                                                    CNativeTable::Instance().Call({index, words, 5, nullptr});
                                                });
        // The pointer itself is volatile, so each store must take place and the compiler cannot
        // drop the result of the search.
        CGeneric* volatile escaped = nullptr;
        const double direct =
            AssistNanoseconds(Calls, [&](int32_t) { escaped = asker->FindTargetToAssist(0, 0, 0, 20, -1, 0, 0); });
        std::printf(
            "FindTargetToAssist round trip (script -> native -> the side's other units' scripts asked): %.1f ns (the "
            "native called from C++ %.1f ns, the unit's search called directly %.1f ns); found %d of %d\n",
            roundTrip, native, direct, found, Calls * 20);
        (void)escaped;
        // The instance was created from the module, so it goes before the module is released.
        CScriptInstance::Destroy(instance);
    }
    // Stands outside the block above because the module may have loaded even though a soldier is
    // missing.
    if (module != nullptr)
        CCompiledScript::Release(module);
    // The units leave the map and are released while their world and players still exist; both are
    // torn down afterwards. Entries that failed to be placed are null and are skipped.
    for (CMoveable* unit : units)
    {
        if (unit != nullptr)
        {
            unit->UnregisterNet(0);
            unit->ReleaseHeld(0);
            // Comes last of the three, since the unit may be gone once this reference is dropped.
            unit->Release();
        }
    }
    DestroyWorlds(nullptr, 0);
    RemoveGamePlayers(nullptr);
    ResetCellLayersForTests();
    NativeScripts::Unregister(CGuid::FromBytes(kAssistScriptId));
    UnregisterDefaultUnitScripts();
}
