// Runs random instructions on this processor and on Unicorn and compares registers, the defined flags and the
// data they work on after each one: 100,000 from the emitter's catalogue with random operands, and 50,000 of the
// general ModRM/SIB forms of every supported opcode, which the emitter does not all write.
#include "GuestRig.h"

#include "script/runtime/CX86Decoder.h"
#include "script/runtime/CX86Emitter.h"
#include "script/runtime/X86Mnemonics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef TARNHELVE_HAVE_UNICORN
#include <unicorn/unicorn.h>
#endif

namespace differential_test
{

#ifdef TARNHELVE_HAVE_UNICORN

using Flags = CX86Flags;

constexpr uint32_t CodeAddress = 0x01000000;
// Both sides must map code and data at these same addresses, because absolute operands, base
// registers and the compared EIP all hold them as plain numbers.
constexpr uint32_t DataAddress = 0x01010000;
constexpr uint32_t DataSize = 0x2000;
// The flags that are compared at all; UndefinedFlags then takes away those that mean nothing after
// a given instruction.
constexpr uint32_t Defined = Flags::Arithmetic | Flags::DF;

// How an encoding's operands are made.
enum class Shape : uint8_t
{
    None,       // opcode alone
    ModRM,      // opcode, ModRM (reg field free)
    ModRMReg,   // opcode, ModRM whose reg field is fixed by `extension`
    ModRMRegOnly, // ModRM with a register r/m only
    Imm8,
    Imm16,
    ImmV,       // 16 or 32 bits by operand size
    Rel8,
    Rel32
};

// A template for one instruction form. Generator::Make turns it into bytes in the order opcode,
// ModRM with its displacement, immediate, branch displacement.
struct Encoding
{
    // Prefixes count as part of the opcode. An operand size prefix has to be the first byte, since
    // Make looks for it only there.
    std::vector<uint8_t> opcode;
    Shape shape;
    int extension = -1; // ModRM reg field, -1 for any
    // Uses the same enum as the operand shape, but just the Imm values have a meaning here; None
    // appends nothing.
    Shape immediate = Shape::None;
    bool strings = false; // string instruction: ESI, EDI, ECX set up for it
};

// Every supported opcode in its general forms, 32- and (with 66) 16-bit.
std::vector<Encoding> Catalogue()
{
    std::vector<Encoding> list;
    // Adds each form twice, plain and with 66 in front. The prefix goes before any other one, so
    // F3 A4 also yields 66 F3 A4. Forms that must not get a 16-bit twin are pushed onto the list
    // directly.
    auto add = [&](std::vector<uint8_t> opcode, Shape shape, int extension = -1, Shape immediate = Shape::None,
                   bool strings = false)
    {
        list.push_back({opcode, shape, extension, immediate, strings});
        std::vector<uint8_t> wide = opcode;
        wide.insert(wide.begin(), 0x66);
        list.push_back({wide, shape, extension, immediate, strings});
    };
    // The eight ALU operations share one layout, eight opcodes apart. With alu 5 (SUB), forms 0 to
    // 3 give 28 to 2B, the accumulator forms are 2C and 2D, and 80, 81 and 83 carry the 5 in the
    // reg field.
    for (uint8_t alu = 0; alu < 8; ++alu)
    {
        for (uint8_t form = 0; form < 4; ++form)
            add({uint8_t(alu * 8 + form)}, Shape::ModRM);
        add({uint8_t(alu * 8 + 4)}, Shape::None, -1, Shape::Imm8);
        add({uint8_t(alu * 8 + 5)}, Shape::None, -1, Shape::ImmV);
        add({0x80}, Shape::ModRMReg, alu, Shape::Imm8);
        add({0x81}, Shape::ModRMReg, alu, Shape::ImmV);
        // 83 takes a single byte that the processor sign-extends, so its immediate stays Imm8
        // under both operand sizes.
        add({0x83}, Shape::ModRMReg, alu, Shape::Imm8);
    }
    for (uint8_t op : {0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B})
        add({op}, Shape::ModRM);
    add({0x8D}, Shape::ModRM); // LEA: the register form is weeded out below
    add({0xA8}, Shape::None, -1, Shape::Imm8);
    add({0xA9}, Shape::None, -1, Shape::ImmV);
    for (uint8_t r = 0; r < 8; ++r)
    {
        add({uint8_t(0x40 + r)}, Shape::None);
        add({uint8_t(0x48 + r)}, Shape::None);
        add({uint8_t(0x50 + r)}, Shape::None);
        // Leaves out 5C, which is POP ESP.
        if (r != 4)
            add({uint8_t(0x58 + r)}, Shape::None);
        add({uint8_t(0x90 + r)}, Shape::None);
        add({uint8_t(0xB0 + r)}, Shape::None, -1, Shape::Imm8);
        add({uint8_t(0xB8 + r)}, Shape::None, -1, Shape::ImmV);
        // BSWAP gets no 66 twin, because its result on a 16-bit register is undefined and could
        // not be compared.
        list.push_back({{0x0F, uint8_t(0xC8 + r)}, Shape::None});
    }
    add({0x68}, Shape::None, -1, Shape::ImmV);
    add({0x6A}, Shape::None, -1, Shape::Imm8);
    add({0x69}, Shape::ModRM, -1, Shape::ImmV);
    add({0x6B}, Shape::ModRM, -1, Shape::Imm8);
    add({0x8F}, Shape::ModRMReg, 0);
    add({0xFF}, Shape::ModRMReg, 6);
    for (uint8_t op : {0x98, 0x99, 0x9C, 0x9E, 0x9F, 0xF5, 0xF8, 0xF9, 0xFC, 0xFD, 0x27, 0x2F, 0x37, 0x3F, 0xD7})
        add({op}, Shape::None);
    // The immediate is the divisor of AAM. Value() can return 0, which gives a divide error, so
    // this form also reaches the branch of the test that compares faults.
    add({0xD4}, Shape::None, -1, Shape::Imm8);
    add({0xD5}, Shape::None, -1, Shape::Imm8);
    for (uint8_t op : {0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF})
    {
        add({op}, Shape::None, -1, Shape::None, true);
        add({0xF3, op}, Shape::None, -1, Shape::None, true);
        add({0xF2, op}, Shape::None, -1, Shape::None, true);
    }
    for (uint8_t shift = 0; shift < 8; ++shift)
    {
        for (uint8_t op : {0xD0, 0xD1, 0xD2, 0xD3})
            add({op}, Shape::ModRMReg, shift);
        // C0 and C1 both take a one-byte count whatever the operand size, so neither uses ImmV.
        add({0xC0}, Shape::ModRMReg, shift, Shape::Imm8);
        add({0xC1}, Shape::ModRMReg, shift, Shape::Imm8);
    }
    // Extension 1 of F6/F7, an undocumented TEST, is left out: Unicorn does not run it.
    for (uint8_t ext : {0, 2, 3, 4, 5, 6, 7})
    {
        // Within F6 and F7 only extension 0 (TEST) is followed by an immediate; the others work on
        // the r/m operand alone.
        add({0xF6}, Shape::ModRMReg, ext, ext == 0 ? Shape::Imm8 : Shape::None);
        add({0xF7}, Shape::ModRMReg, ext, ext == 0 ? Shape::ImmV : Shape::None);
    }
    for (uint8_t ext : {0, 1})
    {
        add({0xFE}, Shape::ModRMReg, ext);
        add({0xFF}, Shape::ModRMReg, ext);
    }
    add({0xC6}, Shape::ModRMReg, 0, Shape::Imm8);
    add({0xC7}, Shape::ModRMReg, 0, Shape::ImmV);
    for (uint8_t cc = 0; cc < 16; ++cc)
    {
        add({0x0F, uint8_t(0x40 + cc)}, Shape::ModRM);
        add({0x0F, uint8_t(0x90 + cc)}, Shape::ModRM);
        // Branches are added without a 66 twin: in 32-bit code that prefix cuts EIP to 16 bits and
        // shrinks a rel32 to two bytes, while Make writes four bytes for every Rel32.
        list.push_back({{uint8_t(0x70 + cc)}, Shape::Rel8});
        list.push_back({{0x0F, uint8_t(0x80 + cc)}, Shape::Rel32});
    }
    for (uint8_t op : {0xA3, 0xAB, 0xB3, 0xBB, 0xAF, 0xB0, 0xB1, 0xB6, 0xB7, 0xBE, 0xBF, 0xBC, 0xBD, 0xC0, 0xC1})
        add({0x0F, op}, Shape::ModRM);
    for (uint8_t ext : {4, 5, 6, 7})
        add({0x0F, 0xBA}, Shape::ModRMReg, ext, Shape::Imm8);
    add({0x0F, 0xA4}, Shape::ModRM, -1, Shape::Imm8);
    add({0x0F, 0xAC}, Shape::ModRM, -1, Shape::Imm8);
    add({0x0F, 0xA5}, Shape::ModRM);
    add({0x0F, 0xAD}, Shape::ModRM);
    add({0x0F, 0x1F}, Shape::ModRMReg, 0);
    list.push_back({{0xEB}, Shape::Rel8});
    list.push_back({{0xE9}, Shape::Rel32});
    list.push_back({{0xE8}, Shape::Rel32});
    list.push_back({{0xE0}, Shape::Rel8});
    list.push_back({{0xE1}, Shape::Rel8});
    list.push_back({{0xE2}, Shape::Rel8});
    list.push_back({{0xE3}, Shape::Rel8});
    // With 67 in front, LOOP and JECXZ count in CX instead of ECX, so the upper half of ECX must
    // not matter.
    list.push_back({{0x67, 0xE2}, Shape::Rel8});
    list.push_back({{0x67, 0xE3}, Shape::Rel8});
    list.push_back({{0xC3}, Shape::None});
    list.push_back({{0xC2}, Shape::None, -1, Shape::Imm16});
    list.push_back({{0xC9}, Shape::None});
    list.push_back({{0xFF}, Shape::ModRMReg, 2});
    list.push_back({{0xFF}, Shape::ModRMReg, 4});
    add({0x60}, Shape::None);
    add({0x61}, Shape::None);
    add({0x9D}, Shape::None);
    list.push_back({{0xC8}, Shape::None, -1, Shape::Imm16});
    return list;
}

// The instruction numbers of the emitter: every group and index that has a name.
std::vector<int32_t> EmitterNumbers()
{
    std::vector<int32_t> numbers;
    // A number is group * 256 + index, so group 1, index 0x16 is 0x116. Numbers without a name are
    // skipped, which makes gaps in a group harmless.
    for (int32_t group = 1; group < CX86Emitter::kGroupCount; ++group)
    {
        for (int32_t index = 0; index < 0x40; ++index)
        {
            int32_t number = group * 256 + index;
            if (x86::InstructionName(number) != nullptr)
                numbers.push_back(number);
        }
    }
    return numbers;
}

// The input state of one instruction. The array follows the processor's own register numbering:
// EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI. The same index is used for UnicornRegisters and for
// CX86Cpu::Register.
struct Registers
{
    uint32_t r[8];
    uint32_t flags;
};

// Makes the random instructions, registers and data. Everything is drawn from one seeded engine,
// so a result depends on all draws before it: adding, removing or reordering a draw changes every
// later instruction of the run.
class Generator
{
public:
    explicit Generator(uint32_t seed) : m_random(seed) {}

