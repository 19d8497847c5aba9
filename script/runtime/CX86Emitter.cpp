#include "script/runtime/CX86Emitter.h"

#include <iterator>

namespace
{

using Op = CX86Operand;

constexpr int32_t kRegEsp = x86::ESP;
constexpr int32_t kRegEbp = x86::EBP;

bool IsRegisterCode(int32_t code)
{
    const int32_t registerClass = code >> 4;
    return (registerClass == 1 || registerClass == 2 || registerClass == 4 || registerClass == 8) && (code & 0xF) < 8;
}

bool IsDwordRegisterCode(int32_t code)
{
    return code >= x86::EAX && code <= x86::EDI;
}

int32_t Number(const Op& operand)
{
    return operand.reg & 7;
}

// A general register of the given size (1, 2 or 4 bytes), or an MMX register for size 8.
bool IsReg(const Op& operand, int32_t size)
{
    return operand.kind == Op::KindRegister && IsRegisterCode(operand.reg) && operand.size == size &&
           (operand.reg >> 4) == size;
}

bool IsTheReg(const Op& operand, int32_t code)
{
    return IsReg(operand, code >> 4) && operand.reg == code;
}

bool IsMem(const Op& operand, int32_t size)
{
    return (operand.kind == Op::KindMemory || operand.kind == Op::KindMemory32) && operand.size == size;
}

bool IsRm(const Op& operand, int32_t size)
{
    return IsReg(operand, size) || IsMem(operand, size);
}

bool IsAbs(const Op& operand, int32_t size)
{
    return IsMem(operand, size) && operand.reg == 0 && operand.index == 0;
}

bool IsImm(const Op& operand)
{
    return operand.kind == Op::KindImmediate || operand.kind == Op::KindImmediate32;
}

bool IsImm8(const Op& operand)
{
    return operand.kind == Op::KindImmediate && operand.value >= -128 && operand.value <= 127;
}

bool IsImm16(const Op& operand)
{
    return operand.kind == Op::KindImmediate && operand.value >= -32768 && operand.value <= 32767;
}

// MMX operands: a register, or memory of 4 bytes (or the 8 an MMX register holds).
bool IsMmx(const Op& operand)
{
    return IsReg(operand, 8);
}

bool IsMmxRm(const Op& operand)
{
    return IsMmx(operand) || IsMem(operand, 4) || IsMem(operand, 8);
}

// Size class and operand size of the general forms: byte, word, doubleword.
struct SizeForm
{
    int32_t sizeClass;
    int32_t size;
};
constexpr SizeForm kSizes[] = {{CX86Emitter::SizeByte, 1}, {CX86Emitter::SizeWord, 2}, {CX86Emitter::SizeDword, 4}};
constexpr SizeForm kWideSizes[] = {{CX86Emitter::SizeWord, 2}, {CX86Emitter::SizeDword, 4}};

// One-byte instructions of group 1: an operand-size prefix flag and the opcode.
struct PlainInstruction
{
    bool prefix;
    uint8_t opcode;
};
constexpr PlainInstruction kGroup1[] = {
    {false, 0x27}, {false, 0x2F}, {false, 0x37}, {false, 0x3F}, {true, 0x60},  {false, 0x60}, {true, 0x61},
    {false, 0x61}, {false, 0x6E}, {true, 0x6F},  {false, 0x6F}, {false, 0x90}, {false, 0x98}, {true, 0x98},
    {false, 0x99}, {true, 0x99},  {false, 0x9B}, {true, 0x9C},  {false, 0x9C}, {true, 0x9D},  {false, 0x9D},
    {false, 0x9F}, {false, 0xA4}, {true, 0xA5},  {false, 0xA5}, {false, 0xA6}, {true, 0xA7},  {false, 0xA7},
    {false, 0xAA}, {true, 0xAB},  {false, 0xAB}, {false, 0xAC}, {true, 0xAD},  {false, 0xAD}, {false, 0xAE},
    {true, 0xAF},  {false, 0xAF}, {true, 0xC9},  {false, 0xC9}, {false, 0xCE}, {true, 0xCF},  {false, 0xCF},
    {false, 0xD7}, {false, 0xF0}, {false, 0xF2}, {false, 0xF3}, {false, 0xF4}, {false, 0xF5}, {false, 0xF8},
    {false, 0xF9}, {false, 0xFA}, {false, 0xFB}, {false, 0xFC}, {false, 0xFD}};
static_assert(std::size(kGroup1) == 54);

// Group 2: two fixed bytes each.
constexpr uint8_t kGroup2[][2] = {{0xD5, 0x0A}, {0xD4, 0x0A}, {0x0F, 0x06}, {0x0F, 0x08}, {0x0F, 0x09}, {0x0F, 0x77}};

constexpr uint8_t kBitScanOpcodes[] = {0x02, 0x03, 0xBC, 0xBD}; // LAR, LSL, BSF, BSR; LEA follows
constexpr int32_t kUnaryDigits[] = {2, 3, 4, 6, 7};             // NOT, NEG, MUL, DIV, IDIV
constexpr int32_t kShiftDigits[] = {0, 1, 2, 3, 4, 5, 7};       // ROL, ROR, RCL, RCR, SHL, SHR, SAR

constexpr uint8_t kMmxOpcodes[] = {0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x74, 0x75,
                                   0x76, 0xD5, 0xD8, 0xD9, 0xDB, 0xDC, 0xDD, 0xDF, 0xE5, 0xE8, 0xE9,
                                   0xEB, 0xEC, 0xED, 0xEF, 0xF5, 0xF8, 0xF9, 0xFA, 0xFC, 0xFD, 0xFE};
static_assert(std::size(kMmxOpcodes) == 33);

struct MmxShiftForm
{
    uint8_t registerOpcode;
    uint8_t immediateOpcode;
    int32_t digit;
};
constexpr MmxShiftForm kMmxShifts[] = {{0xD1, 0x71, 2}, {0xD2, 0x72, 2}, {0xD3, 0x73, 2}, {0xE1, 0x71, 4},
                                       {0xE2, 0x72, 4}, {0xF1, 0x71, 6}, {0xF2, 0x72, 6}, {0xF3, 0x73, 6}};

int32_t DisplacementBytes(const Op& operand, bool baseIsEbp)
{
    if (operand.kind == Op::KindMemory)
    {
        if (operand.value == 0 && !baseIsEbp)
        {
            return 0;
        }
        if (operand.value >= -128 && operand.value <= 127)
        {
            return 1;
        }
    }
    return 4;
}

int32_t ModeBits(int32_t displacementBytes)
{
    return displacementBytes == 0 ? 0x00 : displacementBytes == 1 ? 0x40 : 0x80;
}

} // namespace

