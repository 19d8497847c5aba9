// Compiled modules come from data folders, archives and saved games: any bytes must read or be refused without
// harm, a module that reads must write back to the same body, and a module the loader accepts must run every
// entry without harm to the host.
//
// Input that starts with the module magic is a module file: read, written back, then loaded (checked, mapped,
// bound, relocated). Any other input is an object archive holding a module record, as a saved game does. Every
// state, command and event of a loaded module is called with a budget of 10,000 instructions; every native is a
// stub.
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CStream.h"
#include "core/TraceLog.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CCompiledScriptBody.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptBridge.h"
#include "script/runtime/CScriptSandbox.h"
#include "script/runtime/ScriptClasses.h"
#include "script/runtime/ScriptNativeCount.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

constexpr uint64_t Budget = 10000;

class ModuleFactory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        return classId == CCompiledScript::ClassId ? new CCompiledScript() : nullptr;
    }
    bool IsRegistered(uint32_t classId) const override { return classId == CCompiledScript::ClassId; }
    void ReleaseObject(CSerializable* object) const override { static_cast<CCompiledScript*>(object)->Release(); }
};

int ReadFrom(uint8_t* block, int32_t length, CCompiledScriptBody& body)
{
    CMemoryStream stream(&block, &length, CStream::ModeRead);
    return body.ReadBody(stream);
}

void CheckRoundTrip(const CCompiledScriptBody& body)
{
    body.Validate(kScriptNativeCount);
    uint8_t* written = nullptr;
    int32_t writtenSize = 0;
    {
        CMemoryStream stream(&written, &writtenSize, CStream::ModeWrite);
        body.WriteBody(stream);
        stream.Close();
    }
    CCompiledScriptBody again;
    if (ReadFrom(written, writtenSize, again) != 1 || !(again == body))
        __builtin_trap();
    delete[] written;
}

// Calls every entry with a data area of the module's size and four further words.
void RunEntries(CCompiledScript& module)
{
    static CScriptBridge bridge(CScriptSandbox::Program().Cpu(), CNativeTable::Instance(), Budget);
    CGuestMemory& memory = CScriptSandbox::Program().Memory();
    const uint32_t data = memory.Allocate(static_cast<uint32_t>(std::max(module.GetDataSize(), 8)));
    if (data == 0)
        return;
    auto call = [&](uint32_t entry)
    {
        if (entry != 0)
            bridge.Call(entry, data, 1, 2, 3, 4);
    };
    for (int32_t i = 0; i < module.GetStates().GetSize(); ++i)
        call(module.GetStateEntry(i));
    for (int32_t i = 0; i < module.GetCommands().GetSize(); ++i)
        call(module.GetCommandEntry(i));
    for (int32_t i = 0; i < module.GetEvents().GetSize(); ++i)
        call(module.GetEventEntry(i));
    memory.Free(data);
}

void LoadFile(uint8_t* block, int32_t length)
{
    CCompiledScriptBody body;
    if (ReadFrom(block, length, body) == 0)
        return;
    CheckRoundTrip(body);
    CMemoryStream stream(&block, &length, CStream::ModeRead);
    if (CCompiledScript* module = CCompiledScript::ReadModule(stream))
    {
        RunEntries(*module);
        module->Release();
    }
}

void LoadArchive(uint8_t* block, int32_t length)
{
    static ModuleFactory factory;
    CSerializable* object = nullptr;
    {
        CObjectArchive archive(new CMemoryStream(&block, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        archive.ReadObjectRef(object);
    }
    if (auto* module = static_cast<CCompiledScript*>(object))
    {
        RunEntries(*module);
        // The count is the one saved, for holders that do not exist here.
        delete module;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (DiscardTraceLog(), RegisterScriptClasses(), true);
    (void)ready;
    int32_t length = static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size);
    uint8_t* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));
    const uint32_t magic = CCompiledScriptBody::kMagic;
    if (length >= 4 && std::memcmp(block, &magic, 4) == 0)
        LoadFile(block, length);
    else
        LoadArchive(block, length);
    delete[] block;
    return 0;
}
