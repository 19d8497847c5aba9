#pragma once

#include "core/ArrayTypes.h"

#include <cstdint>

// Register codes: the register class (its size in bytes) times 16 plus the register's number in the processor's
// order.
namespace x86
{
// clang-format off
enum Register : int32_t
{
    AL = 0x10, CL, DL, BL, AH, CH, DH, BH,
    AX = 0x20, CX, DX, BX, SP, BP, SI, DI,
    EAX = 0x40, ECX, EDX, EBX, ESP, EBP, ESI, EDI,
    MM0 = 0x80, MM1, MM2, MM3, MM4, MM5, MM6, MM7
};
// clang-format on
} // namespace x86

// One operand of an instruction.
struct CX86Operand
{
    enum Kind : int32_t
    {
        KindNone = 0,
        KindRegister = 1,
        KindImmediate = 2,   // written as small as the form allows
        KindImmediate32 = 3, // always written with 32 bits
        KindMemory = 4,      // displacement written as small as possible
        KindMemory32 = 5     // displacement always written with 32 bits
    };

    int32_t kind = KindNone;
    int32_t reg = 0;   // register code (registers) or base register code (memory; 0 for none)
    int32_t index = 0; // index register code (memory; 0 for none)
    int32_t scale = 1; // 1, 2, 4 or 8
    int32_t value = 0; // immediate, or displacement
    int32_t size = 0;  // bytes: of the data addressed (memory), of the register's class, of the immediate

    static CX86Operand Reg(int32_t code) { return {KindRegister, code, 0, 1, 0, code >> 4}; }
    static CX86Operand Imm(int32_t value, int32_t size = 4) { return {KindImmediate, 0, 0, 1, value, size}; }
    static CX86Operand Imm32(int32_t value) { return {KindImmediate32, 0, 0, 1, value, 4}; }
    static CX86Operand Mem(int32_t size, int32_t base, int32_t index = 0, int32_t scale = 1, int32_t displacement = 0)
    {
        return {KindMemory, base, index, scale, displacement, size};
    }
    static CX86Operand Mem32(int32_t size, int32_t base, int32_t index = 0, int32_t scale = 1, int32_t displacement = 0)
    {
        return {KindMemory32, base, index, scale, displacement, size};
    }
    // Memory at an absolute address: neither base nor index.
    static CX86Operand Abs(int32_t size, int32_t address) { return {KindMemory, 0, 0, 1, address, size}; }
};

// Turns one instruction, given as an instruction number (group * 256 + index within the group) and up to three
// operands, into 32-bit x86 machine code appended to a byte buffer. Every operation answers the number of bytes it
// appended; 0 means the combination has no encoding here, and then nothing was appended.
class CX86Emitter
{
public:
    // Size classes of the emit operations: byte operands, word operands (behind the operand-size prefix),
    // doubleword operands.
    enum SizeClass : int32_t
    {
        SizeByte = 0,
        SizeWord = 1,
        SizeDword = 2
    };
    static constexpr int32_t kGroupCount = 39; // groups 1 to 38; slot 0 is empty
    static constexpr int32_t kMaxOperands = 3;

    CByteArray& GetCode() { return m_code; }
    const CByteArray& GetCode() const { return m_code; }

    int32_t Encode(int32_t number, int32_t count, const CX86Operand* operands);
    int32_t Encode(int32_t number) { return Encode(number, 0, nullptr); }
    int32_t Encode(int32_t number, const CX86Operand& a) { return Encode(number, 1, &a); }
    int32_t Encode(int32_t number, const CX86Operand& a, const CX86Operand& b);
    int32_t Encode(int32_t number, const CX86Operand& a, const CX86Operand& b, const CX86Operand& c);

    int32_t Emit8(int32_t value);
    int32_t Emit16(int32_t value);
    int32_t Emit32(int32_t value);
    int32_t EmitSizePrefix(int flag);
    // The ModRM byte and what follows it (SIB byte, displacement) for an operand with the given reg field.
    int32_t EmitModRm(const CX86Operand& operand, int32_t regField);
    // Opcode and an immediate of 1, 2 or 4 bytes by the size class.
    int32_t EmitOpImm(int32_t sizeClass, int32_t opcode, int32_t immediate);
    int32_t EmitOpModRm(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm);
    int32_t EmitOpModRmImm8(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm,
                            int32_t immediate);
    int32_t EmitOpModRmImm(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm,
                           int32_t immediate);
    int32_t Emit0FOpModRm(int32_t sizeClass, int32_t opcode, int32_t regField, const CX86Operand& rm);
    int32_t Emit0FOp(int32_t sizeClass, int32_t opcode);

