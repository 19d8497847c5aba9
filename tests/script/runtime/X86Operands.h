/*
 * Forwards to the operand factories of CX86Operand under one-letter names; by default M has no
 * index, scale 1 and displacement 0, so M(4, EBX) is plain [ebx].
 */
#pragma once

#include "script/runtime/CX86Emitter.h"

#include <cstdint>

// Short operand makers for the emitter's tables.
inline CX86Operand R(int32_t code)
{
    return CX86Operand::Reg(code);
}
inline CX86Operand I(int32_t value)
{
    return CX86Operand::Imm(value);
}
inline CX86Operand M(int32_t size, int32_t base, int32_t index = 0, int32_t scale = 1, int32_t displacement = 0)
{
    return CX86Operand::Mem(size, base, index, scale, displacement);
}
inline CX86Operand A(int32_t size, int32_t address)
{
    return CX86Operand::Abs(size, address);
}
