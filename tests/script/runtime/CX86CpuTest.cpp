// Instructions by group: registers and flags in, registers and flags out.
#include "GuestRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cpu_instruction_test
{

using Flags = CX86Flags;
using R = CX86Cpu::Register;
// A row that compares under this mask also proves which flags end up clear: a flag missing from
// flagsOut must be 0 after the run, even where the architecture leaves it undefined.
constexpr uint32_t AllFlags = Flags::Arithmetic;

// One row of a table. Rows are filled by position, so the order of the fields is the column order
// of the tables passed to RunCases, and a field added in the middle shifts the columns after it.
struct Case
{
    const char* name;
    std::vector<uint8_t> code; // RET is added
    // Registers left out keep the value a new rig gives them. Some rows need that to be 0: the
    // CMOVL row expects EBX 0 and the LAHF row expects AL 0 without setting either.
    std::vector<std::pair<R, uint32_t>> in;
    uint32_t flagsIn;
    std::vector<std::pair<R, uint32_t>> out;
    // A mask of 0, with flagsOut 0 as well, leaves the flags unchecked. A bit in flagsOut that is
    // not in the mask can never match, so flagsOut has to be a subset of the mask.
    uint32_t flagMask; // flags compared
    uint32_t flagsOut;
};

// Runs each row on a rig of its own, so neither registers, flags nor memory carry over from one
// row to the next. A wrong register or flag is reported and the loop goes on, but code that does
// not return ends the whole function.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GuestRig rig;
        for (const auto& [reg, value] : c.in)
            rig.cpu.SetRegister(reg, value);
        // ADC, SBB and RCL take this CF as an operand, and the rows about kept flags need it as
        // the value to keep, so it is set before the code runs.
        rig.cpu.SetFlags(c.flagsIn);
        std::vector<uint8_t> code = c.code;
        // The near RET takes the return address off the stack, which is what ends the run with
        // X86Stop::Returned. Row code must therefore leave the stack balanced.
        code.push_back(0xC3);
        X86RunResult result = rig.Call(code);
        // Registers and flags mean nothing if the code stopped early, so this leaves RunCases at
        // once and the rows behind it do not run.
        ASSERT_EQ(result.stop, X86Stop::Returned) << result.Describe();
        for (const auto& [reg, value] : c.out)
            EXPECT_EQ(rig.Reg(reg), value) << "register " << int(reg);
        EXPECT_EQ(rig.cpu.GetFlags() & c.flagMask, c.flagsOut) << std::hex << rig.cpu.GetFlags();
    }
}

