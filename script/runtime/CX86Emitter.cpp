/*
 * Turns an instruction number and its operands into x86 machine code at the end of m_code. Encode
 * splits the number into group and index and calls the handler found under operand count and
 * group; a handler picks a form through shared helpers such as RegisterPair or Port, and these end
 * in EmitForm or EmitPlain, which write prefix, opcode, ModRM part and immediate in that order.
 * The returned lengths add up along the way. ModRmLength judges an operand before the first byte
 * goes out, so a refusal with 0 leaves the buffer as it was.
 */
#include "script/runtime/CX86Emitter.h"

#include "script/runtime/X86OperandRules.h"

using namespace x86rules;

namespace
{

// A zero displacement can be dropped except with EBP as base, because mode 00 with that base
// number means a bare 32-bit displacement; [EBP] therefore costs one byte holding 0. A
// displacement of 127 takes 1 byte, 128 takes 4, and KindMemory32 takes 4 whatever the value.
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

// The mode is the top two bits of ModRM: 00 for no displacement, 01 for 8 bits, 10 for 32 bits.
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
        // Filling every slot, the empty group 0 included, lets Encode call through the table
        // without a null check.
        for (Handler& handler : table)
        {
            handler = &CX86Emitter::Refuse;
        }
    }
    // A group can appear under several operand counts with a different handler for each, as 13
    // does for one, two and three operands.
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

