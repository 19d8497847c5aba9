/*
 * Turns a decoded instruction into the record the processor runs, by offering it to one selector
 * group after another until one returns a handler. If none does, or the instruction is invalid,
 * the record gets the fault handler. Continuation records use a handler of their own, and
 * IsContinuation recognises them by comparing it.
 */
#include "script/runtime/CX86Translator.h"

#include "script/runtime/X86HotOps.h"
#include "script/runtime/X86OpSupport.h"

bool CX86Translator::Translate(const CX86Instruction& instruction, X86Op& op)
{
    using x86ops::M;
    op = X86Op();
    op.eip = instruction.address;
    op.next = instruction.address + instruction.length;
    X86Handler handler = nullptr;
    if (instruction.IsValid())
    {
        using Select = X86Handler (*)(const CX86Instruction&, X86Op&);
        static constexpr Select groups[] = {x86ops::SelectArithmetic, x86ops::SelectMove,  x86ops::SelectShift,
                                            x86ops::SelectBits,       x86ops::SelectMultiply, x86ops::SelectControl,
                                            x86ops::SelectStack,      x86ops::SelectString, x86ops::SelectMisc};
        for (Select select : groups)
        {
            handler = select(instruction, op);
            if (handler != nullptr)
                break;
            // A group that declined may have written to the record already, so the next one starts
            // from a fresh record with just the addresses kept.
            X86Op fresh;
            fresh.eip = op.eip;
            fresh.next = op.next;
            op = fresh;
        }
    }
    if (handler == nullptr)
    {
        op = X86Op();
        op.eip = instruction.address;
        op.next = instruction.address + instruction.length;
        op.handler = x86ops::FaultHandler();
        // A valid instruction that no group took raises Unsupported; an invalid one raises the
        // fault it carries.
        op.imm = static_cast<uint32_t>(instruction.IsValid() ? X86Fault::Unsupported : instruction.fault);
        // An instruction cut off by a page that may not be executed faults there; the caller sets the address.
        op.disp = instruction.address;
        return true;
    }
    op.handler = handler;
    op.kind = x86ops::hot::KindOf(op);
    M mn = instruction.mnemonic;
    // Conditional jumps and loops answer false, so the block runs on past them.
    return mn == M::Jmp || mn == M::Call || mn == M::Ret;
}

X86Op CX86Translator::Continuation(uint32_t address)
{
    X86Op op;
    op.handler = x86ops::ContinuationHandler();
    op.eip = address;
    op.next = address;
    op.imm = address;
    return op;
}

bool CX86Translator::IsContinuation(const X86Op& op)
{
    return op.handler == x86ops::ContinuationHandler();
}