// The rows sit on the edges where flags change: signed overflow at 0x7FFFFFFF and 0x80000000,
// borrow at 0, and results that wrap to 0. INC and DEC must leave CF alone, which ADD and SUB do
// not, so the INC row starts with CF set and expects to find it again.
TEST(X86Cpu, ArithmeticAndFlags)
{
    // Some rows traced: SBB computes 0 - 0xFFFFFFFF - 1, which wraps to 0 and borrows, hence ZF
    // and CF together. The 16-bit ADD turns 0x0001 + 0xFFFF into 0x0000 with a carry and leaves
    // the upper half 0x1234 untouched. In the 8-bit IDIV, AX 0xFF9C is -100; divided by 7 it gives
    // -14 (0xF2) in AL and -2 (0xFE) in AH, so EAX becomes 0xFEF2. The IMUL rows want ZF, SF and
    // PF clear whatever the product is.
    RunCases({
        {"ADD 0x7FFFFFFF + 1 sets OF and SF", {0x05, 0x01, 0, 0, 0}, {{R::Eax, 0x7FFFFFFF}}, 0,
         {{R::Eax, 0x80000000}}, AllFlags, Flags::OF | Flags::SF | Flags::AF | Flags::PF},
        {"SUB 0 - 1 sets CF", {0x2D, 0x01, 0, 0, 0}, {{R::Eax, 0}}, 0, {{R::Eax, 0xFFFFFFFF}}, AllFlags,
         Flags::CF | Flags::SF | Flags::AF | Flags::PF},
        {"CMP equal sets ZF and keeps the operand", {0x39, 0xC8}, {{R::Eax, 5}, {R::Ecx, 5}}, 0, {{R::Eax, 5}},
         Flags::ZF | Flags::CF, Flags::ZF},
        {"ADC adds the carry", {0x11, 0xC8}, {{R::Eax, 0xFFFFFFFF}, {R::Ecx, 0}}, Flags::CF, {{R::Eax, 0}},
         Flags::CF | Flags::ZF, Flags::CF | Flags::ZF},
        {"SBB subtracts the borrow", {0x19, 0xC8}, {{R::Eax, 0}, {R::Ecx, 0xFFFFFFFF}}, Flags::CF, {{R::Eax, 0}},
         Flags::CF | Flags::ZF, Flags::CF | Flags::ZF},
        {"INC keeps CF", {0x40}, {{R::Eax, 0x7FFFFFFF}}, Flags::CF, {{R::Eax, 0x80000000}},
         Flags::CF | Flags::OF, Flags::CF | Flags::OF},
        {"DEC of 0x80000000 overflows", {0x48}, {{R::Eax, 0x80000000}}, 0, {{R::Eax, 0x7FFFFFFF}},
         Flags::OF | Flags::CF, Flags::OF},
        {"NEG of 0 clears CF", {0xF7, 0xD8}, {{R::Eax, 0}}, Flags::CF, {{R::Eax, 0}}, Flags::CF | Flags::ZF,
         Flags::ZF},
        {"NEG of 0x80000000 overflows", {0xF7, 0xD8}, {{R::Eax, 0x80000000}}, 0, {{R::Eax, 0x80000000}},
         Flags::CF | Flags::OF, Flags::CF | Flags::OF},
        {"XOR clears CF and OF, AF fixed at 0", {0x31, 0xC0}, {{R::Eax, 0x1234}}, AllFlags, {{R::Eax, 0}},
         AllFlags, Flags::ZF | Flags::PF},
        {"16-bit ADD behind 66 carries out of the word", {0x66, 0x05, 0xFF, 0xFF}, {{R::Eax, 0x12340001}}, 0,
         {{R::Eax, 0x12340000}}, Flags::CF | Flags::ZF | Flags::OF, Flags::CF | Flags::ZF},
        {"8-bit ADD into AH", {0x00, 0xC4}, {{R::Eax, 0x00007F01}}, 0, {{R::Eax, 0x00008001}},
         Flags::OF | Flags::SF, Flags::OF | Flags::SF},
        {"IMUL overflow sets CF and OF", {0x0F, 0xAF, 0xC1}, {{R::Eax, 0x10000}, {R::Ecx, 0x10000}}, 0,
         {{R::Eax, 0}}, AllFlags, Flags::CF | Flags::OF},
        {"IMUL three operands without overflow", {0x6B, 0xC1, 0xFD}, {{R::Ecx, 7}}, AllFlags,
         {{R::Eax, uint32_t(-21)}}, AllFlags, 0},
        {"MUL widens into EDX", {0xF7, 0xE1}, {{R::Eax, 0x80000000}, {R::Ecx, 4}}, 0, {{R::Eax, 0}, {R::Edx, 2}},
         Flags::CF | Flags::OF, Flags::CF | Flags::OF},
        {"DIV leaves quotient and remainder", {0xF7, 0xF1}, {{R::Eax, 100}, {R::Edx, 0}, {R::Ecx, 7}}, 0,
         {{R::Eax, 14}, {R::Edx, 2}}, AllFlags, 0},
        {"IDIV rounds towards zero", {0xF7, 0xF9}, {{R::Eax, uint32_t(-7)}, {R::Edx, 0xFFFFFFFF}, {R::Ecx, 2}}, 0,
         {{R::Eax, uint32_t(-3)}, {R::Edx, uint32_t(-1)}}, 0, 0},
        {"8-bit IDIV uses AX", {0xF6, 0xF9}, {{R::Eax, 0xFF9C}, {R::Ecx, 7}}, 0, {{R::Eax, 0xFEF2}}, 0, 0},
    });
}

