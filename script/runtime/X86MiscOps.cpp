// Flag instructions, LAHF/SAHF, CBW/CWDE, CWD/CDQ, XLATB, NOP and the decimal adjustments. Undefined flags are fixed
// at 0: OF after DAA and DAS, OF SF ZF PF after AAA and AAS, OF AF CF after AAM and AAD.
#include "script/runtime/X86OpSupport.h"

namespace x86ops
{
namespace
{

const X86Op* Nop(X86State&, const X86Op* op)
{
    return op + 1;
}

// One handler for CLC, STC, CLD and STD: Mask names the flag to overwrite and Value is its new
// state, so the other flags stay as they are.
template <uint32_t Mask, uint32_t Value>
const X86Op* SetFlag(X86State& s, const X86Op* op)
{
    s.flags.Store(Mask, Value);
    return op + 1;
}

const X86Op* Cmc(X86State& s, const X86Op* op)
{
    s.flags.Store(Flags::CF, s.flags.GetCF() ? 0 : Flags::CF);
    return op + 1;
}

const X86Op* Lahf(X86State& s, const X86Op* op)
{
    // Byte offset 1 is AH, as 0 is AL. 0xD5 keeps SF, ZF, AF, PF and CF (0x80 + 0x40 + 0x10 + 0x04
    // + 0x01), and 0x02 is the flag register's bit that always reads as 1.
    s.Put<uint8_t>(1, uint8_t((s.flags.Get() & 0xD5) | 0x02));
    return op + 1;
}

const X86Op* Sahf(X86State& s, const X86Op* op)
{
    // The mask drops the remaining bits of AH, and OF, which has no place in AH, is kept.
    s.flags.Store(Flags::SF | Flags::ZF | Flags::AF | Flags::PF | Flags::CF, s.Get<uint8_t>(1));
    return op + 1;
}

template <typename T>
const X86Op* Cbw(X86State& s, const X86Op* op)
{
    // T is the width of the result: an AL of 0x80 becomes an AX of 0xFF80, and an AX of 0x8000
    // becomes an EAX of 0xFFFF8000.
    if constexpr (sizeof(T) == 2)
        s.Put<uint16_t>(0, uint16_t(int16_t(int8_t(s.Get<uint8_t>(0)))));
    else
        s.reg[X86State::Eax] = uint32_t(int32_t(int16_t(s.Get<uint16_t>(0))));
    return op + 1;
}

template <typename T>
const X86Op* Cwd(X86State& s, const X86Op* op)
{
    // Spreads the sign of AX or EAX over DX or EDX: an AX of 0x8000 gives a DX of 0xFFFF.
    T sign = (s.Get<T>(0) & Sign<T>) != 0 ? T(~T(0)) : T(0);
    s.Put<T>(X86State::Edx * 4, sign);
    return op + 1;
}

const X86Op* Xlat(X86State& s, const X86Op* op)
{
    // AL is added as an unsigned index from 0 to 255, and is replaced only after the read has
    // succeeded.
    s.Put<uint8_t>(0, s.Read<uint8_t>(s.reg[X86State::Ebx] + s.Get<uint8_t>(0)));
    return op + 1;
}

// Shared end of the adjustments that leave their result in AL: SF, ZF and PF follow from it,
// others adds AF and CF, and the remaining arithmetic flags are cleared.
void StoreAl(X86State& s, uint32_t al, uint32_t others)
{
    s.Put<uint8_t>(0, uint8_t(al));
    s.flags.Store(Flags::Arithmetic, Flags::ResultFlags(al & 0xFF, 0x80) | others);
}

// Corrects AL after adding or subtracting packed decimals. For 79 + 35, AL is 0xAE: the low digit
// E is above 9, so 6 is added (0xB4, AF set); 0xAE is above 0x99, so 0x60 is added, leaving 0x14
// with CF set, which reads as 114.
template <bool Add>
const X86Op* DecimalAdjust(X86State& s, const X86Op* op)
{
    uint32_t al = s.Get<uint8_t>(0);
    uint32_t oldAl = al;
    bool oldCf = s.flags.GetCF();
    uint32_t flags = 0;
    bool cf = false;
    if ((al & 0x0F) > 9 || s.flags.GetAF())
    {
        // A borrow of the low step must outlast the high step when that one does not run: DAS on
        // 0x03 with AF set and CF clear gives 0xFD, and CF stays set.
        cf = oldCf || (Add ? al + 6 > 0xFF : al < 6);
        al = (Add ? al + 6 : al - 6) & 0xFF;
        flags |= Flags::AF;
    }
    // Tests the value from before the low correction, together with the carry that came in.
    if (oldAl > 0x99 || oldCf)
    {
        al = (Add ? al + 0x60 : al - 0x60) & 0xFF;
        cf = true;
    }
    else if (Add)
    {
        cf = false;
    }
    StoreAl(s, al, flags | (cf ? Flags::CF : 0));
    return op + 1;
}

template <bool Add>
const X86Op* AsciiAdjust(X86State& s, const X86Op* op)
{
    uint32_t ax = s.Get<uint16_t>(0);
    uint32_t flags = 0;
    if ((ax & 0x0F) > 9 || s.flags.GetAF())
    {
        // Adds or takes 6 in AL and 1 in AH at once. For AAA an AX of 0x000B becomes 0x0111, and
        // the mask below clears AL's upper digit, leaving 0x0101, that is 11.
        ax = Add ? ax + 0x106 : ax - 0x106;
        flags = Flags::AF | Flags::CF;
    }
    s.Put<uint16_t>(0, uint16_t((ax & 0xFF0F)));
    s.flags.Store(Flags::Arithmetic, flags);
    return op + 1;
}

const X86Op* Aam(X86State& s, const X86Op* op)
{
    uint32_t base = op->imm & 0xFF;
    // Checked before anything is written, so registers and flags are untouched when the fault is
    // raised.
    if (base == 0)
        X86State::Raise(X86Fault::DivideError, op->eip);
    uint32_t al = s.Get<uint8_t>(0);
    // With base 10 an AL of 63 gives 6 in AH and 3 in AL.
    s.Put<uint8_t>(1, uint8_t(al / base));
    StoreAl(s, al % base, 0);
    return op + 1;
}

const X86Op* Aad(X86State& s, const X86Op* op)
{
    // The reverse of AAM: 6 in AH and 3 in AL give 3 + 6 * 10 = 63, cut to 8 bits. AH must be read
    // here, before the next line clears it.
    uint32_t al = (s.Get<uint8_t>(0) + s.Get<uint8_t>(1) * (op->imm & 0xFF)) & 0xFF;
    s.Put<uint8_t>(1, 0);
    StoreAl(s, al, 0);
    return op + 1;
}

} // namespace

// These instructions work on fixed registers, so the record needs no operands apart from the base
// of AAM and AAD, which goes into imm.
X86Handler SelectMisc(const CX86Instruction& instruction, X86Op& op)
{
    bool word = instruction.operandSize == 2;
    switch (instruction.mnemonic)
    {
        case M::Nop:
            return Nop;
        case M::Clc:
            return SetFlag<Flags::CF, 0>;
        case M::Stc:
            return SetFlag<Flags::CF, Flags::CF>;
        case M::Cmc:
            return Cmc;
        case M::Cld:
            return SetFlag<Flags::DF, 0>;
        case M::Std:
            return SetFlag<Flags::DF, Flags::DF>;
        case M::Lahf:
            return Lahf;
        case M::Sahf:
            return Sahf;
        case M::Cbw:
            return word ? Cbw<uint16_t> : Cbw<uint32_t>;
        case M::Cwd:
            return word ? Cwd<uint16_t> : Cwd<uint32_t>;
        case M::Xlat:
            return Xlat;
        case M::Daa:
            return DecimalAdjust<true>;
        case M::Das:
            return DecimalAdjust<false>;
        case M::Aaa:
            return AsciiAdjust<true>;
        case M::Aas:
            return AsciiAdjust<false>;
        case M::Aam:
            op.imm = instruction.operand[0].value;
            return Aam;
        case M::Aad:
            op.imm = instruction.operand[0].value;
            return Aad;
        default:
            return nullptr;
    }
}

} // namespace x86ops
