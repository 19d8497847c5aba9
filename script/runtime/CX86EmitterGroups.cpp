// The handlers of the instruction groups: each tries its forms in order and writes the first that matches.
#include "script/runtime/CX86Emitter.h"
#include "script/runtime/X86OperandRules.h"

#include <iterator>

using namespace x86rules;

namespace
{

// One-byte instructions of group 1: an operand-size prefix flag and the opcode.
struct PlainInstruction
{
    // A true flag makes OneByte ask for SizeWord, which puts the 66 prefix before the opcode. With
    // opcode 0x60, true gives PUSHA and false gives PUSHAD.
    bool prefix;
    uint8_t opcode;
};
// The position of a row is the index OneByte receives, so moving or inserting a row renumbers
// those after it. F0, F2 and F3 are the LOCK and repeat prefixes, written on their own ahead of
// the instruction they modify.
constexpr PlainInstruction kGroup1[] = {
    {false, 0x27}, {false, 0x2F}, {false, 0x37}, {false, 0x3F}, {true, 0x60},  {false, 0x60}, {true, 0x61},
    {false, 0x61}, {false, 0x6E}, {true, 0x6F},  {false, 0x6F}, {false, 0x90}, {false, 0x98}, {true, 0x98},
    {false, 0x99}, {true, 0x99},  {false, 0x9B}, {true, 0x9C},  {false, 0x9C}, {true, 0x9D},  {false, 0x9D},
    {false, 0x9F}, {false, 0xA4}, {true, 0xA5},  {false, 0xA5}, {false, 0xA6}, {true, 0xA7},  {false, 0xA7},
    {false, 0xAA}, {true, 0xAB},  {false, 0xAB}, {false, 0xAC}, {true, 0xAD},  {false, 0xAD}, {false, 0xAE},
    {true, 0xAF},  {false, 0xAF}, {true, 0xC9},  {false, 0xC9}, {false, 0xCE}, {true, 0xCF},  {false, 0xCF},
    {false, 0xD7}, {false, 0xF0}, {false, 0xF2}, {false, 0xF3}, {false, 0xF4}, {false, 0xF5}, {false, 0xF8},
    {false, 0xF9}, {false, 0xFA}, {false, 0xFB}, {false, 0xFC}, {false, 0xFD}};
// Catches a row added or lost by accident; it cannot notice two rows that changed places.
static_assert(std::size(kGroup1) == 54);

// Group 2: two fixed bytes each.
constexpr uint8_t kGroup2[][2] = {{0xD5, 0x0A}, {0xD4, 0x0A}, {0x0F, 0x06}, {0x0F, 0x08}, {0x0F, 0x09}, {0x0F, 0x77}};

// These are second bytes after 0F. LEA is the plain opcode 8D without 0F, so index 4 has its own
// branch in BitScanAndLea instead of an entry.
constexpr uint8_t kBitScanOpcodes[] = {0x02, 0x03, 0xBC, 0xBD}; // LAR, LSL, BSF, BSR; LEA follows
// Digit 5 of the same F6/F7 opcodes is IMUL, which Imul1 writes. Because of that gap index 3 gives
// digit 6 and index 4 gives digit 7.
constexpr int32_t kUnaryDigits[] = {2, 3, 4, 6, 7};             // NOT, NEG, MUL, DIV, IDIV
// Digit 6 is skipped, so the last index, 6, maps to digit 7.
constexpr int32_t kShiftDigits[] = {0, 1, 2, 3, 4, 5, 7};       // ROL, ROR, RCL, RCR, SHL, SHR, SAR

// Second opcode bytes after 0F, in index order. The low unpack instructions 60 to 62 are written
// by Unpack, and the shifts by MmxShift, because a shift also has an immediate form.
constexpr uint8_t kMmxOpcodes[] = {0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x74, 0x75,
                                   0x76, 0xD5, 0xD8, 0xD9, 0xDB, 0xDC, 0xDD, 0xDF, 0xE5, 0xE8, 0xE9,
                                   0xEB, 0xEC, 0xED, 0xEF, 0xF5, 0xF8, 0xF9, 0xFA, 0xFC, 0xFD, 0xFE};
static_assert(std::size(kMmxOpcodes) == 33);

// An MMX shift has two unrelated encodings: one takes the count from an MMX register or memory,
// the other from a byte in the instruction.
struct MmxShiftForm
{
    // Used when the count is in a register or memory; the shifted register then goes in the reg
    // field.
    uint8_t registerOpcode;
    uint8_t immediateOpcode;
    // The immediate opcodes are shared between shifts, so this value in the reg field tells them
    // apart: 2 shifts right logically, 4 right arithmetically, 6 left.
    int32_t digit;
};
// The low bits of both opcodes give the element size: 1 words, 2 doublewords, 3 the quadword. MMX
// has no arithmetic right shift of a quadword, so the group with digit 4 has two rows, not three.
constexpr MmxShiftForm kMmxShifts[] = {{0xD1, 0x71, 2}, {0xD2, 0x72, 2}, {0xD3, 0x73, 2}, {0xE1, 0x71, 4},
                                       {0xE2, 0x72, 4}, {0xF1, 0x71, 6}, {0xF2, 0x72, 6}, {0xF3, 0x73, 6}};

} // namespace