    // Bytes the ModRM form of the operand takes (ModRM, SIB, displacement), 0 when it has none.
    static int32_t ModRmLength(const CX86Operand& operand);

private:
    // The four handler tables, one per operand count, each with a handler per group.
    using Handler = int32_t (CX86Emitter::*)(int32_t index, const CX86Operand* operands);
    struct HandlerTables
    {
        Handler byCount[kMaxOperands + 1][kGroupCount];
    };
    static constexpr HandlerTables MakeHandlers();
    static const HandlerTables s_handlers;

    // [66] [0F] opcode ModRM [immediate of immBytes], the operand checked before anything is appended.
    int32_t EmitForm(int32_t sizeClass, bool escape, int32_t opcode, int32_t regField, const CX86Operand& rm,
                     int32_t immBytes, int32_t immediate);
    // [66] bytes... [immediate of immBytes].
    int32_t EmitPlain(int32_t sizeClass, int32_t first, int32_t second, int32_t immBytes, int32_t immediate);
    int32_t EmitImmediate(int32_t bytes, int32_t value);
    // Shared forms. AL,imm8 op; AX,imm16 66 op+1; EAX,imm32 op+1.
    int32_t AccumulatorImmediate(const CX86Operand& a, const CX86Operand& b, int32_t opcode);
    // r/m8,imm8 op /0 ib; r/m16,imm16 66 op+1 /0 iw; r/m32,imm32 op+1 /0 id.
    int32_t RmImmediate(const CX86Operand& a, const CX86Operand& b, int32_t opcode);
    // r/m,r toRm /r, then r,r/m fromRm /r, each +1 for words and doublewords.
    int32_t RegisterPair(const CX86Operand& a, const CX86Operand& b, int32_t toRm, int32_t fromRm);
    // IN and OUT: accumulator with an immediate port (immediateOpcode) or DX (dxOpcode), +1 beyond bytes.
    int32_t StackOperand(const CX86Operand& a, int32_t opcode, int32_t digit, int32_t registerBase);
    int32_t Port(const CX86Operand& accumulator, const CX86Operand& port, int32_t immediateOpcode, int32_t dxOpcode);

    int32_t Refuse(int32_t index, const CX86Operand* operands);
    int32_t OneByte(int32_t index, const CX86Operand* operands);
    int32_t TwoByte(int32_t index, const CX86Operand* operands);
    int32_t Arithmetic(int32_t index, const CX86Operand* operands);
    int32_t Arpl(int32_t index, const CX86Operand* operands);
    int32_t BitScanAndLea(int32_t index, const CX86Operand* operands);
    int32_t BitTest(int32_t index, const CX86Operand* operands);
    int32_t ExchangeAndAdd(int32_t index, const CX86Operand* operands);
    int32_t IncDec(int32_t index, const CX86Operand* operands);
    int32_t Unary(int32_t index, const CX86Operand* operands);
    int32_t Enter(int32_t index, const CX86Operand* operands);
    int32_t Bswap(int32_t index, const CX86Operand* operands);
    int32_t Imul1(int32_t index, const CX86Operand* operands);
    int32_t Imul2(int32_t index, const CX86Operand* operands);
    int32_t Imul3(int32_t index, const CX86Operand* operands);
    int32_t In(int32_t index, const CX86Operand* operands);
    int32_t Out(int32_t index, const CX86Operand* operands);
    int32_t Int(int32_t index, const CX86Operand* operands);
    int32_t Jcc(int32_t index, const CX86Operand* operands);
    int32_t Jcxz(int32_t index, const CX86Operand* operands);
    int32_t Call(int32_t index, const CX86Operand* operands);
    int32_t Jmp(int32_t index, const CX86Operand* operands);
    int32_t Loop(int32_t index, const CX86Operand* operands);
    int32_t Mov(int32_t index, const CX86Operand* operands);
    int32_t MovExtend(int32_t index, const CX86Operand* operands);
    int32_t Pop(int32_t index, const CX86Operand* operands);
    int32_t Push(int32_t index, const CX86Operand* operands);
    int32_t Shift(int32_t index, const CX86Operand* operands);
    int32_t Ret0(int32_t index, const CX86Operand* operands);
    int32_t Ret1(int32_t index, const CX86Operand* operands);
    int32_t Setcc(int32_t index, const CX86Operand* operands);
    int32_t DoubleShift(int32_t index, const CX86Operand* operands);
    int32_t Test(int32_t index, const CX86Operand* operands);
    int32_t Xchg(int32_t index, const CX86Operand* operands);
    int32_t Cmovcc(int32_t index, const CX86Operand* operands);
    int32_t Unpack(int32_t index, const CX86Operand* operands);
    int32_t MmxOperation(int32_t index, const CX86Operand* operands);
    int32_t Movq(int32_t index, const CX86Operand* operands);
    int32_t Movd(int32_t index, const CX86Operand* operands);
    int32_t MmxShift(int32_t index, const CX86Operand* operands);

    CByteArray m_code;
};
