/*
 * Keeps a table of C++ script modules by id and supplies the default behaviour of their handlers.
 * Registration wraps the handlers in a CCompiledScript, so that callers can hold a native module
 * as they would a compiled one. The table's own reference keeps a module alive until it is
 * unregistered or replaced.
 */
#include "script/runtime/CNativeScript.h"

#include "core/CObjectArchive.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptInstance.h"

#include <array>
#include <map>

namespace
{
// Native modules by id; each entry holds one reference to its module. The table lives as long as the program: a
// module still registered at its end stays reachable, like the handlers it points to.
std::map<std::array<uint8_t, 16>, CCompiledScript*>& NativeTable()
{
    static auto* table = new std::map<std::array<uint8_t, 16>, CCompiledScript*>();
    return *table;
}
} // namespace

// The default answer of 0 becomes the sleep counter.
int32_t CNativeScript::RunState(CScriptInstance&, int32_t)
{
    return 0;
}

int32_t CNativeScript::RunCommand(CScriptInstance&, int32_t, const int32_t*, int32_t)
{
    return 0;
}

int32_t CNativeScript::RunEvent(CScriptInstance&, int32_t, const int32_t*, int32_t)
{
    return 0;
}

// No length is stored with the bytes, so the data must be read back with the same data size it was
// written with.
bool CNativeScript::Serialize(CScriptInstance& instance, CObjectArchive& archive)
{
    uint8_t* data = instance.GetHostData();
    const int32_t size = instance.GetModule()->GetDataSize();
    if ((archive.GetFlags() & CStream::ModeRead) != 0)
        archive.read(data, size);
    else
        archive.write(data, size);
    return archive.IsGood();
}

void NativeScripts::Register(const CGuid& id, CNativeScript* script)
{
    // Comes before the checks, so registering null handlers simply removes what the id had.
    Unregister(id);
    if (script == nullptr || !id.IsSet())
        return;
    auto* module = new CCompiledScript();
    module->SetNative(id, script, true);
    // The reference from creation passes to the table, hence no AddRef here.
    NativeTable()[id.ToBytes()] = module;
}

void NativeScripts::Unregister(const CGuid& id)
{
    auto found = NativeTable().find(id.ToBytes());
    if (found == NativeTable().end())
        return;
    CCompiledScript* module = found->second;
    // The entry is erased before the release, so the table never points to a destroyed module.
    // Holders of other references keep theirs.
    NativeTable().erase(found);
    module->Release();
}

CCompiledScript* NativeScripts::Get(const CGuid& id)
{
    auto found = NativeTable().find(id.ToBytes());
    if (found == NativeTable().end())
        return nullptr;
    // This reference belongs to the caller, who must release it.
    found->second->AddRef();
    return found->second;
}

// Takes no reference, so the pointer is good for as long as the registrant keeps the handlers
// alive.
CNativeScript* NativeScripts::Find(const CGuid& id)
{
    auto found = NativeTable().find(id.ToBytes());
    return found != NativeTable().end() ? found->second->GetNative() : nullptr;
}
