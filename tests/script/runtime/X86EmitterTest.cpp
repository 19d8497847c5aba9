/*
 * Compares the emitter's output byte for byte with fixed encodings, and checks that a request it
 * refuses yields no bytes and a result of 0. The table rows go through a helper that gives each
 * one a fresh emitter and hands back both the bytes and the returned count, so no row depends on
 * another. The last test shares one emitter among several refusals instead, because bytes left
 * behind by any of them would then show in the final size.
 */
#include "script/runtime/CX86Emitter.h"
#include "script/runtime/X86Mnemonics.h"
#include "tests/script/runtime/X86Operands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace x86;

namespace
{

using Op = CX86Operand;
using Bytes = std::vector<uint8_t>;

// One request and its exact outcome. An empty byte list stands for a refusal, so an accepted form
// must list at least one byte.
struct Case
{
    const char* name;
    // The group is in the bits above the low byte and the place within the group in the low byte:
    // 0x1A07 is place 7 of group 26.
    int32_t number;
    std::vector<Op> operands;
    Bytes expected; // empty: refused
};

// Returns the appended bytes and puts Encode's own count in result. The two are kept apart so that
// a test can check that they agree.
Bytes Encode(const Case& c, int32_t& result)
{
    CX86Emitter emitter;
    result = emitter.Encode(c.number, static_cast<int32_t>(c.operands.size()), c.operands.data());
    return Bytes(emitter.GetCode().begin(), emitter.GetCode().end());
}

// Makes a failed comparison readable as hexadecimal. No bytes give an empty text, which is how a
// refusal compares equal to an empty expectation.
std::string HexText(const Bytes& bytes)
{
    std::string text;
    // Two digits, a blank and the terminating null: 0x0B becomes "0b ".
    char piece[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(piece, sizeof piece, "%02x ", b);
        text += piece;
    }
    return text;
}

} // namespace