// Handlers by operand count and group. Groups without instructions of an operand count refuse.
constexpr CX86Emitter::HandlerTables CX86Emitter::MakeHandlers()
{
    HandlerTables tables{};
    for (auto& table : tables.byCount)
    {
        for (Handler& handler : table)
        {
            handler = &CX86Emitter::Refuse;
        }
    }
    auto& none = tables.byCount[0];
    none[1] = &CX86Emitter::OneByte;
    none[2] = &CX86Emitter::TwoByte;
    none[27] = &CX86Emitter::Ret0;
    auto& one = tables.byCount[1];
    one[9] = &CX86Emitter::IncDec;
    one[10] = &CX86Emitter::Unary;
    one[12] = &CX86Emitter::Bswap;
    one[13] = &CX86Emitter::Imul1;
    one[16] = &CX86Emitter::Int;
    one[17] = &CX86Emitter::Jcc;
    one[18] = &CX86Emitter::Jcxz;
    one[19] = &CX86Emitter::Call;
    one[20] = &CX86Emitter::Jmp;
    one[21] = &CX86Emitter::Loop;
    one[24] = &CX86Emitter::Pop;
    one[25] = &CX86Emitter::Push;
    one[27] = &CX86Emitter::Ret1;
    one[28] = &CX86Emitter::Setcc;
    auto& two = tables.byCount[2];
    two[3] = &CX86Emitter::Arithmetic;
    two[4] = &CX86Emitter::Arpl;
    two[6] = &CX86Emitter::BitScanAndLea;
    two[7] = &CX86Emitter::BitTest;
    two[8] = &CX86Emitter::ExchangeAndAdd;
    two[11] = &CX86Emitter::Enter;
    two[13] = &CX86Emitter::Imul2;
    two[14] = &CX86Emitter::In;
    two[15] = &CX86Emitter::Out;
    two[22] = &CX86Emitter::Mov;
    two[23] = &CX86Emitter::MovExtend;
    two[26] = &CX86Emitter::Shift;
    two[30] = &CX86Emitter::Test;
    two[31] = &CX86Emitter::Xchg;
    // Group 32 stays refused: its opcodes 0F 10 to 0F 13 are SSE moves on today's processors.
    two[33] = &CX86Emitter::Cmovcc;
    two[34] = &CX86Emitter::Unpack;
    two[35] = &CX86Emitter::MmxOperation;
    two[36] = &CX86Emitter::Movq;
    two[37] = &CX86Emitter::Movd;
    two[38] = &CX86Emitter::MmxShift;
    auto& three = tables.byCount[3];
    three[13] = &CX86Emitter::Imul3;
    three[29] = &CX86Emitter::DoubleShift;
    return tables;
}

