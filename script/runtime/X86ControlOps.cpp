// Jcc, JMP, CALL, RET, LOOPcc, JCXZ/JECXZ, the record of an instruction that faults, and the record that carries a
// block over into the next code page.
#include "script/runtime/X86HotOps.h"
#include "script/runtime/X86OpSupport.h"

#include "script/runtime/CScriptBridge.h"

namespace x86ops
{
namespace
{

template <uint8_t Condition>
const X86Op* Jcc(X86State& s, const X86Op* op)
{
    // The zero and sign conditions, the most frequent, read their flag inline.
    bool taken;
    // Condition codes come in pairs whose low bit negates the test: 4 and 5 read ZF, 8 and 9 read
    // SF. With ZF set, condition 4 gives true != false and is taken, while 5 gives true != true
    // and is not.
    if constexpr (Condition >> 1 == 2)
        taken = s.flags.GetZF() != ((Condition & 1) != 0);
    else if constexpr (Condition >> 1 == 4)
        taken = s.flags.GetSF() != ((Condition & 1) != 0);
    else
        taken = s.flags.Condition(Condition);
    if (taken)
        return s.Branch(op, op->imm);
    return op + 1;
}

template <Form F>
const X86Op* JmpIndirect(X86State& s, const X86Op* op)
{
    uint32_t target = F == Form::M ? s.Read<uint32_t>(s.Address(op)) : s.reg[op->dst >> 2];
    return s.Jump(op, target);
}

template <Form F>
const X86Op* CallIndirect(X86State& s, const X86Op* op)
{
    // The target is fetched before the push, since the push moves ESP and writes memory: a call
    // through ESP or [ESP + n] must see the old values.
    uint32_t target = F == Form::M ? s.Read<uint32_t>(s.Address(op)) : s.reg[op->dst >> 2];
    s.Push32(op->next);
    return s.Jump(op, target);
}

// LOOP, LOOPE, LOOPNE (extra: 0 plain, 1 while ZF, 2 while not ZF) counting in ECX, or in CX after 67.
template <bool Short>
const X86Op* Loop(X86State& s, const X86Op* op)
{
    uint32_t count;
    if constexpr (Short)
    {
        // The cast wraps in 16 bits: a CX of 0 becomes 0xFFFF and the loop goes on, so starting
        // from 0 means 65536 rounds. The 32-bit form wraps in the same way.
        count = uint16_t(s.Get<uint16_t>(X86State::Ecx * 4) - 1);
        s.Put<uint16_t>(X86State::Ecx * 4, uint16_t(count));
    }
    else
    {
        count = --s.reg[X86State::Ecx];
    }
    // The count is tested after the decrement, and the decrement leaves the flags alone, so ZF is
    // still that of the loop body. For LOOPE extra == 1 is true and ZF must be set; for LOOPNE it
    // is false and ZF must be clear.
    bool go = count != 0 && (op->extra == 0 || s.flags.GetZF() == (op->extra == 1));
    return go ? s.Branch(op, op->imm) : op + 1;
}

template <bool Short>
const X86Op* Jecxz(X86State& s, const X86Op* op)
{
    uint32_t count = Short ? s.Get<uint16_t>(X86State::Ecx * 4) : s.reg[X86State::Ecx];
    return count == 0 ? s.Branch(op, op->imm) : op + 1;
}

// Runs a record made for an instruction that cannot be executed: imm holds the X86Fault and disp
// the value passed on with it, where Aam passes its eip. Raise does not come back, so no next
// record is returned.
const X86Op* Fault(X86State&, const X86Op* op)
{
    X86State::Raise(static_cast<X86Fault>(op->imm), op->disp);
}

// Carries a block over into the next page; it is no instruction and costs nothing.
const X86Op* Continuation(X86State& s, const X86Op* op)
{
    // The first pass looks up the record for the guest address in imm and keeps it in link, so
    // later passes skip the lookup. A failed lookup is not kept: it returns nullptr to the caller
    // and is tried again next time.
    const X86Op* found = op->link;
    if (found == nullptr)
    {
        found = s.Lookup(op->imm);
        if (found == nullptr)
            return nullptr;
        op->link = found;
    }
    return s.Enter(found);
}

constexpr X86Handler Conditional[16] = {Jcc<0>, Jcc<1>, Jcc<2>,  Jcc<3>,  Jcc<4>,  Jcc<5>,  Jcc<6>,  Jcc<7>,
                                        Jcc<8>, Jcc<9>, Jcc<10>, Jcc<11>, Jcc<12>, Jcc<13>, Jcc<14>, Jcc<15>};

} // namespace

X86Handler FaultHandler()
{
    return Fault;
}

// Whoever builds such a record must put the guest address to go on at into imm and leave link null
// until the first run fills it.
X86Handler ContinuationHandler()
{
    return Continuation;
}

X86Handler SelectControl(const CX86Instruction& instruction, X86Op& op)
{
    const X86Operand& target = instruction.operand[0];
    switch (instruction.mnemonic)
    {
        case M::Jcc:
            op.imm = target.value;
            // The mask keeps the index inside the sixteen handlers.
            return Conditional[instruction.condition & 15];
        case M::Jmp:
        case M::Call:
        {
            bool call = instruction.mnemonic == M::Call;
            if (target.kind == X86OperandKind::Target)
            {
                op.imm = target.value;
                // Only a call that hits a trap's exact start takes this path: base + 3 * stride
                // gives index 3 in disp, one byte further stays a plain relative call, and so does
                // a JMP. The range is tested first so that the unsigned subtraction cannot wrap.
                if (call && target.value >= guestmap::NativeTrapBase && target.value < guestmap::NativeTrapEnd &&
                    (target.value - guestmap::NativeTrapBase) % guestmap::NativeTrapStride == 0)
                {
                    op.disp = (target.value - guestmap::NativeTrapBase) / guestmap::NativeTrapStride;
                    return hot::CallNativeTrap;
                }
                return call ? hot::CallRelative : hot::JmpRelative;
            }
            if (SetOperands(op, instruction) == Form::M)
                return call ? CallIndirect<Form::M> : JmpIndirect<Form::M>;
            return call ? CallIndirect<Form::R> : JmpIndirect<Form::R>;
        }
        case M::Ret:
            // The bytes to drop beyond the return address: RET 8 makes work::Ret raise ESP by 4 +
            // 8 = 12, a plain RET by 4.
            op.disp = instruction.operandCount == 1 ? target.value : 0;
            return hot::Ret;
        case M::Loop:
        case M::Loope:
        case M::Loopne:
            op.imm = target.value;
            op.extra = instruction.mnemonic == M::Loop ? 0 : instruction.mnemonic == M::Loope ? 1 : 2;
            return instruction.addressSize16 ? Loop<true> : Loop<false>;
        case M::Jecxz:
            op.imm = target.value;
            return instruction.addressSize16 ? Jecxz<true> : Jecxz<false>;
        default:
            return nullptr;
    }
}

} // namespace x86ops