    // A quarter of the values are edge cases around sign, carry and shift count limits, a quarter
    // are single bytes, and half are full 32-bit numbers. Purely random words would almost never
    // hit the edges.
    uint32_t Value()
    {
        static constexpr uint32_t edges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF,
                                             0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 9, 0x99, 31, 32, 33};
        switch (m_random() % 4)
        {
            case 0:
                return edges[m_random() % (sizeof(edges) / sizeof(edges[0]))];
            case 1:
                return m_random() & 0xFF;
            default:
                return m_random();
        }
    }
    uint32_t Next() { return m_random(); }

    // Sets up registers so that the memory operands of Make and RandomOperand land in the data
    // region. EBX, EBP and ESI serve as bases there and so point into it; EAX and EDX are free to
    // hold anything.
    Registers MakeRegisters(bool strings)
    {
        Registers regs{};
        regs.r[0] = Value();
        // A string instruction may repeat ECX times. At most 5 keeps the run short and, with
        // 4-byte elements, moves the pointers by no more than 20 bytes in either direction.
        regs.r[1] = strings ? m_random() % 6 : Value();
        regs.r[2] = Value();
        regs.r[3] = DataAddress + 0x100 + (m_random() % 0x700);
        // ESP is dword-aligned and lies between +0x1800 and +0x18FC, which leaves room for pushes
        // below it and pops above it.
        regs.r[4] = DataAddress + 0x1800 + 4 * (m_random() % 0x40);
        regs.r[5] = DataAddress + 0x100 + (m_random() % 0x700);
        regs.r[6] = DataAddress + 0x100 + (m_random() % 0x700);
        // EDI is a pointer for string instructions and otherwise a small index: 0x3F scaled by 8
        // adds no more than 0x1F8 to a base.
        regs.r[7] = strings ? DataAddress + 0x100 + (m_random() % 0x700) : m_random() % 0x40;
        // The test fills its data in aligned dwords, so an aligned EBP lets LEAVE load one whole
        // generated word. Other unaligned values are kept to exercise unaligned access.
        if (regs.r[5] % 4 != 0 && m_random() % 2 == 0)
            regs.r[5] &= ~3u;
        // LEAVE and RET read where EBP and ESP point: keep some of those words plausible.
        regs.flags = (m_random() & Flags::Arithmetic) | (strings && m_random() % 2 == 0 ? Flags::DF : 0);
        return regs;
    }