const CX86Emitter::HandlerTables CX86Emitter::s_handlers = CX86Emitter::MakeHandlers();

int32_t CX86Emitter::Encode(int32_t number, int32_t count, const CX86Operand* operands)
{
    if (number < 0 || count < 0 || count > kMaxOperands || (count > 0 && operands == nullptr))
    {
        return 0;
    }
    const int32_t group = number >> 8;
    if (group >= kGroupCount)
    {
        return 0;
    }
    return (this->*s_handlers.byCount[count][group])(number & 0xFF, operands);
}

int32_t CX86Emitter::Encode(int32_t number, const CX86Operand& a, const CX86Operand& b)
{
    const CX86Operand operands[] = {a, b};
    return Encode(number, 2, operands);
}

int32_t CX86Emitter::Encode(int32_t number, const CX86Operand& a, const CX86Operand& b, const CX86Operand& c)
{
    const CX86Operand operands[] = {a, b, c};
    return Encode(number, 3, operands);
}

int32_t CX86Emitter::Emit8(int32_t value)
{
    m_code.Add(static_cast<uint8_t>(value));
    return 1;
}

int32_t CX86Emitter::Emit16(int32_t value)
{
    Emit8(value);
    Emit8(value >> 8);
    return 2;
}

int32_t CX86Emitter::Emit32(int32_t value)
{
    Emit16(value);
    Emit16(value >> 16);
    return 4;
}

int32_t CX86Emitter::EmitSizePrefix(int flag)
{
    return flag != 0 ? Emit8(0x66) : 0;
}

int32_t CX86Emitter::EmitImmediate(int32_t bytes, int32_t value)
{
    switch (bytes)
    {
        case 1:
            return Emit8(value);
        case 2:
            return Emit16(value);
        case 4:
            return Emit32(value);
        default:
            return 0;
    }
}

int32_t CX86Emitter::ModRmLength(const CX86Operand& operand)
{
    if (operand.kind == Op::KindRegister)
    {
        return IsRegisterCode(operand.reg) && operand.size == (operand.reg >> 4) ? 1 : 0;
    }
    if (operand.kind != Op::KindMemory && operand.kind != Op::KindMemory32)
    {
        return 0;
    }
    if (operand.index == 0)
    {
        if (operand.reg == 0)
        {
            return 1 + 4;
        }
        if (!IsDwordRegisterCode(operand.reg))
        {
            return 0;
        }
        const int32_t sib = operand.reg == kRegEsp ? 1 : 0;
        return 1 + sib + DisplacementBytes(operand, operand.reg == kRegEbp);
    }
    const int32_t scale = operand.scale;
    if (!IsDwordRegisterCode(operand.index) || operand.index == kRegEsp || !IsDwordRegisterCode(operand.reg) ||
        (scale != 1 && scale != 2 && scale != 4 && scale != 8))
    {
        return 0;
    }
    return 2 + DisplacementBytes(operand, operand.reg == kRegEbp);
}

