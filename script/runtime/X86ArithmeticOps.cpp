// The ALU group, TEST, INC, DEC, NOT, NEG, XADD and CMPXCHG.
#include "script/runtime/X86AluOps.h"
#include "script/runtime/X86OpSupport.h"

namespace x86ops
{
namespace
{

using alu::Alu;
using alu::Destination;
using alu::Result;

// Destination reads the operand and, for memory, leaves its address for Result, so the address is
// worked out once and the store goes where the load came from.
template <M Mn, typename T, Form F>
const X86Op* Unary(X86State& s, const X86Op* op)
{
    uint32_t address = 0;
    T a = Destination<T, F>(s, op, address);
    if constexpr (Mn == M::Inc)
    {
        // The cast wraps the sum to the operand size: byte 0xFF becomes 0x00.
        T r = T(a + 1);
        Result<T, F>(s, op, address, r);
        // INC and DEC leave CF as it was, so a carry survives a counting step between two ADCs.
        s.flags.RecordKeepingCarry(Flags::Op::Inc, Sign<T>, a, r);
    }
    else if constexpr (Mn == M::Dec)
    {
        T r = T(a - 1);
        Result<T, F>(s, op, address, r);
        s.flags.RecordKeepingCarry(Flags::Op::Dec, Sign<T>, a, r);
    }
    else if constexpr (Mn == M::Not)
    {
        // NOT changes no flags, so those of the earlier instruction stay in force.
        Result<T, F>(s, op, address, T(~a));
    }
    else
    {
        T r = T(0 - a);
        Result<T, F>(s, op, address, r);
        // Recorded as the subtraction 0 - a: byte 0x01 gives 0xFF, and byte 0x80 gives 0x80 again.
        s.flags.Record(Flags::Op::Neg, Sign<T>, 0, a, r);
    }
    return op + 1;
}

// XADD: the destination gets the sum, the source register the old destination.
template <typename T, Form F>
const X86Op* Xadd(X86State& s, const X86Op* op)
{
    uint32_t address = 0;
    T a = Destination<T, F>(s, op, address);
    T b = s.Get<T>(op->src);
    T r = T(a + b);
    // Memory is written before the source register changes, so a store that faults out of the
    // handler leaves that register as it was.
    if constexpr (F == Form::MR)
        s.Write<T>(address, r);
    s.Put<T>(op->src, a);
    // The sum is put last so that it wins when both operands are the same register: 5 added to
    // itself ends as 10.
    if constexpr (F == Form::RR)
        s.Put<T>(op->dst, r);
    s.flags.Record(Flags::Op::Add, Sign<T>, a, b, r);
    return op + 1;
}

// CMPXCHG compares the accumulator with the destination; a memory destination is always written, as the processor
// does, so a read-only page faults either way.
template <typename T, Form F>
const X86Op* Cmpxchg(X86State& s, const X86Op* op)
{
    uint32_t address = 0;
    // Register 0 is the accumulator: AL, AX or EAX, depending on T.
    T a = s.Get<T>(0);
    T d = Destination<T, F>(s, op, address);
    bool equal = a == d;
    if constexpr (F == Form::MR)
        s.Write<T>(address, equal ? s.Get<T>(op->src) : d);
    else if (equal)
        s.Put<T>(op->dst, s.Get<T>(op->src));
    // On a mismatch the accumulator takes the destination's value: 3 against 7 leaves 7 there.
    if (!equal)
        s.Put<T>(0, d);
    // Uses the values read at the start, so ZF tells whether they matched even after the
    // accumulator was overwritten.
    s.flags.Record(Flags::Op::Sub, Sign<T>, a, d, T(a - d));
    return op + 1;
}

// The column order must agree with FormIndex, which SelectArithmetic uses as the index.
template <M Mn, typename T>
constexpr X86Handler AluForms[5] = {Alu<Mn, T, Form::RR>, Alu<Mn, T, Form::RM>, Alu<Mn, T, Form::MR>,
                                    Alu<Mn, T, Form::RI>, Alu<Mn, T, Form::MI>};

// Indexed by SizeIndex: 8, 16 and 32 bits.
template <M Mn>
constexpr const X86Handler* AluSizes[3] = {AluForms<Mn, uint8_t>, AluForms<Mn, uint16_t>, AluForms<Mn, uint32_t>};

// Size first, then 0 for a register and 1 for memory.
template <M Mn>
constexpr X86Handler UnarySizes[3][2] = {{Unary<Mn, uint8_t, Form::R>, Unary<Mn, uint8_t, Form::M>},
                                         {Unary<Mn, uint16_t, Form::R>, Unary<Mn, uint16_t, Form::M>},
                                         {Unary<Mn, uint32_t, Form::R>, Unary<Mn, uint32_t, Form::M>}};

// Rows 0 to 7 must follow the order of the mnemonics from Add to Cmp, because the row is their
// distance from Add; Test has the fixed row 8.
constexpr const X86Handler* const* AluTable[9] = {AluSizes<M::Add>, AluSizes<M::Or>,  AluSizes<M::Adc>,
                                                  AluSizes<M::Sbb>, AluSizes<M::And>, AluSizes<M::Sub>,
                                                  AluSizes<M::Xor>, AluSizes<M::Cmp>, AluSizes<M::Test>};

constexpr X86Handler XaddTable[3][2] = {{Xadd<uint8_t, Form::RR>, Xadd<uint8_t, Form::MR>},
                                        {Xadd<uint16_t, Form::RR>, Xadd<uint16_t, Form::MR>},
                                        {Xadd<uint32_t, Form::RR>, Xadd<uint32_t, Form::MR>}};
constexpr X86Handler CmpxchgTable[3][2] = {{Cmpxchg<uint8_t, Form::RR>, Cmpxchg<uint8_t, Form::MR>},
                                           {Cmpxchg<uint16_t, Form::RR>, Cmpxchg<uint16_t, Form::MR>},
                                           {Cmpxchg<uint32_t, Form::RR>, Cmpxchg<uint32_t, Form::MR>}};

} // namespace

// Fills the operands of op and picks the handler instantiated for its mnemonic, size and form, so
// these are not tested again at run time. Null means that no handler here fits.
X86Handler SelectArithmetic(const CX86Instruction& instruction, X86Op& op)
{
    M mn = instruction.mnemonic;
    int size = SizeIndex(instruction.operandSize);
    if ((mn >= M::Add && mn <= M::Cmp) || mn == M::Test)
    {
        int row = mn == M::Test ? 8 : static_cast<int>(mn) - static_cast<int>(M::Add);
        Form form = SetOperands(op, instruction);
        // The ALU tables hold two-operand forms only, so a one-operand form has no column.
        if (form == Form::R || form == Form::M)
            return nullptr;
        return AluTable[row][size][FormIndex(form)];
    }
    if (mn == M::Inc || mn == M::Dec || mn == M::Not || mn == M::Neg)
    {
        // SetOperands also prepares op, so it has to run whichever handler is chosen.
        int form = SetOperands(op, instruction) == Form::M ? 1 : 0;
        switch (mn)
        {
            case M::Inc:
                return UnarySizes<M::Inc>[size][form];
            case M::Dec:
                return UnarySizes<M::Dec>[size][form];
            case M::Not:
                return UnarySizes<M::Not>[size][form];
            default:
                return UnarySizes<M::Neg>[size][form];
        }
    }
    if (mn == M::Xadd || mn == M::Cmpxchg)
    {
        // A form other than MR selects the register handler.
        int form = SetOperands(op, instruction) == Form::MR ? 1 : 0;
        return mn == M::Xadd ? XaddTable[size][form] : CmpxchgTable[size][form];
    }
    return nullptr;
}

} // namespace x86ops