// Has the signature of the other handlers but accepts no operands at all. Zero is the common
// answer for "no form matches", and nothing has been written when it is returned.
int32_t CX86Emitter::Refuse(int32_t, const CX86Operand*)
{
    return 0;
}

// The index must be zero or more; one past the table is refused. The operands are not looked at.
int32_t CX86Emitter::OneByte(int32_t index, const CX86Operand*)
{
    if (index >= static_cast<int32_t>(std::size(kGroup1)))
    {
        return 0;
    }
    // The -1 stands for "no second opcode byte", and the two zeros for no immediate.
    return EmitPlain(kGroup1[index].prefix ? SizeWord : SizeDword, kGroup1[index].opcode, -1, 0, 0);
}

// AAD and AAM come first in the table; their 0A is really the number base 10, but since it is
// fixed it can be written as a second opcode byte.
int32_t CX86Emitter::TwoByte(int32_t index, const CX86Operand*)
{
    if (index >= static_cast<int32_t>(std::size(kGroup2)))
    {
        return 0;
    }
    return EmitPlain(SizeDword, kGroup2[index][0], kGroup2[index][1], 0, 0);
}

// The eight operations ADD, OR, ADC, SBB, AND, SUB, XOR and CMP share one layout, so the index
// serves twice: times 8 it is the opcode base, and unchanged it is the digit of the 80, 81 and 83
// forms.
int32_t CX86Emitter::Arithmetic(int32_t index, const CX86Operand* operands)
{
    if (index > 7)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    // SUB is index 5: base 0x28, accumulator forms from 0x2C, register forms from 0x28 and 0x2A,
    // and digit 5 with an immediate.
    const int32_t base = index * 8;
    if (const int32_t count = AccumulatorImmediate(a, b, base + 4); count != 0)
    {
        return count;
    }
    // This must come before the full-size immediates, which would also accept a small value.
    // Opcode 83 stores one byte that the processor sign-extends, so ADD ECX, 5 is 83 C1 05, three
    // bytes instead of the six of the 81 form.
    if (IsImm8(b))
    {
        if (IsRm(a, 1))
        {
            return EmitOpModRmImm8(SizeByte, 0x80, index, a, b.value);
        }
        if (IsRm(a, 2))
        {
            return EmitOpModRmImm8(SizeWord, 0x83, index, a, b.value);
        }
        if (IsRm(a, 4))
        {
            return EmitOpModRmImm8(SizeDword, 0x83, index, a, b.value);
        }
    }
    // The immediate is as wide as the operand here: two bytes after a word form, four after a
    // doubleword form.
    if (IsRm(a, 2) && IsImm16(b))
    {
        return EmitOpModRmImm(SizeWord, 0x81, index, a, b.value);
    }
    if (IsRm(a, 4) && IsImm(b))
    {
        return EmitOpModRmImm(SizeDword, 0x81, index, a, b.value);
    }
    // Without an immediate the direction picks the opcode: base has its destination in the r/m
    // field, base + 2 has it in the reg field.
    return RegisterPair(a, b, base, base + 2);
}