int32_t CX86Emitter::EmitModRm(const CX86Operand& operand, int32_t regField)
{
    const int32_t length = ModRmLength(operand);
    if (length == 0)
    {
        return 0;
    }
    const int32_t reg = (regField & 7) << 3;
    if (operand.kind == Op::KindRegister)
    {
        return Emit8(0xC0 + reg + Number(operand));
    }
    if (operand.reg == 0 && operand.index == 0)
    {
        Emit8(reg + 5);
        Emit32(operand.value);
        return length;
    }
    const int32_t displacement = DisplacementBytes(operand, operand.reg == kRegEbp);
    const int32_t mode = ModeBits(displacement);
    if (operand.index != 0)
    {
        const int32_t scaleBits = operand.scale == 1 ? 0 : operand.scale == 2 ? 1 : operand.scale == 4 ? 2 : 3;
        Emit8(mode + reg + 4);
        Emit8((scaleBits << 6) + ((operand.index & 7) << 3) + Number(operand));
    }
    else if (operand.reg == kRegEsp)
    {
        Emit8(mode + reg + 4);
        Emit8(0x24);
    }
    else
    {
        Emit8(mode + reg + Number(operand));
    }
    EmitImmediate(displacement, operand.value);
    return length;
}

int32_t CX86Emitter::EmitForm(int32_t sizeClass, bool escape, int32_t opcode, int32_t regField, const CX86Operand& rm,
                              int32_t immBytes, int32_t immediate)
{
    if (ModRmLength(rm) == 0)
    {
        return 0;
    }
    int32_t count = EmitSizePrefix(sizeClass == SizeWord ? 1 : 0);
    if (escape)
    {
        count += Emit8(0x0F);
    }
    count += Emit8(opcode);
    count += EmitModRm(rm, regField);
    return count + EmitImmediate(immBytes, immediate);
}

int32_t CX86Emitter::EmitPlain(int32_t sizeClass, int32_t first, int32_t second, int32_t immBytes, int32_t immediate)
{
    int32_t count = EmitSizePrefix(sizeClass == SizeWord ? 1 : 0);
    count += Emit8(first);
    if (second >= 0)
    {
        count += Emit8(second);
    }
    return count + EmitImmediate(immBytes, immediate);
}

int32_t CX86Emitter::EmitOpImm(int32_t sizeClass, int32_t opcode, int32_t immediate)
{
    const int32_t bytes = sizeClass == SizeByte ? 1 : sizeClass == SizeWord ? 2 : 4;
    return EmitPlain(sizeClass, opcode, -1, bytes, immediate);
}

int32_t CX86Emitter::EmitOpModRm(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm)
{
    return EmitForm(sizeClass, false, opcode, regField, rm, 0, 0);
}

int32_t CX86Emitter::EmitOpModRmImm8(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm,
                                     int32_t immediate)
{
    return EmitForm(sizeClass, false, opcode, regField, rm, 1, immediate);
}

int32_t CX86Emitter::EmitOpModRmImm(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm,
                                    int32_t immediate)
{
    const int32_t bytes = sizeClass == SizeByte ? 1 : sizeClass == SizeWord ? 2 : 4;
    return EmitForm(sizeClass, false, opcode, regField, rm, bytes, immediate);
}

int32_t CX86Emitter::Emit0FOpModRm(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm)
{
    return EmitForm(sizeClass, true, opcode, regField, rm, 0, 0);
}

int32_t CX86Emitter::Emit0FOp(int32_t sizeClass, int32_t opcode)
{
    return EmitPlain(sizeClass, 0x0F, opcode, 0, 0);
}

int32_t CX86Emitter::Refuse(int32_t, const CX86Operand*)
{
    return 0;
}

int32_t CX86Emitter::OneByte(int32_t index, const CX86Operand*)
{
    if (index >= static_cast<int32_t>(std::size(kGroup1)))
    {
        return 0;
    }
    return EmitPlain(kGroup1[index].prefix ? SizeWord : SizeDword, kGroup1[index].opcode, -1, 0, 0);
}

int32_t CX86Emitter::TwoByte(int32_t index, const CX86Operand*)
{
    if (index >= static_cast<int32_t>(std::size(kGroup2)))
    {
        return 0;
    }
    return EmitPlain(SizeDword, kGroup2[index][0], kGroup2[index][1], 0, 0);
}

