#pragma once

#include "script/runtime/CGuestMemory.h"
#include "script/runtime/X86State.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

// How a run ended. For a native trap the run stops with EIP at the trap; the caller answers the call with
// ReturnFromNative and runs again.
struct X86RunResult
{
    X86Stop stop = X86Stop::Returned;
    uint32_t native = 0;             // the native's index, when stop is Native
    X86Fault fault = X86Fault::None; // when stop is Fault
    uint32_t eip = 0;                // where the run stopped: the next instruction, the trap, the faulting one
    uint32_t address = 0;            // the address a faulting access touched
    uint8_t bytes[15] = {};          // the faulting instruction's first bytes, as far as they can be read
    uint8_t byteCount = 0;
    uint64_t executed = 0; // instructions run, each iteration of a repeated string instruction counted

    // One line for a trace: "native 25", "returned", "budget exhausted at 0x01000010",
    // "read without rights at 0x00000000 (eip 0x01000004: 8b 00)".
    std::string Describe() const;
};

// The sandboxed x86-32 processor that runs module code. Instructions are decoded once into records with a handler
// each, kept per code page until the code's region is freed, and run by a threaded loop; every memory access is
// checked against the page rights, no guest byte ever runs on the host, and every run has an instruction budget.
class CX86Cpu
{
public:
    enum Register : uint8_t
    {
        Eax,
        Ecx,
        Edx,
        Ebx,
        Esp,
        Ebp,
        Esi,
        Edi
    };

    explicit CX86Cpu(CGuestMemory& memory);
    ~CX86Cpu();
    CX86Cpu(const CX86Cpu&) = delete;
    CX86Cpu& operator=(const CX86Cpu&) = delete;

    // Registers and flags to 0 and ESP to the top of the stack.
    void Reset()
    {
        for (uint32_t& value : m_state.reg)
            value = 0;
        m_state.reg[Esp] = guestmap::StackTop;
        m_state.flags = CX86Flags();
        m_eip = 0;
        m_isReset = true;
    }
    // The same, skipped when nothing changed the registers, flags or EIP since the last reset.
    void ResetIfChanged()
    {
        assert(!m_isReset || IsResetState());
        if (!m_isReset)
            Reset();
    }
    uint32_t GetRegister(Register reg) const { return m_state.reg[reg]; }
    void SetRegister(Register reg, uint32_t value)
    {
        m_state.reg[reg] = value;
        m_isReset = false;
    }
    uint32_t GetEip() const { return m_eip; }
    void SetEip(uint32_t eip)
    {
        m_eip = eip;
        m_isReset = false;
    }
    // EFLAGS as PUSHFD stores it; setting keeps only CF PF AF ZF SF OF and DF.
    uint32_t GetFlags() const { return m_state.flags.Get(); }
    void SetFlags(uint32_t flags)
    {
        m_state.flags.Set(flags);
        m_isReset = false;
    }
    CGuestMemory& Memory() const { return m_memory; }

    // Runs from EIP until the return trap, a native trap, a fault, or until the budget is spent.
    X86RunResult Run(uint64_t budget);
    // The same, answering only how the run stopped and the instructions it ran; DescribeStop fills in the rest.
    // Defined below, inline: the bridge's calls run it in place.
    X86Stop Execute(uint64_t budget, uint64_t& executed);
    // The same from the entry PrepareCall set, with left the budget on the way in and what is left of it on the
    // way out (the bridge's calls run it in place).
    X86Stop ExecuteCall(uint32_t entry, uint64_t& left);
    // Where and why the last run stopped (all of X86RunResult but stop and executed).
    void DescribeStop(X86RunResult& result) const;

    // Sets up a call of a guest function the way compiled code calls it (stdcall): the arguments pushed last
    // first, the return trap as return address, EIP at the entry. False when the stack has no room.
    bool PrepareCall(uint32_t entry, std::span<const uint32_t> arguments)
    {
        return PrepareCallAt(entry, arguments, m_state.reg[Esp]);
    }
    // The same with ESP known to the caller (the engine's outermost call starts from the top of the stack).
    bool PrepareCallAt(uint32_t entry, std::span<const uint32_t> arguments, uint32_t esp)
    {
        assert(esp == m_state.reg[Esp]);
        // At most 0x10000 words, and room below ESP for them and the return address: one test.
        const size_t count = arguments.size();
        if (count >= std::min<size_t>(0x10001, esp / 4) || m_state.rights == nullptr)
            return false;
        const uint32_t size = static_cast<uint32_t>(4 * (count + 1));
        esp -= size;
        // A frame no longer than a page lies in two pages at most: both rights bytes tell, as for any guest access.
        if (size <= guestmap::PageSize ? !m_state.MaySpan(esp, size, CGuestMemory::ReadWrite)
                                       : !m_memory.CanAccess(esp, size, CGuestMemory::ReadWrite))
            return false;
        // The whole frame was checked above: written straight into the host's view.
        uint8_t* frame = m_memory.Host() + esp;
        const uint32_t trap = guestmap::ReturnTrap;
        std::memcpy(frame, &trap, 4);
        CopyWords(frame + 4, arguments.data(), count);
        m_state.reg[Esp] = esp;
        m_eip = entry;
        m_isReset = false;
        return true;
    }
    // Argument i of the native whose trap stopped the run (the word at ESP + 4 + 4i). False when unreadable.
    bool GetArgument(uint32_t index, uint32_t& value) const;
    // Answers the trapped call: EAX gets the result, and the native removes its return address and arguments as
    // a stdcall function does. False when the return address cannot be read.
    bool ReturnFromNative(uint32_t result, uint32_t argumentCount);

