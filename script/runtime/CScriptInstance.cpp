/*
 * Keeps one script module running for one engine object, with its state in a sandbox block that
 * script code and host both read and write. Steps, commands and events branch here: a native
 * module's handler is called directly, compiled code goes through CallWords to the program's one
 * bridge, where a failed run marks the instance. EnterCall and LeaveCall bracket those calls, so
 * an instance destroyed from inside one is freed only when the outermost ends. Saving and loading
 * share Serialize, which puts the archive on a program-wide stream stack while compiled command 1
 * runs.
 */
#include "script/runtime/CScriptInstance.h"

#include "core/CObjectArchive.h"
#include "core/Format.h"
#include "core/GuidText.h"
#include "core/TraceLog.h"
#include "script/runtime/CCompiledScript.h"
#include "script/runtime/CNativeScript.h"
#include "script/runtime/CScriptHandles.h"
#include "script/runtime/CScriptSandbox.h"
#include "script/runtime/CX86Cpu.h"
#include "script/runtime/ScriptReports.h"
#include "script/runtime/X86Fault.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<CObjectArchive*>& StreamStack()
{
    static std::vector<CObjectArchive*> stack;
    return stack;
}

// Pops the stream however the call in between ends.
class StreamScope
{
public:
    explicit StreamScope(CObjectArchive& archive) { PushScriptStream(&archive); }
    ~StreamScope() { PopScriptStream(); }
    StreamScope(const StreamScope&) = delete;
    StreamScope& operator=(const StreamScope&) = delete;
};

// A record that cannot be read fails the archive, so that nothing read after it resolves.
int32_t Refuse(CObjectArchive& archive, const char* why)
{
    TraceLog("Saved script instance refused: %s\n", why);
    archive.SetState(CStream::StateNotAllowed);
    // 0 is LoadInstance's failure answer, so its callers return this result directly.
    return 0;
}

// Counts a call into the module's code while it runs, so that a reload meanwhile keeps the code it replaces.
class RunningCall
{
public:
    explicit RunningCall(CCompiledScript& module) : m_module(module) { m_module.EnterCode(); }
    ~RunningCall() { m_module.LeaveCode(); }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;

private:
    // Not counted here: in steps, commands and events the instance's own reference keeps the
    // module alive, and LeaveCall can give that back only after this scope has ended.
    CCompiledScript& m_module;
};

// Why a call stopped, as the instance's report names it.
std::string DescribeStopCause(const X86RunResult& stop)
{
    switch (stop.stop)
    {
        case X86Stop::Budget:
            return "instruction budget exhausted";
        case X86Stop::Native:
            return StrFormat("native %u could not be called", stop.native).c_str();
        // MarkFaulted asks only after the bridge reported a failure, so Returned here still means
        // a call that did not succeed.
        case X86Stop::Returned:
            return "call refused";
        case X86Stop::Fault:
            break;
    }
    std::string cause = X86FaultName(stop.fault);
    // Only these three faults print stop.address: an address of 16 adds " at 0x00000010".
    if (stop.fault == X86Fault::ReadAccess || stop.fault == X86Fault::WriteAccess ||
        stop.fault == X86Fault::StackOverflow)
        cause += StrFormat(" at 0x%08X", stop.address).c_str();
    return cause;
}

} // namespace

void DiscardRefusedObject(CObjectArchive& archive, CSerializable* object)
{
    const bool created = archive.LastReadDefinedObject();
    archive.SetState(CStream::StateNotAllowed);
    if (object == nullptr || !created)
        return;
    // A module read just now carries the count of its saved holders, none of which will take it.
    if (auto* module = dynamic_cast<CCompiledScript*>(object))
    {
        // Claims a counted reference as LoadInstance does, so that the Release after it has one to
        // give back.
        module->TakeLoadedReference();
        module->Release();
        return;
    }
    archive.ReleaseReadObject(object);
}

CObjectArchive* GetScriptStream()
{
    return StreamStack().empty() ? nullptr : StreamStack().back();
}

void PushScriptStream(CObjectArchive* archive)
{
    StreamStack().push_back(archive);
}

void PopScriptStream()
{
    // A pop without a matching push is ignored, because pop_back on an empty vector is undefined.
    if (!StreamStack().empty())
        StreamStack().pop_back();
}

// Adds no reference itself: Create has already added the one that Free gives back.
CScriptInstance::CScriptInstance(CCompiledScript* module, uint32_t block, uint8_t* host)
    : m_module(module), m_block(block), m_host(host)
{
}