// Each row fixes one choice among several valid encodings. For "add ecx,1" the value fits a signed
// byte, so 83 C1 01 is expected; with 1000 it doesn't, and 81 takes four bytes. Imm32 forces the
// long form even for 1.
TEST(X86Emitter, EncodesTheFormsChosenByOperandKindAndSize)
{
    const int32_t add = FindInstruction("add");
    const int32_t mov = FindInstruction("mov");
    const int32_t jmp = FindInstruction("jmp");
    // In the row for [ebx+esi*4+0x100], 84 announces a SIB byte and a 32-bit displacement, B3
    // packs scale 4, index esi and base ebx, and 0x100 follows with its low byte first. A plain
    // [ebp] still needs a zero displacement byte, because the pattern without one means an
    // absolute address.
    const Case cases[] = {
        // The accumulator form wins over 83 /0 ib; byte immediates win over doubleword ones.
        {"add eax,1", add, {R(EAX), I(1)}, {0x05, 0x01, 0x00, 0x00, 0x00}},
        {"add ecx,1", add, {R(ECX), I(1)}, {0x83, 0xC1, 0x01}},
        {"add ecx,1000", add, {R(ECX), I(1000)}, {0x81, 0xC1, 0xE8, 0x03, 0x00, 0x00}},
        {"add ecx,imm32 1", add, {R(ECX), Op::Imm32(1)}, {0x81, 0xC1, 0x01, 0x00, 0x00, 0x00}},
        {"add eax,ebx", add, {R(EAX), R(EBX)}, {0x01, 0xD8}},
        {"add ax,1", add, {R(AX), I(1)}, {0x66, 0x05, 0x01, 0x00}},
        {"add al,ah", add, {R(AL), R(AH)}, {0x00, 0xE0}},
        // ModRM and SIB forms.
        {"mov [esp],eax", mov, {M(4, ESP), R(EAX)}, {0x89, 0x04, 0x24}},
        {"mov [ebp],eax", mov, {M(4, EBP), R(EAX)}, {0x89, 0x45, 0x00}},
        {"mov [ebx+esi*4+0x100],eax",
         mov,
         {M(4, EBX, ESI, 4, 0x100), R(EAX)},
         {0x89, 0x84, 0xB3, 0x00, 0x01, 0x00, 0x00}},
        {"mov [ebp+eax],eax", mov, {M(4, EBP, EAX), R(EAX)}, {0x89, 0x44, 0x05, 0x00}},
        {"mov eax,[esp-4]", mov, {R(EAX), M(4, ESP, 0, 1, -4)}, {0x8B, 0x44, 0x24, 0xFC}},
        {"mov eax,[ebx] kind 5", mov, {R(EAX), Op::Mem32(4, EBX)}, {0x8B, 0x83, 0x00, 0x00, 0x00, 0x00}},
        {"mov eax,[0x1234]", mov, {R(EAX), Op::Abs(4, 0x1234)}, {0xA1, 0x34, 0x12, 0x00, 0x00}},
        {"mov ecx,[0x1234]", mov, {R(ECX), Op::Abs(4, 0x1234)}, {0x8B, 0x0D, 0x34, 0x12, 0x00, 0x00}},
        {"mov index esp", mov, {M(4, EBX, ESP), R(EAX)}, {}},
        {"mov index without base", mov, {M(4, 0, ESI, 4), R(EAX)}, {}},
        {"mov scale 3", mov, {M(4, EBX, ESI, 3), R(EAX)}, {}},
        {"mov word base", mov, {M(4, BX), R(EAX)}, {}},
        {"mov register of the wrong size", mov, {Op{Op::KindRegister, EAX, 0, 1, 0, 2}, I(1)}, {}},
        // Relative targets: 8 or 32 bits, never 16.
        {"jmp 0x40", jmp, {I(0x40)}, {0xEB, 0x40}},
        {"jmp 0x400", jmp, {I(0x400)}, {0xE9, 0x00, 0x04, 0x00, 0x00}},
        {"jmp imm32 0x40", jmp, {Op::Imm32(0x40)}, {0xE9, 0x40, 0x00, 0x00, 0x00}},
        {"je 0x400", FindInstruction("je"), {I(0x400)}, {0x0F, 0x84, 0x00, 0x04, 0x00, 0x00}},
        {"jl -2", FindInstruction("jl"), {I(-2)}, {0x7C, 0xFE}},
        {"call 5", FindInstruction("call"), {I(5)}, {0xE8, 0x05, 0x00, 0x00, 0x00}},
        {"call word register", FindInstruction("call"), {R(AX)}, {}},
        {"jmp word memory", jmp, {M(2, EAX)}, {}},
        {"int 3", FindInstruction("int"), {I(3)}, {0xCC}},
        {"int 4", FindInstruction("int"), {I(4)}, {0xCD, 0x04}},
        {"push 5", FindInstruction("push"), {I(5)}, {0x6A, 0x05}},
        {"push 1000", FindInstruction("push"), {I(1000)}, {0x68, 0xE8, 0x03, 0x00, 0x00}},
        {"push word 1000", FindInstruction("push"), {Op::Imm(1000, 2)}, {0x66, 0x68, 0xE8, 0x03}},
        {"push [ebp+8]", FindInstruction("push"), {M(4, EBP, 0, 1, 8)}, {}},
        {"ret 0", FindInstruction("ret"), {I(0)}, {0xC3}},
        {"ret 8", FindInstruction("ret"), {I(8)}, {0xC2, 0x08, 0x00}},
        {"enter 16,0", FindInstruction("enter"), {I(16), I(0)}, {0xC8, 0x10, 0x00, 0x00}},
        {"movzx eax,byte [ebx]", FindInstruction("movzx"), {R(EAX), M(1, EBX)}, {0x0F, 0xB6, 0x03}},
        {"movsx eax,word [ebx]", FindInstruction("movsx"), {R(EAX), M(2, EBX)}, {0x0F, 0xBF, 0x03}},
        {"movzx ax,cl", FindInstruction("movzx"), {R(AX), R(CL)}, {0x66, 0x0F, 0xB6, 0xC1}},
        {"movzx eax,imm", FindInstruction("movzx"), {R(EAX), I(5)}, {}},
        {"cmpxchg [ebx],ecx", FindInstruction("cmpxchg"), {M(4, EBX), R(ECX)}, {0x0F, 0xB1, 0x0B}},
        {"cmpxchg [ebx],cl", FindInstruction("cmpxchg"), {M(1, EBX), R(CL)}, {0x0F, 0xB0, 0x0B}},
        {"umov eax,ebx", FindInstruction("umov"), {R(EAX), R(EBX)}, {}},
        {"lea eax,ecx", FindInstruction("lea"), {R(EAX), R(ECX)}, {}},
        {"setne ch", FindInstruction("setne"), {R(CH)}, {0x0F, 0x95, 0xED}},
        {"imul ecx,5", FindInstruction("imul"), {R(ECX), I(5)}, {0x6B, 0xC9, 0x05}},
        {"shl eax,1", FindInstruction("shl"), {R(EAX), I(1)}, {0xD1, 0xE0}},
        {"lock", FindInstruction("lock"), {}, {0xF0}},
        {"rep", FindInstruction("rep"), {}, {0xF3}},
        {"repne", FindInstruction("repne"), {}, {0xF2}},
        {"into", FindInstruction("into"), {}, {0xCE}},
    };
    for (const Case& c : cases)
    {
        int32_t result = 0;
        const Bytes bytes = Encode(c, result);
        EXPECT_EQ(HexText(bytes), HexText(c.expected)) << c.name;
        // The returned count must match as well as the bytes; for a refused row both sides are 0.
        EXPECT_EQ(result, static_cast<int32_t>(c.expected.size())) << c.name;
    }
}

