#pragma once

#include "script/runtime/CX86Emitter.h"

#include <cstdint>

// What the emitter's forms test their operands for.
namespace x86rules
{

using Op = CX86Operand;

constexpr int32_t kRegEsp = x86::ESP;
constexpr int32_t kRegEbp = x86::EBP;

inline bool IsRegisterCode(int32_t code)
{
    const int32_t registerClass = code >> 4;
    return (registerClass == 1 || registerClass == 2 || registerClass == 4 || registerClass == 8) && (code & 0xF) < 8;
}

inline bool IsDwordRegisterCode(int32_t code)
{
    return code >= x86::EAX && code <= x86::EDI;
}

inline int32_t Number(const Op& operand)
{
    return operand.reg & 7;
}

// A general register of the given size (1, 2 or 4 bytes), or an MMX register for size 8.
inline bool IsReg(const Op& operand, int32_t size)
{
    return operand.kind == Op::KindRegister && IsRegisterCode(operand.reg) && operand.size == size &&
           (operand.reg >> 4) == size;
}

inline bool IsTheReg(const Op& operand, int32_t code)
{
    return IsReg(operand, code >> 4) && operand.reg == code;
}

inline bool IsMem(const Op& operand, int32_t size)
{
    return (operand.kind == Op::KindMemory || operand.kind == Op::KindMemory32) && operand.size == size;
}

inline bool IsRm(const Op& operand, int32_t size)
{
    return IsReg(operand, size) || IsMem(operand, size);
}

inline bool IsAbs(const Op& operand, int32_t size)
{
    return IsMem(operand, size) && operand.reg == 0 && operand.index == 0;
}

inline bool IsImm(const Op& operand)
{
    return operand.kind == Op::KindImmediate || operand.kind == Op::KindImmediate32;
}

inline bool IsImm8(const Op& operand)
{
    return operand.kind == Op::KindImmediate && operand.value >= -128 && operand.value <= 127;
}

inline bool IsImm16(const Op& operand)
{
    return operand.kind == Op::KindImmediate && operand.value >= -32768 && operand.value <= 32767;
}

// MMX operands: a register, or memory of 4 bytes (or the 8 an MMX register holds).
inline bool IsMmx(const Op& operand)
{
    return IsReg(operand, 8);
}

inline bool IsMmxRm(const Op& operand)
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

} // namespace x86rules