// Counts are the main edge here. The processor masks them to five bits, so ROL by 33 acts as ROL
// by 1, and a count of 0 must leave the flags as they were. An 8-bit ROR by 9 turns the byte once
// round and one further, while RCR rotates nine bits, the byte and CF, so 9 steps bring back both.
TEST(X86Cpu, ShiftsRotatesAndBits)
{
    // Some rows traced: SHLD by 4 moves 0x12345678 up to 0x23456780 and fills the low digit with
    // A, the top digit of ECX; CF is the last bit pushed out, the low bit of the leading 1. BTS
    // with ECX 32 on a register takes the bit number modulo 32, so it tests bit 0, which is
    // already set. In the ROL after ADD row, ADD wraps ECX to 0 and leaves ZF, PF and AF; ROL then
    // turns 0x80000000 into 1 and supplies CF and OF.
    RunCases({
        {"SHL by 0 keeps flags", {0xC1, 0xE0, 0x00}, {{R::Eax, 0x80000000}}, Flags::CF | Flags::ZF | Flags::OF,
         {{R::Eax, 0x80000000}}, AllFlags, Flags::CF | Flags::ZF | Flags::OF},
        {"SHL by 1 moves the top bit into CF", {0xD1, 0xE0}, {{R::Eax, 0xC0000000}}, 0, {{R::Eax, 0x80000000}},
         Flags::CF | Flags::OF | Flags::SF, Flags::CF | Flags::SF},
        {"ROL by 33 rotates by 1", {0xB1, 0x21, 0xD3, 0xC0}, {{R::Eax, 0x80000001}}, 0, {{R::Eax, 0x00000003}},
         Flags::CF | Flags::OF, Flags::CF | Flags::OF},
        {"ROR 8-bit by 9 rotates by 1", {0xC0, 0xC8, 0x09}, {{R::Eax, 0x01}}, 0, {{R::Eax, 0x80}}, Flags::CF,
         Flags::CF},
        {"RCL through the carry", {0xD1, 0xD0}, {{R::Eax, 0x80000000}}, Flags::CF, {{R::Eax, 1}}, Flags::CF,
         Flags::CF},
        {"RCR 8-bit by 9 restores the byte", {0xC0, 0xD8, 0x09}, {{R::Eax, 0x5A}}, 0, {{R::Eax, 0x5A}},
         Flags::CF, 0},
        {"SAR keeps the sign", {0xC1, 0xF8, 0x04}, {{R::Eax, 0x80000010}}, 0, {{R::Eax, 0xF8000001}}, Flags::CF,
         0},
        {"SHR 8-bit by 8 empties the byte", {0xC0, 0xE8, 0x08}, {{R::Eax, 0xFF}}, 0, {{R::Eax, 0}},
         Flags::ZF | Flags::CF, Flags::ZF},
        {"SHLD shifts in from the source", {0x0F, 0xA4, 0xC8, 0x04}, {{R::Eax, 0x12345678}, {R::Ecx, 0xABCDEF01}},
         0, {{R::Eax, 0x2345678A}}, Flags::CF, Flags::CF},
        {"SHRD shifts in from the source", {0x0F, 0xAC, 0xC8, 0x04}, {{R::Eax, 0x12345678}, {R::Ecx, 0xABCDEF01}},
         0, {{R::Eax, 0x11234567}}, Flags::CF, Flags::CF},
        {"BSF of 0 sets ZF and keeps the destination", {0x0F, 0xBC, 0xC1}, {{R::Eax, 0x1234}, {R::Ecx, 0}}, 0,
         {{R::Eax, 0x1234}}, Flags::ZF, Flags::ZF},
        {"BSR finds the top bit", {0x0F, 0xBD, 0xC1}, {{R::Ecx, 0x00F00000}}, Flags::ZF, {{R::Eax, 23}}, Flags::ZF,
         0},
        {"BTS sets the bit and reports the old one", {0x0F, 0xAB, 0xC8}, {{R::Eax, 1}, {R::Ecx, 32}}, 0,
         {{R::Eax, 1}}, Flags::CF, Flags::CF},
        {"BTC by immediate", {0x0F, 0xBA, 0xF8, 0x03}, {{R::Eax, 0}}, Flags::CF, {{R::Eax, 8}}, Flags::CF, 0},
        {"BSWAP", {0x0F, 0xC8}, {{R::Eax, 0x11223344}}, 0, {{R::Eax, 0x44332211}}, 0, 0},
        // After an addition whose flags are still to be worked out: a rotate sets CF and OF and keeps the others
        // the addition left; a shift and a multiplication set them all.
        {"ROL after ADD keeps the addition's other flags", {0x83, 0xC1, 0x01, 0xD1, 0xC0},
         {{R::Ecx, 0xFFFFFFFF}, {R::Eax, 0x80000000}}, 0, {{R::Eax, 1}, {R::Ecx, 0}}, AllFlags,
         Flags::CF | Flags::OF | Flags::ZF | Flags::PF | Flags::AF},
        {"SHL after ADD takes none of the addition's flags", {0x83, 0xC1, 0x01, 0xD1, 0xE0},
         {{R::Ecx, 0xFFFFFFFF}, {R::Eax, 0x40000001}}, 0, {{R::Eax, 0x80000002}, {R::Ecx, 0}}, AllFlags,
         Flags::OF | Flags::SF},
        {"IMUL after ADD takes none of the addition's flags", {0x83, 0xC1, 0x01, 0x0F, 0xAF, 0xC2},
         {{R::Ecx, 0xFFFFFFFF}, {R::Eax, 3}, {R::Edx, 5}}, 0, {{R::Eax, 15}, {R::Ecx, 0}}, AllFlags, 0},
    });
}

