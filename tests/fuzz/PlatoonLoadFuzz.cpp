// Reads a platoon (class 0x20111) with its script instance, members and kept command through an object archive from
// arbitrary bytes: every input must be refused or read, never crash. A platoon read drops the entries a load leaves
// behind, is turned, sorted, measured, given a command and stepped, then saved again.
#include "ai/CAIPlatoon.h"
#include "app/state/LogicClasses.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "objects/CActive.h"
#include "objects/CClassRegistry.h"
#include "objects/CCommand.h"
#include "objects/ClassIds.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/KeepingFactory.h"
#include "tools/partext/ParText.h"

#include <cstddef>
#include <cstdint>

namespace
{

// The types of the seeds' objects.
constexpr const char* kPlatoonTypes = "category type 5\n"
                                      "record \"Member\" size 92 @0 0x111 @1 \"Dev\\Unit\"\n"
                                      "record \"Platoon\" size 92 @0 0x20111 @1 \"Dev\\Unit\"\n";

// The script of the seeds' platoon: it takes every command.
class CTakingPlatoonScript : public CNativeScript
{
public:
    uint32_t GetScriptKind() const override { return CAIPlatoon::ScriptClass; }
    bool HasCommand(int32_t) const override { return true; }
    int32_t RunCommand(CScriptInstance&, int32_t, const int32_t*, int32_t) override { return 1; }
};

// Platoons go first (they let their members go), then the members and commands, then the modules.
void MakePlatoonClasses(fuzzsupport::KeepingFactory& factory)
{
    factory.Make<CAIPlatoon>(ClassIds::AIPlatoon, 0);
    factory.Make<CActive>(ClassIds::Active, 1);
    factory.Make<CCommand>(ClassIds::Command, 1);
    factory.Make<CCompiledScript>(CCompiledScript::ClassId, 2);
    factory.SetLetGo(
        [](CSerializable* object)
        {
            // A unit's link may name a platoon that does not list it: links are cleared before anything goes.
            if (auto* active = dynamic_cast<CActive*>(object))
            {
                active->SetPlatoon(nullptr, 0);
                active->ReleaseHeld(0);
            }
            if (auto* command = dynamic_cast<CCommand*>(object))
                command->SetTarget(nullptr);
        });
}

void SetUpPlatoons()
{
    static CTakingPlatoonScript taker;
    const uint8_t takerId[16] = {0x50, 0x4C, 0x41, 0x54};
    NativeScripts::Register(CGuid::FromBytes(takerId), &taker);
    DiscardTraceLog();
    RegisterLogicClasses(CClassRegistry::Program());
    RegisterScriptClasses();
    LoadParTextIntoDatabase(kPlatoonTypes);
}

void Exercise(CAIPlatoon& platoon, const fuzzsupport::KeepingFactory& factory)
{
    platoon.DropEmptyEntries();
    platoon.TurnMemberOffsets(64);
    platoon.SetLeader(platoon.GetMemberCount() - 1);
    platoon.SortMembers(1);
    platoon.UpdateMemberOffsets();
    (void)platoon.GetRadius();
    (void)platoon.UpdateShieldFlag();
    (void)platoon.IsAnyMemberMoving();
    auto* move = new CCommand(7);
    platoon.SetCommand(move);
    move->Release();
    platoon.Step(0);
    platoon.EndCommand(1);
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    {
        CObjectArchive writer(new CMemoryStream(&out, &outSize, CStream::ModeWrite));
        writer.SetClassFactory(&factory);
        writer.WriteObjectRef(&platoon);
    }
    delete[] out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    static bool ready = (SetUpPlatoons(), true);
    (void)ready;
    fuzzsupport::KeepingFactory factory;
    MakePlatoonClasses(factory);
    // Each reference in the bytes takes at least four of them. The counts are raised before the archive closes:
    // closing lets go of references their readers did not keep, which must not free what a link still points to.
    CSerializable* object =
        fuzzsupport::ReadOneObject(factory, data, size, [&] { factory.HoldOn(static_cast<int32_t>(size / 4) + 4); });
    if (auto* platoon = dynamic_cast<CAIPlatoon*>(object))
        Exercise(*platoon, factory);
    return 0;
}