// The destination is the r/m operand and the source the reg field, the reverse of the load-like
// instructions such as LAR. Both must be words.
int32_t CX86Emitter::Arpl(int32_t index, const CX86Operand* operands)
{
    if (index != 0 || !IsRm(operands[0], 2) || !IsReg(operands[1], 2))
    {
        return 0;
    }
    return EmitOpModRm(SizeWord, 0x63, Number(operands[1]), operands[0]);
}

// The destination register must have the same size as the source. An index above 4 passes neither
// test in the loop and ends in the final return of 0.
int32_t CX86Emitter::BitScanAndLea(int32_t index, const CX86Operand* operands)
{
    const Op& a = operands[0];
    const Op& b = operands[1];
    for (const SizeForm& form : kWideSizes)
    {
        if (index < 4 && IsReg(a, form.size) && IsRm(b, form.size))
        {
            return Emit0FOpModRm(form.sizeClass, kBitScanOpcodes[index], Number(a), b);
        }
        // LEA computes an address: its source must be memory (a register there is an undefined opcode).
        if (index == 4 && IsReg(a, form.size) && IsMem(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, 0x8D, Number(a), b);
        }
    }
    return 0;
}

// BT, BTS, BTR and BTC, in index order. The bit number is either an immediate byte or a register
// as wide as the first operand.
int32_t CX86Emitter::BitTest(int32_t index, const CX86Operand* operands)
{
    if (index > 3)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    for (const SizeForm& form : kWideSizes)
    {
        if (IsRm(a, form.size) && IsImm8(b))
        {
            // All four share 0F BA and differ by digit, 4 to 7. BTS, index 1, gets digit 5.
            return EmitForm(form.sizeClass, true, 0xBA, 4 + index, a, 1, b.value);
        }
    }
    for (const SizeForm& form : kWideSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size))
        {
            // The register forms lie 8 apart: A3, AB, B3 and BB. The bit number goes in the reg
            // field and the tested operand in r/m.
            return Emit0FOpModRm(form.sizeClass, 0xA3 + 8 * index, Number(b), a);
        }
    }
    return 0;
}

int32_t CX86Emitter::ExchangeAndAdd(int32_t index, const CX86Operand* operands)
{
    if (index > 1)
    {
        return 0;
    }
    const int32_t opcode = index == 0 ? 0xB0 : 0xC0; // CMPXCHG, XADD
    for (const SizeForm& form : kSizes)
    {
        if (IsRm(operands[0], form.size) && IsReg(operands[1], form.size))
        {
            // The even opcode is the byte form and the next one the word or doubleword form, so
            // CMPXCHG is B0 or B1 and XADD C0 or C1.
            return Emit0FOpModRm(form.sizeClass, opcode + (form.size == 1 ? 0 : 1), Number(operands[1]), operands[0]);
        }
    }
    return 0;
}

// Index 0 is INC and 1 is DEC. Word and doubleword registers are tried first because they have a
// one-byte opcode; byte registers and memory need a ModRM byte.
int32_t CX86Emitter::IncDec(int32_t index, const CX86Operand* operands)
{
    if (index > 1)
    {
        return 0;
    }
    const Op& a = operands[0];
    if (IsReg(a, 2))
    {
        // The register number is part of the opcode: DEC of register 1 (CX here, ECX below) is
        // 0x40 + 8 + 1 = 0x49.
        return EmitPlain(SizeWord, 0x40 + 8 * index + Number(a), -1, 0, 0);
    }
    if (IsReg(a, 4))
    {
        return EmitPlain(SizeDword, 0x40 + 8 * index + Number(a), -1, 0, 0);
    }
    if (IsRm(a, 1))
    {
        // From here on the index is the digit in the reg field, 0 for INC and 1 for DEC.
        return EmitOpModRm(SizeByte, 0xFE, index, a);
    }
    if (IsMem(a, 2))
    {
        return EmitOpModRm(SizeWord, 0xFF, index, a);
    }
    if (IsMem(a, 4))
    {
        return EmitOpModRm(SizeDword, 0xFF, index, a);
    }
    return 0;
}

