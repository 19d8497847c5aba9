#pragma once

#include "script/runtime/CNativeTable.h"
#include "script/runtime/CX86Cpu.h"

#include <cstdint>
#include <span>
#include <thread>
#include <unordered_set>

class CGuestMemory;

// The calls between the engine and module code, both ways, on one processor and one guest stack.
//
// Engine to script: Call pushes the arguments last first, the data area and the return trap, runs the function and
// answers EAX; the processor's registers, flags and stack pointer are what they were before, whatever the callee
// removed from the stack. Script to native: the trap of native k takes the return address and the native's
// argument words off the stack, calls the native's function (or its stub) and puts the result in EAX. A native may
// call script code again, up to MaxDepth calls deep.
//
// Every outermost call has an instruction budget that the calls nested in it share; it is the same on every
// network peer. A fault or an exhausted budget ends the call in which it happened: that call answers 0, the
// processor's context is restored, and the failure is reported (trace log and script reports). The bridge serves
// one thread at a time.
class CScriptBridge
{
public:
    static constexpr uint64_t DefaultBudget = 50'000'000;
    static constexpr int32_t MaxDepth = 128;

    CScriptBridge(CX86Cpu& cpu, CNativeTable& natives, uint64_t budget = DefaultBudget);
    CScriptBridge(const CScriptBridge&) = delete;
    CScriptBridge& operator=(const CScriptBridge&) = delete;

    // Calls the compiled function at entry with the data area and the arguments, each one 32-bit word.
    template <class... Args>
    uint32_t Call(uint32_t entry, uint32_t dataArea, Args... arguments)
    {
        const uint32_t words[] = {dataArea, static_cast<uint32_t>(arguments)...};
        return CallWords(entry, words);
    }
    // The same with the words given as they are pushed: words[0] ends up nearest the return address.
    [[gnu::always_inline]] uint32_t CallWords(uint32_t entry, std::span<const uint32_t> words)
    {
        return m_depth == 0 ? CallOutermost(entry, words) : CallNested(entry, words);
    }

    // True when the last call ended by a fault, the budget or the depth limit (it answered 0).
    bool LastCallFailed() const { return m_failed; }
    // Where the last failed run stopped: its instruction address and first bytes (a fault or the budget). A native
    // that could not be called leaves the stop's eip at the trap; a call refused before it ran (depth, stack) is a
    // Returned stop at the entry.
    const X86RunResult& LastFailure() const { return m_failure; }
    // Calls running now: 0 outside script code.
    int32_t GetDepth() const { return m_depth; }
    // Instructions left to the outermost call running now (or to the last one).
    uint64_t GetBudgetLeft() const { return m_left; }

    // Answers a direct call of a native's trap, its return address pushed, while a bridge runs the processor: calls
    // the native (its result in EAX, its arguments off the stack) and answers the record at the return address;
    // when the call cannot be made the run stops at the trap, to be reported by the bridge.
    // Inline: the run loop answers the usual call (an aligned frame of at most a page, a native with a thunk) in
    // place; AnswerAnyTrap answers every call.
    static const X86Op* AnswerTrap(X86State& s, const X86Op* op);
    static const X86Op* AnswerAnyTrap(X86State& s, const X86Op* op);

    CX86Cpu& Cpu() const { return m_cpu; }
    CGuestMemory& Memory() const;
    CNativeTable& Natives() const { return m_natives; }

private:
    struct Context
    {
        uint32_t reg[8];
        uint32_t eip;
        uint32_t flags;
    };

    Context Save() const;
    void Restore(const Context& context);
    uint32_t CallOutermost(uint32_t entry, std::span<const uint32_t> words);
    uint32_t CallNested(uint32_t entry, std::span<const uint32_t> words);
    // Pushes the words and runs the call; false when it failed (reported). The stack pointer before the call is
    // what the callee must leave.
    bool RunCall(uint32_t entry, std::span<const uint32_t> words, uint32_t stack, uint32_t& result);
    // Runs until the function returns; false when the call failed (reported).
    bool Run(uint32_t entry, uint32_t& result);
    // The rest of a run that stopped elsewhere than at its return: a native to answer, or a failure.
    bool GoOn(uint32_t entry, X86Stop stop, uint64_t executed, uint32_t& result);
    // Answers the trap of a native; false when the call cannot be made (reported).
    bool CallNative(uint32_t entry, uint32_t native);
    // Calls a native whose frame (return address and arguments at the stack address) was found readable.
    void Invoke(const CNativeSlot& slot, uint32_t native, uint32_t stack);
    uint32_t CallThunk(const CNativeSlot& slot, uint32_t native, const uint32_t* arguments);
    uint32_t CallThunkUnaligned(const CNativeSlot& slot, uint32_t native, const uint8_t* words);
    // Where a run goes on after a native answered in it: the record at the return address, found again when the
    // native changed code (flushed) or the call's link is not set yet.
    // The record is not read when flushed: next is its return address, read before the native ran.
    static const X86Op* GoOnAfterNative(X86State& s, const X86Op* op, uint32_t next, bool flushed);
    // After a native answered in a run: the budget it left back in the run, and where the run goes on (next is the
    // call's return address, flushes the code flushes counted before the native ran).
    const X86Op* AfterNative(X86State& s, const X86Op* op, uint32_t next, uint32_t flushes) const;
    void ReportFailure(uint32_t entry, const X86RunResult& run);
    [[gnu::cold]] void ReportStackFull(uint32_t entry);
    void CheckStack(uint32_t entry, int32_t passed, uint32_t expected);