// Several rows chain instructions, so that a later one shows what an earlier one left in flags,
// registers or on the stack. PUSHA and PUSHF are followed by code that changes what they saved, as
// otherwise a POPA or POPF that did nothing would pass.
TEST(X86Cpu, MovesStackAndMisc)
{
    // Some rows traced: XCHG gives EAX 2 and ECX 1; XADD makes ECX 3 and EAX 1; CMPXCHG compares
    // EAX 1 with EDX 0, finds them different, clears ZF and loads 0 into EAX. After STC, LAHF puts
    // 0x03 in AH, CF plus the fixed bit 1; OR makes it 0x43 and clears CF, and SAHF brings CF back
    // together with ZF. DAA corrects 0x28 + 0x19 = 0x41 to 0x47, since the low digits carried.
    RunCases({
        {"MOVSX of a negative byte", {0x0F, 0xBE, 0xC1}, {{R::Ecx, 0x80}}, 0, {{R::Eax, 0xFFFFFF80}}, 0, 0},
        {"MOVZX of a word", {0x0F, 0xB7, 0xC1}, {{R::Ecx, 0xFFFF8000}}, 0, {{R::Eax, 0x8000}}, 0, 0},
        {"CMOVL taken and not taken", {0x39, 0xC8, 0x0F, 0x4C, 0xD1, 0x0F, 0x4F, 0xDE},
         {{R::Eax, 1}, {R::Ecx, 2}, {R::Esi, 9}}, 0, {{R::Edx, 2}, {R::Ebx, 0}}, 0, 0},
        {"SETB after a borrow", {0x39, 0xC8, 0x0F, 0x92, 0xC2}, {{R::Eax, 1}, {R::Ecx, 2}, {R::Edx, 0xFFFF}}, 0,
         {{R::Edx, 0xFF01}}, 0, 0},
        {"XCHG, XADD, CMPXCHG", {0x87, 0xC8, 0x0F, 0xC1, 0xC1, 0x0F, 0xB1, 0xCA}, {{R::Eax, 1}, {R::Ecx, 2}}, 0,
         {{R::Eax, 0}, {R::Ecx, 3}, {R::Edx, 0}}, Flags::ZF, 0},
        {"PUSHA and POPA round trip", {0x60, 0x31, 0xC0, 0x31, 0xED, 0x61}, {{R::Eax, 7}, {R::Ebp, 9}}, 0,
         {{R::Eax, 7}, {R::Ebp, 9}}, 0, 0},
        {"PUSHF and POPF", {0x9C, 0xF9, 0x9D}, {}, Flags::ZF, {}, Flags::CF | Flags::ZF, Flags::ZF},
        {"ENTER and LEAVE", {0xC8, 0x10, 0x00, 0x00, 0x89, 0xE0, 0xC9}, {{R::Ebp, 0x55}}, 0,
         {{R::Ebp, 0x55}, {R::Eax, guestmap::StackTop - 4 - 4 - 0x10}}, 0, 0},
        {"LAHF and SAHF", {0xF9, 0x9F, 0x80, 0xCC, 0x40, 0x9E}, {}, 0, {{R::Eax, 0x4300}}, Flags::CF | Flags::ZF,
         Flags::CF | Flags::ZF},
        {"CDQ and CWDE", {0x98, 0x99}, {{R::Eax, 0x8000}}, 0, {{R::Eax, 0xFFFF8000}, {R::Edx, 0xFFFFFFFF}}, 0, 0},
        {"DAA after a BCD add", {0x04, 0x19, 0x27}, {{R::Eax, 0x28}}, 0, {{R::Eax, 0x47}}, Flags::CF, 0},
        {"AAM splits AL", {0xD4, 0x0A}, {{R::Eax, 59}}, 0, {{R::Eax, 0x0509}}, 0, 0},
        {"LOOP counts ECX down", {0x40, 0xE2, 0xFD}, {{R::Ecx, 5}}, 0, {{R::Eax, 5}, {R::Ecx, 0}}, 0, 0},
        {"JECXZ with a zero count", {0xE3, 0x01, 0x40}, {{R::Ecx, 0}}, 0, {{R::Eax, 0}}, 0, 0},
        {"Long NOPs and prefixes pass", {0x0F, 0x1F, 0x44, 0x00, 0x00, 0x2E, 0x8D, 0xB4, 0x26, 0, 0, 0, 0, 0xF3, 0x90},
         {{R::Esi, 3}}, 0, {{R::Esi, 3}}, 0, 0},
    });
}

