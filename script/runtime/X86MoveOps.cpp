// MOV in every form, LEA, XCHG, MOVZX, MOVSX, CMOVcc and SETcc.
#include "script/runtime/X86HotOps.h"
#include "script/runtime/X86OpSupport.h"

namespace x86ops
{
namespace
{

// MOV leaves the flags alone, so the handler only copies and steps to the next record. The two
// forms with a memory destination store through the computed address, and the others put the value
// in the register at op->dst. Source cuts an immediate to the width of T.
template <typename T, Form F>
const X86Op* Mov(X86State& s, const X86Op* op)
{
    if constexpr (F == Form::MR || F == Form::MI)
        s.Write<T>(s.Address(op), Source<T, F>(s, op));
    else
        s.Put<T>(op->dst, Source<T, F>(s, op));
    return op + 1;
}

// Takes the address as a number and never reads memory there, so an unreadable address does no
// harm. The 16-bit form keeps the low half: address 0x12345678 gives 0x5678.
template <typename T>
const X86Op* Lea(X86State& s, const X86Op* op)
{
    s.Put<T>(op->dst, static_cast<T>(s.Address(op)));
    return op + 1;
}

// Both old values are taken before either place is overwritten. In the memory form the store comes
// before the register is changed, so a store that faults leaves the register as it was.
template <typename T, Form F>
const X86Op* Xchg(X86State& s, const X86Op* op)
{
    T b = s.Get<T>(op->src);
    if constexpr (F == Form::MR)
    {
        uint32_t address = s.Address(op);
        T a = s.Read<T>(address);
        s.Write<T>(address, b);
        s.Put<T>(op->src, a);
    }
    else
    {
        T a = s.Get<T>(op->dst);
        s.Put<T>(op->dst, b);
        s.Put<T>(op->src, a);
    }
    return op + 1;
}

template <typename TD, typename TS, bool SignExtend, Form F>
const X86Op* Extend(X86State& s, const X86Op* op)
{
    TS value = F == Form::RM ? s.Read<TS>(s.Address(op)) : s.Get<TS>(op->src);
    // The signed path widens in the signed types and only then returns to the unsigned one. Byte
    // 0x80 becomes -128 and then 0xFF80 for a 16-bit destination, where the zero-extending path
    // gives 0x0080.
    TD result = SignExtend ? static_cast<TD>(static_cast<std::make_signed_t<TD>>(static_cast<Signed<TS>>(value)))
                           : static_cast<TD>(value);
    s.Put<TD>(op->dst, result);
    return op + 1;
}

// CMOVcc reads its source whatever the condition, so an unreadable source faults either way.
template <typename T, Form F>
const X86Op* Cmov(X86State& s, const X86Op* op)
{
    T value = Source<T, F>(s, op);
    // op->extra holds the condition number that SelectMove put there. When the condition is false
    // the destination is not written at all.
    if (s.flags.Condition(op->extra))
        s.Put<T>(op->dst, value);
    return op + 1;
}

// Writes its byte in both cases, 1 when the condition holds and 0 when it does not, so unlike Cmov
// it never leaves the destination as it was.
template <Form F>
const X86Op* Setcc(X86State& s, const X86Op* op)
{
    uint8_t value = s.flags.Condition(op->extra) ? 1 : 0;
    if constexpr (F == Form::M)
        s.Write<uint8_t>(s.Address(op), value);
    else
        s.Put<uint8_t>(op->dst, value);
    return op + 1;
}

// The order must follow the first five values of Form, because FormIndex is the subscript. Form::R
// and Form::M have no entry here, so a MOV must reach the table with two operands.
template <typename T>
constexpr X86Handler MovForms[5] = {Mov<T, Form::RR>, Mov<T, Form::RM>, Mov<T, Form::MR>, Mov<T, Form::RI>,
                                    Mov<T, Form::MI>};
// Rows follow SizeIndex: 0 for bytes, 1 for words, 2 for doublewords.
constexpr const X86Handler* MovTable[3] = {MovForms<uint8_t>, MovForms<uint16_t>, MovForms<uint32_t>};

} // namespace

// Fills the record and picks a handler compiled for exactly this size and form, so that nothing
// about the form has to be tested when the instruction runs.
X86Handler SelectMove(const CX86Instruction& instruction, X86Op& op)
{
    int size = SizeIndex(instruction.operandSize);
    switch (instruction.mnemonic)
    {
        case M::Mov:
        {
            // This has to come first, since the tests below read op.index, which SetOperands fills
            // in. Of the 32-bit forms only the store of an immediate goes on to MovTable, at row
            // 2, column 4.
            Form form = SetOperands(op, instruction);
            // Without an index register (X86State::Zero reads as 0) the address is the base and displacement.
            if (size == 2 && form == Form::RM)
                return op.index == X86State::Zero ? hot::Mov32LoadBase : hot::Mov32Load;
            if (size == 2 && form == Form::MR)
                return op.index == X86State::Zero ? hot::Mov32StoreBase : hot::Mov32Store;
            if (size == 2 && form == Form::RI)
                return hot::Mov32RegImm;
            if (size == 2 && form == Form::RR)
                return hot::Mov32RegReg;
            return MovTable[size][FormIndex(form)];
        }
        case M::Lea:
            SetOperands(op, instruction);
            return size == 1 ? Lea<uint16_t> : Lea<uint32_t>;
        case M::Xchg:
        {
            // Only a memory operand in first place gives Form::MR and so the memory column; Xchg
            // then expects the register in op.src.
            bool memory = SetOperands(op, instruction) == Form::MR;
            static constexpr X86Handler table[3][2] = {{Xchg<uint8_t, Form::RR>, Xchg<uint8_t, Form::MR>},
                                                       {Xchg<uint16_t, Form::RR>, Xchg<uint16_t, Form::MR>},
                                                       {Xchg<uint32_t, Form::RR>, Xchg<uint32_t, Form::MR>}};
            return table[size][memory ? 1 : 0];
        }
        case M::Movzx:
        case M::Movsx:
        {
            Form form = SetOperands(op, instruction);
            bool memory = form == Form::RM;
            // The source has its own width, apart from operandSize, which describes the
            // destination.
            bool wordSource = instruction.operand[1].size == 2;
            static constexpr X86Handler zero[2][2][2] = {
                {{Extend<uint16_t, uint8_t, false, Form::RR>, Extend<uint16_t, uint8_t, false, Form::RM>},
                 {Extend<uint16_t, uint16_t, false, Form::RR>, Extend<uint16_t, uint16_t, false, Form::RM>}},
                {{Extend<uint32_t, uint8_t, false, Form::RR>, Extend<uint32_t, uint8_t, false, Form::RM>},
                 {Extend<uint32_t, uint16_t, false, Form::RR>, Extend<uint32_t, uint16_t, false, Form::RM>}}};
            static constexpr X86Handler sign[2][2][2] = {
                {{Extend<uint16_t, uint8_t, true, Form::RR>, Extend<uint16_t, uint8_t, true, Form::RM>},
                 {Extend<uint16_t, uint16_t, true, Form::RR>, Extend<uint16_t, uint16_t, true, Form::RM>}},
                {{Extend<uint32_t, uint8_t, true, Form::RR>, Extend<uint32_t, uint8_t, true, Form::RM>},
                 {Extend<uint32_t, uint16_t, true, Form::RR>, Extend<uint32_t, uint16_t, true, Form::RM>}}};
            const auto& table = instruction.mnemonic == M::Movzx ? zero : sign;
            // Indexed by destination width, source width and place of the source. MOVSX of a word
            // in memory to a 32-bit register takes sign[1][1][1], which is Extend<uint32_t,
            // uint16_t, true, Form::RM>.
            return table[size == 1 ? 0 : 1][wordSource ? 1 : 0][memory ? 1 : 0];
        }
        case M::Cmovcc:
        {
            bool memory = SetOperands(op, instruction) == Form::RM;
            // SetOperands does not fill extra, so the condition must be stored here for Cmov to
            // test at run time.
            op.extra = instruction.condition;
            static constexpr X86Handler table[2][2] = {{Cmov<uint16_t, Form::RR>, Cmov<uint16_t, Form::RM>},
                                                       {Cmov<uint32_t, Form::RR>, Cmov<uint32_t, Form::RM>}};
            return table[size == 1 ? 0 : 1][memory ? 1 : 0];
        }
        case M::Setcc:
        {
            // With a single operand SetOperands answers Form::R or Form::M. A register goes in as
            // a byte offset, so AH is offset 1 and Setcc needs no special case for it.
            bool memory = SetOperands(op, instruction) == Form::M;
            op.extra = instruction.condition;
            return memory ? Setcc<Form::M> : Setcc<Form::R>;
        }
        default:
            return nullptr;
    }
}

} // namespace x86ops