    CX86Cpu& m_cpu;
    CNativeTable& m_natives;
    const uint64_t m_budget;
    uint64_t m_left = 0;
    int32_t m_depth = 0;
    bool m_failed = false;
    X86RunResult m_failure;
    bool m_budgetReported = false;
    std::thread::id m_thread;
    // Entries whose callers passed another number of words than they remove: told once each.
    std::unordered_set<uint32_t> m_mismatchReported;
};

// The outermost call and its run are inline: they are the whole way from the engine into script code and back.
[[gnu::always_inline]] inline bool CScriptBridge::Run(uint32_t entry, uint32_t& result)
{
    // Natives answered inside the run, and the script code they call, are counted in what it executed.
    const uint64_t before = m_left;
    uint64_t left = before;
    const X86Stop stop = m_cpu.ExecuteCall(entry, left);
    m_left = left;
    if (stop == X86Stop::Returned) [[likely]]
    {
        result = m_cpu.GetRegister(CX86Cpu::Eax);
        return true;
    }
    return GoOn(entry, stop, before - left, result);
}

[[gnu::always_inline]] inline bool CScriptBridge::RunCall(uint32_t entry, std::span<const uint32_t> words,
                                                          uint32_t stack, uint32_t& result)
{
    if (!m_cpu.PrepareCallAt(entry, words, stack))
    {
        ReportStackFull(entry);
        return false;
    }
    // Natives are answered inside the run by this bridge; another bridge on the processor gets it back after.
    CScriptBridge* const other = m_cpu.GetNativeBridge();
    m_cpu.SetNativeBridge(this);
    const bool ok = Run(entry, result);
    m_cpu.SetNativeBridge(other);
    if (!ok)
        return false;
    if (m_cpu.GetRegister(CX86Cpu::Esp) != stack)
        CheckStack(entry, static_cast<int32_t>(words.size()), stack);
    return true;
}

[[gnu::always_inline]] inline uint32_t CScriptBridge::CallOutermost(uint32_t entry, std::span<const uint32_t> words)
{
#ifndef NDEBUG
    m_thread = std::this_thread::get_id();
#endif
    // Every outermost call starts from the same registers, whatever ran before, and leaves them so: the context
    // before the call is the reset one, with nothing to save (and nothing to reset when nothing changed them).
    m_cpu.ResetIfChanged();
    m_left = m_budget;
    m_budgetReported = false;
    ++m_depth;
    uint32_t result = 0;
    const bool ok = RunCall(entry, words, guestmap::StackTop, result);
    --m_depth;
    m_cpu.Reset();
    m_failed = !ok;
    return ok ? result : 0;
}

[[gnu::always_inline]] inline const X86Op* CScriptBridge::AnswerTrap(X86State& s, const X86Op* op)
{
    CScriptBridge& bridge = *s.nativeBridge;
    const CNativeSlot* slot = bridge.m_natives.Slot(op->disp);
    const uint32_t stack = s.reg[X86State::Esp];
    if (slot == nullptr || s.left < 0 || slot->thunk == nullptr || (stack & 3) != 0 ||
        slot->frameSize > guestmap::PageSize) [[unlikely]]
        return AnswerAnyTrap(s, op);
    // The frame lies in two pages at most: their rights bytes tell, as for any guest access.
    const uint32_t frameSize = slot->frameSize;
    if (!s.MaySpan(stack, frameSize, CGuestMemory::RightRead)) [[unlikely]]
        return s.StopAtNative(op);
    // Script code the native calls spends the same budget. The native reads its argument words where the script
    // pushed them, above the return address the call pushed.
    bridge.m_left = static_cast<uint64_t>(s.left);
    const uint32_t next = op->next;
    const uint32_t flushes = s.codeFlushes;
    const bool keepsResult = slot->keepsResult;
    const bool returnsVoid = slot->returnsVoid;
    const CNativeCall call{static_cast<int32_t>(op->disp), reinterpret_cast<const uint32_t*>(s.host + stack + 4),
                           static_cast<int32_t>(frameSize / 4 - 1), &bridge.m_cpu.Memory(), &bridge};
    const uint32_t value = slot->thunk(call);
    if (!keepsResult)
        s.reg[X86State::Eax] = returnsVoid ? 0 : value;
    s.reg[X86State::Esp] = stack + frameSize;
    return bridge.AfterNative(s, op, next, flushes);
}

[[gnu::always_inline]] inline const X86Op* CScriptBridge::AfterNative(X86State& s, const X86Op* op, uint32_t next,
                                                                      uint32_t flushes) const
{
    s.left = static_cast<int64_t>(m_left);
    s.RefreshCode();
    if (s.codeFlushes != flushes) [[unlikely]]
        return GoOnAfterNative(s, op, next, true);
    const X86Op* site = op->link;
    if (site == nullptr) [[unlikely]]
        return GoOnAfterNative(s, op, next, false);
    return s.Enter(site);
}