int32_t CX86Emitter::Arithmetic(int32_t index, const CX86Operand* operands)
{
    if (index > 7)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const int32_t base = index * 8;
    if (IsTheReg(a, x86::AL) && IsImm8(b))
    {
        return EmitOpImm(SizeByte, base + 4, b.value);
    }
    if (IsTheReg(a, x86::AX) && IsImm16(b))
    {
        return EmitOpImm(SizeWord, base + 5, b.value);
    }
    if (IsTheReg(a, x86::EAX) && IsImm(b))
    {
        return EmitOpImm(SizeDword, base + 5, b.value);
    }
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
    if (IsRm(a, 2) && IsImm16(b))
    {
        return EmitOpModRmImm(SizeWord, 0x81, index, a, b.value);
    }
    if (IsRm(a, 4) && IsImm(b))
    {
        return EmitOpModRmImm(SizeDword, 0x81, index, a, b.value);
    }
    for (const SizeForm& form : kSizes)
    {
        const int32_t wide = form.size == 1 ? 0 : 1;
        if (IsRm(a, form.size) && IsReg(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, base + wide, Number(b), a);
        }
    }
    for (const SizeForm& form : kSizes)
    {
        const int32_t wide = form.size == 1 ? 0 : 1;
        if (IsReg(a, form.size) && IsRm(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, base + 2 + wide, Number(a), b);
        }
    }
    return 0;
}

int32_t CX86Emitter::Arpl(int32_t index, const CX86Operand* operands)
{
    if (index != 0 || !IsRm(operands[0], 2) || !IsReg(operands[1], 2))
    {
        return 0;
    }
    return EmitOpModRm(SizeWord, 0x63, Number(operands[1]), operands[0]);
}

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
            return EmitForm(form.sizeClass, true, 0xBA, 4 + index, a, 1, b.value);
        }
    }
    for (const SizeForm& form : kWideSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size))
        {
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
            return Emit0FOpModRm(form.sizeClass, opcode + (form.size == 1 ? 0 : 1), Number(operands[1]), operands[0]);
        }
    }
    return 0;
}

int32_t CX86Emitter::IncDec(int32_t index, const CX86Operand* operands)
{
    if (index > 1)
    {
        return 0;
    }
    const Op& a = operands[0];
    if (IsReg(a, 2))
    {
        return EmitPlain(SizeWord, 0x40 + 8 * index + Number(a), -1, 0, 0);
    }
    if (IsReg(a, 4))
    {
        return EmitPlain(SizeDword, 0x40 + 8 * index + Number(a), -1, 0, 0);
    }
    if (IsRm(a, 1))
    {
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
    return EmitPlain(SizeDword, 0x0F, 0xC8 + Number(operands[0]), 0, 0);
}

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
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const int32_t accumulators[] = {x86::AL, x86::AX, x86::EAX};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (IsTheReg(a, accumulators[i]) && IsImm8(b))
        {
            return EmitPlain(kSizes[i].sizeClass, i == 0 ? 0xE4 : 0xE5, -1, 1, b.value);
        }
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        if (IsTheReg(a, accumulators[i]) && IsTheReg(b, x86::DX))
        {
            return EmitPlain(kSizes[i].sizeClass, i == 0 ? 0xEC : 0xED, -1, 0, 0);
        }
    }
    return 0;
}

int32_t CX86Emitter::Out(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const int32_t accumulators[] = {x86::AL, x86::AX, x86::EAX};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (IsImm8(a) && IsTheReg(b, accumulators[i]))
        {
            return EmitPlain(kSizes[i].sizeClass, i == 0 ? 0xE6 : 0xE7, -1, 1, a.value);
        }
    }
    for (int32_t i = 0; i < 3; ++i)
    {
        if (IsTheReg(a, x86::DX) && IsTheReg(b, accumulators[i]))
        {
            return EmitPlain(kSizes[i].sizeClass, i == 0 ? 0xEE : 0xEF, -1, 0, 0);
        }
    }
    return 0;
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
    if (index == 0)
    {
        return EmitPlain(SizeDword, 0x67, 0xE3, 1, operands[0].value);
    }
    return EmitPlain(SizeDword, 0xE3, -1, 1, operands[0].value);
}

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
    return EmitPlain(SizeDword, 0xE0 + index, -1, 1, operands[0].value);
}