// One opcode pair serves the whole group, F6 for bytes and F7 for wider operands; the digit alone
// selects the operation. NEG ECX is F7 D9.
int32_t CX86Emitter::Unary(int32_t index, const CX86Operand* operands)
{
    if (index >= static_cast<int32_t>(std::size(kUnaryDigits)))
    {
        return 0;
    }
    for (const SizeForm& form : kSizes)
    {
        if (IsRm(operands[0], form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0xF6 : 0xF7, kUnaryDigits[index], operands[0]);
        }
    }
    return 0;
}

int32_t CX86Emitter::Enter(int32_t index, const CX86Operand* operands)
{
    // C8 iw ib: the frame size is a word, but the instruction has no operand-size prefix.
    if (index > 1 || !IsImm16(operands[0]) || !IsImm8(operands[1]))
    {
        return 0;
    }
    // The bytes are written one part at a time, since this instruction has two immediates of
    // different sizes. The order is fixed: opcode, frame size, then nesting level.
    int32_t count = Emit8(0xC8);
    count += Emit16(operands[0].value);
    return count + Emit8(operands[1].value);
}

int32_t CX86Emitter::Bswap(int32_t index, const CX86Operand* operands)
{
    if (index != 0 || !IsReg(operands[0], 4))
    {
        return 0;
    }
    // The second opcode byte carries the register number, so BSWAP EDX, register 2, is 0F CA.
    return EmitPlain(SizeDword, 0x0F, 0xC8 + Number(operands[0]), 0, 0);
}

// The one-operand form, which multiplies the accumulator. It is digit 5 of the F6/F7 opcodes that
// Unary uses for its own group.
int32_t CX86Emitter::Imul1(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    for (const SizeForm& form : kSizes)
    {
        if (IsRm(operands[0], form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0xF6 : 0xF7, 5, operands[0]);
        }
    }
    return 0;
}

// Tries register by register or memory first, then register by immediate, with the byte immediate
// ahead of the full one to keep the code short. Byte operands have no form here.
int32_t CX86Emitter::Imul2(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    for (const SizeForm& form : kWideSizes)
    {
        if (IsReg(a, form.size) && IsRm(b, form.size))
        {
            return Emit0FOpModRm(form.sizeClass, 0xAF, Number(a), b);
        }
    }
    // The register is both the source and the destination.
    for (const SizeForm& form : kWideSizes)
    {
        if (IsReg(a, form.size) && IsImm8(b))
        {
            // The encoding always has three operands, so the register is given in both the reg and
            // the r/m field: IMUL ECX, 10 becomes 6B C9 0A.
            return EmitOpModRmImm8(form.sizeClass, 0x6B, Number(a), a, b.value);
        }
    }
    if (IsReg(a, 2) && IsImm16(b))
    {
        return EmitOpModRmImm(SizeWord, 0x69, Number(a), a, b.value);
    }
    if (IsReg(a, 4) && IsImm(b))
    {
        return EmitOpModRmImm(SizeDword, 0x69, Number(a), a, b.value);
    }
    return 0;
}

// The product of the second and third operands goes to the first. The third must be an immediate,
// and the byte form is tried before the one as wide as the registers.
int32_t CX86Emitter::Imul3(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const Op& c = operands[2];
    for (const SizeForm& form : kWideSizes)
    {
        if (IsReg(a, form.size) && IsRm(b, form.size) && IsImm8(c))
        {
            return EmitOpModRmImm8(form.sizeClass, 0x6B, Number(a), b, c.value);
        }
    }
    if (IsReg(a, 2) && IsRm(b, 2) && IsImm16(c))
    {
        return EmitOpModRmImm(SizeWord, 0x69, Number(a), b, c.value);
    }
    if (IsReg(a, 4) && IsRm(b, 4) && IsImm(c))
    {
        return EmitOpModRmImm(SizeDword, 0x69, Number(a), b, c.value);
    }
    return 0;
}

int32_t CX86Emitter::In(int32_t index, const CX86Operand* operands)
{
    // E4 is the first opcode for a port number given as an immediate byte, EC the first for a port
    // in DX.
    return index == 0 ? Port(operands[0], operands[1], 0xE4, 0xEC) : 0;
}

