#pragma once

// Shared by the instruction handler files: operand forms and access to them.
#include "script/runtime/CX86Instruction.h"
#include "script/runtime/X86Op.h"
#include "script/runtime/X86State.h"

#include <cstdint>
#include <type_traits>

namespace x86ops
{

using M = X86Mnemonic;
using Flags = CX86Flags;

// Where the operands of a handler are: R register, M memory, I immediate; destination first.
enum class Form : uint8_t
{
    RR,
    RM,
    MR,
    RI,
    MI,
    R,
    M
};

template <typename T>
constexpr uint32_t Sign = uint32_t(1) << (8 * sizeof(T) - 1);
template <typename T>
constexpr uint32_t Bits = 8 * sizeof(T);

template <typename T>
using Signed = std::make_signed_t<T>;

// Byte offset of a register operand in the register file.
inline uint8_t RegOffset(const X86Operand& operand)
{
    if (operand.size == 1)
        return operand.reg < 4 ? uint8_t(operand.reg * 4) : uint8_t((operand.reg - 4) * 4 + 1);
    return uint8_t(operand.reg * 4);
}

inline void SetMemory(X86Op& op, const X86Operand& operand)
{
    op.base = operand.base;
    op.index = operand.index;
    op.scale = operand.scale;
    op.disp = operand.value;
}

// Fills a record for a destination and a source operand and answers the form; Form::R or Form::M for one operand.
inline Form SetOperands(X86Op& op, const CX86Instruction& instruction)
{
    const X86Operand& dst = instruction.operand[0];
    if (instruction.operandCount < 2)
    {
        if (dst.IsMemory())
        {
            SetMemory(op, dst);
            return Form::M;
        }
        op.dst = RegOffset(dst);
        return Form::R;
    }
    const X86Operand& src = instruction.operand[1];
    if (dst.IsMemory())
    {
        SetMemory(op, dst);
        if (src.IsImmediate())
        {
            op.imm = src.value;
            return Form::MI;
        }
        op.src = RegOffset(src);
        return Form::MR;
    }
    op.dst = RegOffset(dst);
    if (src.IsMemory())
    {
        SetMemory(op, src);
        return Form::RM;
    }
    if (src.IsImmediate())
    {
        op.imm = src.value;
        return Form::RI;
    }
    op.src = RegOffset(src);
    return Form::RR;
}

// Picks a handler from a table by operand size (1, 2, 4).
template <typename Table>
auto BySize(const Table& table, uint8_t size)
{
    return table[size == 1 ? 0 : size == 2 ? 1 : 2];
}

inline int SizeIndex(uint8_t size)
{
    return size == 1 ? 0 : size == 2 ? 1 : 2;
}

inline int FormIndex(Form form)
{
    return static_cast<int>(form);
}

// The source value of a two-operand form.
template <typename T, Form F>
T Source(X86State& s, const X86Op* op)
{
    if constexpr (F == Form::RR || F == Form::MR)
        return s.Get<T>(op->src);
    else if constexpr (F == Form::RM)
        return s.Read<T>(s.Address(op));
    else
        return static_cast<T>(op->imm);
}

} // namespace x86ops

// Selection of the handler for a decoded instruction, one function per group; each fills the record and answers
// null when the instruction's form is not one it runs.
namespace x86ops
{
X86Handler SelectArithmetic(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectMove(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectShift(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectBits(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectMultiply(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectControl(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectStack(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectString(const CX86Instruction& instruction, X86Op& op);
X86Handler SelectMisc(const CX86Instruction& instruction, X86Op& op);
X86Handler FaultHandler();
X86Handler ContinuationHandler();
} // namespace x86ops