    // The bytes of one instance of the encoding.
    std::vector<uint8_t> Make(const Encoding& encoding, uint32_t address)
    {
        std::vector<uint8_t> bytes = encoding.opcode;
        // Must agree with the decoder's view of the operand size, as it decides whether an ImmV
        // takes two or four bytes.
        bool operand16 = !bytes.empty() && bytes[0] == 0x66;
        if (encoding.shape == Shape::ModRM || encoding.shape == Shape::ModRMReg)
        {
            // A fixed extension is part of the opcode and has to be kept; otherwise the reg field
            // is a free register number.
            uint8_t reg = encoding.extension >= 0 ? uint8_t(encoding.extension) : uint8_t(m_random() % 8);
            if (m_random() % 2 == 0)
            {
                // Mod 3 selects a register operand. With reg 4 and r/m 1 the byte is C0 | 20 | 01
                // = E1.
                bytes.push_back(uint8_t(0xC0 | reg << 3 | (m_random() % 8)));
            }
            else
            {
                // Memory: [base], [base+d8], [base+d32], [base+edi*s+d], [d32].
                static constexpr uint8_t bases[] = {3, 5, 6};
                // These are the numbers of EBX, EBP and ESI, the registers that MakeRegisters
                // points into the data region.
                uint8_t base = bases[m_random() % 3];
                switch (m_random() % 5)
                {
                    case 0:
                        bytes.push_back(uint8_t(reg << 3 | (base == 5 ? 0x43 : base)));
                        break;
                    case 1:
                        bytes.push_back(uint8_t(0x40 | reg << 3 | base));
                        bytes.push_back(uint8_t(m_random() % 0x100 - 0x80));
                        break;
                    case 2:
                    {
                        bytes.push_back(uint8_t(0x80 | reg << 3 | base));
                        uint32_t d = m_random() % 0x200;
                        for (int i = 0; i < 4; ++i)
                            bytes.push_back(uint8_t(d >> (8 * i)));
                        break;
                    }
                    case 3:
                        // Mod 1 with r/m 4 means that a SIB byte and then an 8-bit displacement
                        // follow. For reg 0, scale bits 2 and base 3 the bytes are 44 BB d, that
                        // is [EBX+EDI*4+d].
                        bytes.push_back(uint8_t(0x44 | reg << 3));
                        bytes.push_back(uint8_t((m_random() % 4) << 6 | 7 << 3 | base));
                        bytes.push_back(uint8_t(m_random() % 0x40));
                        break;
                    default:
                    {
                        bytes.push_back(uint8_t(0x05 | reg << 3));
                        // Mod 0 with r/m 5 is a bare 32-bit address. Subtracting 8 from the size
                        // leaves room for the operand, even at the highest address drawn.
                        uint32_t d = DataAddress + m_random() % (DataSize - 8);
                        for (int i = 0; i < 4; ++i)
                            bytes.push_back(uint8_t(d >> (8 * i)));
                        break;
                    }
                }
            }
        }
        auto immediate = [&](Shape shape)
        {
            uint32_t value = Value();
            // Only ImmV depends on the operand size; Imm8 and Imm16 have fixed lengths. The low
            // byte goes first.
            int count = shape == Shape::Imm8 ? 1 : shape == Shape::Imm16 ? 2 : operand16 ? 2 : 4;
            for (int i = 0; i < count; ++i)
                bytes.push_back(uint8_t(value >> (8 * i)));
        };
        if (encoding.immediate != Shape::None)
            immediate(encoding.immediate);
        if (bytes.back() == 0xC8 && encoding.immediate == Shape::Imm16)
            bytes.push_back(uint8_t(m_random() % 4));
        if (encoding.shape == Shape::Rel8)
            bytes.push_back(uint8_t(m_random() % 0x40 - 0x20));
        if (encoding.shape == Shape::Rel32)
        {
            // The subtraction wraps in unsigned arithmetic, which gives the two's complement form:
            // a draw of 0 becomes FFFFFF80 and is written as 80 FF FF FF. The range is -0x80 to
            // 0x7F, so the target stays in the code page.
            uint32_t rel = m_random() % 0x100 - 0x80;
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(rel >> (8 * i)));
        }
        (void)address;
        return bytes;
    }

    // An instruction of the emitter's catalogue with random operands, or nothing when none of the tries had an
    // encoding.
    std::vector<uint8_t> FromEmitter(const std::vector<int32_t>& numbers)
    {
        // The list must not be empty, since its size is the divisor here.
        int32_t number = numbers[m_random() % numbers.size()];
        CX86Emitter emitter;
        // LOCK is accepted and ignored here, but the processor (and Unicorn) refuse it before most instructions.
        if (number == x86::FindInstruction("lock"))
            return {};
        if (x86::IsPrefix(number))
        {
            // REP and REPNE go before a string instruction (0x116 to 0x124).
            if (emitter.Encode(number) == 0)
                return {};
            // The string instruction goes through the same emitter object as the prefix, and the
            // whole buffer is returned at the end.
            number = 0x116 + int32_t(m_random() % 15);
        }
        // Operand count, kinds and sizes are guessed blindly, so many tries fit no encoding. The
        // first one that the emitter accepts is used; after 64 failures the caller gets an empty
        // vector and moves on.
        for (int attempt = 0; attempt < 64; ++attempt)
        {
            CX86Operand operands[3];
            int32_t count = int32_t(m_random() % 4);
            for (int32_t i = 0; i < count; ++i)
                operands[i] = RandomOperand();
            if (emitter.Encode(number, count, operands) > 0)
            {
                const CByteArray& code = emitter.GetCode();
                // The bytes are copied out because the emitter that owns them ends with this call.
                return std::vector<uint8_t>(code.GetData(), code.GetData() + code.GetSize());
            }
        }
        return {};
    }