CScriptInstance* CScriptInstance::Create(CCompiledScript* module, CScriptHandleTarget* object)
{
    if (module == nullptr)
        return nullptr;
    CGuestMemory& memory = CScriptSandbox::Program().Memory();
    // Allocated before the module's AddRef, so a full sandbox leaves nothing to undo. A data size
    // of 40 takes 52 bytes, with the data area at block + 12.
    const uint32_t block = memory.Allocate(HeaderSize + static_cast<uint32_t>(module->GetDataSize()));
    if (block == 0)
    {
        TraceLog("Script instance of %s not created: the script sandbox is full\n", module->GetFileName().c_str());
        return nullptr;
    }
    module->AddRef();
    auto* instance = new CScriptInstance(module, block, memory.Host() + block);
    // Only words 0, 2 and 4 are written: state 0 and no sleep rely on the block arriving zeroed.
    instance->SetWord(0, static_cast<int32_t>(CScriptHandles::Global().HandleOf(object)));
    instance->SetWord(2, static_cast<int32_t>(module->GetCodeBase()));
    instance->SetWord(4, InitialWord1);
    return instance;
}

void CScriptInstance::Destroy(CScriptInstance* instance)
{
    if (instance == nullptr || instance->m_destroyPending)
        return;
    // Must come before the pending mark is set, because CallNumber answers 0 without running
    // anything once it is. On a faulted compiled instance command 0 does not run either.
    instance->CallCommand0(CommandUninit);
    // Command 0 has counted itself out again by now, so what is left are outer calls: an event
    // whose native destroys the instance leaves 1 here.
    if (instance->m_nRunning > 0)
    {
        // Still inside its own call: its code and data stay until that call has returned.
        instance->m_destroyPending = true;
        return;
    }
    Free(instance);
}

void CScriptInstance::Free(CScriptInstance* instance)
{
    CCompiledScript::Release(instance->m_module);
    CScriptSandbox::Program().Memory().Free(instance->m_block);
    // Last, because both lines above read the instance's fields.
    delete instance;
}

void CScriptInstance::LeaveCall()
{
    // An event that calls a command on the same instance counts 1, 2, 1, 0, and only the 0 can
    // free. Callers therefore keep their answer in a local and touch no member afterwards.
    if (--m_nRunning == 0 && m_destroyPending)
        Free(this);
}

// The index counts 4-byte words from the start of the block, so word 3 is byte 12, the first word
// of the data area. Each read goes to sandbox memory, so a state number the script has just
// changed is seen at once.
int32_t CScriptInstance::Word(int32_t index) const
{
    int32_t value = 0;
    std::memcpy(&value, m_host + 4 * index, sizeof(value));
    return value;
}

void CScriptInstance::SetWord(int32_t index, int32_t value)
{
    std::memcpy(m_host + 4 * index, &value, sizeof(value));
}

void CScriptInstance::SetObject(CScriptHandleTarget* object)
{
    SetWord(0, static_cast<int32_t>(CScriptHandles::Global().HandleOf(object)));
}

CScriptHandleTarget* CScriptInstance::GetObject() const
{
    // A mask of 0 accepts an object of any class, so only the handle's liveness is tested.
    return CScriptHandles::Global().Resolve(static_cast<uint32_t>(Word(0)), 0);
}

int32_t CScriptInstance::Step()
{
    const int32_t sleep = Word(1);
    // Tested before the fault mark, so a marked instance still counts down. A counter of 3 answers
    // 2, 1 and 0 on three steps, and the fourth runs the state function.
    if (sleep > 0)
    {
        SetWord(1, sleep - 1);
        return sleep - 1;
    }
    if (m_faulted || m_destroyPending)
        return 0;
    if (CNativeScript* native = m_module->GetNative())
    {
        EnterCall();
        // Despite the local's name, the answer goes into the sleep counter; the state number in
        // word 3 is left to the handler.
        const int32_t nextState = native->RunState(*this, GetState());
        SetWord(1, nextState);
        LeaveCall();
        return nextState;
    }
    const uint32_t entry = m_module->GetStateEntry(GetState());
    if (entry == 0)
        return 0;
    EnterCall();
    const int32_t next = CallEntry(entry);
    // Stored before LeaveCall, which may free the block. It replaces any sleep set while the
    // function ran, and a faulted run stores 0.
    SetWord(1, next);
    LeaveCall();
    return next;
}

