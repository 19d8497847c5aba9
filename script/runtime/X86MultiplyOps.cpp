// MUL, IMUL (one, two and three operands), DIV and IDIV. After a multiplication CF and OF tell whether the result
// needed the upper half; SF ZF AF PF are fixed at 0. After a division all six arithmetic flags are 0. A zero divisor
// or a quotient that does not fit raises the divide error before anything changes.
#include "script/runtime/X86OpSupport.h"

#include <limits>

namespace x86ops
{
namespace
{

// These bits are in the mask that MultiplyFlags passes to Store but never in the value, which is
// how they end up 0.
constexpr uint32_t MultiplyUndefined = Flags::SF | Flags::ZF | Flags::AF | Flags::PF;

// The register of a one-operand instruction is in op->dst, where SetOperands puts it; with two
// operands the source is in op->src. Source knows only the two-operand forms, hence this separate
// reader.
template <typename T, Form F>
T Operand(X86State& s, const X86Op* op)
{
    if constexpr (F == Form::M || F == Form::RM)
        return s.Read<T>(s.Address(op));
    else
        return s.Get<T>(F == Form::R ? op->dst : op->src);
}

void MultiplyFlags(X86State& s, bool overflow)
{
    s.flags.Store(Flags::CF | Flags::OF | MultiplyUndefined, overflow ? Flags::CF | Flags::OF : 0);
}

// The accumulator pair of a size: AL:AH for bytes (as AX), AX:DX, EAX:EDX.
template <typename T>
uint64_t Dividend(const X86State& s)
{
    // Get takes byte offsets into the register file, and offset 0 is the accumulator. AX already
    // holds AH above AL, so the byte case is one 16-bit read. For words, DX = 1 and AX = 0 give
    // 0x10000.
    if constexpr (sizeof(T) == 1)
        return s.Get<uint16_t>(0);
    else
        return (uint64_t(s.Get<T>(X86State::Edx * 4)) << Bits<T>) | s.Get<T>(0);
}

// Serves both groups: a product's lower and upper half, or a quotient and remainder. Offset 1 is
// AH, the upper place for bytes.
template <typename T>
void StoreHalves(X86State& s, uint32_t low, uint32_t high)
{
    if constexpr (sizeof(T) == 1)
    {
        s.Put<uint8_t>(0, uint8_t(low));
        s.Put<uint8_t>(1, uint8_t(high));
    }
    else
    {
        s.Put<T>(0, T(low));
        s.Put<T>(X86State::Edx * 4, T(high));
    }
}

// Both factors are read before StoreHalves runs, because the operand may itself be one of the
// registers that receive the product.
template <bool SignedMultiply, typename T, Form F>
const X86Op* MultiplyWide(X86State& s, const X86Op* op)
{
    T b = Operand<T, F>(s, op);
    T a = s.Get<T>(0);
    if constexpr (SignedMultiply)
    {
        int64_t product = int64_t(Signed<T>(a)) * int64_t(Signed<T>(b));
        uint64_t bits = uint64_t(product);
        StoreHalves<T>(s, uint32_t(bits), uint32_t(bits >> Bits<T>));
        // Overflow means that the lower half, read as signed, is no longer the product. For bytes
        // 127 * 2 = 254 leaves 0xFE, which reads as -2, so CF and OF are set; -1 * 2 = -2 also
        // leaves 0xFE, and they are clear.
        MultiplyFlags(s, product != int64_t(Signed<T>(T(bits))));
    }
    else
    {
        uint64_t product = uint64_t(a) * uint64_t(b);
        StoreHalves<T>(s, uint32_t(product), uint32_t(product >> Bits<T>));
        // Unsigned, a nonzero upper half is enough: 16 * 16 = 256 in bytes gives AH = 1 and AL = 0
        // and sets both flags.
        MultiplyFlags(s, (product >> Bits<T>) != 0);
    }
    return op + 1;
}

// IMUL r, r/m and IMUL r, r/m, imm: the truncated product.
template <typename T, Form F, bool Immediate>
const X86Op* MultiplyTruncated(X86State& s, const X86Op* op)
{
    T b = Operand<T, F>(s, op);
    // With an immediate the destination is only written; without one it is also the first factor.
    int64_t a = Immediate ? int64_t(Signed<T>(T(op->imm))) : int64_t(Signed<T>(s.Get<T>(op->dst)));
    int64_t product = a * int64_t(Signed<T>(b));
    T result = T(uint64_t(product));
    s.Put<T>(op->dst, result);
    // For words 0x4000 * 2 = 32768 is stored as 0x8000, which reads as -32768, so CF and OF are
    // set.
    MultiplyFlags(s, product != int64_t(Signed<T>(result)));
    return op + 1;
}

// All checks come before StoreHalves, so a divide error finds the registers and flags unchanged.
// The code relies on Raise not returning, since the division follows directly.
template <bool SignedDivide, typename T, Form F>
const X86Op* Divide(X86State& s, const X86Op* op)
{
    T divisor = Operand<T, F>(s, op);
    if (divisor == 0)
        X86State::Raise(X86Fault::DivideError, op->eip);
    uint64_t dividend = Dividend<T>(s);
    uint32_t quotient = 0;
    uint32_t remainder = 0;
    if constexpr (SignedDivide)
    {
        // The dividend sign-extended from twice the operand's width.
        constexpr uint32_t width = 2 * Bits<T>;
        // Moves the dividend's sign bit to bit 63 and back down. For a byte divisor AX = 0xFFF9
        // becomes -7; divided by 2 that gives quotient -3 and remainder -1, as C++ also truncates
        // toward zero.
        int64_t n = width == 64 ? int64_t(dividend) : int64_t(dividend << (64 - width)) >> (64 - width);
        int64_t d = Signed<T>(divisor);
        // This quotient would overflow int64_t, which is undefined in C++, so it must be caught
        // before the division. Only the 32-bit form has a dividend wide enough to reach it.
        if (d == -1 && n == std::numeric_limits<int64_t>::min())
            X86State::Raise(X86Fault::DivideError, op->eip);
        int64_t q = n / d;
        int64_t r = n % d;
        // For bytes 256 / 2 = 128 faults, while -256 / 2 = -128 still fits.
        if (q > std::numeric_limits<Signed<T>>::max() || q < std::numeric_limits<Signed<T>>::min())
            X86State::Raise(X86Fault::DivideError, op->eip);
        quotient = uint32_t(q);
        remainder = uint32_t(r);
    }
    else
    {
        uint64_t q = dividend / divisor;
        if (q > std::numeric_limits<T>::max())
            X86State::Raise(X86Fault::DivideError, op->eip);
        quotient = uint32_t(q);
        remainder = uint32_t(dividend % divisor);
    }
    StoreHalves<T>(s, quotient, remainder);
    s.flags.Store(Flags::Arithmetic, 0);
    return op + 1;
}

// Rows follow SizeIndex; column 0 is a register operand and column 1 a memory operand.
template <bool S>
constexpr X86Handler WideTable[3][2] = {{MultiplyWide<S, uint8_t, Form::R>, MultiplyWide<S, uint8_t, Form::M>},
                                        {MultiplyWide<S, uint16_t, Form::R>, MultiplyWide<S, uint16_t, Form::M>},
                                        {MultiplyWide<S, uint32_t, Form::R>, MultiplyWide<S, uint32_t, Form::M>}};

template <bool S>
constexpr X86Handler DivideTable[3][2] = {{Divide<S, uint8_t, Form::R>, Divide<S, uint8_t, Form::M>},
                                          {Divide<S, uint16_t, Form::R>, Divide<S, uint16_t, Form::M>},
                                          {Divide<S, uint32_t, Form::R>, Divide<S, uint32_t, Form::M>}};

} // namespace

X86Handler SelectMultiply(const CX86Instruction& instruction, X86Op& op)
{
    M mn = instruction.mnemonic;
    int size = SizeIndex(instruction.operandSize);
    // Other mnemonics leave before the record is touched. This check is also what lets the default
    // case below stand for IDIV alone.
    if (mn != M::Mul && mn != M::Imul && mn != M::Div && mn != M::Idiv)
        return nullptr;
    if (instruction.operandCount == 1)
    {
        int memory = SetOperands(op, instruction) == Form::M ? 1 : 0;
        switch (mn)
        {
            case M::Mul:
                return WideTable<false>[size][memory];
            case M::Imul:
                return WideTable<true>[size][memory];
            case M::Div:
                return DivideTable<false>[size][memory];
            default:
                return DivideTable<true>[size][memory];
        }
    }
    // IMUL r, r/m [, imm]: the record takes the destination register and the r/m source.
    op.dst = RegOffset(instruction.operand[0]);
    const X86Operand& src = instruction.operand[1];
    bool memory = src.IsMemory();
    if (memory)
        SetMemory(op, src);
    else
        op.src = RegOffset(src);
    // The immediate and a memory displacement have separate fields, so a record can carry both.
    // SetOperands looks at two operands only, so the third is stored here.
    bool immediate = instruction.operandCount == 3;
    if (immediate)
        op.imm = instruction.operand[2].value;
    static constexpr X86Handler table[2][2][2] = {
        {{MultiplyTruncated<uint16_t, Form::RR, false>, MultiplyTruncated<uint16_t, Form::RM, false>},
         {MultiplyTruncated<uint16_t, Form::RR, true>, MultiplyTruncated<uint16_t, Form::RM, true>}},
        {{MultiplyTruncated<uint32_t, Form::RR, false>, MultiplyTruncated<uint32_t, Form::RM, false>},
         {MultiplyTruncated<uint32_t, Form::RR, true>, MultiplyTruncated<uint32_t, Form::RM, true>}}};
    // Indexed by size, immediate and memory: IMUL of a 16-bit register by a word in memory and an
    // immediate takes table[0][1][1].
    return table[size == 1 ? 0 : 1][immediate ? 1 : 0][memory ? 1 : 0];
}

} // namespace x86ops
