// Reads a world script host's record (class 0x2002) through an object archive from arbitrary bytes, with its
// mission script's module, its players and a world that loads as an empty record: every input must be refused or
// read, never crash. A host read is stepped, told of everything a mission hears, saved again and destroyed.
#include "app/state/GameFlowValues.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/TraceLog.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/mission/CAIW.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"
#include "tests/fuzz/KeepingFactory.h"
#include "world/CW.h"

#include <cstddef>
#include <cstdint>

namespace
{

// A world that saves and loads as an empty record: the host's record names its world but does not carry it.
class FuzzWorld : public CW
{
public:
    int Save(CStream& stream) override { return CSerializable::Save(stream); }
    int Load(CStream& stream) override { return CSerializable::Load(stream); }
};

// Hosts go first (their scripts release modules and players' handles), then players, worlds and modules.
void MakeHostClasses(fuzzsupport::KeepingFactory& factory)
{
    factory.Make<CAIW>(ClassIds::AIW, 0);
    factory.Make<CPlayer>(ClassIds::Player, 1);
    factory.Make<FuzzWorld>(ClassIds::W, 2);
    factory.Make<CCompiledScript>(CCompiledScript::ClassId, 3);
}

void Exercise(CAIW& host, const fuzzsupport::KeepingFactory& factory)
{
    for (uint32_t tick = 1; tick <= 3; ++tick)
    {
        if (CW* world = host.GetWorld())
            world->m_tickCount = tick;
        host.S(0);
    }
    host.AddRevealedPlayers(0x9);
    host.SRFE();
    host.NUC(nullptr);
    host.NBD(nullptr);
    host.NPD(nullptr, nullptr);
    host.NPD2(nullptr, nullptr);
    host.SEET(1, 2);
    host.SEEPITT(1, 0);
    host.SEEC();
    host.SERRC(3);
    host.SCIL();
    for (int32_t n = 0; n < CAIW::CustomEventCount; ++n)
        host.SCE(n, 1, 2, 3, 4);
    host.SENDCP(2);
    host.HasDialogsTexts();
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    {
        CObjectArchive writer;
        writer.SetClassFactory(&factory);
        writer.Attach(new CMemoryStream(&out, &outSize, CStream::ModeWrite));
        writer.WriteObjectRef(&host);
        writer.Close();
    }
    delete[] out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static bool ready = (DiscardTraceLog(), RegisterScriptClasses(), BindScriptNatives(), true);
    (void)ready;
    fuzzsupport::KeepingFactory factory;
    MakeHostClasses(factory);
    // No script stream may stay behind once the host is read. Each reference in the bytes takes at least four of
    // them: the counts are raised before the archive closes, as closing lets go of references their readers did
    // not keep, which must not free what a link still points to.
    const auto whileOpen = [&]
    {
        if (GetScriptStream() != nullptr)
            __builtin_trap();
        factory.HoldOn(static_cast<int32_t>(size / 4) + 4);
    };
    CSerializable* object = fuzzsupport::ReadOneObject(factory, data, size, whileOpen);
    if (auto* host = dynamic_cast<CAIW*>(object))
        Exercise(*host, factory);
    return 0;
}