void CScriptInstance::SetWord1(int32_t value)
{
    SetWord(4, value);
}

void CScriptInstance::SetScriptSleep(int32_t count)
{
    SetWord(1, count);
}

uint32_t CScriptInstance::CommandEntry(int32_t command) const
{
    return m_module->GetCommandEntry(command);
}

bool CScriptInstance::IsNative() const
{
    return m_module->GetNative() != nullptr;
}

bool CScriptInstance::HasCommand(int32_t command) const
{
    return m_module->HasCommandEntry(command);
}

bool CScriptInstance::HasEvent(int32_t event) const
{
    if (const CNativeScript* native = m_module->GetNative())
        return native->HasEvent(event);
    return m_module->GetEventEntry(event) != 0;
}

// Inline and defined only in this file, so the header's CallEntry template, which calls it, can be
// instantiated only here.
[[gnu::always_inline]] inline int32_t CScriptInstance::CallWords(uint32_t entry, const uint32_t* words, int32_t count)
{
    CScriptBridge& bridge = CScriptSandbox::Program().Bridge();
    RunningCall running(*m_module);
    const uint32_t result = bridge.CallWords(entry, std::span<const uint32_t>(words, static_cast<size_t>(count)));
    // The bridge is shared by all instances, so the outcome is read before another call can run;
    // MarkFaulted then takes the details from the same bridge.
    if (bridge.LastCallFailed())
    {
        MarkFaulted(entry);
        return 0;
    }
    return static_cast<int32_t>(result);
}

int32_t CScriptInstance::CallNumber(bool event, int32_t number, uint32_t* words, int32_t count)
{
    if (m_destroyPending)
        return 0;
    if (CNativeScript* native = m_module->GetNative())
    {
        // CallEvent2(7, 5, 9) arrives as words {0, 5, 9} with count 3: a native handler gets {5,
        // 9} and 2, compiled code gets {data area, 5, 9}.
        const auto* arguments = reinterpret_cast<const int32_t*>(words + 1);
        int32_t answer = 0;
        EnterCall();
        if (event)
            answer = native->HasEvent(number) ? native->RunEvent(*this, number, arguments, count - 1) : 0;
        else
            answer = native->HasCommand(number) ? native->RunCommand(*this, number, arguments, count - 1) : 0;
        LeaveCall();
        return answer;
    }
    const uint32_t entry = event ? m_module->GetEventEntry(number) : m_module->GetCommandEntry(number);
    if (entry == 0 || m_faulted)
        return 0;
    words[0] = GetDataArea();
    EnterCall();
    const int32_t answer = CallWords(entry, words, count);
    LeaveCall();
    return answer;
}

uint32_t CScriptInstance::EventEntry(int32_t event) const
{
    return m_module->GetEventEntry(event);
}

void CScriptInstance::MarkFaulted(uint32_t entry)
{
    // Only the first fault is reported; further ones stay silent until the mark is cleared.
    if (m_faulted)
        return;
    m_faulted = true;
    const X86RunResult& stop = CScriptSandbox::Program().Bridge().LastFailure();
    // Where the run stopped: an offset into the module's code, or the guest address itself when it lies elsewhere
    // (a native's trap, a jump out of the code, code an earlier reload replaced).
    const uint32_t base = m_module->GetCodeBase();
    const auto codeSize = static_cast<uint32_t>(m_module->GetCode().GetSize());
    // The lower bound is tested first so that the subtraction cannot wrap. With base 0x1000 and
    // size 0x200, eip 0x1080 is offset 0x80, while 0x1200 is already outside.
    const bool inCode = base != 0 && stop.eip >= base && stop.eip - base < codeSize;
    std::string text = StrFormat("Script instance of module %s stopped (entry 0x%08X): %s, ",
                                 FormatGuid(m_module->GetFileId()).c_str(), entry, DescribeStopCause(stop).c_str())
                           .c_str();
    text += inCode ? StrFormat("code offset 0x%X", stop.eip - base).c_str()
                   : StrFormat("guest address 0x%08X outside the module's code", stop.eip).c_str();
    for (uint8_t i = 0; i < stop.byteCount; ++i)
        text += StrFormat(i == 0 ? ", opcode %02x" : " %02x", stop.bytes[i]).c_str();
    TraceLog("%s\n", text.c_str());
    ReportScriptText(("\n" + text).c_str());
}