// One piece of code covers a scaled address, a load and a string copy that runs downwards; the
// bytes 1 to 16 at d make every position recognisable in the words read back.
TEST(X86Cpu, MemoryOperandsAndStrings)
{
    GuestRig rig;
    uint32_t d = rig.data;
    for (uint32_t i = 0; i < 16; ++i)
        rig.memory.Store8(d + i, uint8_t(i + 1));
    // add dword [ebx+esi*4+0x8], 5 ; mov ecx, [ebx] ; std ; lea esi,[ebx+3] ; lea edi,[ebx+0x13] ; push 4 ; pop ecx...
    rig.SetRegs({{R::Ebx, d}, {R::Esi, 0}});
    // The copy needs STD before it and start addresses at the last byte of each block, d+3 and
    // d+0x23. PUSH and POP leave the stack level, so RET still finds its return address.
    std::vector<uint8_t> code = {
        0x83, 0x44, 0xB3, 0x08, 0x05,       // add dword [ebx+esi*4+8], 5
        0x8B, 0x03,                         // mov eax, [ebx]
        0xFD,                               // std
        0x8D, 0x73, 0x03,                   // lea esi, [ebx+3]
        0x8D, 0x7B, 0x23,                   // lea edi, [ebx+0x23]
        0x6A, 0x04, 0x59,                   // push 4 ; pop ecx
        0xF3, 0xA4,                         // rep movsb (downwards)
        0xFC,                               // cld
        0x89, 0xF2,                         // mov edx, esi
        0xC3};
    X86RunResult result = rig.Call(code);
    ASSERT_EQ(result.stop, X86Stop::Returned) << result.Describe();
    EXPECT_EQ(rig.Reg(R::Eax), 0x04030201u);
    // With ESI 0 the address is d + 8, where bytes 9 to 12 form 0x0C0B0A09 in little-endian order.
    EXPECT_EQ(rig.Word(d + 8), 0x0C0B0A09u + 5);
    // Bytes 0..3 went to 0x20..0x23, last byte first.
    EXPECT_EQ(rig.Word(d + 0x20), 0x04030201u);
    // Four steps down from d + 3 end one byte before the block; EDI likewise goes from d + 0x23 to
    // d + 0x1F.
    EXPECT_EQ(rig.Reg(R::Edx), d - 1);
    EXPECT_EQ(rig.Reg(R::Ecx), 0u);
    EXPECT_EQ(rig.Reg(R::Edi), d + 0x1F);
    // 67 E3: JCXZ counts in CX only.
    rig.SetRegs({{R::Ecx, 0x10000}, {R::Eax, 0}});
    result = rig.Call({0x67, 0xE3, 0x01, 0x40, 0xC3});
    ASSERT_EQ(result.stop, X86Stop::Returned);
    EXPECT_EQ(rig.Reg(R::Eax), 0u);
}

