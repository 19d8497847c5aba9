#include "script/runtime/CScriptBridge.h"

#include "core/Format.h"
#include "core/TraceLog.h"
#include "script/runtime/CNativeTable.h"
#include "script/runtime/CX86Cpu.h"
#include "script/runtime/ScriptReports.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace
{

// Argument words read into a buffer on the host stack; a native that takes more gets a vector.
constexpr uint32_t InlineArguments = 16;

void Report(const CStr& text)
{
    TraceLog("%s\n", text.c_str());
    ReportScriptText(("\n" + std::string(text.c_str())).c_str());
}

} // namespace

CScriptBridge::CScriptBridge(CX86Cpu& cpu, CNativeTable& natives, uint64_t budget)
    : m_cpu(cpu), m_natives(natives), m_budget(budget)
{
}

CGuestMemory& CScriptBridge::Memory() const
{
    return m_cpu.Memory();
}

CScriptBridge::Context CScriptBridge::Save() const
{
    Context context;
    for (uint8_t i = 0; i < 8; ++i)
        context.reg[i] = m_cpu.GetRegister(static_cast<CX86Cpu::Register>(i));
    context.eip = m_cpu.GetEip();
    context.flags = m_cpu.GetFlags();
    return context;
}

void CScriptBridge::Restore(const Context& context)
{
    for (uint8_t i = 0; i < 8; ++i)
        m_cpu.SetRegister(static_cast<CX86Cpu::Register>(i), context.reg[i]);
    m_cpu.SetEip(context.eip);
    m_cpu.SetFlags(context.flags);
}

void CScriptBridge::ReportStackFull(uint32_t entry)
{
    Report(StrFormat("Script call of 0x%08X refused: the script stack is full", entry));
    m_failure = X86RunResult{};
    m_failure.eip = entry;
}

uint32_t CScriptBridge::CallNested(uint32_t entry, std::span<const uint32_t> words)
{
    assert(m_thread == std::this_thread::get_id() && "script code runs on one thread at a time");
    if (m_depth >= MaxDepth)
    {
        Report(StrFormat("Script call of 0x%08X refused: calls nested deeper than %d", entry, MaxDepth));
        // Nothing ran: the failure names the entry, not an earlier call's stop.
        m_failure = X86RunResult{};
        m_failure.eip = entry;
        m_failed = true;
        return 0;
    }
    const Context saved = Save();
    const uint32_t stack = m_cpu.GetRegister(CX86Cpu::Esp);
    ++m_depth;
    m_cpu.SetFlags(0);
    uint32_t result = 0;
    const bool ok = RunCall(entry, words, stack, result);
    --m_depth;
    Restore(saved);
    m_failed = !ok;
    return ok ? result : 0;
}

const X86Op* CScriptBridge::AnswerAnyTrap(X86State& s, const X86Op* op)
{
    CScriptBridge& bridge = *s.nativeBridge;
    const uint32_t native = op->disp;
    const CNativeSlot* slot = bridge.m_natives.Slot(native);
    const uint32_t stack = s.reg[X86State::Esp];
    // A call that cannot be made stops the run, and is reported there. A frame no longer than a page lies in two
    // pages at most: their rights bytes tell, as for any guest access.
    if (s.left < 0 || slot == nullptr) [[unlikely]]
        return s.StopAtNative(op);
    const uint32_t frameSize = slot->frameSize;
    const bool readable = frameSize <= guestmap::PageSize
                              ? s.MaySpan(stack, frameSize, CGuestMemory::RightRead)
                              : bridge.Memory().CanAccess(stack, frameSize, CGuestMemory::RightRead);
    if (!readable) [[unlikely]]
        return s.StopAtNative(op);
    // Script code the native calls spends the same budget.
    bridge.m_left = static_cast<uint64_t>(s.left);
    const uint32_t next = op->next;
    const uint32_t flushes = s.codeFlushes;
    bridge.Invoke(*slot, native, stack);
    return bridge.AfterNative(s, op, next, flushes);
}

const X86Op* CScriptBridge::GoOnAfterNative(X86State& s, const X86Op* op, uint32_t next, bool flushed)
{
    const X86Op* site = s.Lookup(next);
    if (site == nullptr)
        return nullptr;
    // A native that changed code took the call's record with the rest: its link is not kept.
    if (!flushed)
        op->link = site;
    return s.Enter(site);
}