private:
    CX86Operand RandomOperand()
    {
        static constexpr int32_t sizes[3] = {1, 2, 4};
        int32_t size = sizes[m_random() % 3];
        switch (m_random() % 4)
        {
            case 0:
                // A register code is the operand size times 16 plus the register number, so size 2
                // and number 5 give 0x25.
                return CX86Operand::Reg(size * 16 + int32_t(m_random() % 8));
            case 1:
            {
                // Small values for counts and branch displacements, any for the rest.
                int32_t value = m_random() % 2 == 0 ? int32_t(m_random() % 64) - 32 : int32_t(Value());
                return CX86Operand::Imm(value, size);
            }
            case 2:
                return CX86Operand::Abs(size, int32_t(DataAddress + m_random() % (DataSize - 8)));
            default:
            {
                static constexpr int32_t bases[3] = {x86::EBX, x86::EBP, x86::ESI};
                int32_t base = bases[m_random() % 3];
                int32_t index = m_random() % 2 == 0 ? x86::EDI : 0;
                int32_t scale = 1 << (m_random() % 4);
                // Ranges from -0x80 to 0x17F. With a base between +0x100 and +0x7FF and at most
                // 0x1F8 from the index, the address lies between +0x80 and +0xB76 of the data
                // region.
                int32_t displacement = int32_t(m_random() % 0x200) - 0x80;
                return m_random() % 2 == 0 ? CX86Operand::Mem(size, base, index, scale, displacement)
                                           : CX86Operand::Mem32(size, base, index, scale, displacement);
            }
        }
    }

    std::mt19937 m_random;
};

