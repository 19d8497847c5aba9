#pragma once

#include "script/runtime/CX86Flags.h"
#include "script/runtime/GuestMap.h"
#include "script/runtime/X86Fault.h"
#include "script/runtime/X86Op.h"

#include <cstdint>
#include <cstring>

class CScriptBridge;
class CX86Cpu;

enum class X86Stop : uint8_t
{
    Returned, // reached the return trap
    Native,   // executed the trap of a native
    Budget,   // the instruction budget ran out
    Fault
};

// Raised by the handlers through a memory access or an instruction that faults; the run loop catches it. Nothing of
// the faulting instruction has changed the state by then.
struct X86FaultSignal
{
    X86Fault fault;
    uint32_t address;
};

// What the instruction handlers work on: registers, flags, guest memory and the budget.
struct X86State
{
    enum : uint8_t
    {
        Eax,
        Ecx,
        Edx,
        Ebx,
        Esp,
        Ebp,
        Esi,
        Edi,
        Zero // always 0: a missing base or index of a memory operand
    };

    uint32_t reg[9] = {};
    CX86Flags flags;
    uint8_t* host = nullptr;
    const uint8_t* rights = nullptr;
    CX86Cpu* cpu = nullptr;
    X86CodePage* const* codePages = nullptr; // by guest page number
    uint32_t codePageCount = 0;

    // Instructions left of the budget, less those of the current block from the running record to its end; the
    // block is charged whole when entered. Negative while a block is run one instruction at a time because the
    // budget ends inside it.
    int64_t left = 0;

    // Set when a handler stops the run.
    X86Stop stop = X86Stop::Returned;
    uint32_t stopEip = 0;
    uint32_t native = 0;
    X86Fault fault = X86Fault::None;
    uint32_t faultAddress = 0;
    const X86Op* pending = nullptr; // the block to run one instruction at a time

    // Answers the traps of natives inside the run, when set: a direct call of a trap hands the whole call to it
    // (CScriptBridge::AnswerTrap). Without it, or when it cannot make the call, the run stops at the trap.
    CScriptBridge* nativeBridge = nullptr;
    // Counts the times the decoded code was dropped: records taken before a change are gone.
    uint32_t codeFlushes = 0;
    // The memory's code generation, and the one the decoded code was made from.
    const uint32_t* memoryGeneration = nullptr;
    uint32_t codeGeneration = 0;

    // Registers by byte offset (the 8-bit registers AH to BH lie at byte 1 of EAX to EBX).
    template <typename T>
    T Get(uint8_t offset) const
    {
        T value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(reg) + offset, sizeof(T));
        return value;
    }
    template <typename T>
    void Put(uint8_t offset, T value)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(reg) + offset, &value, sizeof(T));
    }

    uint32_t Address(const X86Op* op) const { return reg[op->base] + (reg[op->index] << op->scale) + op->disp; }

    // A checked access: the rights of the first and the last byte's page (an access spans two pages at most);
    // otherwise the instruction faults. The failing path is a call that does not return, so the handlers keep no
    // registers across it.
    template <typename T>
    T Read(uint32_t address) const
    {
        if (!May<sizeof(T)>(address, 1)) [[unlikely]]
            RaiseAccess(address, sizeof(T), 1);
        T value;
        std::memcpy(&value, host + address, sizeof(T));
        return value;
    }
    template <typename T>
    void Write(uint32_t address, T value)
    {
        if (!May<sizeof(T)>(address, 2)) [[unlikely]]
            RaiseAccess(address, sizeof(T), 2);
        std::memcpy(host + address, &value, sizeof(T));
    }
    template <uint32_t Size>
    bool May(uint32_t address, uint8_t right) const
    {
        return MayIn<Size>(rights, address, right);
    }
    // The same on a rights table at hand. An access inside one page (nearly all) needs only that page's byte; one
    // that runs into the next page, or past the end of the address space, takes the span test.
    template <uint32_t Size>
    static bool MayIn(const uint8_t* rights, uint32_t address, uint8_t right)
    {
        static_assert(Size >= 1 && Size <= guestmap::PageSize);
        if ((address & (guestmap::PageSize - 1)) <= guestmap::PageSize - Size) [[likely]]
            return (rights[address >> guestmap::PageShift] & right) == right;
        return MaySpanIn(rights, address, Size, right);
    }
    // The same for a span of 1 to PageSize bytes known only at run time (a call's frame): every right asked for.
    bool MaySpan(uint32_t address, uint32_t size, uint8_t right) const
    {
        return MaySpanIn(rights, address, size, right);
    }
    static bool MaySpanIn(const uint8_t* rights, uint32_t address, uint32_t size, uint8_t right)
    {
        const uint32_t last = address + (size - 1);
        return last >= address &&
               (rights[address >> guestmap::PageShift] & rights[last >> guestmap::PageShift] & right) == right;
    }
    // Raises the fault of an access May refused.
    [[noreturn]] void RaiseAccess(uint32_t address, uint32_t size, uint8_t right) const;
    // Checks that a whole access may be made, for instructions that must not fault half way.
    void Check(uint32_t address, uint32_t size, uint8_t right) const;

    void Push32(uint32_t value)
    {
        Write<uint32_t>(reg[Esp] - 4, value);
        reg[Esp] -= 4;
    }

    // Enters the block of a branch target: charges it against the budget, or arranges for it to run one instruction
    // at a time when the budget ends inside it. The target's record is found once and kept in the branch's link.
    const X86Op* Enter(const X86Op* target)
    {
        left -= target->toEnd;
        if (left >= 0)
            return target;
        pending = target;
        return nullptr;
    }
    const X86Op* Branch(const X86Op* op, uint32_t target)
    {
        left += op->toEnd - 1;
        const X86Op* found = op->link;
        if (found == nullptr) [[unlikely]]
            return FirstBranch(op, target);
        return Enter(found);
    }
    // The first time a branch is taken: its target found and kept in its link.
    const X86Op* FirstBranch(const X86Op* op, uint32_t target);
    // A branch to a target known only now (RET, indirect JMP and CALL).
    const X86Op* Jump(const X86Op* op, uint32_t target)
    {
        left += op->toEnd - 1;
        if (target == guestmap::ReturnTrap)
        {
            // The return of the called function: the most frequent stop, told without a look-up.
            stop = X86Stop::Returned;
            stopEip = target;
            return nullptr;
        }
        const X86Op* found = Lookup(target);
        return found == nullptr ? nullptr : Enter(found);
    }
    // Stops the run at the trap of a directly called native (its return address pushed, the block charged).
    const X86Op* StopAtNative(const X86Op* op)
    {
        stop = X86Stop::Native;
        stopEip = op->imm;
        native = op->disp;
        return nullptr;
    }
    // The record of the instruction at an address; null when the run stops there (a trap or a fault).
    const X86Op* Lookup(uint32_t eip)
    {
        uint32_t page = eip >> guestmap::PageShift;
        if (page < codePageCount && codePages[page] != nullptr)
        {
            const X86Op* found = codePages[page]->entry[eip & (guestmap::PageSize - 1)];
            if (found != nullptr)
                return found;
        }
        return LookupSlow(eip);
    }
    const X86Op* LookupSlow(uint32_t eip);
    // Drops the decoded code when the guest's code changed meanwhile (a native may map or free code).
    void RefreshCode()
    {
        if (*memoryGeneration != codeGeneration)
            FlushCode();
    }
    void FlushCode();

    [[noreturn]] static void Raise(X86Fault fault, uint32_t address) { throw X86FaultSignal{fault, address}; }
};