// The checks keep both table indices in range: a negative number would give a negative group, and
// count selects one of the four tables.
int32_t CX86Emitter::Encode(int32_t number, int32_t count, const CX86Operand* operands)
{
    if (number < 0 || count < 0 || count > kMaxOperands || (count > 0 && operands == nullptr))
    {
        return 0;
    }
    // Number 773 is 3 * 256 + 5, so with two operands it reaches Arithmetic with index 5.
    const int32_t group = number >> 8;
    if (group >= kGroupCount)
    {
        return 0;
    }
    // Only the group has been range-checked; the index can be anything from 0 to 255.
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

// The cast keeps the low 8 bits, so -1 and 255 both append FF.
int32_t CX86Emitter::Emit8(int32_t value)
{
    m_code.Add(static_cast<uint8_t>(value));
    return 1;
}

// Low byte first, as x86 expects: 0x1234 becomes 34 12.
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

// A width of 0 appends nothing, so forms without an immediate or displacement share the same path.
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

// Works out the length without writing and has to agree with EmitModRm, which returns this figure
// instead of counting its bytes.
int32_t CX86Emitter::ModRmLength(const CX86Operand& operand)
{
    if (operand.kind == Op::KindRegister)
    {
        // The declared size must match the class in the register code: CL is 0x11, so its size
        // must be 1.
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
        // Base number 4 in ModRM announces a SIB byte, so ESP as base can only be expressed
        // through one.
        const int32_t sib = operand.reg == kRegEsp ? 1 : 0;
        return 1 + sib + DisplacementBytes(operand, operand.reg == kRegEbp);
    }
    const int32_t scale = operand.scale;
    // ESP cannot be an index, since index number 4 in a SIB byte means no index.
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
    // The reg field holds either a register number or an opcode extension digit; masking lets
    // callers pass a full register code too.
    const int32_t reg = (regField & 7) << 3;
    if (operand.kind == Op::KindRegister)
    {
        return Emit8(0xC0 + reg + Number(operand));
    }
    if (operand.reg == 0 && operand.index == 0)
    {
        // Mode 00 with rm 5 is the absolute form, always followed by 32 bits even for a small
        // address.
        Emit8(reg + 5);
        Emit32(operand.value);
        return length;
    }
    const int32_t displacement = DisplacementBytes(operand, operand.reg == kRegEbp);
    const int32_t mode = ModeBits(displacement);
    if (operand.index != 0)
    {
        // The scale is stored as its power of two. [EAX+ECX*4+8] with reg field 0 gives 44 88 08:
        // mode 0x40 plus 4, then SIB 0x80 + 0x08 + 0, then the displacement.
        const int32_t scaleBits = operand.scale == 1 ? 0 : operand.scale == 2 ? 1 : operand.scale == 4 ? 2 : 3;
        Emit8(mode + reg + 4);
        Emit8((scaleBits << 6) + ((operand.index & 7) << 3) + Number(operand));
    }
    else if (operand.reg == kRegEsp)
    {
        Emit8(mode + reg + 4);
        // SIB 0x24 means base ESP and no index.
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
    // Testing here, ahead of the prefix and opcode, matters because EmitModRm would refuse only
    // after those were already in the buffer.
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

// A negative second byte means there is none; 0 is a real opcode byte and is written. Nothing is
// checked here, so callers must have matched their operands first.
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

// The immediate stays one byte whatever the size class, unlike in EmitOpModRmImm, where it grows
// with the operand.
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

// Passing 0F as the first byte puts the size prefix ahead of it, where the processor requires it.
int32_t CX86Emitter::Emit0FOp(int32_t sizeClass, int32_t opcode)
{
    return EmitPlain(sizeClass, 0x0F, opcode, 0, 0);
}

// Returns 0 when the first operand is no accumulator or the immediate does not fit, so a caller
// can go on to a general form. With opcode 04, AX and 0x1234 give 66 05 34 12.
int32_t CX86Emitter::AccumulatorImmediate(const CX86Operand& a, const CX86Operand& b, int32_t opcode)
{
    if (IsTheReg(a, x86::AL) && IsImm8(b))
    {
        return EmitOpImm(SizeByte, opcode, b.value);
    }
    if (IsTheReg(a, x86::AX) && IsImm16(b))
    {
        return EmitOpImm(SizeWord, opcode + 1, b.value);
    }
    if (IsTheReg(a, x86::EAX) && IsImm(b))
    {
        return EmitOpImm(SizeDword, opcode + 1, b.value);
    }
    return 0;
}

// With opcode C6, ECX and 1 give C7 C1 01 00 00 00; the reg field is fixed at 0.
int32_t CX86Emitter::RmImmediate(const CX86Operand& a, const CX86Operand& b, int32_t opcode)
{
    if (IsRm(a, 1) && IsImm8(b))
    {
        return EmitOpModRmImm(SizeByte, opcode, 0, a, b.value);
    }
    if (IsRm(a, 2) && IsImm16(b))
    {
        return EmitOpModRmImm(SizeWord, opcode + 1, 0, a, b.value);
    }
    if (IsRm(a, 4) && IsImm(b))
    {
        return EmitOpModRmImm(SizeDword, opcode + 1, 0, a, b.value);
    }
    return 0;
}

// The order of the passes decides between two valid encodings of a register pair: the first wins,
// so with toRm 88, EAX and ECX give 89 C8, the source in the reg field.
int32_t CX86Emitter::RegisterPair(const CX86Operand& a, const CX86Operand& b, int32_t toRm, int32_t fromRm)
{
    for (const SizeForm& form : kSizes)
    {
        if (IsRm(a, form.size) && IsReg(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, toRm + (form.size == 1 ? 0 : 1), Number(b), a);
        }
    }
    // Reached when the second operand is not a register of the first one's size, typically a load
    // from memory.
    for (const SizeForm& form : kSizes)
    {
        if (IsReg(a, form.size) && IsRm(b, form.size))
        {
            return EmitOpModRm(form.sizeClass, fromRm + (form.size == 1 ? 0 : 1), Number(a), b);
        }
    }
    return 0;
}

int32_t CX86Emitter::Port(const CX86Operand& accumulator, const CX86Operand& port, int32_t immediateOpcode,
                          int32_t dxOpcode)
{
    // The order must match kSizes, since the same i picks the size class and tells bytes from
    // wider forms.
    const int32_t accumulators[] = {x86::AL, x86::AX, x86::EAX};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!IsTheReg(accumulator, accumulators[i]))
        {
            continue;
        }
        const int32_t wide = i == 0 ? 0 : 1;
        // The port number is a single byte even for AX and EAX. With immediate opcode E4 and DX
        // opcode EC, AL and port 0x60 give E4 60, while AX and DX give 66 ED.
        if (IsImm8(port))
        {
            return EmitPlain(kSizes[i].sizeClass, immediateOpcode + wide, -1, 1, port.value);
        }
        if (IsTheReg(port, x86::DX))
        {
            return EmitPlain(kSizes[i].sizeClass, dxOpcode + wide, -1, 0, 0);
        }
    }
    return 0;
}