// Flags the processor leaves undefined for this instruction, which the two sides may set differently.
uint32_t UndefinedFlags(const CX86Instruction& ins, const Registers& regs)
{
    using M = X86Mnemonic;
    uint32_t count = 0;
    if (ins.operandCount >= 2)
    {
        const X86Operand& c = ins.operand[ins.operandCount - 1];
        // A register count is CL, so it is read from the input registers, as the instruction may
        // have changed ECX since. The processor uses only the low five bits: a count of 33 acts as
        // 1.
        count = (c.IsRegister() ? regs.r[1] : c.value) & 31;
    }
    switch (ins.mnemonic)
    {
        case M::And:
        case M::Or:
        case M::Xor:
        case M::Test:
            return Flags::AF;
        case M::Shl:
        case M::Sal:
        case M::Shr:
        case M::Sar:
            // OF is defined only for a count of 1. CF is lost once SHL or SHR moves at least the
            // whole operand out, such as a byte shifted by 9; SAR keeps shifting in sign bits, so
            // its CF stays defined.
            return Flags::AF | (count != 1 ? Flags::OF : 0) |
                   (count >= 8u * ins.operandSize && ins.mnemonic != M::Sar ? Flags::CF : 0);
        case M::Rol:
        case M::Ror:
        case M::Rcl:
        case M::Rcr:
            return count != 1 ? Flags::OF : 0;
        case M::Shld:
        case M::Shrd:
            return Flags::AF | (count != 1 ? Flags::OF : 0) | (count > 8u * ins.operandSize ? Flags::Arithmetic : 0);
        case M::Mul:
        case M::Imul:
            // CF and OF remain compared: they tell whether the product needed the upper half.
            return Flags::SF | Flags::ZF | Flags::AF | Flags::PF;
        case M::Div:
        case M::Idiv:
            return Flags::Arithmetic;
        case M::Bt:
        case M::Bts:
        case M::Btr:
        case M::Btc:
            return Flags::OF | Flags::SF | Flags::AF | Flags::PF;
        case M::Bsf:
        case M::Bsr:
            // Only ZF is left to compare among the arithmetic flags; it reports a source of zero.
            return Flags::CF | Flags::OF | Flags::SF | Flags::AF | Flags::PF;
        case M::Daa:
        case M::Das:
            return Flags::OF;
        case M::Aaa:
        case M::Aas:
            return Flags::OF | Flags::SF | Flags::ZF | Flags::PF;
        case M::Aam:
        case M::Aad:
            return Flags::OF | Flags::AF | Flags::CF;
        default:
            return 0;
    }
}

