#pragma once

#include "script/runtime/X86Fault.h"

#include <cstdint>
#include <string>

// Mnemonics of the supported instructions. The eight ALU operations and the eight shift operations keep the order
// of their opcode extensions, so an extension selects one by offset.
enum class X86Mnemonic : uint8_t
{
    Invalid, // outside the supported set: see CX86Instruction::fault
    Add,
    Or,
    Adc,
    Sbb,
    And,
    Sub,
    Xor,
    Cmp,
    Rol,
    Ror,
    Rcl,
    Rcr,
    Shl,
    Shr,
    Sal, // the undocumented extension 6, which shifts like SHL
    Sar,
    Test,
    Lea,
    Inc,
    Dec,
    Not,
    Neg,
    Mul,
    Imul,
    Div,
    Idiv,
    Shld,
    Shrd,
    Bt,
    Bts,
    Btr,
    Btc,
    Bsf,
    Bsr,
    Bswap,
    Xchg,
    Xadd,
    Cmpxchg,
    Mov,
    Movzx,
    Movsx,
    Cmovcc,
    Setcc,
    Jcc,
    Jmp,
    Call,
    Ret,
    Loop,
    Loope,
    Loopne,
    Jecxz,
    Push,
    Pop,
    Pusha,
    Popa,
    Pushf,
    Popf,
    Lahf,
    Sahf,
    Cbw,  // CBW, or CWDE with a 32-bit operand size
    Cwd,  // CWD, or CDQ
    Enter,
    Leave,
    Movs,
    Cmps,
    Stos,
    Lods,
    Scas,
    Cld,
    Std,
    Clc,
    Stc,
    Cmc,
    Daa,
    Das,
    Aaa,
    Aas,
    Aam,
    Aad,
    Nop,
    Xlat,
    Count
};

enum class X86OperandKind : uint8_t
{
    None,
    Register, // reg, in the numbering of the operand's size (for bytes AL CL DL BL AH CH DH BH)
    Memory,   // base + index << scale + displacement
    Immediate,
    Target // an absolute branch target
};

constexpr uint8_t X86NoRegister = 8;

struct X86Operand
{
    X86OperandKind kind = X86OperandKind::None;
    uint8_t size = 0; // bytes
    uint8_t reg = X86NoRegister;
    uint8_t base = X86NoRegister;
    uint8_t index = X86NoRegister;
    uint8_t scale = 0; // shift count of the index
    uint32_t value = 0; // displacement, immediate (sign-extended to 32 bits where the encoding says so) or target

    bool IsRegister() const { return kind == X86OperandKind::Register; }
    bool IsMemory() const { return kind == X86OperandKind::Memory; }
    bool IsImmediate() const { return kind == X86OperandKind::Immediate; }
};

enum class X86Repeat : uint8_t
{
    None,
    Rep,  // F3: REP, or REPE before CMPS and SCAS
    Repne // F2
};

// One decoded instruction. Mnemonic Invalid carries the fault that executing it raises.
struct CX86Instruction
{
    uint32_t address = 0;
    uint8_t length = 0;
    X86Mnemonic mnemonic = X86Mnemonic::Invalid;
    X86Fault fault = X86Fault::None;
    uint8_t operandSize = 4;   // 1, 2 or 4: the size the operation works in
    uint8_t condition = 0;     // Jcc, SETcc, CMOVcc: 0 O, 1 NO, 2 B, ... 15 G
    X86Repeat repeat = X86Repeat::None;
    bool addressSize16 = false; // JCXZ and LOOPcc with the 67 prefix count in CX
    bool truncated = false;     // the bytes ended inside the instruction
    uint8_t operandCount = 0;
    X86Operand operand[3];

    bool IsValid() const { return mnemonic != X86Mnemonic::Invalid; }
    // Intel syntax, as a disassembler shows it ("add dword [ebx+esi*4+0x100], eax").
    std::string Text() const;
};

const char* X86MnemonicName(X86Mnemonic mnemonic, uint8_t operandSize, uint8_t condition);