int32_t CX86Emitter::Mov(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    const int32_t accumulators[] = {x86::AL, x86::AX, x86::EAX};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (IsTheReg(a, accumulators[i]) && IsAbs(b, kSizes[i].size))
        {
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
    if (IsReg(a, 4) && IsImm(b))
    {
        return EmitPlain(SizeDword, 0xB8 + Number(a), -1, 4, b.value);
    }
    if (IsRm(a, 1) && IsImm8(b))
    {
        return EmitOpModRmImm(SizeByte, 0xC6, 0, a, b.value);
    }
    if (IsRm(a, 2) && IsImm16(b))
    {
        return EmitOpModRmImm(SizeWord, 0xC7, 0, a, b.value);
    }
    if (IsRm(a, 4) && IsImm(b))
    {
        return EmitOpModRmImm(SizeDword, 0xC7, 0, a, b.value);
    }
    for (const SizeForm& form : kSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0x88 : 0x89, Number(b), a);
        }
    }
    for (const SizeForm& form : kSizes)
    {
        if (IsReg(a, form.size) && IsRm(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0x8A : 0x8B, Number(a), b);
        }
    }
    return 0;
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

int32_t CX86Emitter::Pop(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    if (IsAbs(a, 2))
    {
        return EmitOpModRm(SizeWord, 0x8F, 0, a);
    }
    if (IsAbs(a, 4))
    {
        return EmitOpModRm(SizeDword, 0x8F, 0, a);
    }
    if (IsReg(a, 2))
    {
        return EmitPlain(SizeWord, 0x58 + Number(a), -1, 0, 0);
    }
    if (IsReg(a, 4))
    {
        return EmitPlain(SizeDword, 0x58 + Number(a), -1, 0, 0);
    }
    return 0;
}

int32_t CX86Emitter::Push(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    if (IsAbs(a, 2))
    {
        return EmitOpModRm(SizeWord, 0xFF, 6, a);
    }
    if (IsAbs(a, 4))
    {
        return EmitOpModRm(SizeDword, 0xFF, 6, a);
    }
    if (IsReg(a, 2))
    {
        return EmitPlain(SizeWord, 0x50 + Number(a), -1, 0, 0);
    }
    if (IsReg(a, 4))
    {
        return EmitPlain(SizeDword, 0x50 + Number(a), -1, 0, 0);
    }
    // Stack slots are doublewords: only an immediate declared as a word pushes a word.
    if (IsImm16(a) && a.size == 2)
    {
        return EmitPlain(SizeWord, 0x68, -1, 2, a.value);
    }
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
    return Emit8(index == 0 ? 0xC3 : 0xCB);
}

int32_t CX86Emitter::Ret1(int32_t index, const CX86Operand* operands)
{
    if (index > 1 || !IsImm16(operands[0]))
    {
        return 0;
    }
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

int32_t CX86Emitter::Test(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
    if (IsTheReg(a, x86::AL) && IsImm8(b))
    {
        return EmitOpImm(SizeByte, 0xA8, b.value);
    }
    if (IsTheReg(a, x86::AX) && IsImm16(b))
    {
        return EmitOpImm(SizeWord, 0xA9, b.value);
    }
    if (IsTheReg(a, x86::EAX) && IsImm(b))
    {
        return EmitOpImm(SizeDword, 0xA9, b.value);
    }
    if (IsRm(a, 1) && IsImm8(b))
    {
        return EmitOpModRmImm(SizeByte, 0xF6, 0, a, b.value);
    }
    if (IsRm(a, 2) && IsImm16(b))
    {
        return EmitOpModRmImm(SizeWord, 0xF7, 0, a, b.value);
    }
    if (IsRm(a, 4) && IsImm(b))
    {
        return EmitOpModRmImm(SizeDword, 0xF7, 0, a, b.value);
    }
    for (const SizeForm& form : kSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0x84 : 0x85, Number(b), a);
        }
    }
    for (const SizeForm& form : kSizes)
    {
        if (IsReg(a, form.size) && IsRm(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0x84 : 0x85, Number(a), b);
        }
    }
    return 0;
}

int32_t CX86Emitter::Xchg(int32_t index, const CX86Operand* operands)
{
    if (index != 0)
    {
        return 0;
    }
    const Op& a = operands[0];
    const Op& b = operands[1];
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
    for (const SizeForm& form : kSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0x86 : 0x87, Number(b), a);
        }
    }
    for (const SizeForm& form : kSizes)
    {
        if (IsReg(a, form.size) && IsRm(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, form.size == 1 ? 0x86 : 0x87, Number(a), b);
        }
    }
    return 0;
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
        return EmitForm(SizeDword, true, form.immediateOpcode, form.digit, operands[0], 1, operands[1].value);
    }
    return 0;
}