// Checks that repeated string instructions behave as if run one element at a time, and that ECX,
// ESI and EDI stop where the last element left them.
TEST(X86Cpu, RepeatedStringsOverlapAndCompare)
{
    GuestRig rig;
    uint32_t d = rig.data;
    rig.memory.Store8(d, 0xAB);
    // rep movsb from d to d+1 replicates the first byte forwards.
    rig.SetRegs({{R::Esi, d}, {R::Edi, d + 1}, {R::Ecx, 8}});
    // Each step reads the byte the step before has just written, so all of d+1 to d+8 become 0xAB.
    // A block copy that read the source first would not spread the byte.
    ASSERT_EQ(rig.Call({0xF3, 0xA4, 0xC3}).stop, X86Stop::Returned);
    EXPECT_EQ(rig.Word(d + 4), 0xABABABABu);
    // repne scasb finds the terminator.
    const char text[] = "hello";
    rig.memory.Write(d + 0x100, text, sizeof(text));
    // AL 0 is the byte searched for, and the largest ECX keeps the count from ending the scan
    // first.
    rig.SetRegs({{R::Edi, d + 0x100}, {R::Ecx, 0xFFFFFFFF}, {R::Eax, 0}});
    ASSERT_EQ(rig.Call({0xF2, 0xAE, 0xC3}).stop, X86Stop::Returned);
    EXPECT_EQ(rig.Reg(R::Edi), d + 0x106);
    // The scan looks at six bytes, the NUL included, so ECX falls to 0xFFFFFFF9; inverted that is
    // 6, and less one it is the text length 5.
    EXPECT_EQ(~rig.Reg(R::Ecx) - 1, 5u);
    // repe cmpsd stops at the first difference; rep stosd fills.
    rig.SetRegs({{R::Edi, d + 0x200}, {R::Ecx, 4}, {R::Eax, 0x01020304}});
    ASSERT_EQ(rig.Call({0xF3, 0xAB, 0xC3}).stop, X86Stop::Returned);
    // Breaks the filled run at its third word. The compare then finds words 0 and 1 equal, words 1
    // and 2 different, and stops with 2 of its 4 counts left and ZF clear.
    rig.memory.Store32(d + 0x208, 0);
    rig.SetRegs({{R::Esi, d + 0x200}, {R::Edi, d + 0x204}, {R::Ecx, 4}});
    ASSERT_EQ(rig.Call({0xF3, 0xA7, 0xC3}).stop, X86Stop::Returned);
    EXPECT_EQ(rig.Reg(R::Ecx), 2u);
    EXPECT_EQ(rig.cpu.GetFlags() & Flags::ZF, 0u);
}

