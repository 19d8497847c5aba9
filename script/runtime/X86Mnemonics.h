#pragma once

#include <cstdint>

// Instruction numbers of the x86 emitter by their assembler names (lower case): "add" is 0x300, "jne" 0x1105,
// "rep" 0x12D. Condition-code names take their usual aliases ("jz", "setnae", "cmovc").
namespace x86
{
// The instruction number, or -1 for an unknown name.
int32_t FindInstruction(const char* name);
// The first name of an instruction number, or null.
const char* InstructionName(int32_t number);
// True for the one-byte prefixes of group 1 (LOCK, REPNE, REP), which may stand before an instruction.
bool IsPrefix(int32_t number);
} // namespace x86
