#pragma once

#include "script/runtime/CX86Instruction.h"
#include "script/runtime/X86Op.h"

// Turns decoded instructions into the records the processor runs.
class CX86Translator
{
public:
    // Fills the record of an instruction; an instruction outside the supported set becomes a record that raises
    // its fault. Answers whether the instruction ends its block (an unconditional transfer or a fault).
    static bool Translate(const CX86Instruction& instruction, X86Op& op);

    // The record that carries a block on at the given address in the next code page.
    static X86Op Continuation(uint32_t address);
    static bool IsContinuation(const X86Op& op);
};