const int UnicornRegisters[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                                 UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    // Two digits, a space and the terminating null fill the four bytes exactly.
    char part[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(part, sizeof(part), "%02x ", b);
        text += part;
    }
    return text;
}

// Shared between the test and the Unicorn hook, which gets it as its user pointer. The test resets
// it before each run and the hook counts in it.
struct Step
{
    uint32_t address;
    bool repeated;
    uint32_t calls;
};

// Unicorn calls this before each instruction, so the first call lets the tested one run and a
// later call stops ahead of the next. A jump to itself (EB FE) also stops at the second call,
// because only a repeated string instruction may come back to its address, and that for no more
// than 100 calls.
void StopAfterOne(uc_engine* uc, uint64_t address, uint32_t, void* user)
{
    Step& step = *static_cast<Step*>(user);
    ++step.calls;
    if (step.calls > 1 && (!step.repeated || address != step.address || step.calls > 100))
        uc_emu_stop(uc);
}

int TotalInstructions()
{
    const char* text = std::getenv("TARNHELVE_DIFFERENTIAL_COUNT");
    // The variable replaces the number of emitter instructions; the test takes half of it for the
    // general forms.
    return text != nullptr ? std::atoi(text) : 100000;
}

#endif

TEST(X86Differential, RandomInstructionsAgreeWithUnicorn)
{
#ifndef TARNHELVE_HAVE_UNICORN
    GTEST_SKIP() << "Unicorn (libunicorn-dev) is not installed: the differential test of the processor is skipped";
#else
    uc_engine* uc = nullptr;
    ASSERT_EQ(uc_open(UC_ARCH_X86, UC_MODE_32, &uc), UC_ERR_OK);
    // Code is not writable and data is not executable, so a stray store or jump faults on both
    // sides instead of changing the test.
    ASSERT_EQ(uc_mem_map(uc, CodeAddress, 0x1000, UC_PROT_READ | UC_PROT_EXEC), UC_ERR_OK);
    ASSERT_EQ(uc_mem_map(uc, DataAddress, DataSize, UC_PROT_READ | UC_PROT_WRITE), UC_ERR_OK);
    // The guest stack is mapped on this side from the start; a bit string or a random address may reach it.
    ASSERT_EQ(uc_mem_map(uc, guestmap::StackBase, guestmap::StackSize, UC_PROT_READ | UC_PROT_WRITE), UC_ERR_OK);
    // One instruction a run: the hook stops at the next one (a repeated string instruction comes back to its own
    // address for every iteration). A count given to uc_emu_start would flush Unicorn's translations every time.
    Step step;
    uc_hook hook;
    // A begin address above the end address (1 and 0) makes the hook cover all addresses.
    ASSERT_EQ(uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(StopAfterOne), &step, 1, 0), UC_ERR_OK);

    CGuestMemory memory(0x02000000);
    ASSERT_EQ(memory.AllocateRegion(0x1000, CGuestMemory::ReadExecute), CodeAddress);
    // A placeholder of 0xF000 bytes that pushes the next allocation up to DataAddress. It is freed
    // afterwards, so that an access between code and data faults here as it does in Unicorn.
    uint32_t gap = memory.AllocateRegion(DataAddress - CodeAddress - 0x1000, CGuestMemory::ReadWrite);
    ASSERT_EQ(memory.AllocateRegion(DataSize, CGuestMemory::ReadWrite), DataAddress);
    memory.FreeRegion(gap);
    CX86Cpu cpu(memory);

    const std::vector<Encoding> catalogue = Catalogue();
    const std::vector<int32_t> emitterNumbers = EmitterNumbers();
    // The fixed seed makes a run repeatable, so a reported difference shows up again with the same
    // counts.
    Generator generator(20240611);
    // The page is filled with CC, the one-byte INT3, so nothing but the tested instruction is
    // meaningful code.
    std::vector<uint8_t> page(0x1000, 0xCC);
    std::vector<uint8_t> data(DataSize);
    std::vector<uint8_t> theirData(DataSize);
    std::vector<uint8_t> ourData(DataSize);
    uint32_t lastAt = CodeAddress;
    uint32_t lastLength = 0;
    uc_mem_write(uc, CodeAddress, page.data(), page.size());
    memory.WriteInitial(CodeAddress, page.data(), uint32_t(page.size()));
    int differences = 0;
    // Compared instructions: those the emitter writes, and the general forms.
    int compared[2] = {0, 0};
    const int wanted[2] = {TotalInstructions(), TotalInstructions() / 2};
    // Many candidates are dropped before they are compared, so the loop goes on until both quotas
    // are met. The limit of 20 tries per wanted emitter instruction ends it in any case, and ten
    // differences are enough to report.
    for (int n = 0; (compared[0] < wanted[0] || compared[1] < wanted[1]) && n < 20 * wanted[0] && differences < 10;
         ++n)
    {
        // Two thirds from the emitter's catalogue, a third from the general forms the emitter does not write.
        const Encoding& encoding = catalogue[generator.Next() % catalogue.size()];
        // Offsets from 0x400 to 0x7FF leave space on both sides for short jumps and for the
        // longest instruction.
        uint32_t at = CodeAddress + 0x400 + generator.Next() % 0x400;
        // While both quotas are open, n = 0 and 1 use the emitter and n = 2 the general forms.
        // Once one quota is full, the other source gets every round.
        bool emitted = compared[0] < wanted[0] && (compared[1] >= wanted[1] || n % 3 != 2);
        std::vector<uint8_t> bytes = emitted ? generator.FromEmitter(emitterNumbers) : generator.Make(encoding, at);
        if (bytes.empty())
            continue;
        CX86Instruction ins = CX86Decoder::Decode(bytes.data(), uint32_t(bytes.size()), at);
        // Drops encodings that the decoder rejects, such as LEA with a register, and those whose
        // decoded length differs from the bytes made. Dropped ones do not count towards the
        // quotas.
        if (!ins.IsValid() || ins.length != bytes.size())
            continue;
        // Results the processor leaves undefined, which no flag mask can hide.
        if ((ins.mnemonic == X86Mnemonic::Shld || ins.mnemonic == X86Mnemonic::Shrd) && ins.operandSize == 2)
            continue;
        // RET imm16 releases imm16 bytes; Unicorn sign-extends the immediate.
        if (ins.mnemonic == X86Mnemonic::Ret && ins.operandCount == 1 && ins.operand[0].value >= 0x8000)
            continue;
        // Relies on the string mnemonics standing next to each other in the enum, from Movs to
        // Scas.
        bool strings = ins.mnemonic >= X86Mnemonic::Movs && ins.mnemonic <= X86Mnemonic::Scas;
        Registers regs = generator.MakeRegisters(strings);
        // New data is made only in rounds where n is a multiple of 16, as filling 8 KB each time
        // is slow; other rounds reuse it. The runs never change this vector, only the copies
        // written to each side.
        for (uint32_t i = 0; n % 16 == 0 && i < DataSize; i += 4)
        {
            uint32_t v = generator.Value();
            // Words that RET, LEAVE and indirect jumps may load: keep some inside the code page.
            if (generator.Next() % 4 == 0)
                v = CodeAddress + generator.Next() % 0x1000;
            std::memcpy(&data[i], &v, 4);
        }
        // Only the bytes of the last instruction and of this one change in the code page.
        std::fill(page.begin() + (lastAt - CodeAddress), page.begin() + (lastAt - CodeAddress) + lastLength, 0xCC);
        // Has to come after the fill, since the two ranges can overlap. With the last instruction
        // at +0x400 (3 bytes) and this one at +0x402 (2 bytes), filling second would wipe the byte
        // at +0x402. The dirty span is then +0x400 up to +0x404.
        std::copy(bytes.begin(), bytes.end(), page.begin() + (at - CodeAddress));
        uint32_t dirty = std::min(lastAt, at);
        uint32_t dirtyEnd = std::max(lastAt + lastLength, at + uint32_t(bytes.size()));
        lastAt = at;
        lastLength = uint32_t(bytes.size());

        // Unicorn.
        uc_mem_write(uc, dirty, page.data() + (dirty - CodeAddress), dirtyEnd - dirty);
        // Unicorn keeps translated code; dropping it for the rewritten span makes it translate the
        // new bytes.
        uc_ctl_remove_cache(uc, dirty, dirtyEnd);
        // All of the data is written again, which undoes the stores of the previous instruction.
        uc_mem_write(uc, DataAddress, data.data(), data.size());
        for (int r = 0; r < 8; ++r)
            uc_reg_write(uc, UnicornRegisters[r], &regs.r[r]);
        // Bit 1 of EFLAGS always reads as 1 on the processor.
        uint32_t eflags = regs.flags | 2;
        uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags);
        bool repeated = strings && ins.repeat != X86Repeat::None;
        // Must be set before the start, because the hook decides by the address and by a call
        // count beginning at 0.
        step = {at, repeated, 0};
        uc_err err = uc_emu_start(uc, at, 0, 0, 0);

        // This processor.
        memory.WriteInitial(dirty, page.data() + (dirty - CodeAddress), dirtyEnd - dirty);
        memory.WriteInitial(DataAddress, data.data(), uint32_t(data.size()));
        for (int r = 0; r < 8; ++r)
            cpu.SetRegister(CX86Cpu::Register(r), regs.r[r]);
        cpu.SetFlags(regs.flags);
        cpu.SetEip(at);
        // One step is enough for an ordinary instruction. A repeated one gets a larger budget, and
        // EIP matches only if the run ends right behind it, where the CC filler begins.
        X86RunResult result = cpu.Run(repeated ? 1000 : 1);

        ++compared[emitted ? 0 : 1];
        std::string what = Hex(bytes) + "(" + ins.Text() + ")";
        // A transfer to a page that may not be executed: both sides stop at the target, after the instruction.
        bool fetchFault = err == UC_ERR_FETCH_UNMAPPED || err == UC_ERR_FETCH_PROT;
        if (err != UC_ERR_OK && !fetchFault)
        {
            // Unicorn refused: a divide error or an access outside the mapped pages. This side must fault too,
            // on the instruction itself.
            bool faulted = result.stop == X86Stop::Fault && result.eip == at;
            if (!faulted)
            {
                ADD_FAILURE() << what << ": Unicorn stopped with " << uc_strerror(err) << ", here "
                              << result.Describe();
                ++differences;
            }
            // After a matching fault, registers, flags and data are not compared.
            continue;
        }
        // Takes the input registers, because the undefined flags depend on the count before the
        // instruction ran.
        uint32_t mask = Defined & ~UndefinedFlags(ins, regs);
        uint32_t theirs[8];
        uint32_t theirEip = 0;
        uint32_t theirFlags = 0;
        for (int r = 0; r < 8; ++r)
            uc_reg_read(uc, UnicornRegisters[r], &theirs[r]);
        uc_reg_read(uc, UC_X86_REG_EIP, &theirEip);
        uc_reg_read(uc, UC_X86_REG_EFLAGS, &theirFlags);
        uc_mem_read(uc, DataAddress, theirData.data(), DataSize);
        memory.Read(DataAddress, ourData.data(), DataSize);

        // The whole data region is compared, so a store to a wrong address is noticed as well as a
        // wrong value.
        bool same = theirEip == cpu.GetEip() && (theirFlags & mask) == (cpu.GetFlags() & mask) && theirData == ourData;
        for (int r = 0; r < 8; ++r)
            same = same && theirs[r] == cpu.GetRegister(CX86Cpu::Register(r));
        if (!same)
        {
            ++differences;
            std::string report = what + " after " + result.Describe() + "\n";
            char line[160];
            for (int r = 0; r < 8; ++r)
            {
                std::snprintf(line, sizeof(line), "  r%d in %08x unicorn %08x here %08x\n", r, regs.r[r], theirs[r],
                              cpu.GetRegister(CX86Cpu::Register(r)));
                report += line;
            }
            std::snprintf(line, sizeof(line), "  eip unicorn %08x here %08x; flags in %03x unicorn %03x here %03x "
                          "(compared %03x)\n", theirEip, cpu.GetEip(), regs.flags, theirFlags & Defined,
                          cpu.GetFlags() & Defined, mask);
            report += line;
            for (uint32_t i = 0; i < DataSize; ++i)
            {
                if (theirData[i] != ourData[i])
                {
                    std::snprintf(line, sizeof(line), "  data +%04x in %02x unicorn %02x here %02x\n", i, data[i],
                                  theirData[i], ourData[i]);
                    report += line;
                    // The first differing byte is enough for the report; one wrong store could
                    // otherwise fill it with lines.
                    break;
                }
            }
            ADD_FAILURE() << report;
        }
    }
    uc_close(uc);
    EXPECT_EQ(differences, 0);
    // Fails when the loop ran out of tries or stopped early, so that a run which compared too
    // little does not pass.
    EXPECT_GE(compared[0], wanted[0]);
    EXPECT_GE(compared[1], wanted[1]);
#endif
}

} // namespace differential_test