int32_t CScriptInstance::ReloadScript()
{
    if (m_module == nullptr)
        return 0;
    // Clears this instance's mark only, whatever the reload answers; other instances of the module
    // keep theirs.
    m_faulted = false;
    if (IsNative())
        return CCompiledScript::Unchanged;
    return m_module->Reload();
}

bool CScriptInstance::Serialize(CObjectArchive& archive)
{
    // A native module gets the archive as an argument, so the stream stack is not used for it.
    if (CNativeScript* native = m_module->GetNative())
        return native->Serialize(*this, archive);
    const uint32_t entry = CommandEntry(CommandSerialize);
    if (entry == 0)
        return true;
    // Saving runs command 1 even after a fault elsewhere in the script, so that the record stays readable.
    const bool wasFaulted = m_faulted;
    // CallEntry runs nothing on a marked instance, and MarkFaulted records nothing on one, so the
    // old mark is set aside for this call.
    m_faulted = false;
    {
        StreamScope scope(archive);
        CallEntry(entry);
    }
    const bool failed = m_faulted;
    // An instance marked earlier whose command 1 runs through stays marked, yet answers true.
    m_faulted = wasFaulted || failed;
    return !failed;
}

int32_t CScriptInstance::SaveInstance(CObjectArchive& archive, CScriptInstance* instance)
{
    if (instance == nullptr)
    {
        archive.WriteUInt(0);
        return archive.IsGood() ? 1 : 0;
    }
    // Readers only test the presence word for 0; a constant keeps saves of one game identical.
    archive.WriteUInt(1);
    // LoadInstance reads these fields in the same order and refuses a size that differs from the
    // module's, such as 40 saved against 44.
    archive.WriteInt(instance->m_module->GetDataSize());
    archive.WriteObjectRef(instance->m_module);
    archive.WriteInt(instance->GetSleep());
    if (!archive.IsGood())
        return 0;
    if (!instance->Serialize(archive))
    {
        archive.SetState(CStream::StateNotAllowed);
        return 0;
    }
    return archive.IsGood() ? 1 : 0;
}

int32_t CScriptInstance::LoadInstance(CObjectArchive& archive, CScriptInstance*& instance, CScriptHandleTarget* object)
{
    instance = nullptr;
    uint32_t presence = 0;
    archive.ReadUInt(presence);
    if (!archive.IsGood())
        return 0;
    if (presence == 0)
        return 1;
    int32_t dataSize = 0;
    archive.ReadInt(dataSize);
    CSerializable* read = nullptr;
    archive.ReadObjectRef(read);
    auto* module = dynamic_cast<CCompiledScript*>(read);
    if (read != nullptr && module == nullptr)
    {
        DiscardRefusedObject(archive, read);
        return Refuse(archive, "its module is an object of another class");
    }
    // An archive that has already failed answers 0 without a message; a null module from a good
    // one is a damaged record.
    if (module == nullptr)
        return archive.IsGood() ? Refuse(archive, "it names no module") : 0;
    // The instance holds the module from here on, so every way out below releases it once.
    module->TakeLoadedReference();
    int32_t sleep = 0;
    archive.ReadInt(sleep);
    if (!archive.IsGood())
    {
        module->Release();
        return 0;
    }
    // Compiled code reaches data size bytes past the data area: the record must agree with the module. A native
    // module's data follows as it is: it must fit in what is left to read.
    if (dataSize != module->GetDataSize() ||
        (module->GetNative() != nullptr && static_cast<int64_t>(dataSize) > archive.GetReadableBound()))
    {
        TraceLog("Saved script instance of %s: data size %d, the module's %d\n",
                 FormatGuid(module->GetFileId()).c_str(), dataSize, module->GetDataSize());
        module->Release();
        return Refuse(archive, "its data size is not the module's");
    }
    CScriptInstance* loaded = Create(module, object);
    // Create added the instance's own reference, so the loaded one goes back either way: one
    // remains with an instance, none without.
    module->Release();
    if (loaded == nullptr)
        return Refuse(archive, "the script sandbox is full");
    // Set before command 1 runs, so a script that sets its own sleep there keeps it.
    loaded->SetWord(1, sleep);
    // Both are tested because command 1 can end without a fault although the archive ran out under
    // it.
    if (!loaded->Serialize(archive) || !archive.IsGood())
    {
        Destroy(loaded);
        return Refuse(archive, "its script could not read its data");
    }
    instance = loaded;
    return 1;
}