bool CScriptBridge::GoOn(uint32_t entry, X86Stop stop, uint64_t executed, uint32_t& result)
{
    for (;;)
    {
        X86RunResult run;
        run.stop = stop;
        run.executed = executed;
        m_cpu.DescribeStop(run);
        if (stop != X86Stop::Native)
        {
            ReportFailure(entry, run);
            return false;
        }
        if (!CallNative(entry, run.native))
        {
            m_failure = run;
            return false;
        }
        const uint64_t before = m_left;
        stop = m_cpu.Execute(before, executed);
        m_left = before - std::min(executed, before);
        if (stop == X86Stop::Returned)
        {
            result = m_cpu.GetRegister(CX86Cpu::Eax);
            return true;
        }
    }
}

bool CScriptBridge::CallNative(uint32_t entry, uint32_t native)
{
    const CNativeSlot* slot = m_natives.Slot(native);
    const uint32_t stack = m_cpu.GetRegister(CX86Cpu::Esp);
    if (slot == nullptr)
    {
        Report(StrFormat("Script call of 0x%08X failed: native %u does not exist (eip 0x%08X)", entry, native,
                         m_cpu.GetEip()));
        return false;
    }
    if (!Memory().CanAccess(stack, slot->frameSize, CGuestMemory::RightRead))
    {
        Report(StrFormat("Script call of 0x%08X failed: the stack at 0x%08X does not hold the %u argument words of "
                         "native %u",
                         entry, stack, slot->frameSize / 4 - 1, native));
        return false;
    }
    Invoke(*slot, native, stack);
    return true;
}

inline void CScriptBridge::Invoke(const CNativeSlot& slot, uint32_t native, uint32_t stack)
{
    CGuestMemory& memory = Memory();
    const uint8_t* const frame = memory.Host() + stack;
    uint32_t returnAddress = 0;
    std::memcpy(&returnAddress, frame, 4);
    // The native reads its argument words where the script pushed them: ESP stays at the return address while it
    // runs, so script code it calls builds its frames below them.
    const uint32_t value = (stack & 3) == 0 ? CallThunk(slot, native, reinterpret_cast<const uint32_t*>(frame + 4))
                                            : CallThunkUnaligned(slot, native, frame + 4);
    if (!slot.keepsResult)
        m_cpu.SetRegister(CX86Cpu::Eax, slot.returnsVoid ? 0 : value);
    m_cpu.SetRegister(CX86Cpu::Esp, stack + slot.frameSize);
    m_cpu.SetEip(returnAddress);
}

inline uint32_t CScriptBridge::CallThunk(const CNativeSlot& slot, uint32_t native, const uint32_t* arguments)
{
    const CNativeCall call{static_cast<int32_t>(native), arguments, static_cast<int32_t>(slot.frameSize / 4 - 1),
                           &Memory(), this};
    return slot.thunk != nullptr ? slot.thunk(call) : m_natives.Call(call);
}

uint32_t CScriptBridge::CallThunkUnaligned(const CNativeSlot& slot, uint32_t native, const uint8_t* words)
{
    // The words of an unaligned stack are copied out for the native.
    const uint32_t count = slot.frameSize / 4 - 1;
    uint32_t inlineWords[InlineArguments];
    std::vector<uint32_t> moreWords;
    uint32_t* copy = inlineWords;
    if (count > InlineArguments)
    {
        moreWords.resize(count);
        copy = moreWords.data();
    }
    std::memcpy(copy, words, 4 * count);
    return CallThunk(slot, native, copy);
}

void CScriptBridge::ReportFailure(uint32_t entry, const X86RunResult& run)
{
    m_failure = run;
    if (run.stop == X86Stop::Budget)
    {
        // The calls around this one end on the same exhausted budget: told once.
        if (m_budgetReported)
            return;
        m_budgetReported = true;
        Report(StrFormat("Script call of 0x%08X stopped: %llu instructions run, %s", entry,
                         static_cast<unsigned long long>(m_budget), run.Describe().c_str()));
        return;
    }
    Report(StrFormat("Script call of 0x%08X failed: %s", entry, run.Describe().c_str()));
}

void CScriptBridge::CheckStack(uint32_t entry, int32_t passed, uint32_t expected)
{
    const uint32_t stack = m_cpu.GetRegister(CX86Cpu::Esp);
    if (stack == expected || !m_mismatchReported.insert(entry).second)
        return;
    // The callee removed its return address and (stack - expected) / 4 words more or fewer than it was passed.
    const int32_t removed = passed + static_cast<int32_t>(stack - expected) / 4;
    Report(StrFormat("Script function 0x%08X removes %d argument words, its caller passed %d", entry, removed, passed));
}