int32_t CX86Emitter::Out(int32_t index, const CX86Operand* operands)
{
    // OUT names the port first, so the operands are swapped to give Port the accumulator first, as
    // In does.
    return index == 0 ? Port(operands[1], operands[0], 0xE6, 0xEE) : 0;
}

int32_t CX86Emitter::Int(int32_t index, const CX86Operand* operands)
{
    // INT 3 has its own byte; every other vector, 4 included, is CD ib (CE would be INTO).
    if (index != 0 || !IsImm8(operands[0]))
    {
        return 0;
    }
    if (operands[0].value == 3)
    {
        return Emit8(0xCC);
    }
    return EmitPlain(SizeDword, 0xCD, -1, 1, operands[0].value);
}

// Relative targets are 8 or 32 bits: a 16-bit form would cut the instruction pointer to 16 bits.
int32_t CX86Emitter::Jcc(int32_t index, const CX86Operand* operands)
{
    // The index is the processor's condition number, added to the opcode. The operand's value is
    // used as the displacement itself: JE, index 4, is 74 with one byte or 0F 84 with four.
    if (index > 15 || !IsImm(operands[0]))
    {
        return 0;
    }
    if (IsImm8(operands[0]))
    {
        return EmitPlain(SizeDword, 0x70 + index, -1, 1, operands[0].value);
    }
    return EmitPlain(SizeDword, 0x0F, 0x80 + index, 4, operands[0].value);
}

int32_t CX86Emitter::Jcxz(int32_t index, const CX86Operand* operands)
{
    if (index > 1 || !IsImm8(operands[0]))
    {
        return 0;
    }
    // Index 0 tests CX and index 1 ECX. The 67 address-size prefix makes that difference, and it
    // is passed in the place of the first opcode byte with E3 as the second.
    if (index == 0)
    {
        return EmitPlain(SizeDword, 0x67, 0xE3, 1, operands[0].value);
    }
    return EmitPlain(SizeDword, 0xE3, -1, 1, operands[0].value);
}

// A relative call has no one-byte displacement, so even a small one takes E8 with four bytes. An
// indirect call goes through a doubleword register or memory, FF with digit 2.
int32_t CX86Emitter::Call(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    if (IsImm(operands[0]))
    {
        return EmitPlain(SizeDword, 0xE8, -1, 4, operands[0].value);
    }
    if (IsRm(operands[0], 4))
    {
        return EmitOpModRm(SizeDword, 0xFF, 2, operands[0]);
    }
    return 0;
}

int32_t CX86Emitter::Jmp(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    // The two-byte jump must be tested before the general immediate, which would otherwise take
    // small displacements too and write five bytes.
    if (IsImm8(a))
    {
        return EmitPlain(SizeDword, 0xEB, -1, 1, a.value);
    }
    if (IsImm(a))
    {
        return EmitPlain(SizeDword, 0xE9, -1, 4, a.value);
    }
    if (IsRm(a, 4))
    {
        return EmitOpModRm(SizeDword, 0xFF, 4, a);
    }
    return 0;
}

int32_t CX86Emitter::Loop(int32_t index, const CX86Operand* operands)
{
    if (index > 2 || !IsImm8(operands[0]))
    {
        return 0;
    }
    // E0, E1 and E2 are LOOPNE, LOOPE and LOOP; they exist with a one-byte displacement only, so a
    // farther target is refused.
    return EmitPlain(SizeDword, 0xE0 + index, -1, 1, operands[0].value);
}