    // Drops every decoded block (done by itself when the memory's code changes).
    void FlushCode();
    // Drops the decoded blocks when the memory's code changed since they were decoded.
    void RefreshCode() { m_state.RefreshCode(); }

    // Who answers native traps inside a run (null: the run stops at the trap); see X86State::nativeBridge.
    void SetNativeBridge(CScriptBridge* bridge) { m_state.nativeBridge = bridge; }
    CScriptBridge* GetNativeBridge() const { return m_state.nativeBridge; }

    // For the handlers: the record of the instruction at an address, decoding its block when needed; null, with the
    // stop in the state, for traps and for addresses that may not be executed.
    const X86Op* LookupSlow(uint32_t eip);

private:
    // A call's few argument words as straight moves (a loop would be set up for vector moves first).
    static void CopyWords(uint8_t* to, const uint32_t* from, size_t count)
    {
        switch (count)
        {
            case 8:
                std::memcpy(to + 28, from + 7, 4);
                [[fallthrough]];
            case 7:
                std::memcpy(to + 24, from + 6, 4);
                [[fallthrough]];
            case 6:
                std::memcpy(to + 20, from + 5, 4);
                [[fallthrough]];
            case 5:
                std::memcpy(to + 16, from + 4, 4);
                [[fallthrough]];
            case 4:
                std::memcpy(to + 12, from + 3, 4);
                [[fallthrough]];
            case 3:
                std::memcpy(to + 8, from + 2, 4);
                [[fallthrough]];
            case 2:
                std::memcpy(to + 4, from + 1, 4);
                [[fallthrough]];
            case 1:
                std::memcpy(to, from, 4);
                [[fallthrough]];
            case 0:
                return;
            default:
                std::memcpy(to, from, 4 * count);
        }
    }
    static bool InStackGuard(uint32_t address)
    {
        return address >= guestmap::StackBase - guestmap::StackGuardSize && address < guestmap::StackBase;
    }
    // Runs records from op (null: nothing to run) until the run stops; the stop is in the state.
    static void RunLoop(X86State& s, const X86Op* op) { Loop(&s, op); }
    // The run loop; without a state it answers the places of the kinds (X86Op::place), and runs nothing.
    // Never inlined or cloned: the place addresses it answers for a null state must be those of the one copy that
    // runs the records.
#if defined(__clang__)
    [[gnu::noinline]]
#else
    [[gnu::noinline, gnu::noclone]]
#endif
    static const void* const* Loop(X86State* state, const X86Op* op);
    const X86Op* BuildBlock(uint32_t eip);
    // The registers, flags and EIP as Reset leaves them (for the debug check of ResetIfChanged).
    bool IsResetState() const;
    X86Op* AllocateBlock(size_t count);

    CGuestMemory& m_memory;
    X86State m_state;
    uint32_t m_eip = 0;
    // Nothing changed the registers, flags or EIP since Reset: every way they change clears it.
    bool m_isReset = false;
    std::vector<std::unique_ptr<X86CodePage>> m_pageStore;
    std::vector<X86CodePage*> m_pages;
    std::vector<uint32_t> m_usedPages;
    std::vector<X86CodePage*> m_sparePages;
    std::vector<std::unique_ptr<X86Op[]>> m_chunks;
    size_t m_chunkUsed = 0;
    size_t m_chunkSize = 0;
};

inline X86Stop CX86Cpu::ExecuteCall(uint32_t entry, uint64_t& left)
{
    assert(entry == m_eip && !m_isReset);
    RefreshCode();
    X86State& s = m_state;
    const int64_t budget = static_cast<int64_t>(std::min<uint64_t>(left, uint64_t(1) << 62));
    s.left = budget;
    s.pending = nullptr;
    s.fault = X86Fault::None;
    const X86Op* op = s.Lookup(entry);
    if (op != nullptr)
        op = s.Enter(op);
    RunLoop(s, op);
    // The run never gives back more than it was given: a block is charged whole when entered and a branch out of
    // it gives back only the rest, natives hand back what their nested calls left.
    assert(s.left <= budget);
    left = static_cast<uint64_t>(std::max<int64_t>(s.left, 0));
    m_eip = s.stopEip;
    return s.stop;
}

inline X86Stop CX86Cpu::Execute(uint64_t budget, uint64_t& executed)
{
    m_isReset = false;
    uint64_t left = budget;
    const X86Stop stop = ExecuteCall(m_eip, left);
    executed = budget - left;
    return stop;
}