// A call's frame: the return trap at the new ESP, then every word in order, and nothing written around it. Refused,
// with ESP and EIP as they were, when the frame does not fit in the stack below ESP or holds more than 0x10000 words.
TEST(X86Cpu, ACallFrameHoldsTheTrapAndEveryWordAndNothingMore)
{
    // ESP is the value before the call and count leaves out the trap, so a frame takes 4 * (count
    // + 1) bytes below ESP.
    struct FrameCase
    {
        const char* name;
        uint32_t esp;
        size_t count;
        bool taken;
    };
    constexpr uint32_t Top = guestmap::StackTop;
    constexpr uint32_t Bottom = guestmap::StackBase;
    // At Bottom + 8 the trap and one word fill the 8 bytes exactly, while a second word needs 12.
    // With ESP 2 even the trap alone takes the subtraction below 0, where it wraps to a huge
    // address that must not pass for stack.
    std::vector<FrameCase> cases = {
        {"no words from the top", Top, 0, true},
        {"0x10000 words from the top", Top, 0x10000, true},
        {"0x10001 words from the top", Top, 0x10001, false},
        {"the trap and one word at the bottom", Bottom + 8, 1, true},
        {"one word more than the bottom holds", Bottom + 8, 2, false},
        {"ESP in the first page", 8, 1, false},
        {"ESP below the trap's size", 2, 0, false},
    };
    for (size_t count = 1; count <= 12; ++count)
        cases.push_back({"a few words inside the stack", Top - 256, count, true});
    const uint32_t entry = 0x01234567;
    constexpr uint32_t Marker = 0x5EA1ED00;
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.count << " words");
        GuestRig rig;
        std::vector<uint32_t> words(c.count);
        // Every word differs from its neighbours, so swapped, skipped or doubled words show up.
        for (size_t i = 0; i < c.count; ++i)
            words[i] = 0xA0000000U + static_cast<uint32_t>(i);
        // Markers on the words just above and just below the frame, where they are stack.
        const uint32_t frame = c.esp - 4 * static_cast<uint32_t>(c.count + 1);
        // Top itself lies just past the stack and cannot hold a marker.
        const bool above = c.esp >= Bottom && c.esp < Top;
        // A refused frame may have wrapped, so its address is used only when the frame is taken. A
        // frame that starts at Bottom has no stack word below it.
        const bool below = c.taken && frame - 4 >= Bottom;
        if (above)
        {
            ASSERT_TRUE(rig.memory.Store32(c.esp, Marker));
        }
        if (below)
        {
            ASSERT_TRUE(rig.memory.Store32(frame - 4, Marker + 1));
        }
        rig.cpu.SetRegister(R::Esp, c.esp);
        ASSERT_EQ(rig.cpu.PrepareCall(entry, words), c.taken);
        // A new rig starts with EIP 0, so 0 here means that the refused call did not touch it.
        if (!c.taken)
        {
            EXPECT_EQ(rig.Reg(R::Esp), c.esp);
            EXPECT_EQ(rig.cpu.GetEip(), 0u);
            continue;
        }
        EXPECT_EQ(rig.Reg(R::Esp), frame);
        EXPECT_EQ(rig.cpu.GetEip(), entry);
        EXPECT_EQ(rig.Word(frame), guestmap::ReturnTrap);
        // Stops at the first wrong word, as a shifted frame of 0x10000 words would otherwise
        // report each one.
        for (size_t i = 0; i < c.count; ++i)
        {
            if (rig.Word(frame + 4 + 4 * static_cast<uint32_t>(i)) != words[i])
            {
                ADD_FAILURE() << "word " << i;
                break;
            }
        }
        if (above)
        {
            EXPECT_EQ(rig.Word(c.esp), Marker);
        }
        if (below)
        {
            EXPECT_EQ(rig.Word(frame - 4), Marker + 1);
        }
    }
}

} // namespace cpu_instruction_test