// The forms run from the special to the general: accumulator with an absolute address, register
// with an immediate, then the ModRM forms. Changing the order would still find a match but write
// other, often longer bytes.
int32_t CX86Emitter::Mov(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const int32_t accumulators[] = {x86::AL, x86::AX, x86::EAX};
    // accumulators runs parallel to kSizes, so both must stay in the order byte, word, doubleword;
    // entry 0 takes the byte opcode.
    for (int32_t i = 0; i < 3; ++i)
    {
        if (IsTheReg(a, accumulators[i]) && IsAbs(b, kSizes[i].size))
        {
            // The 4 is the width of the address, not of the data, so it is the same for AL, AX and
            // EAX.
            return EmitPlain(kSizes[i].sizeClass, i == 0 ? 0xA0 : 0xA1, -1, 4, b.value);
        }
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        if (IsAbs(a, kSizes[i].size) && IsTheReg(b, accumulators[i]))
        {
            return EmitPlain(kSizes[i].sizeClass, i == 0 ? 0xA2 : 0xA3, -1, 4, a.value);
        }
    }
    if (IsReg(a, 1) && IsImm8(b))
    {
        return EmitPlain(SizeByte, 0xB0 + Number(a), -1, 1, b.value);
    }
    if (IsReg(a, 2) && IsImm16(b))
    {
        return EmitPlain(SizeWord, 0xB8 + Number(a), -1, 2, b.value);
    }
    // These forms hold the register in the opcode and need no ModRM byte: MOV ECX, 5 is B9 05 00
    // 00 00, five bytes, where C7 would take six.
    if (IsReg(a, 4) && IsImm(b))
    {
        return EmitPlain(SizeDword, 0xB8 + Number(a), -1, 4, b.value);
    }
    if (const int32_t count = RmImmediate(a, b, 0xC6); count != 0)
    {
        return count;
    }
    return RegisterPair(a, b, 0x88, 0x8A);
}

// MOVZX (index 0, 0F B6/B7) and MOVSX (index 1, 0F BE/BF): a byte into a word or doubleword register, a word
// into a doubleword register.
int32_t CX86Emitter::MovExtend(int32_t index, const CX86Operand* operands)
{
    if (index > 1)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    // Gives B6 or BE for a byte source; the following opcode, B7 or BF, is for a word source. The
    // operand size describes the destination alone.
    const int32_t opcode = 0xB6 + 8 * index;
    if (IsReg(a, 2) && IsRm(b, 1))
    {
        return Emit0FOpModRm(SizeWord, opcode, Number(a), b);
    }
    if (IsReg(a, 4) && IsRm(b, 1))
    {
        return Emit0FOpModRm(SizeDword, opcode, Number(a), b);
    }
    if (IsReg(a, 4) && IsRm(b, 2))
    {
        return Emit0FOpModRm(SizeDword, opcode + 1, Number(a), b);
    }
    return 0;
}

// PUSH and POP of memory at an absolute address (opcode /digit) or of a register (registerBase + number); memory
// with a base or an index has no form here.
int32_t CX86Emitter::StackOperand(const CX86Operand& a, int32_t opcode, int32_t digit, int32_t registerBase)
{
    for (const SizeForm& form : kWideSizes)
    {
        // Absolute memory is tried before registers, and the size of the operand decides whether
        // the word prefix is written.
        if (IsAbs(a, form.size))
        {
            return EmitOpModRm(form.sizeClass, opcode, digit, a);
        }
    }
    for (const SizeForm& form : kWideSizes)
    {
        if (IsReg(a, form.size))
        {
            return EmitPlain(form.sizeClass, registerBase + Number(a), -1, 0, 0);
        }
    }
    return 0;
}

int32_t CX86Emitter::Pop(int32_t index, const CX86Operand* operands)
{
    return index == 0 ? StackOperand(operands[0], 0x8F, 0, 0x58) : 0;
}

int32_t CX86Emitter::Push(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    // A zero count means that the operand was neither absolute memory nor a wide register, so the
    // immediate forms are still to be tried.
    if (const int32_t count = StackOperand(a, 0xFF, 6, 0x50); count != 0)
    {
        return count;
    }
    // Stack slots are doublewords: only an immediate declared as a word pushes a word.
    if (IsImm16(a) && a.size == 2)
    {
        return EmitPlain(SizeWord, 0x68, -1, 2, a.value);
    }
    // The single byte is sign-extended by the processor and still fills a doubleword slot, so this
    // is only a shorter way to write the form below.
    if (IsImm8(a))
    {
        return EmitPlain(SizeDword, 0x6A, -1, 1, a.value);
    }
    if (IsImm(a))
    {
        return EmitPlain(SizeDword, 0x68, -1, 4, a.value);
    }
    return 0;
}

