// Saved games, also a peer's, carry script instances: a module, a sleep counter and whatever the script's command 1
// writes through the serialise natives. Any bytes must load or be refused without harm to the host and without a
// leak.
//
// The input is an object archive read as up to eight instance records in a row. Objects the records name are
// modules, players and holders (counted objects scripts hold: a number, then an instance of its own inside the
// record, so loads nest). Every instance loaded is stepped and has its commands and events called, then destroyed. The
// harness owns the players and holders: what the records' counts leave alive is deleted at the end.
#include "core/CClassFactory.h"
#include "core/CMemoryStream.h"
#include "core/CObjectArchive.h"
#include "core/CRefObject.h"
#include "core/TraceLog.h"
#include "players/CPlayer.h"
#include "script/natives/ScriptNatives.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CScriptHandleTarget.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/ScriptClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{

constexpr int32_t MaxRecords = 8;
constexpr uint32_t HolderClassId = 0x7F0001;

std::set<CRefObject*>& Owned()
{
    static std::set<CRefObject*> owned;
    return owned;
}

class FuzzHolder : public CRefObject, public CScriptHandleTarget
{
public:
    FuzzHolder() { Owned().insert(this); }
    ~FuzzHolder() override
    {
        CScriptInstance::Destroy(m_instance);
        Owned().erase(this);
    }
    uint32_t GetClassId() const override { return HolderClassId; }
    uint32_t GetScriptClassId() const override { return HolderClassId; }
    void AddScriptReference() override { AddRef(); }
    void ReleaseScriptReference() override { Release(); }
    int Load(CStream& stream) override
    {
        CRefObject::Load(stream);
        int32_t value = 0;
        stream.ReadInt(value);
        return CScriptInstance::LoadInstance(static_cast<CObjectArchive&>(stream), m_instance, this);
    }

private:
    CScriptInstance* m_instance = nullptr;
};

class FuzzPlayer : public CPlayer
{
public:
    FuzzPlayer() { Owned().insert(this); }
    ~FuzzPlayer() override { Owned().erase(this); }
};

class Factory : public CClassFactory
{
public:
    CSerializable* CreateObject(uint32_t classId) const override
    {
        if (classId == CCompiledScript::ClassId)
            return new CCompiledScript();
        if (classId == HolderClassId)
            return new FuzzHolder();
        if (classId == PlayerClassId())
            return new FuzzPlayer();
        return nullptr;
    }
    bool IsRegistered(uint32_t classId) const override
    {
        return classId == CCompiledScript::ClassId || classId == HolderClassId || classId == PlayerClassId();
    }
    void ReleaseObject(CSerializable* object) const override
    {
        if (auto* module = dynamic_cast<CCompiledScript*>(object))
            module->Release();
        else
            static_cast<CRefObject*>(object)->Release();
    }

private:
    static uint32_t PlayerClassId()
    {
        static const uint32_t id = CPlayer().GetClassId();
        return id;
    }
};

void Exercise(CScriptInstance& instance)
{
    for (int32_t step = 0; step < 3; ++step)
        instance.Step();
    for (int32_t number = 0; number < 6; ++number)
    {
        instance.CallCommand2(number, 1, 2);
        instance.CallEvent3(number, 1, 2, 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (DiscardTraceLog(), RegisterScriptClasses(), BindScriptNatives(), true);
    (void)ready;
    static Factory factory;
    int32_t length = static_cast<int32_t>(size > 1 << 20 ? 1 << 20 : size);
    uint8_t* block = new uint8_t[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(block, data, static_cast<size_t>(length));

    std::vector<CScriptInstance*> loaded;
    {
        CObjectArchive archive(new CMemoryStream(&block, &length, CStream::ModeRead));
        archive.SetClassFactory(&factory);
        for (int32_t record = 0; record < MaxRecords; ++record)
        {
            CScriptInstance* instance = nullptr;
            if (CScriptInstance::LoadInstance(archive, instance, nullptr) == 0)
                break;
            if (instance != nullptr)
                loaded.push_back(instance);
        }
        if (GetScriptStream() != nullptr)
            __builtin_trap();
    }
    for (CScriptInstance* instance : loaded)
        Exercise(*instance);
    for (CScriptInstance* instance : loaded)
        CScriptInstance::Destroy(instance);
    while (!Owned().empty())
        delete *Owned().begin();
    delete[] block;
    return 0;
}