TEST(X86Emitter, RefusesNumbersOutsideEveryGroupsList)
{
    // Most rows use a number just past the end of a group's list, with operands of a plausible
    // kind, so that the number is the reason for the refusal. The last row has a valid number and
    // one operand too few.
    const Case cases[] = {
        {"after group 1", 0x136, {}, {}},
        {"after group 2", 0x206, {}, {}},
        {"after group 3", 0x308, {R(EAX), I(1)}, {}},
        {"group 5", 0x500, {R(EAX)}, {}},
        {"after group 10", 0xA05, {R(EAX)}, {}},
        {"after group 26", 0x1A07, {R(EAX), I(1)}, {}},
        {"after group 35", 0x2321, {R(MM0), R(MM1)}, {}},
        {"after group 38", 0x2608, {R(MM0), I(1)}, {}},
        {"group 39", 0x2700, {}, {}},
        {"negative", -1, {}, {}},
        {"wrong operand count", 0x300, {R(EAX)}, {}},
    };
    for (const Case& c : cases)
    {
        int32_t result = 0;
        EXPECT_TRUE(Encode(c, result).empty()) << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
}

TEST(X86Emitter, ARefusalAppendsNothing)
{
    CX86Emitter emitter;
    // One byte is already there, so the final size would reveal a refusal that clears the code as
    // well as one that adds to it.
    emitter.Emit8(0x90);
    const Op badMemory = M(4, EBX, ESP);
    // Built field by field, since it pairs the code 0x48 with a size of 4 directly.
    const Op badRegister{Op::KindRegister, 0x48, 0, 1, 0, 4};
    EXPECT_EQ(emitter.Encode(0x1600, badMemory, R(EAX)), 0);
    EXPECT_EQ(emitter.Encode(0x300, M(2, EBX, ESP), I(1000)), 0); // word form: the prefix would come first
    EXPECT_EQ(emitter.Encode(0x700, badMemory, I(3)), 0);         // 0F BA before the ModRM
    // Here the register is in order, and it is the immediate 200 that gets refused.
    EXPECT_EQ(emitter.Encode(0x2600, R(MM0), I(200)), 0);
    // The lower-level calls are made directly from here on: they must append nothing by
    // themselves, without relying on Encode to check the operands first.
    EXPECT_EQ(emitter.EmitOpModRm(CX86Emitter::SizeWord, 0x89, 0, badMemory), 0);
    EXPECT_EQ(emitter.Emit0FOpModRm(CX86Emitter::SizeWord, 0xAF, 0, badRegister), 0);
    EXPECT_EQ(emitter.EmitOpModRmImm(CX86Emitter::SizeDword, 0x81, 0, M(4, 0, ESI), 5), 0);
    EXPECT_EQ(emitter.EmitModRm(M(4, EBX, ESI, 5), 0), 0);
    // Still just the byte from the start, after all the refusals together.
    EXPECT_EQ(emitter.GetCode().GetSize(), 1);
}