// The size of the first operand selects one pass of the loop, and the count then selects the form
// inside it: the constant 1, CL, or an immediate byte.
int32_t CX86Emitter::Shift(int32_t index, const CX86Operand* operands)
{
    if (index >= static_cast<int32_t>(std::size(kShiftDigits)))
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const int32_t digit = kShiftDigits[index];
    for (const SizeForm& form : kSizes)
    {
        if (!IsRm(a, form.size))
        {
            continue;
        }
        const int32_t wide = form.size == 1 ? 0 : 1;
        // Has to precede the general immediate, as 1 is also a byte: SHL EAX, 1 is then D1 E0,
        // without a count byte.
        if (b.kind == Op::KindImmediate && b.value == 1)
        {
            return EmitOpModRm(form.sizeClass, 0xD0 + wide, digit, a);
        }
        if (IsTheReg(b, x86::CL))
        {
            return EmitOpModRm(form.sizeClass, 0xD2 + wide, digit, a);
        }
        if (IsImm8(b))
        {
            return EmitOpModRmImm8(form.sizeClass, 0xC0 + wide, digit, a, b.value);
        }
        // The operand's size has matched but the count has no form, so no other size is tried.
        return 0;
    }
    return 0;
}

int32_t CX86Emitter::Ret0(int32_t index, const CX86Operand*)
{
    if (index > 1)
    {
        return 0;
    }
    // C3 returns near and CB far.
    return Emit8(index == 0 ? 0xC3 : 0xCB);
}

int32_t CX86Emitter::Ret1(int32_t index, const CX86Operand* operands)
{
    if (index > 1 || !IsImm16(operands[0]))
    {
        return 0;
    }
    // Releasing no bytes is the same as a plain return, so one byte is written instead of three.
    if (operands[0].value == 0)
    {
        return Emit8(index == 0 ? 0xC3 : 0xCB);
    }
    return EmitPlain(SizeDword, index == 0 ? 0xC2 : 0xCA, -1, 2, operands[0].value);
}

int32_t CX86Emitter::Setcc(int32_t index, const CX86Operand* operands)
{
    if (index > 15 || !IsReg(operands[0], 1))
    {
        return 0;
    }
    // The ModRM byte is passed as a one-byte immediate. Multiplying by 9 puts the register number
    // in both the r/m and the reg field, and SETcc ignores the latter: SETE CL is 0F 94 C9.
    return EmitPlain(SizeDword, 0x0F, 0x90 + index, 1, 0xC0 + Number(operands[0]) * 9);
}

int32_t CX86Emitter::DoubleShift(int32_t index, const CX86Operand* operands)
{
    if (index > 1)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const Op& c = operands[2];
    // SHLD starts at A4 and SHRD at AC; the opcode itself takes an immediate count and the next
    // one takes the count in CL.
    const int32_t opcode = 0xA4 + 8 * index;
    for (const SizeForm& form : kWideSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size) && IsImm8(c))
        {
            return EmitForm(form.sizeClass, true, opcode, Number(b), a, 1, c.value);
        }
    }
    for (const SizeForm& form : kWideSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size) && IsTheReg(c, x86::CL))
        {
            return Emit0FOpModRm(form.sizeClass, opcode + 1, Number(b), a);
        }
    }
    return 0;
}

// The accumulator forms come first because they do without a ModRM byte; then any other operand
// with an immediate, and last the register forms.
int32_t CX86Emitter::Test(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    if (const int32_t count = AccumulatorImmediate(a, b, 0xA8); count != 0)
    {
        return count;
    }
    if (const int32_t count = RmImmediate(a, b, 0xF6); count != 0)
    {
        return count;
    }
    // The operation is symmetric: the register goes in the reg field whichever side it stands on.
    return RegisterPair(a, b, 0x84, 0x84);
}

