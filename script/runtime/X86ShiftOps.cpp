// Shifts and rotates (by 1, CL or an immediate; RCL and RCR through the carry), SHLD and SHRD.
//
// A count of 0 (after masking to 5 bits) changes nothing. Flags the processor leaves undefined are fixed: AF is 0
// after SHL, SHR and SAR; OF is 0 when the count is not 1; CF is 0 after SHL and SHR by the operand's width or
// more (8- and 16-bit operands), and after SHLD and SHRD of 16 bits by more than 16.
#include "script/runtime/X86OpSupport.h"

namespace x86ops
{
namespace
{

// The top bit of a value of type T held in 32 bits; bits above the width of T are ignored.
template <typename T>
uint32_t Msb(uint32_t value)
{
    return (value >> (Bits<T> - 1)) & 1;
}

// A nonzero op->extra selects the count in CL. Reading all of ECX is enough, as the mask keeps
// only its low five bits: 0x21 counts as 1.
inline uint32_t Count(const X86State& s, const X86Op* op)
{
    return (op->extra != 0 ? s.reg[X86State::Ecx] : op->imm) & 31;
}

// The address is computed once and kept for the write at the end. A memory operand is read even
// when the count is 0, so an unreadable one faults either way.
template <M Mn, typename T, Form F>
const X86Op* Shift(X86State& s, const X86Op* op)
{
    uint32_t count = Count(s, op);
    uint32_t address = 0;
    T a;
    if constexpr (F == Form::M)
    {
        address = s.Address(op);
        a = s.Read<T>(address);
    }
    else
    {
        a = s.Get<T>(op->dst);
    }
    // Past this point the count is 1 to 31, which the shifts by count - 1 below depend on.
    if (count == 0)
        return op + 1;
    constexpr uint32_t bits = Bits<T>;
    uint32_t r = 0;
    uint32_t cf = 0;
    uint32_t of = 0;
    bool rotate = Mn == M::Rol || Mn == M::Ror || Mn == M::Rcl || Mn == M::Rcr;
    if constexpr (Mn == M::Shl || Mn == M::Sal)
    {
        // A byte or word can be shifted by its full width or more, hence the tests against bits.
        // For byte 0x81 shifted by 1 the result is 0x02, CF takes the old top bit, 1, and OF is 0
        // ^ 1 = 1.
        r = count < bits ? uint32_t(T(uint32_t(a) << count)) : 0;
        cf = count < bits ? (uint32_t(a) >> (bits - count)) & 1 : 0;
        of = count == 1 ? (Msb<T>(r) ^ cf) : 0;
    }
    else if constexpr (Mn == M::Shr)
    {
        r = count < bits ? uint32_t(a) >> count : 0;
        cf = count < bits ? (uint32_t(a) >> (count - 1)) & 1 : 0;
        // OF is the operand's old top bit: byte 0x81 shifted by 1 gives 0x40 with CF and OF both
        // 1.
        of = count == 1 ? Msb<T>(a) : 0;
    }
    else if constexpr (Mn == M::Sar)
    {
        // Widening with the sign lets the host's shift bring in sign bits. A count of the width or
        // more is cut to bits - 1, which leaves only copies of the sign, and CF is then the sign
        // too. Byte 0x90 shifted by 4 gives 0xF9.
        int32_t wide = static_cast<Signed<T>>(a);
        uint32_t shift = count < bits ? count : bits - 1;
        r = uint32_t(T(wide >> shift));
        cf = count < bits ? uint32_t(wide >> (count - 1)) & 1 : Msb<T>(a);
    }
    else if constexpr (Mn == M::Rol)
    {
        // A byte rotated by 8 has n = 0 and keeps its value, yet CF is still set from its low bit,
        // because the count itself was not 0.
        uint32_t n = count % bits;
        r = n == 0 ? uint32_t(a) : uint32_t(T((uint32_t(a) << n) | (uint32_t(a) >> (bits - n))));
        cf = r & 1;
        of = count == 1 ? (Msb<T>(r) ^ cf) : 0;
    }
    else if constexpr (Mn == M::Ror)
    {
        uint32_t n = count % bits;
        r = n == 0 ? uint32_t(a) : uint32_t(T((uint32_t(a) >> n) | (uint32_t(a) << (bits - n))));
        cf = Msb<T>(r);
        // OF compares the two top bits of the result: byte 0x01 rotated by 1 gives 0x80, so CF is
        // 1 and OF is 1 ^ 0 = 1.
        of = count == 1 ? (Msb<T>(r) ^ ((r >> (bits - 2)) & 1)) : 0;
    }
    else
    {
        // Through the carry: a rotation of bits + 1 bits.
        uint64_t carry = s.flags.GetCF() ? 1 : 0;
        uint32_t n = count % (bits + 1);
        // The carry sits just above the operand, so both become one string of bits + 1 bits, and
        // after the rotation the same place holds the new carry. Byte 0x80 with a clear carry,
        // rotated left by 1, becomes 0x100: the result is 0 and CF is 1. If n is 0, value and
        // carry stay as they were.
        uint64_t wide = (carry << bits) | uint64_t(a);
        uint64_t mask = (uint64_t(1) << (bits + 1)) - 1;
        if constexpr (Mn == M::Rcl)
        {
            if (n != 0)
                wide = ((wide << n) | (wide >> (bits + 1 - n))) & mask;
            r = uint32_t(T(wide));
            cf = uint32_t(wide >> bits) & 1;
            of = count == 1 ? (Msb<T>(r) ^ cf) : 0;
        }
        else
        {
            // Taken before the rotation, since the incoming carry becomes the new top bit: OF is
            // set when it differs from the old one.
            of = count == 1 ? (Msb<T>(a) ^ uint32_t(carry)) : 0;
            if (n != 0)
                wide = ((wide >> n) | (wide << (bits + 1 - n))) & mask;
            r = uint32_t(T(wide));
            cf = uint32_t(wide >> bits) & 1;
        }
    }
    // The result is written before the flags, so a store that faults leaves the flags unchanged.
    if constexpr (F == Form::M)
        s.Write<T>(address, T(r));
    else
        s.Put<T>(op->dst, T(r));
    // Rotates replace only CF and OF and keep the other flags; shifts replace all the arithmetic
    // flags, taking the rest from the result.
    if (rotate)
        s.flags.Store(Flags::CF | Flags::OF, (cf != 0 ? Flags::CF : 0) | (of != 0 ? Flags::OF : 0));
    else
        s.flags.Store(Flags::Arithmetic, Flags::ResultFlags(r, Sign<T>) | (cf != 0 ? Flags::CF : 0) |
                                             (of != 0 ? Flags::OF : 0));
    return op + 1;
}

// SHLD and SHRD. A 16-bit operand shifted by more than 16 shifts the 48-bit string destination:source:destination.
template <bool Left, typename T, Form F>
const X86Op* DoubleShift(X86State& s, const X86Op* op)
{
    uint32_t count = Count(s, op);
    uint32_t address = 0;
    T a;
    if constexpr (F == Form::M)
    {
        address = s.Address(op);
        a = s.Read<T>(address);
    }
    else
    {
        a = s.Get<T>(op->dst);
    }
    if (count == 0)
        return op + 1;
    constexpr uint32_t bits = Bits<T>;
    uint64_t b = s.Get<T>(op->src);
    uint32_t r = 0;
    uint32_t cf = 0;
    if constexpr (bits == 32)
    {
        uint32_t x = a;
        uint32_t y = uint32_t(b);
        // The count is 1 to 31 here, so 32 - count is also in that range and neither shift is
        // undefined. SHLD of 0x80000001 with source 0x80000000 by 1 gives 3 and CF = 1.
        r = Left ? (x << count) | (y >> (32 - count)) : (x >> count) | (y << (32 - count));
        cf = Left ? (x >> (32 - count)) & 1 : (x >> (count - 1)) & 1;
    }
    else
    {
        // The destination stands at both ends, so one string serves both directions. With
        // destination 0x1234 and source 0xABCD it is 0x1234ABCD1234: SHLD by 4 gives 0x234A, SHRD
        // by 4 gives 0xD123, and SHLD by 20 reaches the second copy and gives 0xBCD1.
        uint64_t wide = (uint64_t(a) << 32) | (b << 16) | a;
        if constexpr (Left)
        {
            r = uint32_t(T(wide >> (32 - count)));
            cf = count <= bits ? uint32_t(wide >> (48 - count)) & 1 : 0;
        }
        else
        {
            r = uint32_t(T(wide >> count));
            cf = count <= bits ? uint32_t(wide >> (count - 1)) & 1 : 0;
        }
    }
    // For a count of 1, OF tells whether the top bit changed.
    uint32_t of = count == 1 ? (Msb<T>(r) ^ Msb<T>(a)) : 0;
    if constexpr (F == Form::M)
        s.Write<T>(address, T(r));
    else
        s.Put<T>(op->dst, T(r));
    s.flags.Store(Flags::Arithmetic,
                  Flags::ResultFlags(r, Sign<T>) | (cf != 0 ? Flags::CF : 0) | (of != 0 ? Flags::OF : 0));
    return op + 1;
}

template <M Mn>
constexpr X86Handler ShiftTable[3][2] = {{Shift<Mn, uint8_t, Form::R>, Shift<Mn, uint8_t, Form::M>},
                                         {Shift<Mn, uint16_t, Form::R>, Shift<Mn, uint16_t, Form::M>},
                                         {Shift<Mn, uint32_t, Form::R>, Shift<Mn, uint32_t, Form::M>}};

// The order must be that of the mnemonics from Rol to Sar, since SelectShift subtracts Rol to get
// the row. SAL has a row of its own but runs the same code as SHL.
constexpr const X86Handler (*ShiftRows[8])[2] = {ShiftTable<M::Rol>, ShiftTable<M::Ror>, ShiftTable<M::Rcl>,
                                                 ShiftTable<M::Rcr>, ShiftTable<M::Shl>, ShiftTable<M::Shr>,
                                                 ShiftTable<M::Sal>, ShiftTable<M::Sar>};

} // namespace

X86Handler SelectShift(const CX86Instruction& instruction, X86Op& op)
{
    M mn = instruction.mnemonic;
    int size = SizeIndex(instruction.operandSize);
    // The range test needs these eight mnemonics to be consecutive in the enumeration.
    if (mn >= M::Rol && mn <= M::Sar)
    {
        const X86Operand& dst = instruction.operand[0];
        const X86Operand& count = instruction.operand[1];
        bool memory = dst.IsMemory();
        if (memory)
            SetMemory(op, dst);
        else
            op.dst = RegOffset(dst);
        // Only the fact that the count is a register is recorded, as Count always reads ECX then
        // and ignores op.imm.
        op.extra = count.IsRegister() ? 1 : 0;
        op.imm = count.value;
        return ShiftRows[static_cast<int>(mn) - static_cast<int>(M::Rol)][size][memory ? 1 : 0];
    }
    if (mn == M::Shld || mn == M::Shrd)
    {
        const X86Operand& dst = instruction.operand[0];
        bool memory = dst.IsMemory();
        if (memory)
            SetMemory(op, dst);
        else
            op.dst = RegOffset(dst);
        // The source of SHLD and SHRD is always a register, so Form::R and Form::M in the tables
        // below describe the destination alone.
        op.src = RegOffset(instruction.operand[1]);
        op.extra = instruction.operand[2].IsRegister() ? 1 : 0;
        op.imm = instruction.operand[2].value;
        static constexpr X86Handler left[2][2] = {{DoubleShift<true, uint16_t, Form::R>,
                                                   DoubleShift<true, uint16_t, Form::M>},
                                                  {DoubleShift<true, uint32_t, Form::R>,
                                                   DoubleShift<true, uint32_t, Form::M>}};
        static constexpr X86Handler right[2][2] = {{DoubleShift<false, uint16_t, Form::R>,
                                                    DoubleShift<false, uint16_t, Form::M>},
                                                   {DoubleShift<false, uint32_t, Form::R>,
                                                    DoubleShift<false, uint32_t, Form::M>}};
        // There is no byte row: row 0 is 16 bits and row 1 is 32. SHRD of a doubleword in memory
        // takes right[1][1].
        return (mn == M::Shld ? left : right)[size == 1 ? 0 : 1][memory ? 1 : 0];
    }
    return nullptr;
}

} // namespace x86ops
