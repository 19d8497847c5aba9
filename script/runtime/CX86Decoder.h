#pragma once

#include "script/runtime/CX86Instruction.h"

#include <cstdint>

// Decodes x86-32 instructions: every supported opcode in its general ModRM/SIB forms, the prefixes 66, F2, F3, F0
// (ignored), 26/2E/36/3E (ignored: the space is flat, and 2E/3E before a branch are hints), and 67 before JCXZ and
// LOOPcc. Anything else decodes to an invalid instruction that names its fault.
class CX86Decoder
{
public:
    static constexpr uint32_t MaxLength = 15;

    // Decodes the instruction at the start of the bytes, which lie at the given guest address. Never reads past
    // size; an instruction cut off by the end of the bytes is invalid with truncated set.
    static CX86Instruction Decode(const uint8_t* bytes, uint32_t size, uint32_t address);
};