int32_t CX86Emitter::Xchg(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    // With the accumulator on either side, the other register's number is added to 90 and no ModRM
    // byte is needed. Exchanging EAX with itself gives 90, which is NOP.
    if (IsTheReg(a, x86::AX) && IsReg(b, 2))
    {
        return EmitPlain(SizeWord, 0x90 + Number(b), -1, 0, 0);
    }
    if (IsTheReg(a, x86::EAX) && IsReg(b, 4))
    {
        return EmitPlain(SizeDword, 0x90 + Number(b), -1, 0, 0);
    }
    if (IsReg(a, 2) && IsTheReg(b, x86::AX))
    {
        return EmitPlain(SizeWord, 0x90 + Number(a), -1, 0, 0);
    }
    if (IsReg(a, 4) && IsTheReg(b, x86::EAX))
    {
        return EmitPlain(SizeDword, 0x90 + Number(a), -1, 0, 0);
    }
    // An exchange has no direction, so both orders of the operands use the same opcode.
    return RegisterPair(a, b, 0x86, 0x86);
}

int32_t CX86Emitter::Cmovcc(int32_t index, const CX86Operand* operands)
{
    if (index > 15)
    {
        return 0;
    }
    for (const SizeForm& form : kWideSizes)
    {
        if (IsReg(operands[0], form.size) && IsRm(operands[1], form.size))
        {
            // The index is the condition number, as in Jcc and Setcc: CMOVE, index 4, is 0F 44.
            // There is no byte form.
            return Emit0FOpModRm(form.sizeClass, 0x40 + index, Number(operands[0]), operands[1]);
        }
    }
    return 0;
}

int32_t CX86Emitter::Unpack(int32_t index, const CX86Operand* operands)
{
    if (index > 2 || !IsMmx(operands[0]) || !IsMmxRm(operands[1]))
    {
        return 0;
    }
    // The three low unpacks, for bytes, words and doublewords. SizeDword keeps the 66 prefix out,
    // which would turn an MMX instruction into its XMM form.
    return Emit0FOpModRm(SizeDword, 0x60 + index, Number(operands[0]), operands[1]);
}

int32_t CX86Emitter::MmxOperation(int32_t index, const CX86Operand* operands)
{
    if (index >= static_cast<int32_t>(std::size(kMmxOpcodes)) || !IsMmx(operands[0]) || !IsMmxRm(operands[1]))
    {
        return 0;
    }
    return Emit0FOpModRm(SizeDword, kMmxOpcodes[index], Number(operands[0]), operands[1]);
}

int32_t CX86Emitter::Movq(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    // Two MMX registers fit both tests, so this order decides that such a move is written as a
    // load, 6F.
    if (IsMmx(operands[0]) && IsMmxRm(operands[1]))
    {
        return Emit0FOpModRm(SizeDword, 0x6F, Number(operands[0]), operands[1]);
    }
    if (IsMmxRm(operands[0]) && IsMmx(operands[1]))
    {
        return Emit0FOpModRm(SizeDword, 0x7F, Number(operands[1]), operands[0]);
    }
    return 0;
}

int32_t CX86Emitter::Movd(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    if (IsMmx(operands[0]) && IsRm(operands[1], 4))
    {
        return Emit0FOpModRm(SizeDword, 0x6E, Number(operands[0]), operands[1]);
    }
    // In the store direction the MMX register still goes in the reg field, so the operands change
    // places: it is the second operand here and the first above.
    if (IsRm(operands[0], 4) && IsMmx(operands[1]))
    {
        return Emit0FOpModRm(SizeDword, 0x7E, Number(operands[1]), operands[0]);
    }
    return 0;
}

int32_t CX86Emitter::MmxShift(int32_t index, const CX86Operand* operands)
{
    if (index >= static_cast<int32_t>(std::size(kMmxShifts)) || !IsMmx(operands[0]))
    {
        return 0;
    }
    const MmxShiftForm& form = kMmxShifts[index];
    if (IsMmxRm(operands[1]))
    {
        return Emit0FOpModRm(SizeDword, form.registerOpcode, Number(operands[0]), operands[1]);
    }
    if (IsImm8(operands[1]))
    {
        // The shifted register moves to the r/m field because the digit occupies reg: PSLLD of
        // register 1 by 4 is 0F 72 F1 04.
        return EmitForm(SizeDword, true, form.immediateOpcode, form.digit, operands[0], 1, operands[1].value);
    }
    return 0;
}
