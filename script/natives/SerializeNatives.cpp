#include "script/natives/SerializeNatives.h"

#include "core/CObjectArchive.h"
#include "objects/ClassIds.h"
#include "players/CPlayer.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptInstance.h"
#include "script/runtime/NativeFunction.h"
#include "script/runtime/ScriptErrorReports.h"

namespace
{

constexpr const char* IntName = "SerializeInt";
constexpr const char* RefName = "SerializeRef";
constexpr const char* PlayerRefName = "SerializePlayerRef";

// The stream of the save or load running command 1 and the variable's current value; false, reported, when there
// is no such stream or the variable cannot be read and written.
bool Begin(const CNativeCall& call, const char* name, CObjectArchive*& stream, uint32_t& value)
{
    const uint32_t variable = call.count >= 1 && call.arguments != nullptr ? call.arguments[0] : 0;
    stream = GetScriptStream();
    if (stream == nullptr || call.memory == nullptr ||
        !call.memory->CanAccess(variable, 4, CGuestMemory::ReadWrite) || !call.memory->Load32(variable, value))
    {
        ReportScriptError(name, nullptr, static_cast<int32_t>(variable));
        return false;
    }
    return true;
}

// Bit 0 of the mode: the stream reads.
bool IsReading(const CObjectArchive& stream)
{
    return (stream.GetFlags() & CStream::ModeRead) != 0;
}

void Store(const CNativeCall& call, uint32_t value)
{
    call.memory->Store32(call.arguments[0], value);
}

// The handle of an object read back, or 0 with the archive failed when it is no object scripts can hold.
CScriptHandleTarget* ReadTarget(CObjectArchive& stream, CSerializable* read, const char* name)
{
    if (read == nullptr)
        return nullptr;
    if (auto* target = dynamic_cast<CScriptHandleTarget*>(read))
        return target;
    ReportScriptError(name, nullptr, 0);
    DiscardRefusedObject(stream, read);
    return nullptr;
}

uint32_t SerializeInt(const CNativeCall& call)
{
    CObjectArchive* stream = nullptr;
    uint32_t value = 0;
    if (!Begin(call, IntName, stream, value))
        return 0;
    if (IsReading(*stream))
    {
        stream->ReadUInt(value);
        Store(call, value);
    }
    else
    {
        stream->WriteUInt(value);
    }
    return 0;
}

uint32_t SerializeRef(const CNativeCall& call)
{
    CObjectArchive* stream = nullptr;
    uint32_t handle = 0;
    if (!Begin(call, RefName, stream, handle))
        return 0;
    CScriptHandles& handles = CScriptHandles::Global();
    if (!IsReading(*stream))
    {
        stream->WriteObjectRef(dynamic_cast<CSerializable*>(handles.Resolve(handle, 0)));
        return 0;
    }
    // The variable gives its reference back before it takes the one the save brings: the object read carries it
    // already, so the ledger counts it without adding one.
    Store(call, 0);
    handles.Release(handle);
    CSerializable* read = nullptr;
    stream->ReadObjectRef(read);
    CScriptHandleTarget* target = ReadTarget(*stream, read, RefName);
    const uint32_t loaded = handles.HandleOf(target);
    if (loaded != 0)
        handles.CountLoaded(loaded);
    Store(call, loaded);
    return 0;
}

uint32_t SerializePlayerRef(const CNativeCall& call)
{
    CObjectArchive* stream = nullptr;
    uint32_t handle = 0;
    if (!Begin(call, PlayerRefName, stream, handle))
        return 0;
    CScriptHandles& handles = CScriptHandles::Global();
    if (!IsReading(*stream))
    {
        stream->WriteObjectRef(handles.ResolveAs<CPlayer>(handle, ClassIds::Player));
        return 0;
    }
    CSerializable* read = nullptr;
    stream->ReadObjectRef(read);
    auto* player = dynamic_cast<CPlayer*>(read);
    if (read != nullptr && player == nullptr)
    {
        ReportScriptError(PlayerRefName, nullptr, 0);
        DiscardRefusedObject(*stream, read);
    }
    Store(call, handles.HandleOf(player));
    return 0;
}

void BindEvery(CNativeTable& table, const char* name, NativeThunk thunk)
{
    for (int32_t index = 0; index < table.GetCount(); ++index)
    {
        const CNativeEntry* entry = table.Get(index);
        if (entry->name == name)
            table.Bind(index, thunk, 1);
    }
}

} // namespace

void BindSerializeNatives(CNativeTable& table)
{
    BindEvery(table, IntName, &SerializeInt);
    BindEvery(table, RefName, &SerializeRef);
    BindEvery(table, PlayerRefName, &SerializePlayerRef);
}
